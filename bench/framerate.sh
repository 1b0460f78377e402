#!/usr/bin/env bash
# Frames per second of the full-screen saver ("Tolvek.scr /s") against the floor program
# (tolvek_floor), on a private 1920x1080 Xvfb, in alternating rounds; prints each round's
# ratio saver / floor, their median, and the frame-rate goal's verdict on it, which
# tolvek_floor --verdict gives from the goals' table (bench/goals.h).
#
#   bench/framerate.sh [BUILD_DIR] [ROUNDS] [SECONDS]     (defaults: build, 5, 10)
#
# Frames are counted by libtolvek_framecount.so, preloaded into both programs: it counts the
# paint events' image blits after a 2 s warm-up, then asks the program to quit.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

build=$(cd "${1:-$TOLVEK_ROOT/build}" && pwd)
rounds=${2:-5}
seconds=${3:-10}
counter=$build/bench/libtolvek_framecount.so
for file in "$build/Tolvek.scr" "$build/bench/tolvek_floor" "$counter"; do
    [ -e "$file" ] || { echo "missing $file: build the project first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvek-framerate.XXXXXX")
trap 'tolvek_stop_x; rm -rf "$work"' EXIT
# The saver writes its flags beside itself: a copy keeps them out of the build folder.
cp "$build/Tolvek.scr" "$work/"
tolvek_runtime_dir
tolvek_start_x Xvfb -noreset -nolisten tcp -screen 0 1920x1080x24
export DISPLAY=$TOLVEK_X_DISPLAY QT_XCB_GL_INTEGRATION=none
export TOLVEK_FRAMES_SECONDS=$seconds TOLVEK_FRAMES_WARMUP=2

# measure NAME COMMAND...: frames per second of one run.
measure() {
    local name=$1 out
    shift
    out=$work/$name.txt
    rm -f "$out"
    TOLVEK_FRAMES_OUT=$out LD_PRELOAD=$counter timeout $((seconds + 30)) "$@" >/dev/null 2>&1 \
        || true
    [ -s "$out" ] || { echo "$name: no frames counted" >&2; exit 1; }
    awk '{ printf "%.1f %.1f\n", $1 / $3, $2 / $3 }' "$out"
}

ratios=()
printf "%-6s %12s %12s %12s %8s\n" round "floor fps" "saver fps" "saver tick/s" ratio
for round in $(seq 1 "$rounds"); do
    read -r floor _ < <(measure floor "$build/bench/tolvek_floor")
    read -r saver ticks < <(measure saver "$work/Tolvek.scr" /s)
    ratio=$(awk -v s="$saver" -v f="$floor" 'BEGIN { printf "%.3f", s / f }')
    ratios+=("$ratio")
    printf "%-6s %12s %12s %12s %8s\n" "$round" "$floor" "$saver" "$ticks" "$ratio"
done
median=$(printf "%s\n" "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END {
    print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
echo "median ratio saver / floor: $median"
"$build/bench/tolvek_floor" "--verdict=$median"
