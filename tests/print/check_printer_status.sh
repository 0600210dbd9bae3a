#!/usr/bin/env bash
# The printer's own status around a job: a ZPL printer stand-in on 127.0.0.1 (listener.py)
# answering "~HS" out of labels, paused, head open, printing, stuck, running out, or not at
# all, and natively a CUPS queue of a scheduler of the test's own whose printer-state-reasons
# say it is out of paper. Each case is one run of the command line: its exit code, its first
# line, and what reached the printer.
# Usage: check_printer_status.sh DATA_DIR CLI [RUNNER...]
set -u
data="$1"
shift
cli=("$@")
[ "${cli[0]}" = "" ] && cli=("${cli[@]:1}")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../support/checks.sh"
source "$here/private_printer.sh"
require_tools python3
under_wine=0
[ ${#cli[@]} -gt 1 ] && under_wine=1

cd "$work"
printf '<?xml version="1.0"?>\r\n<data><variable name="Kunde">Kari</variable></data>\r\n' >ordre.xml
# Three labels of one format, and a job in another printer language.
printf '^XA\r\n^FO50,50^A0N,30,30^FD[Kunde]^FS\r\n^PQ3\r\n^XZ\r\n' >tre.zpl
printf 'N\r\nA50,50,0,3,1,1,N,"[Kunde]"\r\nP1\r\n' >etikett.epl
printf '[Program]\r\nSkriverStatus=0\r\n' >uten-status.ini
printf '[Program]\r\nSkriverStatus=kanskje\r\n' >feil-status.ini
: >tom.ini

out() { tr -d '\r' <out.txt; }
err() { tr -d '\r' <err.txt; }
first_line() { { out; err; } | head -n 1; }
count() { find "$1" -maxdepth 1 -name "$2" 2>/dev/null | wc -l; }
questions() { [ -f "$1/questions.log" ] && wc -l <"$1/questions.log" || echo 0; }

# mode | template | arguments | exit | first line (P stands for the printer) | jobs | asked
cases=(
  "zpl-ready|tre.zpl||0|Printerfil generert og skrevet ut på «P»!|1|yes"
  "zpl-out-of-labels|tre.zpl||1|Skriveren «P» tar ikke imot utskrift (tomt for etiketter); ingenting er sendt.|0|yes"
  "zpl-paused|tre.zpl||1|Skriveren «P» tar ikke imot utskrift (satt på pause); ingenting er sendt.|0|yes"
  "zpl-head-open|tre.zpl||1|Skriveren «P» tar ikke imot utskrift (skrivehodet er åpent); ingenting er sendt.|0|yes"
  "zpl-stuck|tre.zpl|--print-timeout 3|1|Skriveren «P» skrev ikke ut innen 3 sekunder (3 etiketter igjen)|1|yes"
  "zpl-runs-out|tre.zpl||1|Skriveren «P» stoppet under utskriften (tomt for etiketter, 1 etikett igjen)|1|yes"
  "save|tre.zpl||0|Printerfil generert og sendt til «P»!|1|yes"
  "zpl-ready|tre.zpl|--no-printer-status|0|Printerfil generert og sendt til «P»!|1|no"
  "zpl-ready|tre.zpl|--ini uten-status.ini|0|Printerfil generert og sendt til «P»!|1|no"
  "zpl-out-of-labels|etikett.epl||0|Printerfil generert og sendt til «P»!|1|no"
  "zpl-ready|tre.zpl|--ini feil-status.ini|1|SkriverStatus «kanskje» i [Program] er ugyldig (bruk 1 for å spørre skriveren om status eller 0)|0|no"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r mode template arguments code line jobs asked <<<"$row"
  n=$((n + 1))
  start_listener "$mode" "printer-$n"
  printer="tcp://127.0.0.1:$listener_port"
  [[ "$arguments" == *--ini* ]] || arguments="$arguments --ini tom.ini"
  # shellcheck disable=SC2086
  "${cli[@]}" --mal "$template" --xml ordre.xml --printer "ut-$n.prn" --print-to "$printer" \
    $arguments >out.txt 2>err.txt
  got=$?
  stop_pid "$listener_pid"
  what="$mode $template $arguments"
  expected="${line//«P»/«$printer»}"
  echo "$what: exit $got: $(first_line)"
  check "$what: exit $code" '[ $got -eq $code ]'
  check "$what: says \"$expected\"" '[ "$(first_line)" = "$expected" ]'
  check "$what: $jobs job(s) reached the printer" '[ "$(count "printer-$n" "job-*.bin")" -eq $jobs ]'
  if [ "$jobs" -eq 1 ]; then
    check "$what: the job is the printer file's exact bytes" 'cmp -s "ut-$n.prn" "printer-$n/job-1.bin"'
  fi
  if [ "$asked" = yes ]; then
    check "$what: the printer was asked for its status" '[ "$(questions "printer-$n")" -ge 1 ]'
  else
    check "$what: the printer was never asked for its status" '[ "$(questions "printer-$n")" -eq 0 ]'
  fi
  if [ $code -eq 1 ] && [ "$mode" != zpl-ready ]; then
    check "$what: the failure names the printer target" '[ "$(err | sed -n 2p)" = "skriver: $printer" ]'
  fi
done

# --printer-status asks one printer and prints its state.
status_cases=(
  "zpl-ready|0|P: klar"
  "zpl-out-of-labels|1|P: ikke klar: tomt for etiketter"
  "zpl-head-open|1|P: ikke klar: skrivehodet er åpent"
  "save|0|P: tar imot forbindelser, svarer ikke på statusspørsmål (~HS)"
)
for row in "${status_cases[@]}"; do
  IFS='|' read -r mode code line <<<"$row"
  n=$((n + 1))
  start_listener "$mode" "printer-$n"
  printer="tcp://127.0.0.1:$listener_port"
  "${cli[@]}" --printer-status "$printer" --ini tom.ini >out.txt 2>err.txt
  got=$?
  stop_pid "$listener_pid"
  expected="${line//P:/$printer:}"
  echo "--printer-status $mode: exit $got: $(first_line)"
  check "--printer-status $mode: exit $code" '[ $got -eq $code ]'
  check "--printer-status $mode: says \"$expected\"" '[ "$(first_line)" = "$expected" ]'
  check "--printer-status $mode: sent no job" '[ "$(count "printer-$n" "job-*.bin")" -eq 0 ]'
done

# A CUPS queue whose printer reports it is out of paper: refused before anything is sent.
# Wine's spooler shows no CUPS queue's reasons, so this runs natively only.
if [ $under_wine -eq 0 ]; then
  require_tools cupsd lpadmin lpstat
  start_cups
  start_listener save queue
  lpadmin -p Tom -E -v "socket://127.0.0.1:$listener_port" -o raw-default=true
  lpadmin -p Tom -o printer-state-reasons=media-empty-error
  "${cli[@]}" --mal tre.zpl --xml ordre.xml --print-to Tom --ini tom.ini >out.txt 2>err.txt
  got=$?
  echo "CUPS queue out of paper: exit $got: $(first_line)"
  check "a CUPS queue out of paper refuses the job" \
    '[ $got -eq 1 ] && [ "$(first_line)" = "Skriveren «Tom» tar ikke imot utskrift (ikke klar: tomt for papir); ingenting er sendt." ]'
  check "the CUPS queue got no job" '[ -z "$(lpstat -W all -o Tom)" ] && [ "$(count queue "job-*.bin")" -eq 0 ]'
  "${cli[@]}" --list-printers >out.txt 2>err.txt
  check "--list-printers shows the queue's reason" '[ "$(out)" = "Tom: ikke klar: tomt for papir" ]'
  "${cli[@]}" --printer-status Tom --ini tom.ini >out.txt 2>err.txt
  got=$?
  check "--printer-status of the queue exits 1 with its reason" \
    '[ $got -eq 1 ] && [ "$(out)" = "Tom: ikke klar: tomt for papir" ]'
  "${cli[@]}" --mal tre.zpl --xml ordre.xml --print-to Tom --ini uten-status.ini >out.txt 2>err.txt
  got=$?
  check "with SkriverStatus=0 the queue's reasons do not refuse the job" \
    '[ $got -eq 0 ] && wait_for queue/job-1.bin && cmp -s queue/job-1.bin <("${cli[@]}" --mal tre.zpl --xml ordre.xml --printer - --ini tom.ini)'
fi

checks_done
