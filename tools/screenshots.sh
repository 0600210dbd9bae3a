#!/usr/bin/env bash
# Takes screenshots of Tandrel.exe's window under Wine on a virtual display, at 96 and at 144
# dots per inch, with the sample files of Data/ in its fields. Writes screen-DPI.png (the
# whole screen) and window-DPI.png (the window alone) into the output folder.
#
#   tools/screenshots.sh [Tandrel.exe] [output folder]
#
# Each density runs in a Wine prefix of its own (build/wineprefix-dpiN), so the project's
# prefix keeps its settings and no other Wine program shares the display.
# The program runs in a Wine virtual desktop, where Wine draws the window's title bar and
# frame itself, as there is no window manager on the virtual display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/main_window.sh
source "$root/tools/main_window.sh"

if [ "${1:-}" = "--inside" ]; then
  # Runs inside the virtual display: start the program, wait for its window, take the
  # pictures, end the program.
  exe="$2" picture="$3" window_picture="$4"
  "$root/scripts/wine-run.sh" explorer /desktop=Tandrel,1024x768 "$exe" &
  pid=$!
  window="$(main_window_of "$pid")"
  sleep 2 # let it paint
  import -window root "$picture"
  # The window's place on the screen; it lies inside the virtual desktop's window.
  info="$(xwininfo -id "$window")"
  field() { sed -n "s/^ *$1: *\(-\?[0-9]*\).*/\1/p" <<<"$info"; }
  geometry="$(field Width)x$(field Height)+$(field 'Absolute upper-left X')+$(field 'Absolute upper-left Y')"
  convert "$picture" -crop "$geometry" +repage "$window_picture"
  # End the program, then the virtual desktop that started it.
  program="$(xdotool getwindowpid "$window" 2>/dev/null || true)"
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 0
fi

exe="${1:-$root/build/windows/bin/Tandrel.exe}"
out="${2:-$root/build/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
for dpi in 96 144; do
  prefix="$root/build/wineprefix-dpi$dpi"
  if [ ! -d "$prefix" ]; then
    # wine-run.sh creates the prefix on first use.
    TANDREL_WINEPREFIX="$prefix" "$root/scripts/wine-run.sh" reg add \
      'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    WINEPREFIX="$prefix" wineserver --wait || true
    # Wine's own fonts (Debian's fonts-wine), so that Tahoma and the symbols of the title-bar
    # buttons are drawn with Wine's fonts and not with a substitute.
    if compgen -G "/usr/share/wine/fonts/*.ttf" >/dev/null; then
      cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
    fi
  fi
  # The program installed as on Windows: one folder C:\Tandrel with Tandrel.exe and Data,
  # and a settings file naming the sample files.
  work="$prefix/drive_c/Tandrel"
  rm -rf "$work"
  mkdir -p "$work"
  cp "$exe" "$work/Tandrel.exe"
  cp -r "$root/Data" "$work/Data"
  printf '[Program]\r\nMal=%s\r\nXml=%s\r\nPrinter=%s\r\n' 'C:\Tandrel\Data\etikett.zpl' \
    'C:\Tandrel\Data\ordre.xml' 'C:\Tandrel\etikett.prn' >"$work/Tandrel.ini"
  TANDREL_WINEPREFIX="$prefix" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$0" --inside 'C:\Tandrel\Tandrel.exe' "$out/screen-$dpi.png" "$out/window-$dpi.png"
  WINEPREFIX="$prefix" wineserver --wait || true
  echo "$out/screen-$dpi.png, $out/window-$dpi.png"
done
