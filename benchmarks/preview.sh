#!/usr/bin/env bash
# The preview side by side with a peer renderer: a whole `tandrel-cli --render LABEL
# --preview OUT.png` process per label against the in-process render time of the npm package
# zpl-renderer-js on node, on the same labels at 8 dots/mm (101.6 × 152.4 mm). The peer is
# installed with npm into the build folder the first time. Prints a Markdown table with the
# best mean of several rounds for each, wall-clock and processor time, and their ratios.
#   benchmarks/preview.sh [path/to/tandrel-cli]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/native/bin/tandrel-cli}"
peer="$root/build/native/peer"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ ! -d "$peer/node_modules/zpl-renderer-js" ]; then
  mkdir -p "$peer"
  npm install --prefix "$peer" --no-audit --no-fund --silent zpl-renderer-js >/dev/null
fi

# The labels: the shipping label and the sample, filled, and fixtures of single features.
"$cli" --mal "$root/docs/preview/fraktetikett.zpl" --xml "$root/docs/preview/forsendelse.xml" \
  --printer "$work/fraktetikett.prn" -q
"$cli" --mal "$root/Data/etikett.zpl" --xml "$root/Data/ordre.xml" --printer "$work/etikett.prn" -q
labels=("$work/fraktetikett.prn" "$work/etikett.prn")
for fixture in field_block code128 qr maxicode graphic_z64; do
  labels+=("$root/tests/data/preview/$fixture.zpl")
done

node "$root/benchmarks/preview_peer.cjs" "$peer/node_modules" 3 10 "${labels[@]}" >"$work/peer.txt"

python3 - "$cli" "$work" "${labels[@]}" <<'PY'
import os, resource, subprocess, sys, time

cli, work, labels = sys.argv[1], sys.argv[2], sys.argv[3:]
peer = {}
for line in open(os.path.join(work, "peer.txt")):
    label, wall, cpu = line.split()
    peer[label] = (wall, cpu)

def whole(label, rounds=3, runs=10):
    """The best mean wall-clock and processor milliseconds of a whole process."""
    best_wall = best_cpu = float("inf")
    for _ in range(rounds):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        for _ in range(runs):
            subprocess.run([cli, "--render", label, "--preview", os.path.join(work, "out.png"), "-q"],
                           check=True, stderr=subprocess.DEVNULL)
        wall = (time.perf_counter() - start) * 1000 / runs
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) * 1000 / runs
        best_wall, best_cpu = min(best_wall, wall), min(best_cpu, cpu)
    return best_wall, best_cpu

print("| label | tandrel-cli whole process, wall (ms) | peer in-process, wall (ms) | ratio "
      "| tandrel-cli, processor (ms) | peer, processor (ms) | ratio |")
print("|---|---:|---:|---:|---:|---:|---:|")
for label in labels:
    wall, cpu = whole(label)
    peer_wall, peer_cpu = peer[label]
    ratio = lambda a, b: "–" if b == "-" else f"{a / float(b):.3f}"
    print(f"| {os.path.basename(label)} | {wall:.1f} | {peer_wall} | {ratio(wall, peer_wall)} "
          f"| {cpu:.1f} | {peer_cpu} | {ratio(cpu, peer_cpu)} |")
PY
