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
  libexpat1-dev dpkg-dev
  libzint-dev fonts-texgyre zlib1g-dev zbar-tools fonts-dejavu-core
  lintian wixl msitools systemd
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

# The Norwegian locale, so that the first run shows a Norwegian date, and a German one with
# another day-first short date, for the tests of the date format.
locales_added=0
for locale_name in nb_NO de_DE; do
  if ! locale -a 2>/dev/null | grep -qi "^${locale_name}\.utf8$" && [ -f /etc/locale.gen ]; then
    "${sudo_cmd[@]}" sed -i "s/^# *\(${locale_name}.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${locale_name}.UTF-8 UTF-8" /etc/locale.gen ||
      echo "${locale_name}.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    locales_added=1
  fi
done
if [ "$locales_added" -eq 1 ]; then
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi

# expat for the Windows build: Debian's source package, built as a static library with the
# mingw-w64 cross compiler into the cross compiler's own folder, where the build finds it.
mingw_root=/usr/x86_64-w64-mingw32
toolchain="$(cd "$(dirname "$0")/.." && pwd)/cmake/mingw-w64-x86_64.cmake"
if [ ! -f "$mingw_root/lib/libexpat.a" ]; then
  # Source lines made from the machine's own package lines, when it has none.
  if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed 's/^Types:.*/Types: deb-src/' "$f" |
        "${sudo_cmd[@]}" tee "/etc/apt/sources.list.d/tandrel-src-$(basename "$f")" >/dev/null
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list |
        "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/tandrel-src.list >/dev/null
    fi
    "${sudo_cmd[@]}" apt-get update -q
  fi
  expat_work=$(mktemp -d)
  chmod 755 "$expat_work"  # apt's download user writes there
  (
    cd "$expat_work"
    # The newest source the mirrors still hold, newest first.
    for version in $(apt-cache showsrc expat | sed -n 's/^Version: //p' | sort -r -V); do
      apt-get source -q "expat=$version" >/dev/null 2>&1 && break
    done
    source_dir="$(find . -maxdepth 1 -type d -name 'expat-*' | head -n 1)/expat"
    # Debian's security patches test "XML_DTD == 1", as its configure defines it; the CMake
    # files define it empty.
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$source_dir/expat_config.h.cmake"
    cmake -S "$source_dir" -B build -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$mingw_root" \
      -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
      -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF >/dev/null
    cmake --build build -j 2 >/dev/null
    "${sudo_cmd[@]}" cmake --install build >/dev/null
  )
  rm -rf "$expat_work"
fi

# The Windows build's libraries that Debian ships for Linux only, built once with the cross
# compiler (zint from Debian's source package, about 1.5 minutes).
"$(dirname "${BASH_SOURCE[0]}")/mingw-deps.sh"
