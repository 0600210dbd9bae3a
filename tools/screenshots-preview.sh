#!/usr/bin/env bash
# Takes screenshots of the preview window "Forhåndsvisning" on a virtual display, opened with
# F5 from the main window with the sample files of Data/ in its fields: Tandrel.exe under Wine
# (in a Wine virtual desktop, which draws the title bars) and the Linux Tandrel (no window
# manager, so no title bar). Writes preview-windows.png and preview-linux.png (the part of
# the screen that shows both windows), and preview-windows-menu.png (the window menu with its
# item) into the output folder.
#
#   tools/screenshots-preview.sh [build/windows/bin] [build/native/bin] [output folder]
#
# Each program runs from a folder of its own with a copy of Data/, the fonts and a settings
# file that names the samples, so the builds' own settings files are left alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/main_window.sh
source "$root/tools/main_window.sh"

# Inside the virtual display: start the program, press F5 in its window, take the picture of
# the screen's part that shows both windows, end the program.
if [ "${1:-}" = "--inside" ]; then
  kind="$2" picture="$3" area="$4"
  if [ "$kind" = windows ]; then
    "$root/scripts/wine-run.sh" explorer /desktop=Tandrel,1420x760 'C:\Tandrel\Tandrel.exe' &
  else
    QT_QPA_PLATFORM=xcb /tmp/TandrelPreview/Tandrel &
  fi
  pid=$!
  window="$(main_window_of "$pid")"
  sleep 2
  xdotool mousemove --window "$window" 120 30 click 1
  sleep 0.5
  if [ "$kind" = windows ]; then
    # The window menu with its item, as Alt+Space opens it.
    xdotool key --window "$window" alt+space
    sleep 1
    import -window root -crop 420x300+480+230 +repage "${picture%.png}-menu.png"
    xdotool key --window "$window" Escape
    sleep 0.5
    xdotool mousemove --window "$window" 120 30 click 1
    sleep 0.5
  fi
  xdotool key --window "$window" F5
  sleep 3 # the preview opens and paints
  if [ "$area" = both ]; then
    # The union of both windows' places on the screen (the Linux windows; Wine's windows
    # inside its virtual desktop report no places of their own, so there the desktop is taken).
    area="$(for w in "$window" "$(xdotool search --name '^Forh' | head -n 1)"; do
      xdotool getwindowgeometry --shell "$w"
    done | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 }
      $1 == "HEIGHT" { h = $2; if (n++ == 0 || x < l) l = x; if (n == 1 || y < t) t = y
        if (x + w > r) r = x + w; if (y + h > b) b = y + h }
      END { printf "%dx%d+%d+%d", r - l, b - t, l, t }')"
  fi
  import -window root -crop "$area" +repage "$picture"
  program="$(xdotool getwindowpid "$window" 2>/dev/null || true)"
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 0
fi

windows_bin="${1:-$root/build/windows/bin}"
native_bin="${2:-$root/build/native/bin}"
out="${3:-$root/build/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# Windows, in a Wine prefix of its own.
prefix="$root/build/wineprefix-preview"
work="$prefix/drive_c/Tandrel"
if [ ! -d "$prefix" ]; then
  TANDREL_WINEPREFIX="$prefix" "$root/scripts/wine-run.sh" wineboot --init >/dev/null 2>&1 || true
fi
rm -rf "$work"
mkdir -p "$work"
cp "$windows_bin/Tandrel.exe" "$work/"
cp -r "$root/Data" "$windows_bin/fonts" "$work/"
printf '[Program]\r\nMal=%s\r\nXml=%s\r\nPrinter=%s\r\n' 'C:\Tandrel\Data\etikett.zpl' \
  'C:\Tandrel\Data\ordre.xml' 'C:\Tandrel\etikett.prn' >"$work/Tandrel.ini"
TANDREL_WINEPREFIX="$prefix" xvfb-run -a -s "-screen 0 1600x1024x24" \
  "$0" --inside windows "$out/preview-windows.png" 940x760+480+0
WINEPREFIX="$prefix" wineserver --wait || true
echo "$out/preview-windows.png, $out/preview-windows-menu.png"

# Linux, in a short fixed folder.
folder=/tmp/TandrelPreview
if [ -e "$folder" ]; then
  echo "$folder exists already; remove it first" >&2
  exit 1
fi
mkdir "$folder"
trap 'rm -rf "$folder"' EXIT
cp "$native_bin/Tandrel" "$folder/"
cp -r "$root/Data" "$native_bin/fonts" "$folder/"
printf '[Program]\nMal=%s\nXml=%s\nPrinter=%s\n' "$folder/Data/etikett.zpl" \
  "$folder/Data/ordre.xml" "$folder/etikett.prn" >"$folder/Tandrel.ini"
# A screen wide enough for the preview beside the centred main window.
xvfb-run -a -s "-screen 0 1600x1024x24" \
  "$0" --inside linux "$out/preview-linux.png" both
echo "$out/preview-linux.png"
