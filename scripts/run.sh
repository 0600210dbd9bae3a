#!/usr/bin/env bash
# Builds the command line and generates a printer file from the sample files in Data/,
# then shows it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/setup.sh >&2
cmake --preset native >/dev/null
cmake --build --preset native --target tandrel-cli >&2

bin="$root/build/native/bin"
out="$(mktemp -d)/etikett.prn"
"$bin/tandrel-cli" --mal "$bin/Data/etikett.zpl" --xml "$bin/Data/ordre.xml" --printer "$out"
echo "--- $out"
cat "$out"
echo
