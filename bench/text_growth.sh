#!/usr/bin/env bash
# How the cost of a whole-process render grows with the texts of a widget's content: the widget
# extension draws slot 1 (large family unless said, PNG) from a data home of its own, as the title grows,
# as the list grows, and for a long badge, a long title of joined emoji and a subtitle of long
# lines. Each time is the median of several runs (hyperfine's mean when it is installed),
# printed with its ratio to the smallest case of its series, measured in the same run.
#
# usage: bench/text_growth.sh [build folder, default build/release] [runs, default 5]
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
extension="$build/timeline/TavrinelWidgets"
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

# Seconds one render takes, as a decimal number.
seconds() {
    if command -v hyperfine >/dev/null; then
        local out
        out=$(mktemp)
        hyperfine --style none --warmup 1 --runs "$runs" --export-json "$out" \
            "$extension render tavrinel.slot.1 --family $family --format png -o /dev/null" \
            >/dev/null
        python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' \
            "$out"
        rm -f "$out"
        return
    fi
    render
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        render
        end=$(date +%s%N)
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n |
        awk '{ t[NR] = $1 } END { printf "%.4f\n", t[int((NR + 1) / 2)] / 1e9 }'
}

# series NAME LABEL ARGS... : one line per case, each with its ratio to the first.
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
    awk -v l="$label" -v s="$s" -v f="$first" 'BEGIN { printf "  %-28s %8.3f s  %6.2fx\n", l, s, s / f }'
}

echo "title length (large, png)"
first=""
for n in 10 1000 100000 1000000; do
    measure "title $n" "$n" 0 0 0 0
done

echo "list lines"
first=""
for n in 0 50 5000; do
    measure "lines $n" 10 "$n" 0 0 0
done

echo "other long texts, against a title of 10"
first=""
measure "title 10" 10 0 0 0 0
measure "badge 100000" 10 0 100000 0 0
measure "title 100000 family emoji" 0 0 0 100000 0
measure "subtitle 10 x 100000" 10 0 0 0 10
family=medium
measure "subtitle 10 x 100000, medium" 10 0 0 0 10
