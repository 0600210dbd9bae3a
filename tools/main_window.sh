# Shell functions of the screenshot scripts; source it.

# Waits up to 30 seconds for the window "Lage printerfil" of the program started as process
# $1 and prints its X window id. Ends that process and fails when no such window appears.
main_window_of() {
  local pid="$1" window=""
  for _ in $(seq 150); do
    window="$(xdotool search --name '^Lage printerfil$' 2>/dev/null | head -n 1 || true)"
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    sleep 0.2
  done
  echo "no window \"Lage printerfil\" appeared" >&2
  kill "$pid" 2>/dev/null || true
  return 1
}
