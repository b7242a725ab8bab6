#!/usr/bin/env bash
# Compares what two builds of ksrhost write, byte for byte, over the examples:
# predict (four formats, three sums, three seats), map (section, line, plane),
# design check, design splay (one zone; two zones with shading; a scene's
# array), velt export and import, info. The module's path and the run times
# are the only words left out. For a change that must compute exactly as
# before: build the old tree beside the new one, then
#
#   tools/compare_outputs.sh OLD/build/native/ksrhost build/native/ksrhost
#
# Exit status 0 when every output is the same, 1 with the differences.
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: tools/compare_outputs.sh OLD_KSRHOST NEW_KSRHOST" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One copy of the examples for both, so that messages name the same paths.
cp -r "$root/host/examples" "$work/examples"

outputs() {
    local host=$1 out=$2 ex=$work/examples
    mkdir -p "$out" && cd "$out" || exit 2
    run() {
        local name=$1; shift
        "$host" "$@" >"$name.out" 2>"$name.err"
        echo "exit $?" >>"$name.out"
    }
    for design in "$ex"/*.json "$ex"/*.velt; do
        local b; b=$(basename "$design")
        for format in table summary csv json; do
            run "predict_${b}_$format" predict "$design" --seat 0,-10,1.2 --seat 3,-25,1.5 --seat -2,-40,1.2 --format "$format"
        done
        run "predict_${b}_power" predict "$design" --seat 0,-10,1.2 --sum power --format csv
        run "predict_${b}_tone" predict "$design" --seat 0,-10,1.2 --sum tone --format json
        run "map_$b" map "$design" --grid 40x20 -o "map_$b"
        run "line_$b" map "$design" --grid 20x10 --band 13 --line 0,-5,1.2:0,-40,1.2 --line-points 30 -o "line_$b"
        run "plane_$b" map "$design" --plane --area -10:10,-40:-5 --resolution 1 -o "plane_$b"
        run "check_$b" design check "$design"
    done
    run splay_line design splay "$ex/ksr12_flown.json" --trim 10 --audience 5:40 -o splay_line.json \
        --report splay_line_report.json
    run splay_zones design splay "$ex/ksr12_flown.json" --trim 10 --zone 5:20:0:0 --zone 20:40:0:2:2 --shade \
        -o splay_zones.json --report splay_zones_report.json
    run splay_scene design splay --scene "$ex/hall_left_right.json" --array left --trim 9 -o splay_scene.json \
        --report splay_scene_report.json
    run velt_export velt export "$ex/ksr12_flown.json" exported.velt
    run velt_import velt import "$ex/ksr12_flown.velt" --grid-elevation -2
    run info info --json
    sed -i -E 's#"(module|helpFile)": "[^"]*"#"\1": X#; s#evaluated in [0-9.]+ s#evaluated in T#; s#"seconds": [0-9.]+#"seconds": T#' \
        ./*.out ./*.json
    sed -i -E 's/[0-9.]+ ?(s|ms|min)\b/T/g' ./*.err
}

(outputs "$(readlink -f "$1")" "$work/old")
(outputs "$(readlink -f "$2")" "$work/new")
if diff -r "$work/old" "$work/new"; then
    echo "compare_outputs: $(ls "$work/new" | wc -l) files, all the same"
else
    exit 1
fi
