# The watcher of the built tandrel-cli as the hot-folder tests run it; source it after
# checks.sh, with data (the sample folder), cli (the program), runner (empty, or what runs
# it: Wine) and settle (ms) set. Its functions run in a folder holding mal.zpl and
# innstillinger.ini.
run=()
stop_signal=TERM
if [ -n "$runner" ]; then
  run=("$runner")
  # Wine hands SIGINT to the program as Ctrl+C.
  stop_signal=INT
fi

# Orders FIRST to LAST as data files FOLDER/PREFIX-N.xml, each for its own customer, or
# without a customer when a fifth argument is given.
orders() {
  mkdir -p "$1"
  awk -v dir="$1" -v prefix="$2" -v first="$3" -v last="$4" -v drop="${5:-}" '
    { lines[NR] = $0 }
    END {
      for (n = first; n <= last; n++) {
        file = dir "/" prefix "-" n ".xml"
        for (i = 1; i <= NR; i++) {
          line = lines[i]
          if (drop != "" && line ~ /"Kunde"/) continue
          sub(/Blåbær Rørleggerservice AS/, "Kunde nummer " n, line)
          sub(/ORD-2026-0457/, "ORD-" n, line)
          print line > file
        }
        close(file)
      }
    }' "$data/ordre.xml"
}

# Waits until the command succeeds, up to the given number of seconds.
wait_until() {
  local limit=$(($1 * 10))
  shift
  for ((i = 0; i < limit; i++)); do
    if eval "$*"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

count() { find "$1" -maxdepth 1 -type f -name "$2" 2>/dev/null | wc -l; }

# Starts the watcher on a folder with the options given, its log in FOLDER.log and
# FOLDER.err; sets pid.
watch_folder() {
  local folder="$1"
  shift
  mkdir -p "$folder"
  "${run[@]}" "$cli" --watch "$folder" --mal mal.zpl --ini innstillinger.ini \
    --settle "$settle" "$@" >>"$folder.log" 2>>"$folder.err" &
  pid=$!
}

# Starts the watcher on a folder with its printer files in FOLDER-ut; sets pid.
start_watch() {
  local folder="$1"
  shift
  mkdir -p "$folder-ut"
  watch_folder "$folder" --printer "$folder-ut/{navn}.prn" "$@"
}

# Asks the watcher to stop and waits for it to end; sets code to its exit code.
stop_watch() {
  if [ -z "$runner" ]; then
    # A watcher asked to stop before it has begun to watch has nothing in hand and ends at
    # once by the signal: wait until it takes SIGTERM itself (bit 15 of SigCgt).
    wait_until 10 '[ $(( 0x$(awk "/^SigCgt/ {print \$2}" /proc/$pid/status 2>/dev/null || echo 0) & 0x4000 )) -ne 0 ]' ||
      true
  fi
  kill -s "$stop_signal" "$pid"
  if [ -n "$runner" ]; then
    # Wine now and then drops a SIGINT that comes while it waits on its server: when the
    # watcher has not ended 5 seconds later, Ctrl+C is given again.
    for ((tries = 0; tries < 6; tries++)); do
      wait_until 5 '! kill -0 "$pid" 2>/dev/null' && break
      echo "Ctrl+C given again"
      kill -s "$stop_signal" "$pid" 2>/dev/null
    done
  fi
  wait "$pid"
  code=$?
}

# Kills the watcher just started on a folder a random moment (up to kill_window_ms) after a
# random number of its files has been logged (its log emptied before the start) or, given a
# printer's folder of jobs, a random number of further jobs has been saved there; so the kill
# falls anywhere in the making, the flush, the sending and the moving of a group.
kill_at_random() {
  local folder="$1" jobs="${2:-}"
  local target=$((RANDOM % (1 + $(count "$folder" "*.xml") / 3)))
  local progress="wc -l <\"$folder.log\""
  if [ -n "$jobs" ]; then
    progress="count \"$jobs\" \"job-*.bin\""
    target=$((target + $(eval "$progress")))
  fi
  for ((i = 0; i < 6000 && $(eval "$progress") < target; i++)); do sleep 0.01; done
  sleep "$(awk "BEGIN { srand($RANDOM); print rand() * $kill_window_ms / 1000 }")"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
}

# Whether each of the given number of data files of a watched folder is in exactly one of
# the folder, its done folder and its failed folder.
each_in_one_folder() {
  local folder="$1" total="$2"
  [ "$(cat <(ls "$folder" | grep "\.xml$") <(ls "$folder/ferdig") \
    <(ls "$folder/feilet" | grep "\.xml$") | sort | uniq -d | wc -l)" -eq 0 ] &&
    [ $(($(count "$folder" "*.xml") + $(count "$folder/ferdig" "*.xml") +
      $(count "$folder/feilet" "*.xml"))) -eq "$total" ]
}

# The printer files a batch run makes of the data files in a folder, for comparison.
reference() {
  local from="$1" to="$2"
  shift 2
  mkdir -p "$to"
  "${run[@]}" "$cli" --quiet --xml "$from/*.xml" --printer "$to/{navn}.prn" --mal mal.zpl \
    --ini innstillinger.ini "$@" >/dev/null 2>&1
}

same_printer_files() {
  diff <(cd "$1" && find . -name '*.prn' | sort | xargs md5sum) \
    <(cd "$2" && find . -name '*.prn' | sort | xargs md5sum) >/dev/null
}

# Whether a refused data file's reason (FEIL_TXT) says what a single run printed for it
# (EXPECTED) and then names the data file where it is now: its last line is "xml: " and a
# path that matches WHERE, in place of the line the single run gave the template or data.
reason_is() {
  local expected="$1" reason="$2" where="$3"
  diff <(tr -d '\r' <"$expected" | grep -v '^\(xml\|mal\): ') \
    <(tr -d '\r' <"$reason" | grep -v '^xml: ') >/dev/null &&
    tr -d '\r' <"$reason" | tail -n 1 | grep -q "^xml: .*$where\$"
}
