# Printers of a test's own, for the tests that print; source it after checks.sh.
#   start_cups             a CUPS scheduler with its own configuration, spool, logs and socket
#                          in $work/cups, reached through CUPS_SERVER (exported): it never
#                          reads /etc/cups nor talks to the system's scheduler, and it has no
#                          printer until the test adds one
#   start_listener MODE NAME
#                          a stand-in for a printer's raw port (see listener.py) saving into
#                          $work/NAME; sets listener_pid and listener_port
#   stop_pid PID           stops a process started here and waits for it
#   wait_for FILE          waits a little for a file a listener writes
#   require_tools TOOL...  fails the test when a tool is missing
# Every process started here is stopped by its process id when the script ends.
printer_support="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
pids=()

stop_pid() {
  kill "$1" 2>/dev/null && wait "$1" 2>/dev/null
  return 0
}
stop_started() {
  for pid in "${pids[@]}"; do
    stop_pid "$pid"
  done
  rm -rf "$work"
}
trap stop_started EXIT

require_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "FAILED: $tool is missing (scripts/setup.sh installs Debian's cups)"
      exit 1
    fi
  done
}

start_cups() {
  # The scheduler runs its backends as the user lp, which must reach the spool.
  chmod 755 "$work"
  cups="$work/cups"
  mkdir -p "$cups/conf" "$cups/spool/tmp" "$cups/cache" "$cups/state" "$cups/log"
  export CUPS_SERVER="$cups/cups.sock"
  cat >"$cups/conf/cupsd.conf" <<CONF
Listen $CUPS_SERVER
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
LogLevel info
PageLogFormat %p %j %{job-name}
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$cups/conf/cups-files.conf" <<CONF
ServerRoot $cups/conf
RequestRoot $cups/spool
TempDir $cups/spool/tmp
CacheDir $cups/cache
StateDir $cups/state
Printcap $cups/state/printcap
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
FileDevice No
CONF
  cupsd -f -c "$cups/conf/cupsd.conf" -s "$cups/conf/cups-files.conf" >"$cups/log/cupsd.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! lpstat -r >/dev/null 2>&1; then
    echo "FAILED: the private CUPS scheduler did not start"
    cat "$cups/log/cupsd.out" "$cups/log/error_log" 2>/dev/null
    exit 1
  fi
}

start_listener() {
  local mode="$1" name="$2"
  mkdir -p "$work/$name"
  python3 "$printer_support/listener.py" "$mode" "$work/$name.port" "$work/$name" &
  listener_pid=$!
  pids+=("$listener_pid")
  for _ in $(seq 100); do
    [ -s "$work/$name.port" ] && break
    sleep 0.1
  done
  listener_port="$(cat "$work/$name.port")"
}

wait_for() {
  for _ in $(seq 100); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
