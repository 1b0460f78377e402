#!/usr/bin/env bash
# Installs what is missing, builds the saver plainly and with sanitizers, and runs every test
# on private X servers: one Xvfb screen, and three side-by-side screens in a nested Xephyr.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

tolvek_install "${TOLVEK_BUILD_PACKAGES[@]}" "${TOLVEK_X_PACKAGES[@]}" xserver-xephyr xdotool \
    libbenchmark-dev binutils-mingw-w64-i686 g++-mingw-w64-i686 util-linux

out=${TOLVEK_BUILD_ROOT:-$TOLVEK_ROOT/build-tests}
mkdir -p "$out"
tolvek_build "$out/plain"
tolvek_build "$out/asan" -DTOLVEK_SANITIZE=address -DTOLVEK_BENCHMARKS=OFF
tolvek_build "$out/tsan" -DTOLVEK_SANITIZE=thread -DTOLVEK_BENCHMARKS=OFF

trap tolvek_stop_x EXIT
tolvek_runtime_dir
tolvek_start_x Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24
export DISPLAY=$TOLVEK_X_DISPLAY
# Xephyr gets an Xvfb of its own to live in, so pointer moves and keys that other tests send
# to DISPLAY never reach the three-screen saver.
tolvek_start_x Xvfb -noreset -nolisten tcp -screen 0 2880x900x24
DISPLAY=$TOLVEK_X_DISPLAY tolvek_start_x Xephyr -noreset -nolisten tcp +xinerama \
    -screen 1280x900 -origin 1280,0 -screen 800x900 -origin 2080,0 -screen 800x900
export TOLVEK_MULTI_DISPLAY=$TOLVEK_X_DISPLAY

sanitizers=$TOLVEK_ROOT/tests/sanitizers
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$sanitizers/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=suppressions=$sanitizers/tsan.supp:halt_on_error=1:exitcode=66

status=0
echo "== plain build"
(cd "$out/plain" && ctest --output-on-failure -j "$TOLVEK_JOBS") || status=1
echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
(cd "$out/asan" && ctest --output-on-failure -j "$TOLVEK_JOBS" -LE nosanitizer) || status=1
echo "== ThreadSanitizer build"
(cd "$out/tsan" && ctest --output-on-failure -j "$TOLVEK_JOBS" -L threads) || status=1
exit $status
