#!/usr/bin/env bash
# Builds Tandrel and runs it. With a display: Tandrel.exe under Wine, from a folder with the
# sample Data folder beside it. Without one: tandrel-cli generates a printer file from the
# sample files and shows it, and a screenshot of the window is taken on a virtual display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/setup.sh >&2
cmake --preset windows >/dev/null
cmake --build --preset windows --target Tandrel tandrel-cli >&2
bin="$root/build/windows/bin"

if [ -n "${DISPLAY:-}" ]; then
  cd "$bin"
  exec "$root/scripts/wine-run.sh" Tandrel.exe
fi

echo "No display: the command line on the sample files instead." >&2
out="$(mktemp -d)/etikett.prn"
cd "$bin"
# The sample's fallback values come from a settings file of its own (no Tandrel.ini is
# shipped: unpacking over an older version would replace the user's). [DagensDato] reads as a
# Norwegian user sees it where a Norwegian locale is installed.
norwegian="$(locale -a 2>/dev/null | grep -i -m 1 '^nb_NO\.utf-\?8$' || true)"
LC_ALL="${norwegian:-${LC_ALL:-}}" LANG="${norwegian:-${LANG:-}}" \
  "$root/scripts/wine-run.sh" tandrel-cli.exe --mal 'Data\etikett.zpl' --xml 'Data\ordre.xml' \
  --ini 'Data\eksempel.ini' --printer "Z:$out"
echo "--- $out"
cat "$out"
echo
"$root/tools/screenshots.sh" "$bin/Tandrel.exe" "$root/build/screenshots" >/dev/null 2>&1 &&
  echo "The window, drawn on a virtual display: $root/build/screenshots/window-96.png" >&2 || true
