#!/usr/bin/env bash
# Whole-command cost of the widget extension as widgets/index.json grows: `timeline
# tavrinel.slot.1`, `configurations` and `validate --json` (which reports every entry that has
# no slot, so its output grows with the index too) against indexes of 8, 1 000, 10 000 and 100 000 plugin
# entries. Each figure is the best of several runs of a fresh process, given as a ratio to the
# smallest index of the same run, beside the ratio of the file sizes; the cost per megabyte
# above the smallest case shows whether the growth stays linear in the file's size. The eight
# placed plugins come last in the file, so every lookup walks the whole index.
# usage: bench/index_growth.sh [build folder, default build/release] [runs, default 7]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build/release}
runs=${2:-7}
extension="$build/extension/TavrinelWidgets"
group=$(sed -n 's/^set(TAVRINEL_TEAM_ID "\(.*\)")$/\1/p' "$source_dir/cmake/Identity.cmake").app.tavrinel

if [ ! -x "$extension" ]; then
    echo "index_growth: no widget extension at $extension; build the release preset first" >&2
    exit 1
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

python3 - "$extension" "$home" "$group" "$runs" <<'PYTHON'
import json, os, shutil, subprocess, sys, time

extension, home, group, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
container = os.path.join(home, "group-containers", group)
widgets = os.path.join(container, "widgets")
environment = dict(os.environ, XDG_DATA_HOME=home)
commands = [["timeline", "tavrinel.slot.1"], ["configurations"], ["validate", "--json"]]

def write_index(entries):
    shutil.rmtree(container, ignore_errors=True)
    os.makedirs(widgets)
    plugins = [{"id": f"plugin-{i}", "name": f"Plugin {i}", "icon": "🧩",
                "description": f"Widget número {i}", "sizes": ["small", "medium"]}
               for i in range(entries - 8)]
    plugins += [{"id": f"slot-{slot}", "slot": slot, "name": f"Slot {slot}"}
                for slot in range(1, 9)]
    path = os.path.join(widgets, "index.json")
    with open(path, "w", encoding="utf-8") as index:
        json.dump({"plugins": plugins}, index, ensure_ascii=False, separators=(",", ":"))
    with open(os.path.join(widgets, "slot-1.json"), "w", encoding="utf-8") as content:
        json.dump({"plugin": "slot-1", "running": True, "title": "Um"}, content)
    return os.path.getsize(path)

def best_time(arguments):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        result = subprocess.run([extension] + arguments, env=environment,
                                capture_output=True, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result.stdout

def check(arguments, output):
    # The figure means nothing unless the index was read in full.
    answer = json.loads(output)
    if arguments[0] == "timeline":
        assert answer["entries"][0]["content"]["title"] == "Um", answer
    elif arguments[0] == "validate":
        assert answer["slots"][7]["plugin"] == "slot-8", answer["slots"][7]
    else:
        assert answer[7]["displayName"] == "🧩 Slot 8", answer[7]

def index_opens(arguments):
    if shutil.which("strace") is None:
        return "-"
    traced = subprocess.run(["strace", "-f", "-e", "trace=open,openat,openat2", "-o",
                             os.path.join(home, "trace"), extension] + arguments,
                            env=environment, capture_output=True, check=True)
    with open(os.path.join(home, "trace")) as trace:
        return str(sum('"index.json"' in line for line in trace))

rows = []
for entries in [8, 1000, 10000, 100000]:
    size = write_index(entries)
    figures = []
    for arguments in commands:
        seconds, output = best_time(arguments)
        check(arguments, output)
        figures.append((seconds, index_opens(arguments)))
    rows.append((entries, size, figures))

base_size = rows[0][1]
print(f"best of {runs} runs each; ratios to the 8-entry index of this run")
print(f"{'entries':>8} {'index':>10} {'size x':>8} | " +
      " | ".join(f"{' '.join(c):<24}" for c in commands))
print(f"{'':>8} {'':>10} {'':>8} | " +
      " | ".join(f"{'ms':>7} {'x':>6} {'ms/MB':>6} {'reads':>3}" for _ in commands))
for entries, size, figures in rows:
    cells = []
    for column, (seconds, opens) in enumerate(figures):
        base = rows[0][2][column][0]
        extra_mb = (size - base_size) / 1e6
        per_mb = f"{(seconds - base) * 1000 / extra_mb:6.1f}" if extra_mb > 0 else f"{'':>6}"
        cells.append(f"{seconds * 1000:7.1f} {seconds / base:6.2f} {per_mb} {opens:>5}")
    print(f"{entries:>8} {size:>10} {size / base_size:8.0f} | " + " | ".join(cells))
PYTHON
