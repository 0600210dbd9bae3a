#!/usr/bin/env bash
# Builds everything and runs every test: natively on Linux, then the Windows build under
# Wine (under a virtual display when there is none), then the release zip, checked on its own,
# and the packages: the Debian package and the Windows installer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/setup.sh

echo "== Source format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== Which folder includes which"
tools/check_includes.sh

echo "== Linux build and tests"
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native -j2

echo "== Linux package (.deb): its contents, lintian, installed and removed"
cmake --build --preset native --target package
native_version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/native/CMakeCache.txt)"
tests/packages/check_deb.sh build/native/tandrel_"$native_version"-*_"$(dpkg --print-architecture)".deb \
  "$native_version"

if command -v clang++ >/dev/null; then
  echo "== Fuzzing the expansion against the pass-by-pass loop (60 s)"
  scripts/fuzz.sh 60
fi

# Runs a command on the display, or on a virtual one when there is none.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}

echo "== Windows build and tests under Wine"
cmake --preset windows >/dev/null
cmake --build --preset windows
with_display ctest --preset windows

echo "== Both builds draw alike: the same labels, the same PNG bytes"
with_display tests/cross/check_same_render.sh build/native/bin/tandrel-cli \
  build/windows/bin/tandrel-cli.exe

echo "== Windows release zip, unpacked and run on its own"
cmake --build --preset windows --target package
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)"
with_display tests/release/check_release.sh "build/windows/Tandrel-$version-win64.zip" \
  "$version" build/windows/bin

echo "== Windows installer (.msi): installed, upgraded and removed under Wine"
cmake --build --preset windows --target msi
with_display tests/packages/check_msi.sh "build/windows/Tandrel-$version-win64.msi" \
  "build/windows/Tandrel-$version-win64.zip" "$version"
