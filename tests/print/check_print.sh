#!/usr/bin/env bash
# Prints for real: a CUPS scheduler of the test's own, with a raw queue whose device is a
# listener on 127.0.0.1 that saves what it receives, and the same listener reached with
# tcp://. Compares the bytes the printer got with the printer file, and checks the failures
# (a missing, a paused and a stopped printer, a listener that closes early or never
# accepts) with their messages and within their timeouts.
# Usage: check_print.sh DATA_DIR CLI [RUNNER...]
#
# The scheduler is the test's own (see private_printer.sh): it has no printer but the test's
# queues, whose device is the listener.
set -u
data="$1"
shift
cli=("$@")
[ "${cli[0]}" = "" ] && cli=("${cli[@]:1}")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../support/checks.sh"
source "$here/private_printer.sh"
require_tools cupsd lpadmin lpstat cupsdisable python3
start_cups

start_listener save printer
printer_pid="$listener_pid"
# raw-default: Wine's spooler sends a job raw only when the queue says so.
lpadmin -p Zebra -E -v "socket://127.0.0.1:$listener_port" -o raw-default=true
lpadmin -p Pause -E -v "socket://127.0.0.1:$listener_port"
cupsdisable -r "Tomt for etiketter" Pause

cp "$data/etikett.zpl" "$data/ordre.xml" "$data/ordre-uten-bom.xml" "$work/"
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >"$work/innstillinger.ini"
cd "$work"
# The Windows build runs under Wine, whose spooler hands each job to CUPS inside
# EndDocPrinter and forgets it: it shows no CUPS queue as paused and no CUPS job's outcome.
under_wine=0
[ ${#cli[@]} -gt 1 ] && under_wine=1
run() {
  "${cli[@]}" --mal etikett.zpl --ini innstillinger.ini "$@" >out.txt 2>err.txt
}
# The printed text without the carriage returns that the Windows build writes.
out() { tr -d '\r' <out.txt; }
err() { tr -d '\r' <err.txt; }

# --- A queue of the scheduler --------------------------------------------------------------
run --xml ordre.xml --printer etikett.prn --print-to Zebra
code=$?
check "print to a queue exits 0" '[ $code -eq 0 ]'
check "print to a queue says where it went" '[ "$(out)" = "Printerfil generert og sendt til «Zebra»!" ]'
check "printer file written too" '[ -s etikett.prn ]'
check "the printer got the printer file's exact bytes" 'wait_for printer/job-1.bin && cmp etikett.prn printer/job-1.bin'
echo "job through CUPS: $(wc -c <printer/job-1.bin) bytes, sha256 $(sha256sum <printer/job-1.bin | cut -c1-16); printer file: $(wc -c <etikett.prn) bytes, sha256 $(sha256sum <etikett.prn | cut -c1-16)"
check "the job is completed, none is left queued" '[ -z "$(lpstat -o)" ] && lpstat -W completed -o | grep -q "^Zebra-"'
check "the job went raw, through no filter" \
  'grep -q "\[Job 1\] File of type application/vnd.cups-raw queued" "$cups/log/error_log"'
check "the job's title is the data file's name" 'grep -qx "Zebra 1 ordre.xml" "$cups/log/page_log"'
"${cli[@]}" --list-printers >out.txt 2>err.txt
check "the queues are listed with their states" 'out | grep -qx "Zebra: klar" && out | grep -q "^Pause: "'
[ $under_wine -eq 0 ] &&
  check "a paused queue is listed with the spooler's text" 'out | grep -q "^Pause: stoppet: Tomt for etiketter"'

# A batch: one job per data file, in name order, without a printer file.
run --xml "*.xml" --printer "{navn}.prn" >/dev/null
run --xml "*.xml" --print-to Zebra
code=$?
check "batch print exits 0" '[ $code -eq 0 ]'
check "batch: one job per data file, in name order" \
  'wait_for printer/job-3.bin && cmp ordre-uten-bom.prn printer/job-2.bin && cmp ordre.prn printer/job-3.bin'
check "batch: each job titled with its data file's name" \
  'grep -qx "Zebra 2 ordre-uten-bom.xml" "$cups/log/page_log" && grep -qx "Zebra 3 ordre.xml" "$cups/log/page_log"'
check "batch says each was sent" '[ "$(out | grep -c "Printerfil generert og sendt til «Zebra»!")" -eq 2 ]'
# With printer files too: each file is written, then its job sent.
run --xml "*.xml" --printer "sendt-{navn}.prn" --print-to Zebra
code=$?
check "batch with printer files prints each file as written" \
  '[ $code -eq 0 ] && wait_for printer/job-5.bin && cmp sendt-ordre-uten-bom.prn printer/job-4.bin && cmp sendt-ordre.prn printer/job-5.bin && cmp ordre.prn sendt-ordre.prn'
check "batch with printer files names each file" \
  'out | grep -qx "ordre.xml: Printerfil generert og sendt til «Zebra»! (sendt-ordre.prn)"'

run --check --xml ordre.xml --print-to Zebra
code=$?
check "--check shows the printer as reachable" '[ $code -eq 0 ] && out | grep -qx "skriver: Zebra (klar)"'

# --- Failures of a queue -------------------------------------------------------------------
run --check --xml ordre.xml --print-to Finnesikke
code=$?
check "--check with a missing printer exits 1 and says so" \
  '[ $code -eq 1 ] && out | grep -q "^skriver: Finnesikke (kan ikke nås: .*Finnesikke"'

rm -f etikett.prn
run --xml ordre.xml --printer etikett.prn --print-to Finnesikke
code=$?
echo "missing printer: $(err | head -n 1)"
check "a missing printer exits 1" '[ $code -eq 1 ]'
check "a missing printer is named in the message" 'err | head -n 1 | grep -q "Skriveren «Finnesikke» finnes ikke"'
check "the failure names the printer target" '[ "$(err | sed -n 2p)" = "skriver: Finnesikke" ]'
check "the printer file written before stays" '[ -s etikett.prn ]'

if [ $under_wine -eq 0 ]; then
  run --xml ordre.xml --print-to Pause
  code=$?
  echo "paused printer: $(err | head -n 1)"
  check "a paused printer exits 1 with the spooler's state text" \
    '[ $code -eq 1 ] && err | head -n 1 | grep -q "Skriveren «Pause» .*stoppet.*Tomt for etiketter"'

  # The printer is switched off: the job must fail within the timeout and be cancelled.
  stop_pid "$printer_pid"
  started=$(date +%s)
  run --xml ordre.xml --print-to Zebra --print-timeout 3
  code=$?
  took=$(($(date +%s) - started))
  echo "printer down: $(err | head -n 1) (after ${took} s)"
  check "a printer that is down fails" '[ $code -eq 1 ]'
  check "its message names the printer, the timeout and the state text" \
    'err | head -n 1 | grep -q "Skriveren «Zebra» skrev ikke ut innen 3 sekunder (.*); jobben er avbrutt"'
  check "it fails within the timeout" '[ $took -le 12 ]'
  check "no job is left queued" '[ -z "$(lpstat -o)" ]'
else
  # What Wine's spooler says of a paused queue and of a printer that is down, for the record.
  run --xml ordre.xml --print-to Pause
  echo "SKIPPED under Wine: paused printer: exit $?: $(out)$(err | head -n 1)"
  stop_pid "$printer_pid"
  run --xml ordre.xml --print-to Zebra --print-timeout 3
  echo "SKIPPED under Wine: printer down: exit $?: $(out)$(err | head -n 1); in CUPS: $(lpstat -o | tr '\n' ' ')"
  cancel -a
fi

printf '[Program]\r\nSkriverVent=soon\r\n' >vent.ini
"${cli[@]}" --mal etikett.zpl --xml ordre.xml --print-to Zebra --ini vent.ini >out.txt 2>err.txt
code=$?
check "an invalid SkriverVent is a failure" \
  '[ $code -eq 1 ] && err | head -n 1 | grep -q "SkriverVent «soon» i \[Program\] er ugyldig"'

# --- tcp:// -------------------------------------------------------------------------------
start_listener save network
run --xml ordre.xml --printer etikett.prn --print-to "tcp://127.0.0.1:$listener_port"
code=$?
check "tcp:// exits 0 and says where it went" \
  '[ $code -eq 0 ] && [ "$(out)" = "Printerfil generert og sendt til «tcp://127.0.0.1:$listener_port»!" ]'
check "tcp:// delivers the exact bytes" 'wait_for network/job-1.bin && cmp etikett.prn network/job-1.bin'
echo "job through tcp://: $(wc -c <network/job-1.bin) bytes, sha256 $(sha256sum <network/job-1.bin | cut -c1-16)"
run --check --xml ordre.xml --print-to "tcp://127.0.0.1:$listener_port"
check "--check reaches a network printer" 'out | grep -q "^skriver: tcp://127.0.0.1:$listener_port (tar imot forbindelser)"'
stop_pid "$listener_pid"

run --xml ordre.xml --print-to "tcp://127.0.0.1:$listener_port"
code=$?
echo "tcp refused: $(err | head -n 1)"
check "tcp:// to a closed port fails and says nothing was sent" \
  '[ $code -eq 1 ] && err | head -n 1 | grep -q "Skriveren «tcp://127.0.0.1:$listener_port» tar ikke imot utskrift: .*; ingenting er sendt"'

# A printer that closes the connection early: a printer file larger than its buffers.
{
  printf '^XA\r\n'
  for _ in $(seq 40000); do printf '^FO50,50^A0N,30,30^FD[Kunde] 0123456789012345^FS\r\n'; done
  printf '^XZ\r\n'
} >stor.zpl
start_listener close-early early
"${cli[@]}" --mal stor.zpl --xml ordre.xml --print-to "tcp://127.0.0.1:$listener_port" \
  --ini innstillinger.ini >out.txt 2>err.txt
code=$?
echo "tcp closed early: $(err | head -n 1)"
check "tcp:// to a printer that closes early fails" \
  '[ $code -eq 1 ] && err | head -n 1 | grep -Eq "Skriveren «tcp://127.0.0.1:$listener_port» (lukket|brøt) forbindelsen før"'
stop_pid "$listener_pid"

start_listener no-accept silent
started=$(date +%s)
run --xml ordre.xml --print-to "tcp://127.0.0.1:$listener_port" --print-timeout 2
code=$?
took=$(($(date +%s) - started))
echo "tcp never accepts: $(err | head -n 1) (after ${took} s)"
check "tcp:// to a printer that never accepts fails within the timeout" \
  '[ $code -eq 1 ] && [ $took -le 15 ] && err | head -n 1 | grep -q "Skriveren «tcp://127.0.0.1:$listener_port» .*innen 2 sekunder"'
stop_pid "$listener_pid"

run --xml ordre.xml --print-to "tcp://127.0.0.1:99999"
code=$?
check "an invalid network address fails" '[ $code -eq 1 ] && err | grep -q "ikke en gyldig nettverksadresse"'

checks_done
