#!/usr/bin/env bash
# Entries that anyone who may write to a hot folder can put there, each dropped into a
# folder watched by an account without rights of its own (nobody, through setpriv), each
# followed by a good file that must be served, and a stop request at the end. One table:
# the entry, where it must end, and what its log line must say. As root the folder lives on
# a small tmpfs of the test's own (in a mount namespace of its own), so that the disk can
# be filled; other runs skip the cases that need that, with a message.
# Usage: check_hostile_entries.sh DATA_DIR CLI
set -u
data="$1"
cli="$2"

if [ "$(id -u)" -eq 0 ] && [ -z "${HOSTILE_IN_NAMESPACE:-}" ] && command -v unshare >/dev/null &&
  unshare --mount --propagation private true 2>/dev/null; then
  HOSTILE_IN_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

source "$(dirname "${BASH_SOURCE[0]}")/../../support/checks.sh"
settle=1000
runner=""
source "$(dirname "${BASH_SOURCE[0]}")/watching.sh"

# The watcher's account, and what runs it as that account.
as_watcher=()
owner=""
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  as_watcher=(setpriv --reuid nobody --regid "$(id -g nobody)" --clear-groups)
  owner="nobody:$(id -gn nobody)"
else
  echo "SKIPPED: not root: the watcher runs as $(id -un), not as an account of its own"
fi
on_tmpfs=""
chmod 755 "$work"
cd "$work"
if [ -n "${HOSTILE_IN_NAMESPACE:-}" ] && mkdir -p disk && mount -t tmpfs -o size=4m,mode=755 tandrel-test disk; then
  on_tmpfs=1
  trap 'cd /; umount "$work/disk"; rm -rf "$work"' EXIT
else
  echo "SKIPPED: no tmpfs of the test's own: the full disk is not tried"
  mkdir -p disk
fi

cp "$data/etikett.zpl" disk/mal.zpl
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >disk/innstillinger.ini
mkdir -p disk/inn disk/ut disk/kilde
orders disk/kilde god 1 40
orders disk/kilde uten-kunde 1 3 drop
if [ -n "$owner" ]; then
  chown -R "$owner" disk/inn disk/ut
  # Only the watcher's account can read it.
  printf 'HEMMELIG-123\n' >hemmelig.txt
  chown "$owner" hemmelig.txt
  chmod 600 hemmelig.txt
fi
cd disk

good=0
# Drops the next good file by a rename and waits for it to be served: the watcher goes on.
next_good() {
  good=$((good + 1))
  mv "kilde/god-$good.xml" inn/
  wait_until 15 "[ -f inn/ferdig/god-$good.xml ] || [ -f ferdig-flyttet/god-$good.xml ]"
}

# Where an entry ended: the done or failed folder, or still in the watched folder.
place_of() {
  local name="$1"
  if [ -e "inn/ferdig/$name" ] || [ -L "inn/ferdig/$name" ] || [ -e "ferdig-flyttet/$name" ]; then
    echo ferdig
  elif [ -e "inn/feilet/$name" ] || [ -L "inn/feilet/$name" ]; then
    echo feilet
  elif [ -e "inn/$name" ] || [ -L "inn/$name" ]; then
    echo "i mappen"
  else
    echo borte
  fi
}

long_name="$(printf 'l%.0s' $(seq 246))"
long_good="$(printf 'g%.0s' $(seq 246))"

# The setup of each entry; the name it has in the folder; where it must end; what its log
# line must hold. Entries that are held first, then served, have their own steps below.
table=(
  "ctrl|mv kilde/god-40.xml inn/\$'b\\nx.xml'|b\$'\\n'x.xml|feilet|b\\\\x0ax.xml: Feilet: Invalid characters in path\\. printer: .*/ut/b\\\\x0ax\\.prn xml: "
  "utf8|cp kilde/god-39.xml inn/\$'c\\xff.xml'|c\$'\\xff'.xml|feilet|c\\\\xff.xml: Feilet: Filnavnet er ikke gyldig UTF-8"
  "long failing name|cp kilde/uten-kunde-1.xml inn/$long_name.xml|$long_name.xml|feilet|$long_name.xml: Feilet: .*\\[Kunde\\].*har ingen verdi"
  "long good name, printer file there|cp kilde/god-38.xml ut/$long_good.prn; [ -n \"\$owner\" ] && chown \$owner ut/*.prn; cp kilde/god-38.xml inn/$long_good.xml|$long_good.xml|ferdig|$long_good.xml: Printerfil generert!"
  "fifo renamed in|mkfifo kilde/fifo.xml; mv kilde/fifo.xml inn/|fifo.xml|feilet|fifo.xml: Feilet: Ikke en vanlig fil"
  "fifo made in place|mkfifo inn/fifo2.xml|fifo2.xml|feilet|fifo2.xml: Feilet: Ikke en vanlig fil"
  "link to /dev/zero|ln -s /dev/zero inn/null.xml|null.xml|feilet|null.xml: Feilet: Ikke en vanlig fil"
  "link to the watcher's own file|ln -s $work/hemmelig.txt inn/hemmelig.xml|hemmelig.xml|feilet|hemmelig.xml: Feilet: Ikke en vanlig fil"
  "dangling link|ln -s $work/finnes-ikke inn/dingler.xml|dingler.xml|feilet|dingler.xml: Feilet: Ikke en vanlig fil"
  "hard link made in place|ln kilde/god-37.xml inn/hardlenke.xml|hardlenke.xml|ferdig|hardlenke.xml: Printerfil generert!"
  "unknown names, strict by default|cp kilde/uten-kunde-2.xml inn/ukjent.xml|ukjent.xml|feilet|ukjent.xml: Feilet: .*\\[Kunde\\].*har ingen verdi.* xml: .*inn/feilet/ukjent.xml"
  "same {navn} twice, first|mv kilde/god-36.xml inn/dobbel.xml|dobbel.xml|ferdig|dobbel.xml: Printerfil generert! (ut/dobbel.prn)"
  "same {navn} twice, second|mv kilde/god-35.xml inn/dobbel.XML|dobbel.XML|ferdig|dobbel.XML: Printerfil generert! (ut/dobbel-2.prn); «ut/dobbel.prn» fra en tidligere fil"
  "written in two opens|{ head -c 300 kilde/god-34.xml; } >inn/to-ganger.xml; sleep 0.4; tail -c +301 kilde/god-34.xml >>inn/to-ganger.xml|to-ganger.xml|ferdig|to-ganger.xml: Printerfil generert!"
)

log="$work/inn.log"
: >"$log"
"${as_watcher[@]}" "$cli" --watch inn --mal mal.zpl --ini innstillinger.ini --settle "$settle" \
  --printer 'ut/{navn}.prn' >>"$log" 2>>"$work/inn.err" &
pid=$!
check "the start line names the folder, template and destination" \
  'wait_until 10 "grep -q \"Startet: mappe «inn», mal «mal.zpl», til «ut/{navn}.prn» (streng)\" \$log"'

results=()
for row in "${table[@]}"; do
  IFS='|' read -r label setup name expected logged <<<"$row"
  eval "$setup"
  name="$(eval "printf '%s' $name")"
  wait_until 15 "[ \"\$(place_of \"\$name\")\" = \"$expected\" ]"
  place="$(place_of "$name")"
  line="$(grep -a -- "$logged" "$log" | head -1)"
  check "$label: ends in $expected (ended: $place)" '[ "$place" = "$expected" ]'
  check "$label: its log line" '[ -n "$line" ]'
  check "$label: a good file after it is served" next_good
  results+=("$label | $place | ${line#* * } | god-$good.xml served")
done

check "a long failing name has its reason beside it, the name cut with a hash" \
  'ls inn/feilet | grep -q "^l*~[0-9a-f]\{8\}\.feil\.txt$" &&
   grep -q "inn/feilet/$long_name.xml" inn/feilet/l*~*.feil.txt'
check "nothing of the link's target is printed or moved" \
  '! grep -rq HEMMELIG ut && [ -f "$work/hemmelig.txt" ] && [ -L inn/feilet/hemmelig.xml ]'
check "a FIFO is moved as it is, not read" '[ -p inn/feilet/fifo.xml ]'
check "a control character's reason names the printer file on one line, escaped" \
  'grep -q "^printer: .*/ut/b\\\\x0ax\.prn$" inn/feilet/b?x.xml.feil.txt && [ "$(wc -l <inn/feilet/b?x.xml.feil.txt)" -eq 3 ]'
check "the second {navn} does not overwrite the first" \
  'grep -q "Kunde nummer 36" ut/dobbel.prn && grep -q "Kunde nummer 35" ut/dobbel-2.prn'
check "a file written in two opens is taken whole" 'grep -q "Kunde nummer 34" ut/to-ganger.prn'
check "a reason names the file where it is now" \
  'grep -q "^xml: .*inn/feilet/fifo.xml$" inn/feilet/fifo.xml.feil.txt'

echo "== held in place: the output folder missing, then back"
mv ut ut-borte
mv kilde/god-33.xml inn/uten-ut.xml
check "missing output folder: held with its reason" \
  'wait_until 15 "grep -q \"uten-ut.xml: Venter: \" \$log" && [ -f inn/uten-ut.xml ]'
line="$(grep -a "uten-ut.xml: Venter" "$log" | head -1)"
mv ut-borte ut
check "missing output folder: served once it is back" 'wait_until 15 "[ -f inn/ferdig/uten-ut.xml ]"'
check "missing output folder: a good file after it is served" next_good
results+=("output folder missing, then back | held, then ferdig | ${line#* * } | god-$good.xml served")

if [ -n "$owner" ]; then
  echo "== held in place: the output folder read-only, then writable"
  chmod 555 ut
  mv kilde/god-32.xml inn/skrivebeskyttet.xml
  check "read-only output folder: held" \
    'wait_until 15 "grep -q \"skrivebeskyttet.xml: Venter: \" \$log" && [ -f inn/skrivebeskyttet.xml ]'
  line="$(grep -a "skrivebeskyttet.xml: Venter" "$log" | head -1)"
  chmod 755 ut
  check "read-only output folder: served once writable" \
    'wait_until 15 "[ -f inn/ferdig/skrivebeskyttet.xml ]"'
  check "read-only output folder: a good file after it is served" next_good
  results+=("output folder read-only, then writable | held, then ferdig | ${line#* * } | god-$good.xml served")

  echo "== held in place: the done folder takes no file, then does"
  chmod 555 inn/ferdig
  mv kilde/god-30.xml inn/ferdig-stengt.xml
  check "done folder that takes no file: held, its printer file made" \
    'wait_until 15 "grep -q \"ferdig-stengt.xml: Venter: \" \$log" && [ -f inn/ferdig-stengt.xml ] && [ -f ut/ferdig-stengt.prn ]'
  line="$(grep -a "ferdig-stengt.xml: Venter" "$log" | head -1)"
  # Tried again while it is held: it is not made again.
  sleep 5
  chmod 755 inn/ferdig
  check "done folder that takes no file: moved once it does" \
    'wait_until 15 "[ -f inn/ferdig/ferdig-stengt.xml ]"'
  check "done folder that takes no file: its label made once, not once for each try" \
    '[ "$(ls ut | grep -c "^ferdig-stengt")" -eq 1 ] && grep -q "ferdig-stengt.xml: Printerfil generert! (ut/ferdig-stengt.prn)$" "$log"'
  check "done folder that takes no file: a good file after it is served" next_good
  results+=("done folder takes no file, then does | held, then ferdig, one printer file | ${line#* * } | god-$good.xml served")
else
  echo "SKIPPED: read-only output folder (root writes anywhere)"
fi

if [ -n "$on_tmpfs" ]; then
  echo "== held in place: a full disk"
  cp kilde/god-31.xml kilde/full-god.xml
  cp kilde/uten-kunde-3.xml kilde/full-feil.xml
  dd if=/dev/zero of=fyll bs=64k 2>/dev/null
  mv kilde/full-god.xml kilde/full-feil.xml inn/
  check "full disk: the good file is held" \
    'wait_until 15 "grep -q \"full-god.xml: Venter: \" \$log" && [ -f inn/full-god.xml ]'
  check "full disk: the refused file is held, its reason not written" \
    'wait_until 15 "grep -q \"full-feil.xml: Venter: \" \$log" && [ -f inn/full-feil.xml ]'
  line_good="$(grep -a "full-god.xml: Venter" "$log" | head -1)"
  line_failed="$(grep -a "full-feil.xml: Venter" "$log" | head -1)"
  rm fyll
  check "full disk: served once there is room" 'wait_until 15 "[ -f inn/ferdig/full-god.xml ]"'
  check "full disk: refused with its reason once there is room" \
    'wait_until 15 "[ -f inn/feilet/full-feil.xml ] && [ -s inn/feilet/full-feil.xml.feil.txt ]"'
  check "full disk: a good file after it is served" next_good
  results+=("full disk, good file | held, then ferdig | ${line_good#* * } | god-$good.xml served")
  results+=("full disk, refused file | held, then feilet | ${line_failed#* * } | god-$good.xml served")
fi

echo "== the done folder replaced by a link"
mkdir -p annet
[ -n "$owner" ] && chown "$owner" annet
mv inn/ferdig ferdig-flyttet
ln -s "$PWD/annet" inn/ferdig
check "a link in the done folder's place leads nowhere: the file goes to the folder opened" \
  'next_good && [ -f ferdig-flyttet/god-$good.xml ] && [ -z "$(ls annet)" ]'
results+=("ferdig replaced by a link | ferdig (the folder opened at start) | $(grep -a "god-$good.xml:" "$log" | cut -d" " -f3-) | god-$good.xml served")
rm inn/ferdig
mv ferdig-flyttet inn/ferdig

echo "== the done folder deleted while it runs"
mkdir -p ferdig-tidligere
mv inn/ferdig/* ferdig-tidligere/
rmdir inn/ferdig
check "a done folder deleted is made again, and a good file is served into it" \
  'next_good && [ -f inn/ferdig/god-$good.xml ]'
results+=("done folder deleted while it runs | ferdig (made again) | $(grep -a "god-$good.xml:" "$log" | cut -d" " -f3-) | god-$good.xml served")
mv ferdig-tidligere/* inn/ferdig/

echo "== the watched folder deleted and made again"
mv inn inn-gammel
check "the watcher waits with one line" 'wait_until 15 "grep -q \"Mappen «inn» er borte; venter\" \$log"'
# Made with its owner aside, then renamed into place, so that the watcher never sees it
# with the wrong owner.
mkdir inn-ny
[ -n "$owner" ] && chown "$owner" inn-ny
mv inn-ny inn
check "it watches the folder again" 'wait_until 15 "grep -q \"Mappen «inn» finnes igjen\" \$log"'
check "a good file in the new folder is served, its done folder made again" next_good
results+=("folder deleted and made again | (the folder) | Mappen «inn» er borte; venter til den finnes igjen | god-$good.xml served")

if [ -n "$owner" ]; then
  echo "== the watched folder made again, its owner set a moment later"
  mv inn inn-gammel-2
  check "the watcher waits for the folder" \
    'wait_until 15 "[ \$(grep -c \"Mappen «inn» er borte; venter\" \$log) -eq 2 ]"'
  mkdir inn
  check "a folder it cannot make its done folder in yet: it waits, saying why" \
    'wait_until 15 "grep -q \"Mappen «inn» finnes igjen, men venter: Kan ikke lage mappen «inn/ferdig»\" \$log"'
  line="$(grep -a "finnes igjen, men venter" "$log" | head -1)"
  chown "$owner" inn
  check "once it may, it watches the folder again and serves a good file" next_good
  results+=("folder made again, its owner set after | (the folder) | ${line#* * } | god-$good.xml served")
fi

check "the watcher is still running" 'kill -0 "$pid"'
kill -TERM "$pid"
check "SIGTERM ends it within a second" 'wait_until 1 "! kill -0 $pid 2>/dev/null"'
wait "$pid"
code=$?
check "stopped with exit code 0" '[ "$code" -eq 0 ]'
check "a stop line" 'grep -q "Stoppet: mappe «inn»" "$log"'
check "no file left in the watched folder" '[ -z "$(ls inn | grep -v "^ferdig$\|^feilet$")" ]'

echo "== at start: a link in the done folder's place, a folder that does not exist"
ln -s "$PWD/annet" linket
"${as_watcher[@]}" "$cli" --watch inn --done linket --mal mal.zpl --ini innstillinger.ini \
  --printer 'ut/{navn}.prn' >start.log 2>start.err
code=$?
check "a done folder that is a link is refused at start with exit code 2" \
  '[ "$code" -eq 2 ] && grep -q "linket.*er en lenke" start.err'
"${as_watcher[@]}" "$cli" --watch inn-feilstavet --mal mal.zpl --ini innstillinger.ini \
  --printer 'ut/{navn}.prn' >start.log 2>start.err
code=$?
check "a watched folder that does not exist is refused with exit code 2, not made" \
  '[ "$code" -eq 2 ] && grep -q "«inn-feilstavet» finnes ikke" start.err && [ ! -e inn-feilstavet ]'

echo
echo "entry | where it ended | its log line | the watcher still serving"
printf '%s\n' "${results[@]}"
[ "$failed" -eq 0 ] || { echo "--- log"; cat -A "$log" | tail -40; echo "--- err"; tail -20 "$work/inn.err"; }
checks_done
