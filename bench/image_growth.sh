#!/bin/sh
# Whole-process render time of a large card whose content names a picture of 1, 4, 16 and 64
# megapixels, as a baseline JPEG (decoded at a reduced scale) and as a PNG (decoded at full size
# up to the decoding budget, refused beyond it). Each figure is the median of several renders,
# given as a ratio to the 1-megapixel picture of the same format measured in the same run.
# Runs against build/release (write_growth_images and TavrinelWidgets).
#
#   bench/image_growth.sh [build folder] [renders per size]
set -eu
build=${1:-build/release}
runs=${2:-7}
program=$build/timeline/TavrinelWidgets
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

# The median wall time of $runs renders, in ms, and whether the picture was drawn.
measure() {
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        XDG_DATA_HOME=$work/data "$program" render tavrinel.slot.1 --family large --scale 2 \
            --format png -o "$work/card.png"
        end=$(date +%s%N)
        echo $(((end - start) / 1000000))
    done | sort -n | sed -n "$(((runs + 1) / 2))p"
}

printf '%-6s %6s %10s %10s %8s %s\n' format MP "file MB" "median ms" ratio picture
for format in jpg png; do
    smallest=""
    for megapixels in 1 4 16 64; do
        picture=$work/pictures/${megapixels}mp.$format
        cp "$picture" "$widgets/picture.$format"
        printf '{"plugin": "fotos", "running": true, "title": "T", "image": "picture.%s"}\n' \
            "$format" >"$widgets/fotos.json"
        ms=$(measure)
        [ -n "$smallest" ] || smallest=$ms
        XDG_DATA_HOME=$work/data "$program" render tavrinel.slot.1 --family large --format tree \
            -o "$work/tree.json"
        shown=no
        grep -q '"type": *"Image"' "$work/tree.json" && shown=yes
        size=$(($(stat -c %s "$picture") / 1048576))
        printf '%-6s %6d %10d %10d %8s %s\n' "$format" "$megapixels" "$size" "$ms" \
            "$(awk "BEGIN { printf \"%.2f\", $ms / $smallest }")" "$shown"
        rm -f "$widgets/picture.$format"
    done
done
