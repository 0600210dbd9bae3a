#!/usr/bin/env bash
# Whole-process figures: the native tandrel-cli against `cat` of the same template and
# against the floor, durable_copy (the printer file's bytes made durable as the program makes
# them: read whole, written to a temporary file in the output's folder, flushed, renamed over
# the output, the folder flushed), on label jobs generated in a temporary folder. Prints a
# Markdown table: the best wall-clock and processor times of several runs for each, and
# tandrel-cli's peak memory (from /usr/bin/time -v) against the printer file. Given an
# earlier tandrel-cli as well, it runs the same jobs with that one in turn and adds its time
# and peak memory, side by side; with EARLIER_TIMEOUT=SECONDS, an earlier run that takes
# longer is stopped and shown as "> SECONDS s". ROWS=1,5 runs only those rows of the table
# (counted from 1).
#   benchmarks/whole_process.sh [path/to/tandrel-cli] [path/to/earlier/tandrel-cli]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/native/bin/tandrel-cli}"
earlier="${2:-}"
floor="$root/build/native/bin/durable_copy"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$cli" "$work" "$earlier" "$floor" <<'PY'
import os, re, resource, shutil, subprocess, sys, time

cli, work, earlier, floor = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
earlier_timeout = float(os.environ.get("EARLIER_TIMEOUT", "0")) or None
chosen = {int(n) for n in os.environ.get("ROWS", "").split(",") if n.strip()}

def line(n):
    return f"^FO50,50^A0N,30,30^FDFelt{n}: [Felt{n}]^FS\r\n"

# (what, template lines, distinct names, stray "[": none, in the template or in a value)
rows = [
    ("", 20, 20, None),
    ("", 30000, 10, None),
    ("", 10000, 1000, None),
    ("", 10000, 10000, None),
    ("", 1100000, 100000, None),
    ("", 45000, 2000, None),
    ("stray [ in template", 45000, 2000, "template"),
    ("stray [ in a value", 45000, 2000, "value"),
]

def files(lines, names, stray):
    mal = os.path.join(work, "mal.zpl")
    xml = os.path.join(work, "data.xml")
    with open(mal, "w", newline="") as f:
        f.write("^XA\r\n")
        if stray == "template":
            f.write("^FO50,20^A0N,30,30^FD[ merknad ^FS\r\n")
        f.write("".join(line(i % names) for i in range(lines)) + "^XZ\r\n")
    with open(xml, "w", newline="") as f:
        f.write("<?xml version=\"1.0\"?>\r\n<ordre>\r\n")
        for n in range(names):
            value = "Hylle [3 B" if stray == "value" and n == 0 else f"Verdi for felt {n}"
            f.write(f"  <variable name=\"Felt{n}\">{value}</variable>\r\n")
        f.write("</ordre>\r\n")
    return mal, xml

def best(command, runs, timeout=None):
    """The shortest wall-clock time and the shortest processor time (user and system)."""
    walls, cpus = [], []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, timeout=timeout)
        walls.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
    return min(walls), min(cpus)

def seconds(t):
    return f"{t * 1000:.0f} ms" if t >= 0.1 else f"{t * 1000:.1f} ms"

def size(b):
    return f"{b / 1e6:.1f} MB" if b >= 1e6 else f"{b / 1e3:.1f} KB"

out = os.path.join(work, "ut.prn")
copy = os.path.join(work, "kopi.prn")
ini = os.path.join(work, "Tandrel.ini")
def peak_memory(command, timeout=None):
    timed = subprocess.run(["/usr/bin/time", "-v"] + command, check=True,
                           stderr=subprocess.PIPE, text=True, timeout=timeout).stderr
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", timed).group(1)) * 1024

header = ("| template | distinct names | XML | tandrel-cli | `cat` | ratio | floor | ratio to floor "
          "| tandrel-cli CPU | `cat` CPU | floor CPU "
          "| peak memory | printer file | memory / (template + XML) |")
if earlier:
    header += (" earlier tandrel-cli | earlier CPU | earlier peak memory "
               "| earlier / now (time, CPU, memory) |")
print(header)
print("|" + "---|" * (header.count("|") - 1))
for number, (what, lines, names, stray) in enumerate(rows, 1):
    if chosen and number not in chosen:
        continue
    mal, xml = files(lines, names, stray)
    runs = 3 if lines > 100000 else 7
    cli_cmd = [cli, "--mal", mal, "--xml", xml, "--printer", out, "--ini", ini, "--quiet"]
    cat_cmd = ["sh", "-c", f'cat "{mal}" > "{copy}"']
    # The floor writes the bytes of the printer file itself, made once by tandrel-cli.
    subprocess.run(cli_cmd, check=True, stdout=subprocess.DEVNULL)
    printed_copy = os.path.join(work, "ut-kopi.prn")
    shutil.copyfile(out, printed_copy)
    floor_cmd = [floor, printed_copy, os.path.join(work, "gulv.prn")]
    earlier_cmd = [earlier] + cli_cmd[1:]
    # Runs alternate between the programs, so that a busy moment of the machine does not
    # fall on one of them alone.
    walls = {"cli": [], "cat": [], "floor": [], "earlier": []}
    cpus = {"cli": [], "cat": [], "floor": [], "earlier": []}
    for _ in range(runs):
        for key, command in (("cli", cli_cmd), ("cat", cat_cmd), ("floor", floor_cmd),
                             ("earlier", earlier_cmd)):
            if key == "earlier" and (not earlier or None in walls["earlier"]):
                continue
            try:
                wall, cpu = best(command, 1, earlier_timeout if key == "earlier" else None)
            except subprocess.TimeoutExpired:
                wall, cpu = None, None
            walls[key].append(wall)
            cpus[key].append(cpu)
    t_cli, c_cli = min(walls["cli"]), min(cpus["cli"])
    t_cat, c_cat = min(walls["cat"]), min(cpus["cat"])
    t_floor, c_floor = min(walls["floor"]), min(cpus["floor"])
    peak = peak_memory(cli_cmd)
    printed = os.path.getsize(out)
    inputs = os.path.getsize(mal) + os.path.getsize(xml)
    row = (f"| {size(os.path.getsize(mal))} {what} | {names} | {size(os.path.getsize(xml))} "
           f"| {seconds(t_cli)} | {seconds(t_cat)} | {t_cli / t_cat:.1f}x "
           f"| {seconds(t_floor)} | {t_cli / t_floor:.1f}x "
           f"| {seconds(c_cli)} | {seconds(c_cat)} | {seconds(c_floor)} | {size(peak)} "
           f"| {size(printed)} | {peak / inputs:.2f}x |")
    if earlier and None in walls["earlier"]:
        row += f" > {earlier_timeout:.0f} s | | | |"
    elif earlier:
        t_earlier, c_earlier = min(walls["earlier"]), min(cpus["earlier"])
        peak_earlier = peak_memory(earlier_cmd)
        row += (f" {seconds(t_earlier)} | {seconds(c_earlier)} | {size(peak_earlier)} "
                f"| {t_earlier / t_cli:.2f}x, {c_earlier / c_cli:.2f}x, {peak_earlier / peak:.2f}x |")
    print(row)
PY
