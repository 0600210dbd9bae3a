#!/usr/bin/env bash
# A batch of one-kilobyte data files through one template, whole process: tandrel-cli
# against batch_baseline (plain C: read each file, write each printer file with the same
# one-step rule, one sync for the group), side by side, best of several rounds each, taking
# turns; given an earlier tandrel-cli as well, that one in turn on the same files.
#   benchmarks/batch_whole.sh [N] [path/to/tandrel-cli] [path/to/earlier/tandrel-cli]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
count="${1:-10000}"
cli="${2:-$root/build/native/bin/tandrel-cli}"
earlier="${3:-}"
baseline="$root/build/native/bin/batch_baseline"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The baseline makes the data files (1 KiB each) on its first round.
"$baseline" "$work" "$count" 1 >/dev/null
printf '^XA\r\n^FO50,50^A0N,30,30^FDKunde: [Kunde]^FS\r\n^XZ\r\n' >"$work/mal.zpl"
: >"$work/Tandrel.ini"
mkdir -p "$work/cli-out" "$work/earlier-out"

best() {  # best wall-clock seconds of a command over ROUNDS runs
  local rounds=$1 best=""
  shift
  for _ in $(seq "$rounds"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(python3 -c "t=$end-$start; b='$best'; print(t if not b or t<float(b) else b)")
  done
  echo "$best"
}

rounds=5
baseline_round() {  # one round of the baseline: its own time for the files, in seconds
  python3 - "$baseline" "$work" "$count" <<'PY'
import re, subprocess, sys
out = subprocess.run([sys.argv[1], sys.argv[2], sys.argv[3], "1"], check=True,
                     capture_output=True, text=True).stdout
print(min(float(x) for x in re.findall(r"in ([0-9.]+) ms", out)) / 1000)
PY
}
# The baseline, tandrel-cli and an earlier tandrel-cli take turns, round by round, so that a
# busy moment of the machine does not fall on one of them alone.
t_base="" t_cli="" t_earlier=""
for _ in $(seq "$rounds"); do
  t=$(baseline_round)
  t_base=$(python3 -c "print(min($t, float('${t_base:-inf}')))")
  t=$(best 1 "$cli" --quiet --ini "$work/Tandrel.ini" --mal "$work/mal.zpl" \
    --xml "$work/in/*.xml" --printer "$work/cli-out/{navn}.prn")
  t_cli=$(python3 -c "print(min($t, float('${t_cli:-inf}')))")
  if [ -n "$earlier" ]; then
    t=$(best 1 "$earlier" --quiet --ini "$work/Tandrel.ini" --mal "$work/mal.zpl" \
      --xml "$work/in/*.xml" --printer "$work/earlier-out/{navn}.prn")
    t_earlier=$(python3 -c "print(min($t, float('${t_earlier:-inf}')))")
  fi
done
echo "| data files | batch_baseline | tandrel-cli | ratio |"
echo "|---|---|---|---|"
printf '| %s | %.2f s | %.2f s | %.1fx |\n' "$count" "$t_base" "$t_cli" \
  "$(python3 -c "print($t_cli/$t_base)")"
if [ -n "$earlier" ]; then
  printf 'earlier tandrel-cli: %.2f s (%.1fx the baseline)\n' "$t_earlier" \
    "$(python3 -c "print($t_earlier/$t_base)")"
fi
