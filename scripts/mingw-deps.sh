#!/usr/bin/env bash
# The libraries the Windows build links that Debian ships for Linux only, built with the
# cross compiler into build/deps/mingw, which cmake/mingw-w64-x86_64.cmake searches:
#   - zint's static library (the barcodes of the preview), from Debian's source package;
#   - stb's headers (Debian's libstb-dev), linked into the prefix, since the cross build
#     looks for headers only under its own roots.
# zlib comes ready-made from Debian's libz-mingw-w64-dev. The licence texts of what is linked
# go to build/deps/mingw/share/licenses, from where the release takes them.
#
# Run by scripts/setup.sh; does nothing when the prefix is already built from the same
# sources and options.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${TANDREL_MINGW_DEPS:-$root/build/deps/mingw}"
work="$root/build/deps/work"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
zint_options=(-DZINT_STATIC=ON -DZINT_SHARED=OFF -DZINT_FRONTEND=OFF -DZINT_USE_PNG=OFF
  -DZINT_USE_QT=OFF)

# What the prefix is built with: the options and the compiler. A change of either builds it
# again; the zint version it was built from is recorded below them.
build_text() {
  printf '%s\n' "${zint_options[*]}" "$(x86_64-w64-mingw32-gcc-posix -dumpfullversion)"
}

if [ -f "$prefix/built.txt" ] && [ "$(head -n 2 "$prefix/built.txt")" = "$(build_text)" ]; then
  echo "mingw-deps: $prefix is built ($(tail -n 1 "$prefix/built.txt"))"
  exit 0
fi

# apt in a state of its own, with the source lines made from the machine's own package
# sources: the system's configuration and lists stay as they are, and no root is needed.
apt_state="$work/apt"
apt_private=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_state/sources"
  -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache"
  -o "APT::Sandbox::User=root")

write_source_lines() {
  mkdir -p "$apt_state/sources" "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
  rm -f "$apt_state/sources/"*
  local found=0 file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Files that hold source lines already would only repeat them.
    grep -qE '^Types:.*[[:space:]]deb([[:space:]]|$)' "$file" || continue
    # deb822 files: every "Types: deb" stanza also for sources.
    sed -E 's/^Types:.*$/Types: deb-src/' "$file" >"$apt_state/sources/$(basename "$file")"
    found=1
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    grep -E '^[[:space:]]*deb[[:space:]]' "$file" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' \
      >"$apt_state/sources/$(basename "$file")" || true
    found=1
  done
  if [ "$found" = 0 ]; then
    echo "mingw-deps: no package sources in /etc/apt to make source lines from" >&2
    exit 1
  fi
}

write_source_lines
apt-get -q "${apt_private[@]}" update >/dev/null
zint_version="$(apt-cache "${apt_private[@]}" showsrc zint | sed -n 's/^Version: //p' | sort -V |
  tail -n 1)"
if [ -z "$zint_version" ]; then
  echo "mingw-deps: the package sources offer no zint source package" >&2
  exit 1
fi

echo "mingw-deps: building zint $zint_version for Windows into $prefix"
rm -rf "$work/zint" "$prefix"
mkdir -p "$work/zint" "$prefix/include" "$prefix/lib" "$prefix/share/licenses"
(cd "$work/zint" && apt-get -q "${apt_private[@]}" source "zint=$zint_version" >/dev/null)
source_dir="$(find "$work/zint" -mindepth 1 -maxdepth 1 -type d -name 'zint-*' | head -n 1)"
cmake -S "$source_dir" -B "$work/zint/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release "${zint_options[@]}" -Wno-dev >/dev/null
# Only the library: the frontends (GPL) are never built, so nothing of them is linked.
cmake --build "$work/zint/build" --target zint-static -j2 >/dev/null
cp "$work/zint/build/backend/libzint-static.a" "$prefix/lib/libzint.a"
cp "$source_dir/backend/zint.h" "$prefix/include/zint.h"
# Debian's copyright file names the licence of every file of the source: the library's own
# files are BSD-3-Clause, two with parts under MIT.
cp "$source_dir/debian/copyright" "$prefix/share/licenses/zint.txt"

# stb is header-only: the same headers in both builds.
ln -sfn /usr/include/stb "$prefix/include/stb"
cp /usr/share/doc/libstb-dev/copyright "$prefix/share/licenses/stb.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/share/licenses/zlib.txt"

{ build_text; echo "zint $zint_version"; } >"$prefix/built.txt"
rm -rf "$work/zint"
echo "mingw-deps: done"
