#!/usr/bin/env bash
# The Windows build's hot folder under Wine, with the names Windows itself reads otherwise:
# reserved device names, trailing dots and blanks, and a path past 260 characters. One
# table: the entry, where it must end, what its log line must hold; each followed by a good
# file that must be served, Ctrl+C at the end. Wine 8 shows a Unix link to a folder as a
# reparse point, so a link in the done folder's place is tried; a link to a file it shows as
# the file it leads to, and it makes no reparse point of its own (mklink makes nothing).
# Usage: check_windows_names.sh DATA_DIR CLI RUNNER
set -u
data="$1"
cli="$2"
runner="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/checks.sh"
settle=300
source "$(dirname "${BASH_SOURCE[0]}")/watching.sh"

cd "$work"
cp "$data/etikett.zpl" mal.zpl
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >innstillinger.ini
orders kilde god 1 20
long_folder="lang/$(printf 'p%.0s' $(seq 200))/$(printf 'q%.0s' $(seq 70))"
mkdir -p "$long_folder"

good=0
next_good() {
  good=$((good + 1))
  mv "kilde/god-$good.xml" inn/
  wait_until 20 "[ -f inn/ferdig/god-$good.xml ]"
}

# The entry's setup; its name; where it must end; what its log line must hold.
table=(
  "reserved name con.xml|cp kilde/god-20.xml inn/con.xml|con.xml|feilet|con.xml: Feilet: The specified path was not found\\. printer: [\\]\\{2\\}\\.[\\]con xml: "
  "reserved name aux.xml|cp kilde/god-19.xml inn/aux.xml|aux.xml|feilet|aux.xml: Feilet: The specified path was not found\\. printer: [\\]\\{2\\}\\.[\\]aux xml: "
  "a trailing dot|cp kilde/god-18.xml inn/punktum.xml.|punktum.xml.|ferdig|punktum.xml.: Printerfil generert!"
  "a trailing blank|cp kilde/god-17.xml 'inn/blank.xml '|blank.xml |ferdig|blank.xml : Printerfil generert!"
)

mkdir -p inn inn-ut
watch_folder inn --printer 'inn-ut\{navn}.prn'
check "the watcher starts" 'wait_until 30 "grep -q Startet inn.log"'
results=()
for row in "${table[@]}"; do
  IFS='|' read -r label setup name expected logged <<<"$row"
  eval "$setup"
  wait_until 20 "[ -e \"inn/$expected/$name\" ] || [ -L \"inn/$expected/$name\" ]"
  line="$(tr -d '\r' <inn.log | grep -a -- "$logged" | head -1)"
  check "$label: ends in $expected" '[ -e "inn/$expected/$name" ] || [ -L "inn/$expected/$name" ]'
  check "$label: its log line" '[ -n "$line" ]'
  check "$label: a good file after it is served" next_good
  results+=("$label | $expected | ${line#* * } | god-$good.xml served")
done

echo "== the done folder replaced by a link"
mkdir -p annet
mv inn/ferdig ferdig-flyttet
ln -s "$PWD/annet" inn/ferdig
cp kilde/god-14.xml inn/lenket-ferdig.xml
check "a link in the done folder's place is not followed: the data file is held, saying why" \
  'wait_until 20 "tr -d \"\\r\" <inn.log | grep -q \"lenket-ferdig.xml: Venter: Mappen «inn/ferdig» er en lenke\"" &&
   [ -f inn/lenket-ferdig.xml ] && [ -z "$(ls annet)" ]'
line="$(tr -d '\r' <inn.log | grep -a "lenket-ferdig.xml: Venter" | head -1)"
rm inn/ferdig
mv ferdig-flyttet inn/ferdig
check "a link in the done folder's place: served once the folder is back" \
  'wait_until 20 "[ -f inn/ferdig/lenket-ferdig.xml ]"'
check "a link in the done folder's place: a good file after it is served" next_good
results+=("ferdig replaced by a link | held, then ferdig | ${line#* * } | god-$good.xml served")

echo "== the done folder deleted while it runs"
mkdir -p ferdig-tidligere
mv inn/ferdig/* ferdig-tidligere/
rmdir inn/ferdig
check "a done folder deleted is made again, and a good file is served into it" next_good
results+=("done folder deleted while it runs | ferdig (made again) | $(tr -d '\r' <inn.log | grep -a "god-$good.xml:" | cut -d" " -f3-) | god-$good.xml served")
mv ferdig-tidligere/* inn/ferdig/

check "a reserved name's reason names it where it is, as it is" \
  'tr -d "\r" <inn/feilet/con.xml.feil.txt | tail -n 1 | grep -q "^xml: [\\]\{2\}?[\\].*inn.feilet.con\.xml$"'
stop_watch
check "stopped with exit code 0" '[ "$code" -eq 0 ]'

echo "== at start: a link in the done folder's place"
ln -s "$PWD/annet" lenke
"${run[@]}" "$cli" --watch inn --done lenke --mal mal.zpl --ini innstillinger.ini \
  --printer 'inn-ut\{navn}.prn' >start.log 2>start.err
code=$?
check "a done folder that is a link is refused at start with exit code 2" \
  '[ "$code" -eq 2 ] && grep -q "«lenke» er en lenke" start.err'

echo "== a folder whose path is past 260 characters"
cp kilde/god-15.xml "$long_folder/lang.xml"
mkdir -p lang-ut
watch_folder "$long_folder" --printer 'lang-ut\{navn}.prn'
check "a data file there is served" 'wait_until 30 "[ -f \"$long_folder/ferdig/lang.xml\" ] && [ -f lang-ut/lang.prn ]"'
stop_watch
check "stopped with exit code 0" '[ "$code" -eq 0 ]'
results+=("a path of $(($(printf '%s' "$PWD/$long_folder/lang.xml" | wc -c))) characters | ferdig | $(tr -d '\r' <"$long_folder.log" | grep -a "lang.xml:" | cut -d' ' -f3-) | -")

echo
echo "entry | where it ended | its log line | the watcher still serving"
printf '%s\n' "${results[@]}"
checks_done
