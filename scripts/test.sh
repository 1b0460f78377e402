#!/usr/bin/env bash
# Installs what is missing, builds the saver plainly and with sanitizers, and runs every test
# on private X servers: one Xvfb screen, and three side-by-side screens in a nested Xephyr.
#
#   scripts/test.sh                      every suite (what CI runs)
#   scripts/test.sh plain                only the named suites: plain, asan, tsan, windows
#   scripts/test.sh plain -R tst_flags   the words after the suites go to ctest
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

suites=()
while [ $# -gt 0 ]; do
    case $1 in
    plain | asan | tsan | windows) suites+=("$1") ;;
    *) break ;;
    esac
    shift
done
[ ${#suites[@]} -eq 0 ] && suites=(plain asan tsan windows)
ctest_args=("$@")

tolvek_install "${TOLVEK_BUILD_PACKAGES[@]}" "${TOLVEK_X_PACKAGES[@]}" xserver-xephyr xdotool \
    libbenchmark-dev binutils-mingw-w64-i686 g++-mingw-w64-i686 util-linux

out=${TOLVEK_BUILD_ROOT:-$TOLVEK_ROOT/build-tests}
mkdir -p "$out"
for suite in "${suites[@]}"; do
    case $suite in
    plain) tolvek_build "$out/plain" ;;
    asan) tolvek_build "$out/asan" -DTOLVEK_SANITIZE=address -DTOLVEK_BENCHMARKS=OFF ;;
    tsan) tolvek_build "$out/tsan" -DTOLVEK_SANITIZE=thread -DTOLVEK_BENCHMARKS=OFF ;;
    # It reads the built executable back with the plain build's tst_resources and runs the
    # saver under Wine with its tst_wine; a build that is up to date costs a few seconds.
    windows) tolvek_build "$out/plain" ;;
    esac
done

trap tolvek_stop_x EXIT
tolvek_runtime_dir
tolvek_start_x Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24
export DISPLAY=$TOLVEK_X_DISPLAY
tolvek_start_multi_x

# The saver paints a QImage and needs no OpenGL. Without this, Qt's xcb platform loads GLX and
# with it whichever Mesa driver the machine has, whose own allocations LeakSanitizer reports
# with no stack to suppress by name.
export QT_XCB_GL_INTEGRATION=none

sanitizers=$TOLVEK_ROOT/tests/sanitizers
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$sanitizers/lsan.supp:print_suppressions=0

# run_suite NAME BUILD [ctest options...]: runs one build's tests.
run_suite() {
    local name=$1 build=$2
    shift 2
    echo "== $name"
    (cd "$build" && ctest --output-on-failure -j "$TOLVEK_JOBS" "$@" "${ctest_args[@]}")
}

status=0
for suite in "${suites[@]}"; do
    case $suite in
    plain) run_suite "plain build" "$out/plain" || status=1 ;;
    asan)
        run_suite "AddressSanitizer and UndefinedBehaviorSanitizer build" "$out/asan" ||
            status=1
        ;;
    # Every QThread starts an event dispatcher; glib's, whose allocator synchronises in ways
    # TSan cannot see, gave false reports between the pool threads of two ticks.
    tsan) QT_NO_GLIB=1 run_suite "ThreadSanitizer build" "$out/tsan" -L threads || status=1 ;;
    esac
done
# Last: it installs Wine, which upgrades base packages that the suites above ran with.
if [[ " ${suites[*]} " == *" windows "* ]]; then
    tolvek_stop_x
    echo "== Windows build and its checks"
    start=$SECONDS
    TOLVEK_LINUX_BUILD=$out/plain "$TOLVEK_ROOT/scripts/test-windows.sh" || status=1
    echo "Windows part: $((SECONDS - start)) s"
fi
exit $status
