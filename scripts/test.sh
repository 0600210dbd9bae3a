#!/usr/bin/env bash
# Builds everything and runs every test: natively on Linux, then the Windows build under
# Wine (under a virtual display when there is none).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/setup.sh

echo "== Source format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== Linux build and tests"
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native -j2

if command -v clang++ >/dev/null; then
  echo "== Fuzzing the expansion against the pass-by-pass loop (60 s)"
  scripts/fuzz.sh 60
fi

echo "== Windows build and tests under Wine"
cmake --preset windows >/dev/null
cmake --build --preset windows
if [ -n "${DISPLAY:-}" ]; then
  ctest --preset windows
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows
fi
