#!/usr/bin/env bash
# Runs the expansion's fuzz target (libFuzzer, ASan and UBSan) for the given number of
# seconds (default 60): the expansion against the pass-by-pass loop on mutated input. The
# corpus grows in build/fuzz/corpus; a difference stops the run and leaves its input there
# as crash-*.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus
cd build/fuzz
bin/expansion-fuzzer -max_total_time="$seconds" -max_len=1024 -timeout=20 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix=corpus/ corpus "$root/fuzz/seeds"
