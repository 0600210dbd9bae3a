#!/usr/bin/env bash
# The hot folder printing for real: the built tandrel-cli watching folders with --print-to,
# sending each data file's job to a listener on 127.0.0.1 through tcp:// (and natively to a
# raw queue of a CUPS scheduler of the test's own), with and without printer files; printers
# that refuse the job; kills at random moments followed by a restart. Every process it
# starts is stopped by its process id.
# Usage: check_hot_folder_prints.sh DATA_DIR CLI [RUNNER]
set -u
data="$1"
cli="$2"
runner="${3:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../support/checks.sh"
source "$here/../../print/private_printer.sh"
source "$here/watching.sh"

settle=300
files=40
kill_rounds=6
# A job is in hand for a tenth of a second and more (a printer slow to confirm): most kills
# fall while one is being sent.
kill_window_ms=150
if [ -n "$runner" ]; then
  # Every start of a Windows program takes a second or so.
  files=12
  kill_rounds=3
  kill_window_ms=1000
fi
require_tools python3

cd "$work"
cp "$data/etikett.zpl" mal.zpl
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >innstillinger.ini
# The data files of every part below, with the printer files a batch run makes of them.
orders kilde nett 1 3
orders kilde fil 1 2
orders kilde avvist 1 1
orders kilde drept 1 "$files"
orders kilde ko 1 2
orders kilde pause 1 1
orders kilde mangler 1 1
orders kilde stum 1 1
orders kilde tom 1 3
reference kilde referanse

# Whether a listener's jobs are exactly the given printer files, one job each, in any order.
jobs_are() {
  local jobs="$1"
  shift
  diff <(md5sum "$@" | cut -d' ' -f1 | sort) <(md5sum "$jobs"/job-*.bin | cut -d' ' -f1 | sort) \
    >/dev/null
}
# Waits until a listener has saved the given number of jobs.
jobs_saved() { wait_until 30 "[ \$(count \"$1\" 'job-*.bin') -ge $2 ]"; }

echo "== jobs to a network printer, without printer files"
start_listener save nett-jobber
printer="tcp://127.0.0.1:$listener_port"
watch_folder nett --print-to "$printer"
sleep 0.5
mv kilde/nett-*.xml nett/
check "each data file is in the done folder once its job is taken" \
  'wait_until 30 "[ \$(count nett/ferdig \"nett-*.xml\") -eq 3 ]"'
check "the printer got each printer file's exact bytes, one job each" \
  'jobs_saved nett-jobber 3 && jobs_are nett-jobber referanse/nett-{1,2,3}.prn'
check "no printer file is written" '[ -z "$(find . -name "*.prn" ! -path "./referanse/*")" ]'
check "one log line per job says where it went" \
  '[ "$(tr -d "\r" <nett.log | grep -c " nett-[123]\.xml: Printerfil generert og sendt til «$printer»!$")" -eq 3 ]'
stop_watch
check "stopped with exit code 0" '[ "$code" -eq 0 ]'

echo "== printer files written, then each sent"
mkdir -p fil-ut
watch_folder fil --printer "fil-ut/{navn}.prn" --print-to "$printer"
sleep 0.5
mv kilde/fil-*.xml fil/
check "each data file is done" 'wait_until 30 "[ \$(count fil/ferdig \"fil-*.xml\") -eq 2 ]"'
check "the printer files are a batch run's" \
  'cmp -s fil-ut/fil-1.prn referanse/fil-1.prn && cmp -s fil-ut/fil-2.prn referanse/fil-2.prn'
check "the printer got the printer files' bytes" \
  'jobs_saved nett-jobber 5 && jobs_are nett-jobber referanse/nett-{1,2,3}.prn fil-ut/fil-{1,2}.prn'
check "the log names the job's printer and the printer file" \
  'tr -d "\r" <fil.log | grep -q " fil-1\.xml: Printerfil generert og sendt til «$printer»! (fil-ut/fil-1\.prn)$"'
stop_watch

echo "== a printer that refuses the job"
stop_pid "$listener_pid"
closed="tcp://127.0.0.1:$listener_port"
# What a single run prints when it cannot send, for the reason.
"${run[@]}" "$cli" --mal mal.zpl --xml kilde/avvist-1.xml --printer x.prn --print-to "$closed" \
  --ini innstillinger.ini >/dev/null 2>refused.expected
echo "refused: $(head -n 1 refused.expected)"
mkdir -p avvist-ut
watch_folder avvist --printer "avvist-ut/{navn}.prn" --print-to "$closed"
sleep 0.5
mv kilde/avvist-1.xml avvist/
# A printer that cannot take the job now holds the data file where it is, with a log line
# that says why, and asks again later; nothing goes to the failed folder.
check "a printer that cannot take the job holds the data file with a log line" \
  'wait_until 30 "grep -q \" avvist-1\\\\.xml: Venter: Skriveren «$closed»\" avvist.log"'
check "the held data file stays in the watched folder, not in the failed folder" \
  '[ -f avvist/avvist-1.xml ] && [ ! -e avvist/feilet/avvist-1.xml ]'
check "the reason is what a single run prints" \
  'grep -qF "$(head -n 1 refused.expected | tr -d "\r" | sed "s/\.$//")" avvist.log'
check "the reason names the printer" 'grep -qx "skriver: $closed" <(tr -d "\r" <refused.expected)'
check "the printer file written before the job stays" 'cmp -s avvist-ut/avvist-1.prn referanse/avvist-1.prn'
stop_watch
check "stopped with exit code 0" '[ "$code" -eq 0 ]'

if [ -z "$runner" ]; then
  # Wine's spooler reports no CUPS queue's state nor a job's outcome: natively only.
  echo "== a queue of the test's own CUPS scheduler"
  require_tools cupsd lpadmin lpstat cupsdisable
  start_cups
  start_listener save ko-jobber
  lpadmin -p Zebra -E -v "socket://127.0.0.1:$listener_port"
  lpadmin -p Pause -E -v "socket://127.0.0.1:$listener_port"
  cupsdisable -r "Tomt for etiketter" Pause
  # What a single run prints for a paused and a missing queue, for the reasons.
  "${run[@]}" "$cli" --mal mal.zpl --xml kilde/pause-1.xml --print-to Pause \
    --ini innstillinger.ini >/dev/null 2>Pause.expected
  "${run[@]}" "$cli" --mal mal.zpl --xml kilde/mangler-1.xml --print-to Finnesikke \
    --ini innstillinger.ini >/dev/null 2>Finnesikke.expected
  echo "paused: $(head -n 1 Pause.expected)"
  echo "missing: $(head -n 1 Finnesikke.expected)"

  mkdir -p ko-ut
  watch_folder ko --printer "ko-ut/{navn}.prn" --print-to Zebra
  ko_pid=$pid
  watch_folder pause --print-to Pause
  pause_pid=$pid
  watch_folder mangler --print-to Finnesikke
  mangler_pid=$pid
  sleep 0.5
  mv kilde/ko-*.xml ko/
  mv kilde/pause-1.xml pause/
  mv kilde/mangler-1.xml mangler/
  check "each data file printed through the queue is done" \
    'wait_until 30 "[ \$(count ko/ferdig \"ko-*.xml\") -eq 2 ]"'
  check "the queue's printer got the printer files' bytes" \
    'jobs_saved ko-jobber 2 && jobs_are ko-jobber ko-ut/ko-{1,2}.prn && cmp -s ko-ut/ko-1.prn referanse/ko-1.prn'
  check "each job is titled with its data file's name" \
    'grep -qx "Zebra [0-9]* ko-1.xml" "$cups/log/page_log" && grep -qx "Zebra [0-9]* ko-2.xml" "$cups/log/page_log"'
  check "no job is left queued" '[ -z "$(lpstat -o)" ]'
  check "a paused queue holds the data file in place with a single run's reason" \
    'wait_until 30 "grep -q \" pause-1\\\\.xml: Venter: \" pause.log" && [ -f pause/pause-1.xml ] &&
     [ ! -e pause/feilet/pause-1.xml ] && grep -q "Tomt for etiketter" Pause.expected'
  check "a missing queue puts the data file in the failed folder with a single run's reason" \
    'wait_until 30 "[ -f mangler/feilet/mangler-1.xml ]" && reason_is Finnesikke.expected mangler/feilet/mangler-1.xml.feil.txt "mangler.feilet.mangler-1\.xml" &&
     grep -q "«Finnesikke» finnes ikke" Finnesikke.expected'
  for pid in "$ko_pid" "$pause_pid" "$mangler_pid"; do
    stop_watch
    check "stopped with exit code 0" '[ "$code" -eq 0 ]'
  done
fi

if [ -z "$runner" ]; then
  echo "== a stop request while a printer does not answer"
  start_listener no-accept stum-jobber
  watch_folder stum --print-to "tcp://127.0.0.1:$listener_port" --print-timeout 60
  sleep 0.5
  mv kilde/stum-1.xml stum/
  # Its job is in hand: connecting to a printer that does not answer.
  sleep 1
  kill -TERM "$pid"
  # The file in hand is given one second to finish; then the process ends without it.
  check "SIGTERM ends it within two seconds, though the job waits for a minute" \
    'wait_until 2 "! kill -0 $pid 2>/dev/null"'
  wait "$pid"
  code=$?
  check "it ends with exit code 0, saying the file in hand is taken at the next start" \
    '[ "$code" -eq 0 ] && grep -q "^Stoppet før filen i arbeid var ferdig; den tas ved neste start$" stum.err'
  check "the data file in hand stays in the folder" '[ -f stum/stum-1.xml ]'
  stop_pid "$listener_pid"
fi

echo "== a ZPL printer out of labels, a kill while the files wait, then labels back"
start_listener zpl-out-of-labels tom-jobber
printer="tcp://127.0.0.1:$listener_port"
watch_folder tom --print-to "$printer"
sleep 0.5
mv kilde/tom-*.xml tom/
check "each data file waits in place, saying the printer is out of labels" \
  'wait_until 30 "[ \$(grep -c \" tom-[123]\\\\.xml: Venter: .*tomt for etiketter\" tom.log) -ge 3 ]" &&
   [ "$(count tom "tom-*.xml")" -eq 3 ] && [ "$(count tom/feilet "*.xml")" -eq 0 ]'
echo "held: $(grep -a -m1 " tom-1.xml: Venter" tom.log | tr -d '\r')"
check "nothing is sent to a printer out of labels" '[ "$(count tom-jobber "job-*.bin")" -eq 0 ]'
kill -KILL "$pid"
wait "$pid" 2>/dev/null
check "a kill while they wait loses no data file" '[ "$(count tom "tom-*.xml")" -eq 3 ]'
: >tom.log
watch_folder tom --print-to "$printer"
check "after the restart they wait again" 'wait_until 30 "grep -q \" Venter: \" tom.log"'
echo zpl-ready >tom-jobber/mode
check "with labels back each data file is done" \
  'wait_until 60 "[ \$(count tom/ferdig \"tom-*.xml\") -eq 3 ]"'
check "each prints exactly once: three jobs, the three printer files" \
  'sleep 1 && [ "$(count tom-jobber "job-*.bin")" -eq 3 ] && jobs_are tom-jobber referanse/tom-{1,2,3}.prn'
check "the log says each was printed" \
  '[ "$(tr -d "\r" <tom.log | grep -c " tom-[123]\.xml: Printerfil generert og skrevet ut på «$printer»!$")" -eq 3 ]'
stop_watch
check "stopped with exit code 0" '[ "$code" -eq 0 ]'
stop_pid "$listener_pid"

echo "== kills at random moments while printing, then a restart"
start_listener save-slow drept-jobber
printer="tcp://127.0.0.1:$listener_port"
mkdir -p drept drept-ut
mv kilde/drept-*.xml drept/
for round in $(seq "$kill_rounds"); do
  : >drept.log
  watch_folder drept --printer "drept-ut/{navn}.prn" --print-to "$printer"
  kill_at_random drept drept-jobber
  echo "after kill $round: $(count drept "*.xml") waiting, $(count drept/ferdig "*.xml") done," \
    "$(count drept-jobber "job-*.bin") jobs"
  check "after kill $round every data file is in exactly one folder" "each_in_one_folder drept $files"
done
watch_folder drept --printer "drept-ut/{navn}.prn" --print-to "$printer"
check "after the restart every data file is done" \
  'wait_until 120 "[ \$(count drept/ferdig \"*.xml\") -eq $files ]"'
stop_watch
check "the restarted watcher stops with exit code 0" '[ "$code" -eq 0 ]'
check "every printer file there and whole" \
  '(for n in $(seq "$files"); do cmp -s "drept-ut/drept-$n.prn" "referanse/drept-$n.prn" || exit 1; done)'
jobs=$(count drept-jobber "job-*.bin")
# A job cut short by a kill reaches the printer as a shorter one, or as none.
whole() { md5sum drept-jobber/job-*.bin | cut -d' ' -f1 | grep -cx "$(md5sum <"$1" | cut -d' ' -f1)"; }
echo "$files data files, $kill_rounds kills: $jobs jobs"
check "every job printed whole" \
  '(for n in $(seq "$files"); do [ "$(whole "referanse/drept-$n.prn")" -ge 1 ] || exit 1; done)'
# Each kill may have printed the job in hand once more (two kills the same job, when the
# second came while it was being sent again), never more.
check "a kill prints at most the job in hand once more" '[ "$jobs" -le $((files + kill_rounds)) ]'

checks_done
