#!/usr/bin/env bash
# Installs from Debian's packages whatever the build, the tests and the run need and this
# machine lacks. Safe to run again: it installs nothing when everything is there.
set -euo pipefail

packages=(
  cmake make g++ pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libicu-dev locales
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev libstb-dev
  wine wine64 fonts-wine xvfb xauth xdotool x11-apps imagemagick
  python3 python3-pefile unzip nlohmann-json3-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools
  cups libcups2-dev libcups2
  libzint-dev libstb-dev fonts-texgyre zlib1g-dev zbar-tools fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi

# A locale with a day-first short date (dd.mm.yyyy), for the tests of the date format.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  if [ -f /etc/locale.gen ]; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen ||
      echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
  fi
fi

# The Windows build's libraries that Debian ships for Linux only, built once with the cross
# compiler (zint from Debian's source package, about 1.5 minutes).
"$(dirname "${BASH_SOURCE[0]}")/mingw-deps.sh"
