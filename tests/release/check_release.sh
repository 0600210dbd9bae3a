#!/usr/bin/env bash
# Checks the Windows release as a user gets it: the zip unpacked into an empty folder, its
# contents, the stripped executables and the debug information beside the zip, the command
# line and the window started from that folder under Wine (in a Wine prefix of its own, so
# nothing of the build helps them), and prints the sizes of the zip and of both executables.
# The window needs a display.
#
#   check_release.sh Tandrel-VERSION-win64.zip VERSION [BUILD_BIN_FOLDER]
#
# BUILD_BIN_FOLDER, the build's bin folder, adds the sizes before stripping to the figures.
set -u
if [ $# -lt 2 ]; then
  echo "usage: check_release.sh Tandrel-VERSION-win64.zip VERSION [BUILD_BIN_FOLDER]" >&2
  exit 2
fi
zip="$(realpath "$1")" version="$2" built="${3:-}"
debug_zip="${zip%.zip}-debug.zip"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
wine_run="$root/scripts/wine-run.sh"
export TANDREL_WINEPREFIX="${TANDREL_WINEPREFIX:-$root/build/wineprefix-release}"
tools=x86_64-w64-mingw32
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3 # Debian's, which has python3-pefile

source "$root/tests/support/checks.sh"

folder="$work/Tandrel"
mkdir "$folder" "$work/debug"
check "the zip unpacks" 'unzip -q "$zip" -d "$folder"'
check "the debug zip unpacks" 'unzip -q "$debug_zip" -d "$work/debug"'
check "the zip holds the programs, Data, LESMEG.txt, fonts and lisenser, in no folder of their own" \
  '[ "$(LC_ALL=C ls "$folder" | tr "\n" " ")" = "Data LESMEG.txt Tandrel.exe fonts lisenser tandrel-cli.exe " ]'
check "fonts holds the preview's two faces and their licences" \
  '[ "$(LC_ALL=C ls "$folder/fonts" | tr "\n" " ")" = "DejaVuSansMono-Bold.ttf LICENSE-dejavu.txt LICENSE-texgyre.txt texgyreheroscn-bold.otf " ] &&
   grep -q "GUST-Font-License" "$folder/fonts/LICENSE-texgyre.txt" &&
   grep -qi "Bitstream Vera" "$folder/fonts/LICENSE-dejavu.txt"'
check "lisenser holds the licences of the linked libraries: zint (BSD), zlib, stb" \
  'grep -q "^License: BSD-3-Clause" "$folder/lisenser/zint.txt" &&
   grep -q "^Upstream-Name: zlib" "$folder/lisenser/zlib.txt" &&
   grep -q "^Upstream-Name: stb" "$folder/lisenser/stb.txt"'
check "Data holds the sample files of the sources" 'diff -r "$root/Data" "$folder/Data"'
check "LESMEG.txt is UTF-8 with its mark and Windows line breaks" \
  '[ "$(head -c 3 "$folder/LESMEG.txt" | od -An -tx1 | tr -d " ")" = "efbbbf" ] &&
   ! grep -q $'"'"'[^\r]$'"'"' "$folder/LESMEG.txt" && grep -q "Plassholdere" "$folder/LESMEG.txt"'

# The debug information of each executable: none in the executable itself, the file that
# its debug link names in the debug zip with the checksum the link records, and from that
# file the entry point's address read back as its source line.
debug_link_matches() {
  local exe="$1" debug="$2"
  "$tools-objcopy" --dump-section ".gnu_debuglink=$work/link" "$exe" "$work/copy.exe" &&
    "$python" - "$work/link" "$debug" <<'PY'
import struct, sys, zlib
link = open(sys.argv[1], "rb").read()
name = link[:link.index(b"\0")].decode()
(crc,) = struct.unpack_from("<I", link, len(link) - 4)
data = open(sys.argv[2], "rb").read()
sys.exit(0 if name == sys.argv[2].rsplit("/", 1)[-1] and zlib.crc32(data) == crc else 1)
PY
}
source_line_of() {
  local debug="$1" symbol="$2" address
  address="$("$tools-nm" "$debug" | awk -v s="$symbol" '$3 == s { print $1 }')"
  [ -n "$address" ] && "$tools-addr2line" -e "$debug" "0x$address"
}
for entry in "Tandrel.exe wWinMain app/tandrel.cpp" "tandrel-cli.exe wmain cli/main.cpp"; do
  read -r exe symbol source <<<"$entry"
  check "$exe carries no debug information" \
    '! "$tools-objdump" -h "$folder/$exe" | grep -q " \.debug_"'
  check "$exe links to $exe.debug of the debug zip" \
    'debug_link_matches "$folder/$exe" "$work/debug/$exe.debug"'
  check "$exe.debug gives $symbol as a line of $source" \
    '[[ "$(source_line_of "$work/debug/$exe.debug" "$symbol")" =~ /$source:[0-9]+$ ]]'
done

# The resources survive the stripping and carry the version.
check "resources of the packed Tandrel.exe" \
  '"$python" "$root/tests/resources/check_resources.py" "$folder/Tandrel.exe" "$version" \
     >"$work/resources.txt" 2>&1 || { cat "$work/resources.txt"; false; }'

# The command line, started from the unpacked folder.
cd "$folder"
out="$("$wine_run" tandrel-cli.exe --version 2>"$work/err.txt")"
code=$?
check "tandrel-cli --version names the version" \
  '[ $code -eq 0 ] && [ "$(printf %s "$out" | tr -d "\r")" = "tandrel-cli $version" ]'
out="$("$wine_run" tandrel-cli.exe --mal 'Data\etikett.zpl' --xml 'Data\ordre.xml' \
  --printer etikett.prn 2>"$work/err.txt")"
code=$?
check "tandrel-cli on the packed samples says Printerfil generert!" \
  '[ $code -eq 0 ] && [ "$(printf %s "$out" | tr -d "\r")" = "Printerfil generert!" ] ||
   { cat "$work/err.txt"; false; }'
check "the printer file holds the customer from the packed XML file, no placeholder left" \
  'grep -q "Kunde: Blåbær Rørleggerservice AS" etikett.prn && ! grep -q "\[" etikett.prn'
rm -f etikett.prn
# The preview draws with the fonts of the unpacked folder.
out="$("$wine_run" tandrel-cli.exe --render 'Data\etikett.zpl' --preview etikett.png 2>"$work/err.txt")"
code=$?
check "tandrel-cli --render draws the packed sample label as a PNG" \
  '[ $code -eq 0 ] && [ "$(head -c 8 etikett.png | od -An -tx1 | tr -d " ")" = "89504e470d0a1a0a" ] ||
   { cat "$work/err.txt"; false; }'
rm -f etikett.png

# The window, started from the unpacked folder and closed as the user closes it (the close
# message that Wine's taskkill sends without /f): it must end with exit code 0.
if [ -z "${DISPLAY:-}" ]; then
  check "a display for the window" false
else
  "$wine_run" Tandrel.exe &
  pid=$!
  window=""
  for _ in $(seq 150); do
    window="$(xdotool search --name '^Lage printerfil$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  check "Tandrel.exe shows the window \"Lage printerfil\"" '[ -n "$window" ]'
  "$wine_run" taskkill /im Tandrel.exe >/dev/null 2>&1
  code=""
  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      code=$?
      break
    fi
    sleep 0.2
  done
  if [ -z "$code" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  check "Tandrel.exe closes with exit code 0" '[ "$code" = 0 ]'
fi
cd "$root"
WINEPREFIX="$TANDREL_WINEPREFIX" wineserver --wait 2>/dev/null || true

# The figures (for the log, not limits).
size() { stat -c %s "$1" 2>/dev/null || echo "?"; }
echo "Sizes in bytes:"
printf '  %-34s %9s\n' "$(basename "$zip")" "$(size "$zip")"
printf '  %-34s %9s\n' "$(basename "$debug_zip")" "$(size "$debug_zip")"
for exe in Tandrel.exe tandrel-cli.exe; do
  if [ -n "$built" ]; then
    printf '  %-34s %9s (built, with debug information: %s)\n' "$exe" \
      "$(size "$folder/$exe")" "$(size "$built/$exe")"
  else
    printf '  %-34s %9s\n' "$exe" "$(size "$folder/$exe")"
  fi
done

checks_done
