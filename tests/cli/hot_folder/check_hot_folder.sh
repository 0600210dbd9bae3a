#!/usr/bin/env bash
# The hot folder of the built tandrel-cli, run as a real process and stopped by its process
# id: files there at start, renamed in, written slowly, refused, unreadable, a thousand at
# once, a stop request, and kills at random moments followed by restarts.
# Usage: check_hot_folder.sh DATA_DIR CLI SLOW_WRITER [RUNNER]
set -u
data="$1"
cli="$2"
writer="$3"
runner="${4:-}"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/watching.sh"

kill_rounds=8
kill_window_ms=15
if [ -n "$runner" ]; then
  # Every start of a Windows program takes a second or so.
  kill_rounds=4
  kill_window_ms=1000
fi
settle=300

cd "$work"
cp "$data/etikett.zpl" mal.zpl
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >innstillinger.ini

echo "== files there at start, renamed in, written slowly, refused and unreadable"
mkdir -p inn kilde
orders inn start 1 3
orders inn uten-kunde 4 4 drop
# Larger than the program reads: the read fails (a sparse file takes no room).
truncate -s 1100M inn/stor.xml
printf 'ikke data\n' >inn/notat.txt
# What the command line prints for the refused and the unreadable file, for the reasons.
"${run[@]}" "$cli" --strict --mal mal.zpl --xml inn/uten-kunde-4.xml --printer x.prn \
  --ini innstillinger.ini >/dev/null 2>refused.expected
"${run[@]}" "$cli" --mal mal.zpl --xml inn/stor.xml --printer x.prn \
  --ini innstillinger.ini >/dev/null 2>unreadable.expected
mkdir -p inn/ferdig
printf 'eldre\n' >inn/ferdig/start-1.xml
# A folder under a data file's name in the done folder takes its name as a file does.
mkdir -p inn/ferdig/start-2.xml
orders kilde start 1 3
orders kilde flyttet 5 5
orders kilde sakte 6 6
orders kilde uten-kunde 4 4 drop
reference kilde referanse --strict

start_watch inn --strict
check "files there at start are done" 'wait_until 30 "[ \$(count inn/ferdig \"start-*.xml\") -eq 4 ]"'
mv kilde/flyttet-5.xml inn/
check "a file renamed in is done" 'wait_until 30 "[ -f inn/ferdig/flyttet-5.xml ]"'
# Written in two halves with a pause five times the settle time between them.
"${run[@]}" "$writer" kilde/sakte-6.xml inn/sakte-6.xml $((settle * 5)) &
writer_pid=$!
wait_until 30 '[ -f inn/sakte-6.xml ]'
sleep "$(awk "BEGIN { print $settle * 2 / 1000 }")"
check "a file being written is not taken" '[ -f inn/sakte-6.xml ] && [ ! -f inn-ut/sakte-6.prn ]'
wait "$writer_pid"
check "a file written slowly is done once closed" 'wait_until 30 "[ -f inn/ferdig/sakte-6.xml ]"'
check "the refused file is failed" 'wait_until 30 "[ -f inn/feilet/uten-kunde-4.xml ]"'
check "the unreadable file is failed" 'wait_until 30 "[ -f inn/feilet/stor.xml ]"'
# The template is read again when it changes.
sed 's/Kunde:/Mottaker:/' mal.zpl >mal.ny && mv mal.ny mal.zpl
sleep 0.2
orders kilde ny-mal 7 7
mv kilde/ny-mal-7.xml inn/
check "a changed template is read again" \
  'wait_until 30 "[ -f inn/ferdig/ny-mal-7.xml ]" && grep -q "Mottaker: Kunde nummer 7" inn-ut/ny-mal-7.prn'
stop_watch
check "stop request ends with exit code 0" '[ "$code" -eq 0 ]'
rm -f inn-ut/ny-mal-7.prn
check "every printer file whole, with the bytes a batch run makes" 'same_printer_files referanse inn-ut'
check "the refusal's reason is what the command line prints, naming the file where it is now" \
  'reason_is refused.expected inn/feilet/uten-kunde-4.xml.feil.txt "inn.feilet.uten-kunde-4\.xml"'
check "the unreadable file's reason is what the command line prints, naming it where it is now" \
  'reason_is unreadable.expected inn/feilet/stor.xml.feil.txt "inn.feilet.stor\.xml"'
check "a name taken in the done folder gets a number" \
  '[ "$(cat inn/ferdig/start-1.xml)" = eldre ] && [ -f inn/ferdig/start-1-2.xml ]'
check "a name a folder takes in the done folder gets a number" \
  '[ -d inn/ferdig/start-2.xml ] && [ -f inn/ferdig/start-2-2.xml ]'
check "other files are left alone" '[ -f inn/notat.txt ]'
check "one log line per data file: time, name, result" \
  '[ "$(grep -c "^[0-9-]* [0-9:]* [a-z0-9-]*\.xml: " inn.log)" -eq 8 ] &&
   grep -q " sakte-6.xml: Printerfil generert!" inn.log &&
   grep -q " uten-kunde-4.xml: Feilet: " inn.log'
check "the watched folder is empty of data files" '[ "$(count inn "*.xml")" -eq 0 ]'

echo "== warnings only for printer files made"
orders varsel uten-kunde 1 2 drop
# The second one's printer file cannot be written: a folder stands at its path.
mkdir -p varsel-ut/uten-kunde-2.prn
start_watch varsel --lenient
check "the file without a customer is done, the one that cannot be written failed" \
  'wait_until 30 "[ -f varsel/ferdig/uten-kunde-1.xml ] && [ -f varsel/feilet/uten-kunde-2.xml ]"'
stop_watch
check "a file made is warned of its placeholder without a value" \
  'grep -q "^uten-kunde-1.xml: Advarsel: \[Kunde\]" varsel.err'
check "a file that failed is not warned of it" '! grep -q "^uten-kunde-2.xml: Advarsel" varsel.err'

echo "== strict by default: data of the wrong shape, a writer that opens twice, the template's fault"
mkdir -p form
: >form/tom.xml
printf '<ordre>\r\n<variable name="Kunde">Firma AS</variabel>\r\n</ordre>\r\n' >form/brutt.xml
printf '<ordre>\r\n<kunde>Firma AS</kunde>\r\n</ordre>\r\n' >form/uten-variabler.xml
orders form to-ganger 8 8
start_watch streng
# The data file; the first line of its reason. Each ends in the failed folder, its reason's
# last line naming it there.
table=(
  "tom.xml|Printerfilen er ikke skrevet: datafilen er tom (streng kontroll)"
  "brutt.xml|Printerfilen er ikke skrevet: datafilen er ikke gyldig XML (linje 2, kolonne 32: sluttmerket </variabel> passer ikke til <variable>; streng kontroll)"
  "uten-variabler.xml|Printerfilen er ikke skrevet: datafilen har ingen <variable name=\"…\"> (streng kontroll)"
)
for row in "${table[@]}"; do
  IFS='|' read -r name reason <<<"$row"
  mv "form/$name" streng/
  check "$name: refused without --strict" 'wait_until 30 "[ -f streng/feilet/$name.feil.txt ]"'
  check "$name: its own reason, naming it where it is now" \
    '[ "$(tr -d "\r" <"streng/feilet/$name.feil.txt" | head -n 1)" = "$reason" ] &&
     tr -d "\r" <"streng/feilet/$name.feil.txt" | tail -n 1 | grep -q "^xml: .*streng.feilet.$name\$"'
done
# Closed after its first half, which alone is not well-formed, and opened again to append
# the second within the settle time.
"${run[@]}" "$writer" form/to-ganger-8.xml streng/to-ganger-8.xml $((settle / 2)) reopen
check "a file written in two opens is taken whole, once" \
  'wait_until 30 "[ -f streng/ferdig/to-ganger-8.xml ]" && [ ! -e streng/feilet/to-ganger-8.xml ] &&
   grep -q "Kunde nummer 8^FS" streng-ut/to-ganger-8.prn'
stop_watch
check "stopped with exit code 0" '[ "$code" -eq 0 ]'
check "the start line says it is strict, and a stop line ends the log" \
  'tr -d "\r" <streng.log | head -n 1 | grep -q " Startet: mappe «streng», mal «mal.zpl», til «streng-ut/{navn}.prn» (streng)$" &&
   tr -d "\r" <streng.log | tail -n 1 | grep -q " Stoppet: mappe «streng»$"'
# A "[" of the template's own text left open refuses every data file: the template's fault.
mkdir -p malfeil
printf '^XA\r\n^FDKunde: [Kunde^FS\r\n^XZ\r\n' >malfeil/mal.zpl
cp innstillinger.ini malfeil/
orders malfeil/kilde god 9 9
cd malfeil
start_watch inn
mv kilde/god-9.xml inn/
check "the template's own open bracket refuses the file" 'wait_until 30 "[ -f inn/feilet/god-9.xml.feil.txt ]"'
stop_watch
check "its reason names the template (mal:), then the data file where it is now (xml:)" \
  '[ "$(tr -d "\r" <inn/feilet/god-9.xml.feil.txt | head -n 1)" = "Printerfilen er ikke skrevet: «[» på linje 2 har ingen «]»." ] &&
   tr -d "\r" <inn/feilet/god-9.xml.feil.txt | sed -n 2p | grep -q "^mal: .*malfeil.mal\.zpl$" &&
   tr -d "\r" <inn/feilet/god-9.xml.feil.txt | tail -n 1 | grep -q "^xml: .*inn.feilet.god-9\.xml$"'
cd "$work"

echo "== a thousand files at once"
mkdir -p tusen-kilde
orders tusen-kilde ordre 1 1000
reference tusen-kilde tusen-referanse
start_watch tusen
sleep 1
mv tusen-kilde/*.xml tusen/
check "a thousand files dropped at once are all done" \
  'wait_until 120 "[ \$(count tusen/ferdig \"*.xml\") -eq 1000 ]"'
stop_watch
check "stopped with exit code 0" '[ "$code" -eq 0 ]'
check "a thousand printer files with a batch run's bytes" 'same_printer_files tusen-referanse tusen-ut'
check "a thousand log lines" '[ "$(grep -c "Printerfil generert!" tusen.log)" -eq 1000 ]'

echo "== kills at random moments, then restarts"
mkdir -p drept
orders drept-kilde ordre 1 600
orders drept-kilde refusert 1 10 drop
reference drept-kilde drept-referanse --strict
cp drept-kilde/*.xml drept/
for round in $(seq "$kill_rounds"); do
  : >drept.log
  start_watch drept --strict
  kill_at_random drept
  echo "after kill $round: $(count drept "*.xml") waiting, $(count drept/ferdig "*.xml") done," \
    "$(count drept/feilet "*.xml") failed"
  check "after kill $round every data file is in exactly one folder" 'each_in_one_folder drept 610'
done
start_watch drept --strict
check "after the restart every file is done or failed" \
  'wait_until 120 "[ \$(count drept \"*.xml\") -eq 0 ]"'
stop_watch
check "the restarted watcher stops with exit code 0" '[ "$code" -eq 0 ]'
check "none lost, none twice: each data file once in done or failed" \
  'diff <(ls drept-kilde | sort) <(cat <(ls drept/ferdig) <(ls drept/feilet | grep "\.xml$") | sort) >/dev/null'
check "the refused files failed, each with its reason" \
  '[ "$(count drept/feilet "refusert-*.xml")" -eq 10 ] && [ "$(count drept/feilet "*.feil.txt")" -eq 10 ]'
check "every printer file there and whole" 'same_printer_files drept-referanse drept-ut'
echo "files left by the writer's kills beside the printer files: $(find drept-ut -type f ! -name '*.prn' | wc -l)"

echo "== a stop request in the middle of a thousand files"
mkdir -p stopp stopp-kilde
orders stopp-kilde ordre 1 1000
reference stopp-kilde stopp-referanse
start_watch stopp
sleep 1
mv stopp-kilde/*.xml stopp/
wait_until 60 '[ "$(count stopp/ferdig "*.xml")" -gt 0 ]'
stop_watch
echo "stopped with $(count stopp/ferdig "*.xml") done, $(count stopp "*.xml") waiting"
check "a stop request mid-run ends with exit code 0" '[ "$code" -eq 0 ]'
check "each file done has its printer file, the others wait" \
  '[ $(($(count stopp/ferdig "*.xml") + $(count stopp "*.xml"))) -eq 1000 ] &&
   (for f in stopp/ferdig/*.xml; do n="$(basename "$f" .xml)"; cmp -s "stopp-ut/$n.prn" "stopp-referanse/$n.prn" || exit 1; done)'

if [ -z "$runner" ] && command -v strace >/dev/null; then
  echo "== the moves flushed to the disk, once per group"
  orders varig-kilde ordre 1 50
  # In the sanitizer build, LeakSanitizer cannot look at a process that another one traces
  # (it traces the process itself at exit): this one traced watcher ends without the leak
  # check, which every untraced watcher above has had.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" start_watch varig
  wait_until 10 '[ -d varig/feilet ]'
  # Traced from when it waits for files: a trace file with a line in it.
  strace -f -qq -y -e trace=renameat2,fsync,poll,ppoll -o varig.trace -p "$pid" &
  tracer=$!
  wait_until 10 '[ -s varig.trace ]'
  mv varig-kilde/*.xml varig/
  check "the files are done" 'wait_until 60 "[ \$(count varig/ferdig \"*.xml\") -eq 50 ]"'
  stop_watch
  wait "$tracer"
  # After the last move into the done folder, that folder and then the watched folder are
  # flushed (fsync of a descriptor on them, shown with its path), with fewer flushes than
  # files.
  durable() {
    awk '
      /renameat2\(.*, [0-9]+<[^>]*\/varig\/ferdig>, / { moves++; done_pending = 1; watched_pending = 1 }
      /fsync\([0-9]+<[^>]*\/varig\/ferdig>\)/ { flushes++; done_pending = 0 }
      /fsync\([0-9]+<[^>]*\/varig>\)/ { if (!done_pending) watched_pending = 0 }
      END {
        printf "%d moves into the done folder, %d flushes of it\n", moves, flushes
        exit !(moves == 50 && !done_pending && !watched_pending && flushes * 2 < moves)
      }' varig.trace
  }
  check "the moves are flushed to the disk, once per group" durable
fi

checks_done
