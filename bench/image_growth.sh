#!/bin/sh
# Whole-process render time of a large card whose content names a picture of 1, 4, 16 and 64
# megapixels, as a baseline JPEG (decoded at a reduced scale) and as a PNG (decoded at full size
# up to the decoding budget, refused beyond it). Each figure is the median of several renders
# (a card at scale 2, written as PNG), given as a ratio to the 1-megapixel picture of the same
# format measured in the same run.
# Runs against build/release (write_growth_images and TavrinelWidgets).
#
#   bench/image_growth.sh [build folder] [renders per size]
set -eu
build=${1:-build/release}
runs=${2:-7}
program=$build/extension/TavrinelWidgets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

group=$(sed -n 's/.*appGroupIdentifier = "\(.*\)";/\1/p' "$build/generated/tavrinel/BuildIdentity.h")
widgets=$work/data/group-containers/$group/widgets
mkdir -p "$widgets" "$work/pictures"
"$build/bench/write_growth_images" "$(dirname "$0")/../examples/widgets/capa-elis-tom.jpg" \
    "$work/pictures"
cat >"$widgets/index.json" <<'JSON'
{"plugins": [{"id": "fotos", "slot": 1, "name": "Fotos", "sizes": ["large"]}]}
JSON

# The median of $runs renders: wall time and processor time (user and system), in ms. On a
# busy machine the processor time is the steadier figure.
measure() {
    for _ in $(seq "$runs"); do
        XDG_DATA_HOME=$work/data /usr/bin/time -f '%e %U %S' -o "$work/time" "$program" render \
            tavrinel.slot.1 --family large --scale 2 --format png -o "$work/card.png"
        awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/time"
    done >"$work/runs"
    middle=$(((runs + 1) / 2))
    wall=$(cut -d' ' -f1 "$work/runs" | sort -n | sed -n "${middle}p")
    cpu=$(cut -d' ' -f2 "$work/runs" | sort -n | sed -n "${middle}p")
    echo "$wall $cpu"
}

ratio() {
    awk "BEGIN { printf \"%.2f\", $1 / ($2 > 0 ? $2 : 1) }"
}

printf '%-6s %4s %8s %8s %6s %8s %6s %s\n' format MP "file MB" "wall ms" ratio "cpu ms" \
    ratio picture
for format in jpg png; do
    smallestWall=""
    smallestCpu=""
    for megapixels in 1 4 16 64; do
        picture=$work/pictures/${megapixels}mp.$format
        cp "$picture" "$widgets/picture.$format"
        printf '{"plugin": "fotos", "running": true, "title": "T", "image": "picture.%s"}\n' \
            "$format" >"$widgets/fotos.json"
        read -r wall cpu <<EOT
$(measure)
EOT
        [ -n "$smallestWall" ] || smallestWall=$wall
        [ -n "$smallestCpu" ] || smallestCpu=$cpu
        XDG_DATA_HOME=$work/data "$program" render tavrinel.slot.1 --family large --format tree \
            -o "$work/tree.json"
        shown=no
        grep -q '"type": *"Image"' "$work/tree.json" && shown=yes
        size=$(($(stat -c %s "$picture") / 1048576))
        printf '%-6s %4d %8d %8d %6s %8d %6s %s\n' "$format" "$megapixels" "$size" "$wall" \
            "$(ratio "$wall" "$smallestWall")" "$cpu" "$(ratio "$cpu" "$smallestCpu")" "$shown"
        rm -f "$widgets/picture.$format"
    done
done
