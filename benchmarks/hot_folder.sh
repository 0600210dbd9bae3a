#!/usr/bin/env bash
# A thousand data files dropped at once into a watched folder, against a batch run of
# tandrel-cli over the same files, both quiet and strict (a watched folder's default), so
# that each file costs them the same work. The watcher's time runs from the moment the files are
# renamed into its folder until the last of them is in the done folder; the batch's is the
# whole process. Prints the best and the median of several rounds of each, side by side.
# Given an earlier tandrel-cli as well, each round runs that one too, right after.
#   benchmarks/hot_folder.sh [path/to/tandrel-cli] [files] [rounds] [path/to/earlier/tandrel-cli]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/native/bin/tandrel-cli}"
files="${2:-1000}"
rounds="${3:-5}"
earlier="${4:-}"
work="$(mktemp -d)"
watcher=""
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
cp "$root/Data/etikett.zpl" mal.zpl
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >innstillinger.ini

# The data files, each for its own customer.
make_orders() {
  mkdir -p "$1"
  awk -v dir="$1" -v count="$files" '
    { lines[NR] = $0 }
    END {
      for (n = 1; n <= count; n++) {
        file = dir "/ordre-" n ".xml"
        for (i = 1; i <= NR; i++) {
          line = lines[i]
          sub(/Blåbær Rørleggerservice AS/, "Kunde nummer " n, line)
          print line > file
        }
        close(file)
      }
    }' "$root/Data/ordre.xml"
}

now() { date +%s.%N; }
# One round of a program: the batch, then the watcher on the same files. Appends the times
# to the arrays named.
round() {
  local program=$1
  local -n batch_out=$2 watch_out=$3
  rm -rf batch batch-ut kilde inn inn-ut
  make_orders batch
  mkdir -p batch-ut
  start=$(now)
  # Strict, as a watched folder is by default: the data read as XML for its shape.
  "$program" --quiet --strict --mal mal.zpl --ini innstillinger.ini --xml 'batch/*.xml' \
    --printer 'batch-ut/{navn}.prn'
  batch_out+=("$(echo "$(now) - $start" | bc)")

  make_orders kilde
  mkdir -p inn inn-ut
  # Quiet as the batch is, so that both do the same work for each file (--quiet measures no
  # fit on the label, as it shows no warning); strict by default.
  "$program" --watch inn --quiet --mal mal.zpl --ini innstillinger.ini \
    --printer 'inn-ut/{navn}.prn' >watch.log 2>&1 &
  watcher=$!
  until [ -d inn/ferdig ]; do sleep 0.01; done
  sleep 0.2
  start=$(now)
  mv kilde/*.xml inn/
  until [ "$(find inn/ferdig -name '*.xml' | wc -l)" -eq "$files" ]; do sleep 0.02; done
  watch_out+=("$(echo "$(now) - $start" | bc)")
  kill -TERM "$watcher"
  wait "$watcher"
  watcher=""
  cmp -s <(cd batch-ut && cat *.prn | md5sum) <(cd inn-ut && cat *.prn | md5sum) ||
    { echo "the watcher's printer files differ from the batch's" >&2; exit 1; }
}
batch_times=()
watch_times=()
earlier_batch_times=()
earlier_watch_times=()
for _ in $(seq "$rounds"); do
  round "$cli" batch_times watch_times
  if [ -n "$earlier" ]; then
    round "$earlier" earlier_batch_times earlier_watch_times
  fi
done

stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { printf "%.3f s | %.3f s", v[1], v[int((NR + 1) / 2)] }'; }
echo "| $files files, $rounds rounds | best | median |"
echo "|---|---|---|"
echo "| batch run (--xml 'dir/*.xml') | $(stats "${batch_times[@]}") |"
echo "| hot folder (--watch), rename in to last moved | $(stats "${watch_times[@]}") |"
if [ -n "$earlier" ]; then
  echo "| earlier batch run | $(stats "${earlier_batch_times[@]}") |"
  echo "| earlier hot folder | $(stats "${earlier_watch_times[@]}") |"
fi
