#!/usr/bin/env bash
# The service as a real process: tandrel-cli --service serving two folders of one settings
# file, one to printer files and one to a printer stand-in on 127.0.0.1 through tcp://; its
# settings file changed while it runs, well and badly; stopped by SIGTERM. Every process it
# starts is stopped by its process id.
# Usage: check_service.sh DATA_DIR CLI
set -u
data="$1"
cli="$2"
runner=""
settle=300
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../support/checks.sh"
source "$here/../../print/private_printer.sh"
source "$here/../hot_folder/watching.sh"
require_tools python3

cd "$work"
cp "$data/etikett.zpl" mal.zpl
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >innstillinger.ini
orders kilde lager 1 3
orders kilde butikk 1 2
orders kilde retur 1 1
orders kilde etter 1 1
reference kilde referanse
mkdir -p lager butikk retur lager-ut retur-ut

start_listener save butikk-jobber
printer="tcp://127.0.0.1:$listener_port"
cat >tjeneste.ini <<CONFIG
; two folders of one service
[Mappe Lager]
Mappe=lager
Mal=mal.zpl
Printer=lager-ut/{navn}.prn
Innstillinger=innstillinger.ini

[Mappe Butikk]
Mappe=$work/butikk
Mal=mal.zpl
Skriver=$printer
Innstillinger=innstillinger.ini
CONFIG

# The service serves every folder of the file until it is stopped; its log in service.log
# and service.err.
"$cli" --service --config tjeneste.ini >service.log 2>service.err &
service_pid=$!
pids+=("$service_pid")
wait_until 10 'grep -q "\[Butikk\] Startet" service.log && grep -q "\[Lager\] Startet" service.log'

echo "== two folders in one process"
mv kilde/lager-*.xml lager/
mv kilde/butikk-*.xml butikk/
check "each data file of each folder is in its done folder" \
  'wait_until 30 "[ \$(count lager/ferdig \"lager-*.xml\") -eq 3 ] && [ \$(count butikk/ferdig \"butikk-*.xml\") -eq 2 ]"'
check "the printer files are a batch run's" \
  'for n in 1 2 3; do cmp -s lager-ut/lager-$n.prn referanse/lager-$n.prn || exit 1; done'
check "the printer stand-in got the other folder's printer files, one job each" \
  'wait_until 10 "[ \$(count butikk-jobber \"job-*.bin\") -eq 2 ]" &&
   diff <(md5sum referanse/butikk-{1,2}.prn | cut -d" " -f1 | sort) \
        <(md5sum butikk-jobber/job-*.bin | cut -d" " -f1 | sort) >/dev/null'
check "one log line per file, with its section's name" \
  '[ "$(grep -c "^[0-9-]* [0-9:]* \[Lager\] lager-[123]\.xml: Printerfil generert! (.*/lager-ut/lager-[123]\.prn)$" service.log)" -eq 3 ] &&
   [ "$(grep -c "^[0-9-]* [0-9:]* \[Butikk\] butikk-[12]\.xml: Printerfil generert og sendt til «$printer»!$" service.log)" -eq 2 ]'
check "the log names the settings file and both folders at the start" \
  'grep -q " Tjenesten startet: 2 mapper fra «$work/tjeneste.ini»$" service.log'

echo "== a section added while it runs"
cat >>tjeneste.ini <<CONFIG

[Mappe Retur]
Mappe=retur
Mal=mal.zpl
Printer=retur-ut/{navn}.prn
Innstillinger=innstillinger.ini
CONFIG
check "the changed file is read again and says so" \
  'wait_until 15 "grep -q \" «$work/tjeneste.ini» er endret: 3 mapper; mappene startes på nytt$\" service.log"'
check "the new section is watched" 'wait_until 10 "grep -q \"\[Retur\] Startet\" service.log"'
mv kilde/retur-1.xml retur/
check "the new section's data file is served" \
  'wait_until 30 "[ -f retur/ferdig/retur-1.xml ]" && cmp -s retur-ut/retur-1.prn referanse/retur-1.prn'

echo "== a change that cannot work"
cp tjeneste.ini tjeneste.ini.good
printf '\n[Mappe Feil]\nMappe=finnes-ikke\nMal=mal.zpl\nPrinter=x/{navn}.prn\n' >>tjeneste.ini
check "the log says the change is not taken, naming the section and the key" \
  'wait_until 15 "grep -q \"Endringen i «$work/tjeneste.ini» er ikke tatt i bruk: \[Mappe Feil\]: Mappe=finnes-ikke: mappen «$work/finnes-ikke» finnes ikke; den lages ikke; tjenesten fortsetter med innstillingene fra før\$\" service.err"'
mv kilde/etter-1.xml lager/
check "the folders from before are still served" \
  'wait_until 30 "[ -f lager/ferdig/etter-1.xml ]" && cmp -s lager-ut/etter-1.prn referanse/etter-1.prn'
check "the folders were not started again for the broken change" \
  '[ "$(grep -c "\[Lager\] Startet" service.log)" -eq 2 ]'

echo "== SIGTERM"
kill -TERM "$service_pid"
wait "$service_pid"
code=$?
check "stopped with exit code 0" '[ "$code" -eq 0 ]'
check "each of the three folders says it stopped, then the service" \
  '[ "$(tail -n 4 service.log | grep -c "\] Stoppet: mappe")" -eq 3 ] && tail -n 1 service.log | grep -q " Tjenesten stoppet$"'
check "no data file is left in a watched folder" \
  '[ -z "$(find lager butikk retur -maxdepth 1 -name "*.xml")" ]'

echo "== the service's log"
cat service.log service.err
checks_done
