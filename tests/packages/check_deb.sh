#!/usr/bin/env bash
# Checks the Debian package as an administrator gets it: its control fields and the
# dependencies dpkg-shlibdeps found, its files, the manual page against the command line's
# help, lintian, and then, as root, the package installed on this machine with dpkg, used
# (the command line as the service's account, the window, the systemd unit) and removed and
# purged again. Prints lintian's report and the package's control fields.
#
#   check_deb.sh tandrel_VERSION-REVISION_ARCH.deb VERSION
set -u
if [ $# -ne 2 ]; then
  echo "usage: check_deb.sh tandrel_VERSION-REVISION_ARCH.deb VERSION" >&2
  exit 2
fi
deb="$(realpath "$1")" version="$2"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/support/checks.sh"

field() { dpkg-deb -f "$deb" "$1"; }
depends() { field Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//'; }

echo "dpkg-deb -I $(basename "$deb"):"
dpkg-deb -I "$deb"

# The control fields, and the libraries the programs link found by dpkg-shlibdeps.
check "the package is tandrel $version for this machine's architecture" \
  '[ "$(field Package) $(field Architecture)" = "tandrel $(dpkg --print-architecture)" ] &&
   [[ "$(field Version)" == "$version-"[0-9]* ]]'
for dependency in adduser fonts-texgyre fonts-dejavu-core libc6 libstdc++6 libqt6widgets6 \
  libqt6gui6 libqt6core6 libexpat1 zlib1g; do
  check "the package depends on $dependency" \
    'depends | grep -qxF "$dependency"'
done
# zint's library is loaded when a barcode is first drawn, which dpkg-shlibdeps cannot see.
check "the package depends on zint's library package" \
  'depends | grep -qxE "libzint[0-9.]+"'
check "it recommends libcups2, which printing to a CUPS queue loads" \
  '[ "$(field Recommends)" = libcups2 ]'
check "its one conffile is the service's settings file" \
  '[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles)" = /etc/tandrel/tjeneste.ini ]'

# The files, exactly: the programs, the desktop entry and icons, the manual pages, the unit
# and its settings file, the sample files, and Debian's documentation files.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/files"
expected=(
  etc/tandrel/tjeneste.ini
  lib/systemd/system/tandrel.service
  usr/bin/Tandrel
  usr/bin/tandrel-cli
  usr/share/applications/tandrel.desktop
  usr/share/doc/tandrel/changelog.Debian.gz
  usr/share/doc/tandrel/changelog.gz
  usr/share/doc/tandrel/copyright
  usr/share/lintian/overrides/tandrel
  usr/share/man/man1/Tandrel.1.gz
  usr/share/man/man1/tandrel-cli.1.gz
  usr/share/tandrel/fonts/DejaVuSansMono-Bold.ttf
  usr/share/tandrel/fonts/texgyreheroscn-bold.otf
)
for size in 16 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tandrel.png")
done
for sample in "$root"/Data/*; do
  expected+=("usr/share/doc/tandrel/examples/$(basename "$sample")")
done
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
check "the package holds exactly the expected files" \
  'diff "$work/expected" "$work/files"'

# The manual page names every option that the command line's help names.
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
"$work/unpacked/usr/bin/tandrel-cli" --help | grep -oE -- '(^|[ (\[|])--?[a-z][a-z-]*' |
  grep -oE -- '--?[a-z][a-z-]*' | sort -u >"$work/help-options"
zcat "$work/unpacked/usr/share/man/man1/tandrel-cli.1.gz" | sed 's/\\-/-/g' |
  grep -oE -- '--?[a-z][a-z-]*' | sort -u >"$work/man-options"
check "the help names options (the comparison below is not empty)" \
  'grep -qx -- --watch "$work/help-options"'
check "the manual page names every option of tandrel-cli --help" \
  'missing="$(comm -23 "$work/help-options" "$work/man-options")";
   [ -z "$missing" ] || { echo "not in the manual page: $missing"; false; }'
for option in --service --config --install-service --uninstall-service; do
  check "the manual page describes $option" \
    'zcat "$work/unpacked/usr/share/man/man1/tandrel-cli.1.gz" | sed "s/\\\\-/-/g" |
       grep -qE -- "^\.BI? $option( |$)"'
done

# lintian: neither errors nor warnings (the package's overrides give their reasons).
lintian --info --display-info "$deb" >"$work/lintian" 2>&1
lintian_code=$?
echo "lintian $(basename "$deb"):"
grep -v '^N:' "$work/lintian" | grep -v 'running with root privileges'
check "lintian ran" '[ $lintian_code -eq 0 ] || [ $lintian_code -eq 1 ]'
check "lintian reports no error and no warning" '! grep -qE "^(E|W): " "$work/lintian"'

# Installed, used and removed on this machine: only as root, and only where no tandrel
# package is installed already, which the test must not replace.
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing and removing the package needs root"
  checks_done
  exit
fi
if dpkg-query -W -f='${Status}' tandrel 2>/dev/null | grep -q installed; then
  echo "SKIPPED: a tandrel package is installed on this machine; the test leaves it alone"
  checks_done
  exit
fi
account_existed=0
getent passwd tandrel >/dev/null && account_existed=1
service=""
cleanup() {
  if [ -n "$service" ] && kill -0 "$service" 2>/dev/null; then
    kill -TERM "$service"
    wait "$service"
  fi
  if dpkg-query -W tandrel >/dev/null 2>&1; then
    dpkg --purge tandrel >/dev/null 2>&1
  fi
  if [ "$account_existed" -eq 0 ] && getent passwd tandrel >/dev/null; then
    deluser --system --quiet tandrel >/dev/null 2>&1
    getent group tandrel >/dev/null && delgroup --system --quiet tandrel >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT

check "dpkg installs the package" 'dpkg -i "$deb" >"$work/dpkg.txt" 2>&1 || { cat "$work/dpkg.txt"; false; }'
check "the package is installed" \
  '[ "$(dpkg-query -W -f="\${Status}" tandrel)" = "install ok installed" ]'
check "postinst made the system account tandrel with its group, no home and no login" \
  'IFS=: read -r _ _ uid gid _ home shell < <(getent passwd tandrel) &&
   [ "$uid" -lt 1000 ] && [ "$(getent group tandrel | cut -d: -f3)" = "$gid" ] &&
   [ "$home" = /nonexistent ] && [ ! -e /nonexistent ] && [[ "$shell" == */nologin ]]'
check "tandrel-cli on the PATH is the installed one and names the version" \
  '[ "$(command -v tandrel-cli)" = /usr/bin/tandrel-cli ] &&
   [ "$(tandrel-cli --version)" = "tandrel-cli $version" ]'
check "man finds the manual page tandrel-cli(1)" \
  '[ "$(man -w tandrel-cli)" = /usr/share/man/man1/tandrel-cli.1.gz ]'
check "the unit passes systemd-analyze verify" \
  'systemd-analyze verify /lib/systemd/system/tandrel.service >"$work/verify.txt" 2>&1 ||
   { cat "$work/verify.txt"; false; }'
unit_value() { sed -n "s/^$1=//p" /lib/systemd/system/tandrel.service; }
read -r unit_program unit_arguments <<<"$(unit_value ExecStart)"
check "the unit runs the installed tandrel-cli as a service on the installed settings file" \
  '[ "$unit_program" = /usr/bin/tandrel-cli ] && [ -x "$unit_program" ] &&
   [ "$unit_arguments" = "--service --config /etc/tandrel/tjeneste.ini" ] &&
   [ -f /etc/tandrel/tjeneste.ini ]'
check "the unit runs as the account and group that postinst made" \
  '[ "$(unit_value User) $(unit_value Group)" = "tandrel tandrel" ]'
check "the unit is not enabled" \
  '[ "$(systemctl is-enabled tandrel.service 2>&1)" = disabled ] &&
   [ -z "$(find /etc/systemd -name tandrel.service 2>/dev/null)" ]'

# The command line as the service's account: the installed sample files give a label.
mkdir "$work/out"
chown tandrel:tandrel "$work/out"
chmod 755 "$work"
examples=/usr/share/doc/tandrel/examples
out="$(HOME=/nonexistent setpriv --reuid=tandrel --regid=tandrel --clear-groups \
  tandrel-cli --mal "$examples/etikett.zpl" --xml "$examples/ordre.xml" \
  --ini "$examples/eksempel.ini" --printer "$work/out/etikett.prn" 2>&1)"
check "tandrel-cli run as tandrel on the installed samples says Printerfil generert!" \
  '[ "$out" = "Printerfil generert!" ] || { echo "$out"; false; }'
check "the printer file holds the sample's customer, no placeholder left" \
  'grep -q "Kunde: Blåbær Rørleggerservice AS" "$work/out/etikett.prn" &&
   ! grep -q "\[" "$work/out/etikett.prn"'

# The service as systemd starts it: the unit's command line as the unit's account. With the
# shipped example (comments only) it refuses to start; with a section, it serves that folder
# until SIGTERM. (Only a tandrel-cli with --service.)
as_unit() { HOME=/nonexistent setpriv --reuid=tandrel --regid=tandrel --clear-groups "$@"; }
if ! tandrel-cli --help | grep -q -- '--service'; then
  echo "SKIPPED: this tandrel-cli has no --service"
else
  out="$(as_unit $(unit_value ExecStart) 2>&1)"
  code=$?
  check "the shipped example settings file is refused with exit code 2, naming the file" \
    '[ $code -eq 2 ] && grep -q "/etc/tandrel/tjeneste.ini" <<<"$out" || { echo "$out"; false; }'
  mkdir -p "$work/service/inn" "$work/service/ut"
  chown -R tandrel:tandrel "$work/service"
  cp /etc/tandrel/tjeneste.ini "$work/tjeneste.ini"
  printf '[Mappe Lager]\nMappe=%s\nMal=%s\nPrinter=%s\nInnstillinger=%s\n' "$work/service/inn" \
    "$examples/etikett.zpl" "$work/service/ut/{navn}.prn" "$examples/eksempel.ini" \
    >/etc/tandrel/tjeneste.ini
  HOME=/nonexistent setpriv --reuid=tandrel --regid=tandrel --clear-groups \
    $(unit_value ExecStart) >"$work/service.log" 2>&1 &
  service=$!
  cp "$examples/ordre.xml" "$work/service/ordre.tmp"
  chown tandrel:tandrel "$work/service/ordre.tmp"
  mv "$work/service/ordre.tmp" "$work/service/inn/ordre.xml"
  for _ in $(seq 150); do
    [ -f "$work/service/inn/ferdig/ordre.xml" ] && break
    sleep 0.1
  done
  kill -TERM "$service"
  wait "$service"
  code=$?
  echo "The service's log:"
  cat "$work/service.log"
  check "the service made the label of the dropped data file and moved it to ferdig" \
    'grep -q "Kunde: Blåbær Rørleggerservice AS" "$work/service/ut/ordre.prn" &&
     [ -f "$work/service/inn/ferdig/ordre.xml" ]'
  check "the service ended on SIGTERM with exit code 0" '[ $code -eq 0 ]'
  check "its log line names the section and the file" 'grep "Lager" "$work/service.log" | grep -q "ordre.xml"'
  cp "$work/tjeneste.ini" /etc/tandrel/tjeneste.ini
fi

# The preview's fonts: links into Debian's font packages, read by the installed program.
printf '^XA^FO20,20^A0N,40,40^FDTandrel^FS^FO20,80^ADN,36,20^FD12345^FS^XZ' >"$work/out/etikett.zpl"
out="$(tandrel-cli --render "$work/out/etikett.zpl" --preview "$work/out/etikett.png" 2>&1)"
code=$?
check "the installed tandrel-cli draws a label with the linked fonts" \
  '[ $code -eq 0 ] && [ "$out" = "Forhåndsvisning skrevet: $work/out/etikett.png" ] &&
   [ "$(head -c 8 "$work/out/etikett.png" | od -An -tx1 | tr -d " ")" = "89504e470d0a1a0a" ] ||
   { echo "$out"; false; }'
check "the fonts are Debian's files" \
  '[ -n "$(ls /usr/share/tandrel/fonts)" ] && (for font in /usr/share/tandrel/fonts/*; do
     dpkg -S "$(readlink -f "$font")" | grep -qE "^fonts-(texgyre|dejavu-core):" || exit 1
   done)'

# The window, started as a user on an off-screen display: it makes its settings folder in
# the user's configuration folder, not beside the program in /usr/bin.
mkdir "$work/home"
chown tandrel:tandrel "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="" QT_QPA_PLATFORM=offscreen \
  setpriv --reuid=tandrel --regid=tandrel --clear-groups Tandrel >"$work/window.txt" 2>&1 &
window=$!
for _ in $(seq 100); do
  [ -d "$work/home/.config/tandrel" ] && break
  kill -0 "$window" 2>/dev/null || break
  sleep 0.1
done
check "the installed window starts and keeps its settings in ~/.config/tandrel" \
  '[ -d "$work/home/.config/tandrel" ] && kill -0 "$window" 2>/dev/null ||
   { cat "$work/window.txt"; false; }'
kill "$window" 2>/dev/null
wait "$window" 2>/dev/null
check "nothing was written beside the installed programs" \
  '[ "$(ls /usr/bin/Tandrel* /usr/bin/tandrel*)" = "$(printf "/usr/bin/Tandrel\n/usr/bin/tandrel-cli")" ]'

# Removed: the programs go, the edited settings file of the service stays until a purge.
echo "[Mappe Lager]" >>/etc/tandrel/tjeneste.ini
check "dpkg removes the package" 'dpkg -r tandrel >"$work/dpkg.txt" 2>&1 || { cat "$work/dpkg.txt"; false; }'
check "the programs, the unit and the manual pages are gone" \
  '[ ! -e /usr/bin/Tandrel ] && [ ! -e /usr/bin/tandrel-cli ] &&
   [ ! -e /lib/systemd/system/tandrel.service ] && [ ! -e /usr/share/man/man1/tandrel-cli.1.gz ]'
check "the edited settings file of the service stays after removal" \
  'grep -qx "\[Mappe Lager\]" /etc/tandrel/tjeneste.ini &&
   [ "$(dpkg-query -W -f="\${Status}" tandrel)" = "deinstall ok config-files" ]'
check "dpkg purges the package" 'dpkg -P tandrel >"$work/dpkg.txt" 2>&1 || { cat "$work/dpkg.txt"; false; }'
check "the purge takes the settings file and leaves no trace in dpkg" \
  '[ ! -e /etc/tandrel ] && ! dpkg-query -W tandrel >/dev/null 2>&1'

checks_done
