#!/usr/bin/env bash
# A single label as a whole process: an 800-byte ZPL label with 12 placeholders (one of
# them [DagensDato]) and its data file, to a printer file made durable on the disk and to
# standard output, against a process that does nothing (/bin/true). The runs alternate
# between the programs; prints the median and the fastest wall-clock time of each and their
# ratios to /bin/true, and the median processor time (user and system), steadier on a
# loaded machine. Given an earlier tandrel-cli as well, it runs that one in turn.
#   benchmarks/single_label.sh [path/to/tandrel-cli] [path/to/earlier/tandrel-cli] [rounds]
# The date is formed in the caller's locale (LANG, LC_TIME, LC_ALL), as a user's run does.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/native/bin/tandrel-cli}"
earlier="${2:-}"
rounds="${3:-60}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$cli" "$work" "$earlier" "$rounds" "$root/benchmarks" <<'PY'
import os, statistics, sys, time

cli, work, earlier, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

sys.path.insert(0, sys.argv[-1])
from single_label_job import NAMES as names, write_job
mal, xml, ini = write_job(work)
out = os.path.join(work, "etikett.prn")

def job(program, printer):
    return [program, "--mal", mal, "--xml", xml, "--printer", printer, "--ini", ini, "--quiet"]

commands = {"/bin/true": ["/bin/true"], "file": job(cli, out), "stdout": job(cli, "-")}
if earlier:
    commands["earlier file"] = job(earlier, out)
    commands["earlier stdout"] = job(earlier, "-")
null = os.open(os.devnull, os.O_WRONLY)

def run(command):
    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, os.environ, file_actions=[
        (os.POSIX_SPAWN_DUP2, null, 1)])
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command} failed: {status}")
    return elapsed, usage.ru_utime + usage.ru_stime

times = {key: [] for key in commands}
cpus = {key: [] for key in commands}
for _ in range(rounds):
    for key, command in commands.items():
        wall, cpu = run(command)
        times[key].append(wall)
        cpus[key].append(cpu)
print(f"{os.path.getsize(mal)}-byte label, {len(names)} placeholders, {rounds} alternating rounds,"
      f" LANG={os.environ.get('LANG', '')}")
print("| run | median | fastest | median / `/bin/true` | fastest / `/bin/true` "
      "| processor, median | / `/bin/true` |")
print("|---|---|---|---|---|---|---|")
base_median = statistics.median(times["/bin/true"])
base_min = min(times["/bin/true"])
base_cpu = statistics.median(cpus["/bin/true"])
for key, values in times.items():
    median, fastest, cpu = statistics.median(values), min(values), statistics.median(cpus[key])
    print(f"| {key} | {median * 1000:.2f} ms | {fastest * 1000:.2f} ms "
          f"| {median / base_median:.2f}x | {fastest / base_min:.2f}x "
          f"| {cpu * 1000:.2f} ms | {cpu / base_cpu:.2f}x |")
PY
