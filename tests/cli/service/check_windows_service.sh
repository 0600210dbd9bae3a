#!/usr/bin/env bash
# The Windows service under Wine, in a Wine prefix of the test's own: installed, started by
# the service manager, a data file served, stopped, removed; its Event Log source
# registered and removed again. Ends the prefix's Wine server at the end.
# Usage: check_windows_service.sh DATA_DIR CLI RUNNER
set -u
data="$1"
cli="$2"
runner="$3"
settle=300
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
source "$here/../../support/checks.sh"
source "$here/../hot_folder/watching.sh"
export TANDREL_WINEPREFIX="${TANDREL_WINEPREFIX:-$root/build/wineprefix}-service"
end_wine() {
  WINEPREFIX="$TANDREL_WINEPREFIX" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap end_wine EXIT

# The Windows path of a path here, through Wine's drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# Runs a program under Wine, its output without CR; its exit code.
wine_run() {
  local out code
  out="$("$runner" "$@" 2>/dev/null)"
  code=$?
  [ -z "$out" ] || printf '%s\n' "$out" | tr -d '\r'
  return "$code"
}
service_key='HKLM\SYSTEM\CurrentControlSet\Services\Tandrel'
source_key='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Tandrel'

cd "$work"
cp "$data/etikett.zpl" mal.zpl
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >innstillinger.ini
orders kilde ordre 1 2
reference kilde referanse
mkdir -p lager ut
config="$(windows_path "$work/tjeneste.ini")"
cat >tjeneste.ini <<CONFIG
[Mappe Lager]
Mappe=lager
Mal=mal.zpl
Printer=ut/{navn}.prn
Innstillinger=innstillinger.ini
CONFIG

# Wine ends its service manager, and the services with it, once no program of the prefix
# runs any more: a persistent Wine server of the test's own keeps them until the test ends.
# The service manager is started first with nothing to write to, so that no capture of a
# program's output below waits for it.
WINEPREFIX="$TANDREL_WINEPREFIX" wineserver -k 2>/dev/null
"$runner" cmd /c exit >/dev/null 2>&1 </dev/null
WINEPREFIX="$TANDREL_WINEPREFIX" wineserver -w
WINEPREFIX="$TANDREL_WINEPREFIX" wineserver -p
"$runner" cmd /c exit >/dev/null 2>&1 </dev/null
# What an earlier run may have left in the prefix.
wine_run "$cli" --uninstall-service >/dev/null

echo "== --install-service"
wine_run "$cli" --install-service --config "$config" >install.out
code=$?
cat install.out
check "installed with exit code 0" '[ "$code" -eq 0 ] && grep -q "^Tjenesten «Tandrel» er installert" install.out'
wine_run reg query "$service_key" >service.reg
check "the service starts automatically, as the service of the given settings file" \
  'grep -Eq "Start[[:space:]]+REG_DWORD[[:space:]]+0x2" service.reg &&
   grep -qF -- "--service --config \"$config\" --as-service" service.reg'
wine_run reg query "$source_key" >source.reg
cat source.reg
check "the Event Log source is registered with the program as its message file" \
  'grep -Eq "EventMessageFile[[:space:]]+REG_EXPAND_SZ[[:space:]]+.*tandrel-cli\.exe$" source.reg &&
   grep -Eq "TypesSupported[[:space:]]+REG_DWORD[[:space:]]+0x7" source.reg'

# Debian's interpreter, which has python3-pefile.
/usr/bin/python3 "$here/message_table.py" "$cli" >messages.txt
# %0 ends the text there, without the line break FormatMessage would add.
check "the program holds the message table the events are shown with: each its one line" \
  '[ "$(cat messages.txt)" = "1 0x0409 %1%0\\n" ]'

echo "== net start Tandrel with a section that cannot work"
cp tjeneste.ini tjeneste.ini.good
printf '[Mappe Lager]\r\nMappe=lager\r\nPrinter=ut/{navn}.prn\r\n' >tjeneste.ini
wine_run net start Tandrel >/dev/null
# Wine's net start reports a start once the service has begun to start; the service manager
# then holds the service's own exit code.
wait_until 10 'wine_run sc query Tandrel >refused.out; grep -Eq "STATE +: 1 +STOPPED" refused.out'
cat refused.out
check "the service stopped at its start with the service's own exit code 2" \
  'grep -Eq "STATE +: 1 +STOPPED" refused.out && grep -Eq "WIN32_EXIT_CODE +: 1066 " refused.out &&
   grep -Eq "SERVICE_EXIT_CODE +: 2 " refused.out'
check "its log says why, naming the section and the key" \
  'wait_until 10 "tr -d \"\\r\" <tjeneste.log | grep -qx \"tandrel-cli: tjenesten kan ikke starte: \[Mappe Lager\]: Mal= mangler: malen for mappens filer\""'
mv tjeneste.ini.good tjeneste.ini

echo "== net start Tandrel"
# A first start right after a new prefix's boot can time out once: it is tried again.
wine_run net start Tandrel >start.out
start_code=$?
if [ "$start_code" -ne 0 ]; then
  echo "first start: $(cat start.out)"
  wine_run net start Tandrel >start.out
  start_code=$?
fi
cat start.out
check "the service started" '[ "$start_code" -eq 0 ]'
check "it watches the folder" 'wait_until 20 "grep -q \"\[Lager\] Startet\" tjeneste.log"'
mv kilde/ordre-*.xml lager/
check "the data files are served" \
  'wait_until 30 "[ \$(count lager/ferdig \"ordre-*.xml\") -eq 2 ]" &&
   cmp -s ut/ordre-1.prn referanse/ordre-1.prn && cmp -s ut/ordre-2.prn referanse/ordre-2.prn'
check "the log file beside the settings file has one line per file, with the section" \
  '[ "$(tr -d "\r" <tjeneste.log | grep -c "\[Lager\] ordre-[12]\.xml: Printerfil generert!")" -eq 2 ]'

echo "== net stop Tandrel"
wine_run net stop Tandrel >stop.out
stop_code=$?
cat stop.out
check "the service stopped" '[ "$stop_code" -eq 0 ] && wait_until 10 "tail -n 1 tjeneste.log | grep -q \" Tjenesten stoppet$\""'

echo "== --uninstall-service"
wine_run "$cli" --uninstall-service >uninstall.out
code=$?
cat uninstall.out
check "removed with exit code 0" '[ "$code" -eq 0 ]'
wine_run sc query Tandrel >query.out
query_code=$?
echo "sc query Tandrel: exit code $query_code: $(cat query.out)"
check "sc query no longer finds it" '[ "$query_code" -ne 0 ] && ! grep -q "SERVICE_NAME: Tandrel" query.out'
check "the Event Log source is gone" '! wine_run reg query "$source_key" >/dev/null'
check "the settings file and the log stay" '[ -f tjeneste.ini ] && [ -f tjeneste.log ]'
check "removing it again says it is not installed" \
  '! wine_run "$cli" --uninstall-service >/dev/null'

echo "== the default settings file"
default="$TANDREL_WINEPREFIX/drive_c/ProgramData/Tandrel/tjeneste.ini"
rm -f "$default"
wine_run "$cli" --install-service >default.out
code=$?
cat default.out
check "installed with the settings file under ProgramData" \
  '[ "$code" -eq 0 ] && wine_run reg query "$service_key" | grep -qF -- "--config \"C:\\ProgramData\\Tandrel\\tjeneste.ini\""'
check "the settings file is made with a commented example, in UTF-16" \
  'iconv -f UTF-16 -t UTF-8 "$default" | grep -q "^; \[Mappe Lager\]" &&
   ! iconv -f UTF-16 -t UTF-8 "$default" | grep -q "^\["'
wine_run "$cli" --uninstall-service >/dev/null
rm -f "$default"

echo "== the service's log"
tr -d '\r' <tjeneste.log
checks_done
