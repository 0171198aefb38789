#!/bin/sh
# Peak memory and time of one whole `render` of a large card whose content names each hostile
# picture of the tests (written by write_hostile_images), beside the same card naming a small
# ordinary picture. Runs against build/release; prints one line per file.
#
#   bench/hostile_images.sh [build folder] [--at-budget]
#
# With --at-budget, the files are instead the dearest pictures still shown: just within the
# budget of a full-size decode.
set -eu
build=${1:-build/release}
program=$build/extension/TavrinelWidgets
writer=$build/bench/write_hostile_images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

group=$(sed -n 's/.*appGroupIdentifier = "\(.*\)";/\1/p' "$build/generated/tavrinel/BuildIdentity.h")
widgets=$work/data/group-containers/$group/widgets
mkdir -p "$widgets"
"$writer" "$work/pictures" ${2:-}
cp "$(dirname "$0")/../examples/widgets/capa-elis-tom.jpg" "$work/pictures/ordinary.jpg"
cat >"$widgets/index.json" <<'JSON'
{"plugins": [{"id": "fotos", "slot": 1, "name": "Fotos", "sizes": ["large"]}]}
JSON

printf '%-28s %8s %8s %8s %s\n' file "peak MB" "wall s" "cpu s" picture
for picture in "$work"/pictures/*; do
    name=$(basename "$picture")
    rm -f "$widgets"/picture.*
    cp "$picture" "$widgets/picture.${name##*.}"
    printf '{"plugin": "fotos", "running": true, "title": "T", "image": "picture.%s"}\n' \
        "${name##*.}" >"$widgets/fotos.json"
    XDG_DATA_HOME=$work/data /usr/bin/time -f '%M %e %U %S' -o "$work/time" \
        "$program" render tavrinel.slot.1 --family large --format tree -o "$work/tree.json" \
        2>"$work/stderr" || true
    read -r kilobytes seconds user system <"$work/time"
    shown=no
    grep -q '"type": *"Image"' "$work/tree.json" 2>/dev/null && shown=yes
    noise=""
    [ -s "$work/stderr" ] && noise=" (stderr: $(head -c 80 "$work/stderr" | tr '\n' ' '))"
    cpu=$(awk "BEGIN { printf \"%.2f\", $user + $system }")
    printf '%-28s %8d %8s %8s %s%s\n' "$name" $((kilobytes / 1024)) "$seconds" "$cpu" "$shown" \
        "$noise"
done
