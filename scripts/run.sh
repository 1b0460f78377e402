#!/usr/bin/env bash
# Installs what is missing, builds the saver and runs it with the arguments given
# ("/s", "/p HANDLE", or none for the about dialog).
# With a display it runs there. Without one it runs on a private Xvfb for a few seconds
# (TOLVEK_RUN_SECONDS, default 5), saves a screenshot and prints its path.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

headless=0
[ -z "${DISPLAY:-}" ] && headless=1

packages=("${TOLVEK_BUILD_PACKAGES[@]}")
[ $headless -eq 1 ] && packages+=("${TOLVEK_X_PACKAGES[@]}")
tolvek_install "${packages[@]}"

out=${TOLVEK_BUILD_ROOT:-$TOLVEK_ROOT/build-run}
mkdir -p "$out"
tolvek_build "$out" -DTOLVEK_TESTS=OFF -DTOLVEK_BENCHMARKS=OFF
saver=$out/Tolvek.scr

if [ $headless -eq 0 ]; then
    exec "$saver" "$@"
fi

saver_pid=
cleanup() {
    [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null && wait "$saver_pid" 2>/dev/null
    tolvek_stop_x
}
trap cleanup EXIT
tolvek_runtime_dir
tolvek_start_x Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24
export DISPLAY=$TOLVEK_X_DISPLAY

"$saver" "$@" &
saver_pid=$!
sleep "${TOLVEK_RUN_SECONDS:-5}"
shot=$out/screenshot.png
import -window root "$shot"
if kill -0 "$saver_pid" 2>/dev/null; then
    kill "$saver_pid"
    wait "$saver_pid" 2>/dev/null || true
else
    wait "$saver_pid" && code=0 || code=$?
    echo "The saver ended by itself with exit code $code." >&2
fi
saver_pid=
echo "$shot"
