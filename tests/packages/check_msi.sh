#!/usr/bin/env bash
# Checks the Windows installer as a user meets it, under Wine in a prefix of the test's own:
# installed for the user without administrator rights (msiexec /i /qn) into
# %LOCALAPPDATA%\Programs\Tandrel with the files of the release zip and a Start-menu
# shortcut that starts the window (which needs a display); an upgrade from an older version
# that keeps the user's Tandrel.ini (and the upgraded program reads it); no downgrade; an
# uninstall (msiexec /x) that removes the program and leaves Tandrel.ini, and one that
# leaves nothing when there is none.
#
#   check_msi.sh Tandrel-VERSION-win64.msi Tandrel-VERSION-win64.zip VERSION
set -u
if [ $# -ne 3 ]; then
  echo "usage: check_msi.sh Tandrel-VERSION-win64.msi Tandrel-VERSION-win64.zip VERSION" >&2
  exit 2
fi
msi="$(realpath "$1")" zip="$(realpath "$2")" version="$3"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/support/checks.sh"

export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=wine
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
stop_wine() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; }
trap 'stop_wine; rm -rf "$work"' EXIT

wineboot --init >/dev/null 2>&1
wineserver -w
windows_folder() {
  realpath -m "$(winepath -u "$("$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null)"
}
folder="$(windows_folder LOCALAPPDATA)/Programs/Tandrel"
shortcut="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Tandrel.lnk"
check "the prefix has a user's AppData" '[[ "$folder" == "$WINEPREFIX"/drive_c/users/*/AppData/Local/Programs/Tandrel ]]'

msiexec() {
  "$wine" msiexec "$@" >"$work/msiexec.txt" 2>&1
}
# The products Windows Installer lists as installed, as "NAME VERSION" lines.
installed_products() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '$1 == "DisplayName" { name = $3 } $1 == "DisplayVersion" { print name, $3 }' |
    grep '^Tandrel '
}
# The files of a folder with their bytes' checksums, Tandrel.ini left out.
folder_files() { (cd "$1" && find . -type f ! -name Tandrel.ini -exec md5sum {} + | sort -k2); }

mkdir "$work/zip"
unzip -q "$zip" -d "$work/zip"

# An older version of the same package, with a file that the current one does not have.
cp -r "$work/zip" "$work/older"
echo "fra den eldre versjonen" >"$work/older/gammel.txt"
check "an older package is made from the release folder" \
  '"$root/packaging/windows/make-msi.sh" "$work/older" 0.9.0 "$work/older.msi" \
     >"$work/make.txt" 2>&1 || { cat "$work/make.txt"; false; }'

# The installer declares a per-user installation that needs no administrator rights.
check "the package asks for no elevation (word count 10: compressed, no elevation)" \
  'msiinfo suminfo "$msi" | grep -qx "Source: 10 (a)"'

# Installed: the release zip's files, the shortcut, a working command line.
check "msiexec /i installs the current package" \
  'msiexec /i "$(winepath -w "$msi")" /qn || { cat "$work/msiexec.txt"; false; }'
check "the folder holds exactly the release zip's files" \
  'diff <(folder_files "$work/zip") <(folder_files "$folder")'
check "the Start menu has the shortcut Tandrel to the installed Tandrel.exe" \
  '[ -f "$shortcut" ] &&
   strings "$shortcut" | grep -qiF "AppData\\Local\\Programs\\Tandrel\\Tandrel.exe"'
check "Windows Installer lists Tandrel $version" \
  '[ "$(installed_products)" = "Tandrel $version" ]'
out="$(cd "$folder" && "$wine" tandrel-cli.exe --version 2>/dev/null | tr -d '\r')"
check "the installed tandrel-cli.exe names the version" '[ "$out" = "tandrel-cli $version" ]'

# Uninstalled with no Tandrel.ini: nothing of Tandrel is left.
check "msiexec /x removes the current package" \
  'msiexec /x "$(winepath -w "$msi")" /qn || { cat "$work/msiexec.txt"; false; }'
check "nothing is left: no folder, no shortcut, no product" \
  '[ ! -e "$folder" ] && [ ! -e "$shortcut" ] && [ -z "$(installed_products)" ]'

# The older version with the user's settings, then the upgrade.
check "msiexec /i installs the older package" \
  'msiexec /i "$(winepath -w "$work/older.msi")" /qn || { cat "$work/msiexec.txt"; false; }'
# The window, started from the Start-menu shortcut, and closed as the user closes it.
if [ -z "${DISPLAY:-}" ]; then
  check "a display for the window" false
else
  "$wine" start /unix "$shortcut" >/dev/null 2>&1
  window=""
  for _ in $(seq 150); do
    window="$(xdotool search --name '^Lage printerfil$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.2
  done
  check "the shortcut starts Tandrel.exe, which shows the window \"Lage printerfil\"" \
    '[ -n "$window" ]'
  "$wine" taskkill /im Tandrel.exe >/dev/null 2>&1
  for _ in $(seq 100); do
    xdotool search --name '^Lage printerfil$' >/dev/null 2>&1 || break
    sleep 0.2
  done
  check "the window closes" '! xdotool search --name "^Lage printerfil$" >/dev/null 2>&1'
fi
printf '[Variabler]\r\nFirma=Brukerens Firma AS\r\nPakker=7\r\n' >"$folder/Tandrel.ini"
cp "$folder/Tandrel.ini" "$work/Tandrel.ini"
check "msiexec /i upgrades the older package to the current one" \
  'msiexec /i "$(winepath -w "$msi")" /qn || { cat "$work/msiexec.txt"; false; }'
check "after the upgrade only the current version is listed" \
  '[ "$(installed_products)" = "Tandrel $version" ]'
check "after the upgrade the folder holds the release zip's files and none of the older" \
  'diff <(folder_files "$work/zip") <(folder_files "$folder")'
check "the upgrade keeps the user's Tandrel.ini as it was" 'cmp "$work/Tandrel.ini" "$folder/Tandrel.ini"'
out="$(cd "$folder" && "$wine" tandrel-cli.exe --mal 'Data\etikett.zpl' --xml 'Data\ordre.xml' \
  --printer "$(winepath -w "$work/etikett.prn")" 2>&1 | tr -d '\r')"
check "the upgraded tandrel-cli.exe makes a label" \
  '[ "$out" = "Printerfil generert!" ] || { echo "$out"; false; }'
check "the label has the values of the kept Tandrel.ini" \
  'grep -q "Brukerens Firma AS" "$work/etikett.prn"'

# An older package does not replace a newer one.
msiexec /i "$(winepath -w "$work/older.msi")" /qn
check "the older package refuses to replace the current one, which stays" \
  '[ "$(installed_products)" = "Tandrel $version" ] && [ ! -e "$folder/gammel.txt" ] &&
   diff <(folder_files "$work/zip") <(folder_files "$folder")'

# Uninstalled with the user's Tandrel.ini: the program goes, the settings stay.
check "msiexec /x removes the upgraded package" \
  'msiexec /x "$(winepath -w "$msi")" /qn || { cat "$work/msiexec.txt"; false; }'
check "only Tandrel.ini is left in the folder, unchanged" \
  '[ "$(cd "$folder" && find . | LC_ALL=C sort | tr "\n" " ")" = ". ./Tandrel.ini " ] &&
   cmp "$work/Tandrel.ini" "$folder/Tandrel.ini"'
check "the shortcut and the product are gone" \
  '[ ! -e "$shortcut" ] && [ -z "$(installed_products)" ]'

echo "Installer: $(basename "$msi"), $(stat -c %s "$msi") bytes"
checks_done
