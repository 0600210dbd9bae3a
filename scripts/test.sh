#!/usr/bin/env bash
# Builds everything and runs every test: natively on Linux, again under the sanitizers, then
# the Windows build under Wine (under a virtual display when there is none), then the release
# zip, checked on its own, and the packages: the Debian package and the Windows installer.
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

echo "== Linux build and tests under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
# Every test runs: none needs anything the sanitizers take away. Memory errors and leaks are
# written to files (the preset's log_path), so that a report of a program a test script runs
# fails the stage even where the script swallows the program's error output; the runtime's
# undefined-behaviour reports stay on standard error and end the program with exit code 1.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
reports=build/sanitize/sanitizer-reports
rm -f "$reports"/*
ctest --preset sanitize -j2
if compgen -G "$reports/*" >/dev/null; then
  cat "$reports"/*
  echo "The sanitizers reported the faults above." >&2
  exit 1
fi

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
