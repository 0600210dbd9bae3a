#!/usr/bin/env bash
# Takes screenshots of the Linux window (the Qt build's Tandrel) on a virtual display, at
# scale 1 and 1.5 (QT_SCALE_FACTOR), with the sample files of Data/ in its fields. Writes
# window-linux-SCALE.png (the window alone; there is no window manager on the virtual
# display, so no title bar) into the output folder.
#
#   tools/screenshots-linux.sh [Tandrel] [output folder]
#
# The program runs from a folder of its own with a copy of Data/ and a settings file that
# names the samples, so the build's own settings file is left alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/main_window.sh
source "$root/tools/main_window.sh"

if [ "${1:-}" = "--inside" ]; then
  # Inside the virtual display: start the program, wait for its window, take the picture,
  # end the program.
  exe="$2" scale="$3" picture="$4"
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$exe" &
  pid=$!
  window="$(main_window_of "$pid")"
  sleep 1 # let it paint
  import -window "$window" "$picture"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 0
fi

exe="${1:-$root/build/native/bin/Tandrel}"
out="${2:-$root/build/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
# A short, fixed folder, so that the fields show readable paths.
folder=/tmp/Tandrel
if [ -e "$folder" ]; then
  echo "$folder exists already; remove it first" >&2
  exit 1
fi
mkdir "$folder"
trap 'rm -rf "$folder"' EXIT
cp "$exe" "$folder/Tandrel"
cp -r "$root/Data" "$folder/Data"
printf '[Program]\nMal=%s\nXml=%s\nPrinter=%s\n' "$folder/Data/etikett.zpl" \
  "$folder/Data/ordre.xml" "$folder/Data/etikett.prn" >"$folder/Tandrel.ini"
for scale in 1 1.5; do
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$0" --inside "$folder/Tandrel" "$scale" "$out/window-linux-$scale.png"
  echo "$out/window-linux-$scale.png"
done
