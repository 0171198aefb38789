#!/usr/bin/env bash
# How the cost of a whole-process render grows with the texts of a widget's content: the widget
# extension draws slot 1 (large family unless said, PNG) from a data home of its own, as the
# title, the list, the badge and a title of joined emoji grow, and for a subtitle of long lines.
# Each time is the median of several runs (hyperfine's when it is installed), printed with its
# ratio to the smallest case of its series, measured in the same run.
#
# With COUNT=instructions, each case is instead the number of instructions one render executes
# (callgrind's count, printed in billions in both columns): a figure the load of a shared
# machine does not move.
#
# usage: [COUNT=instructions] bench/text_growth.sh [build folder, default build/release] [runs, default 5]
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
extension="$build/extension/TavrinelWidgets"
if [ ! -x "$extension" ]; then
    echo "text_growth: no $extension; build it first:" >&2
    echo "  cmake --preset release && cmake --build --preset release --target TavrinelWidgets" >&2
    exit 1
fi
group=$(sed -n 's/^set(TAVRINEL_TEAM_ID "\(.*\)")$/\1/p' "$source_dir/cmake/Identity.cmake").app.tavrinel

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
widgets="$home/group-containers/$group/widgets"
mkdir -p "$widgets"
cat >"$widgets/index.json" <<'EOF'
{"plugins": [{"id": "texto", "slot": 1, "name": "Texto", "plugin": "tavrinel-texto",
  "icon": "T", "accent": "#2747c8", "sizes": ["small", "medium", "large"]}]}
EOF
export XDG_DATA_HOME="$home"

# Writes the content of slot 1: a title of $1 characters, $2 list lines, a badge of $3
# characters, a title of $4 family emoji instead, and a subtitle of $5 lines of 100 000.
content() {
    python3 - "$widgets/texto.json" "$@" <<'EOF'
import json, sys
path, title, rows, badge, emoji, subtitle = sys.argv[1], *map(int, sys.argv[2:])
words = "texto longo de exemplo com palavras comuns "
def text(n):
    return (words * (n // len(words) + 1))[:n]
family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"
content = {"plugin": "texto", "running": True,
           "title": family * emoji if emoji else text(title) or "T",
           "lines": [{"text": "linha %d" % i, "detail": "detalhe"} for i in range(rows)]}
if badge:
    content["badge"] = text(badge)
if subtitle:
    content["subtitle"] = "\n".join(text(100_000) for _ in range(subtitle))
json.dump(content, open(path, "w"), ensure_ascii=False)
EOF
}

family=large
render() {
    "$extension" render tavrinel.slot.1 --family "$family" --format png -o /dev/null
}

# Seconds one render takes, wall clock and processor (user and system), as two decimal
# numbers. On a busy machine the processor's time is the steadier of the two.
seconds() {
    if [ "${COUNT:-}" = instructions ]; then
        local count
        count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$extension" render \
            tavrinel.slot.1 --family "$family" --format png -o /dev/null 2>&1 |
            sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
        awk -v c="$count" 'BEGIN { printf "%.4f %.4f\n", c / 1e9, c / 1e9 }'
        return
    fi
    if command -v hyperfine >/dev/null; then
        local out
        out=$(mktemp)
        hyperfine --style none --warmup 1 --runs "$runs" --export-json "$out" \
            "$extension render tavrinel.slot.1 --family $family --format png -o /dev/null" \
            >/dev/null
        python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(r["median"], r["user"] + r["system"])' "$out"
        rm -f "$out"
        return
    fi
    render
    local TIMEFORMAT='%R %U %S' times
    times=$(for _ in $(seq "$runs"); do { time render; } 2>&1; done)
    median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.4f", v[int((NR + 1) / 2)] }'; }
    echo "$(awk '{ print $1 }' <<<"$times" | median) $(awk '{ print $2 + $3 }' <<<"$times" | median)"
}

# One line per case: its times and their ratios to the first case of its series, which for
# the texts is the one of 1000 characters: a long text costs at most a little more than that.
first=""
measure() {
    local label=$1
    shift
    content "$@"
    local s
    s=$(seconds)
    if [ -z "$first" ]; then
        first=$s
    fi
    awk -v l="$label" -v s="$s" -v f="$first" 'BEGIN {
        split(s, t, " "); split(f, u, " ")
        printf "  %-30s wall %7.3f s %6.2fx   cpu %7.3f s %6.2fx\n", l, t[1], t[1] / u[1], t[2], t[2] / u[2]
    }'
}

echo "title length (large, png)"
first=""
for n in 1000 10 100000 1000000; do
    measure "title $n" "$n" 0 0 0 0
done

echo "list lines"
first=""
for n in 0 50 5000; do
    measure "lines $n" 10 "$n" 0 0 0
done

echo "badge length"
first=""
for n in 1000 10 10000 100000 1000000; do
    measure "badge $n" 10 0 "$n" 0 0
done

echo "title of family emoji (joined sequences)"
first=""
# (a million of them would be 25 MB, past what a content file may hold)
for n in 1000 10 100000; do
    measure "emoji title $n" 0 0 0 "$n" 0
done

echo "subtitle of lines of 100 000 characters"
first=""
for n in 1 10; do
    measure "subtitle $n lines, large" 10 0 0 0 "$n"
done
family=medium
for n in 1 10; do
    measure "subtitle $n lines, medium" 10 0 0 0 "$n"
done
