#!/usr/bin/env bash
# The Windows tandrel-cli.exe under Wine as a whole process: `--version` and the single label
# of single_label.sh (to a printer file and to standard output), against an earlier build, the
# runs alternating. In a Wine prefix of its own (made first, about ten seconds), each run
# twice: "warm", with the prefix's wineserver kept running, as in a session that starts the
# program again and again; "cold", with the wineserver stopped before the run, so that the
# run starts it, as the first run of a session does. Prints the median and the fastest
# wall-clock time of each.
#   benchmarks/wine_start.sh [path/to/tandrel-cli.exe] [path/to/earlier/tandrel-cli.exe] [rounds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/windows/bin/tandrel-cli.exe}"
earlier="${2:-}"
rounds="${3:-8}"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wineboot --init >/dev/null 2>&1 || true
wineserver --wait || true
loader=wine
[ -x /usr/lib/wine/wine64 ] && loader=/usr/lib/wine/wine64

python3 - "$loader" "$cli" "$earlier" "$rounds" "$work" "$root/benchmarks" <<'PY'
import os, statistics, subprocess, sys, time

loader, cli, earlier, rounds, work = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
sys.path.insert(0, sys.argv[-1])
from single_label_job import NAMES as names, write_job
mal, xml, ini = write_job(work)
out = os.path.join(work, "etikett.prn")

def wine_path(path):
    return "Z:" + path.replace("/", "\\")

def jobs(program):
    job = [loader, program, "--mal", wine_path(mal), "--xml", wine_path(xml), "--ini",
           wine_path(ini), "--quiet", "--printer"]
    return {"--version": [loader, program, "--version"], "file": job + [wine_path(out)],
            "stdout": job + ["-"]}

programs = {"new": cli}
if earlier:
    programs["earlier"] = earlier
commands = {(who, what): command for who, program in programs.items()
            for what, command in jobs(program).items()}

def run(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

times = {(mode, key): [] for mode in ("warm", "cold") for key in commands}
server = subprocess.Popen(["wineserver", "-p", "-f"])
time.sleep(1)
for key, command in commands.items():
    run(command)  # each program's files read once, as after an installation
for _ in range(rounds):
    for key, command in commands.items():
        times[("warm", key)].append(run(command))
subprocess.run(["wineserver", "-k"], check=False)
server.wait()
for _ in range(rounds):
    for key, command in commands.items():
        subprocess.run(["wineserver", "-w"], check=False)
        times[("cold", key)].append(run(command))
        subprocess.run(["wineserver", "-k"], check=False)
        subprocess.run(["wineserver", "-w"], check=False)
print(f"Wine, {rounds} alternating rounds")
print("| wineserver | run | build | median | fastest |")
print("|---|---|---|---|---|")
for (mode, (who, what)), values in times.items():
    print(f"| {mode} | {what} | {who} | {statistics.median(values) * 1000:.0f} ms "
          f"| {min(values) * 1000:.0f} ms |")
PY
