#!/usr/bin/env bash
# The Windows part of the test command: builds the 32-bit Tolvek.scr and reads it back, then runs
# the Windows builds of the tests and the real saver under Wine on private X servers.
#
# This machine's kernel runs no 32-bit code (its host turns IA-32 emulation off), so Wine runs
# the same sources built for 64-bit Windows (build-windows.sh --arch x86_64) with Wine's 64-bit
# loader. The 32-bit executable is checked as a file: PE32 GUI, system DLLs only, resources.
#
# Environment: TOLVEK_LINUX_BUILD, a plain Linux build with tst_resources and tst_wine (default
# build-tests/plain).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

linux_build=${TOLVEK_LINUX_BUILD:-$TOLVEK_ROOT/build-tests/plain}
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

tolvek_install file
echo "== Windows: the 32-bit Tolvek.scr"
scr32=$("$TOLVEK_ROOT/scripts/build-windows.sh" -DTOLVEK_TESTS=OFF | tail -n 1)
echo "$scr32"
kind=$(file -b "$scr32")
echo "$kind"
case $kind in
"PE32 executable (GUI) Intel 80386"*) ;;
*) fail "not a 32-bit GUI executable: $kind" ;;
esac
# Every DLL it imports is one of Windows' own: nothing of MinGW or Qt travels beside it.
headers=$(i686-w64-mingw32-objdump -p "$scr32")
dlls=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | sort -fu)
echo "imports:" "${dlls//$'\n'/ }"
system_dlls=" advapi32.dll comdlg32.dll dwmapi.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll
    netapi32.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll userenv.dll
    uxtheme.dll version.dll winmm.dll ws2_32.dll wtsapi32.dll "
system_dlls=" $(tr -s ' \n' '  ' <<<"$system_dlls") "
for dll in $dlls; do
    [[ $system_dlls == *" ${dll,,} "* ]] || fail "imports $dll"
done
for function in GetClientRect IsWindow SetParent SystemParametersInfoW; do
    grep -qw "$function" <<<"$headers" || fail "does not import $function"
done
echo "== Windows: the resources read back from Tolvek.scr"
TOLVEK_SOURCE_DIR=$TOLVEK_ROOT TOLVEK_WINDOWS_SCR=$scr32 QT_QPA_PLATFORM=offscreen \
    "$linux_build/tests/tst_resources" || fail "tst_resources on $scr32"

echo "== Windows: the 64-bit build for Wine"
scr64=$("$TOLVEK_ROOT/scripts/build-windows.sh" --arch x86_64 | tail -n 1)
win_build=$(dirname "$scr64")
echo "$scr64"

echo "== Windows: the plug-ins that both builds register and hold"
plugins_log=$(TOLVEK_WINDOWS_SCR=$scr32 TOLVEK_WINDOWS_SCR64=$scr64 \
    "$linux_build/tests/tst_plugins" windowsBuilds 2>&1) || fail "tst_plugins windowsBuilds"
grep -E '^(PASS|FAIL|SKIP|Totals)|Loc:' <<<"$plugins_log" || true
grep -q '^SKIP' <<<"$plugins_log" && fail "tst_plugins windowsBuilds skipped a build"

# Wine upgrades base packages: installed only now, after the Linux suites.
tolvek_install wine wine64 xvfb xauth xserver-xephyr xdotool

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvek-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
wine=/usr/lib/wine/wine64
cleanup() {
    "$WINESERVER" -k 2>/dev/null || true
    tolvek_stop_x
    rm -rf "$work"
}
trap cleanup EXIT
tolvek_runtime_dir
tolvek_start_x Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24
export DISPLAY=$TOLVEK_X_DISPLAY
start=$SECONDS
"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
# Xephyr's RandR shows one output over all three screens, its Xinerama the three: Wine takes Xinerama.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null
# These X servers have no window manager: a managed window's withdrawal would wait a second for
# one, at every window that closes.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
"$WINESERVER" -w
echo "Wine prefix made in $((SECONDS - start)) s"

# A Windows path on Wine's Z: drive, which is the Unix root.
winpath() {
    local path
    path=$(readlink -f "$1")
    echo "Z:${path//\//\\}"
}

echo "== Windows: the tests under Wine"
while read -r test; do
    [ -n "$test" ] || continue
    name=$(basename "$test" .exe)
    dir=$work/tests/$name
    mkdir -p "$dir"
    cp "$test" "$dir/"
    log=$dir/$name.txt
    rc=0
    (cd "$dir" && TOLVEK_SOURCE_DIR=$(winpath "$TOLVEK_ROOT") \
        TOLVEK_STATIC_PLUGINS=$(winpath "$win_build/app/staticplugins.cpp") \
        timeout 600 "$wine" "$dir/$name.exe" -o "$(winpath "$dir")\\$name.txt,txt" \
        >"$dir/output" 2>&1) || rc=$?
    totals=$(grep -a '^Totals' "$log" 2>/dev/null || echo "no log")
    echo "$name: exit $rc, $totals"
    if [ "$rc" -ne 0 ]; then
        grep -a -E '^(FAIL|XPASS)|Loc:' "$log" 2>/dev/null || cat "$dir/output"
        fail "$name under Wine"
    fi
done <"$win_build/windows-tests.txt"

echo "== Windows: the real saver under Wine"
saver=$work/saver
mkdir -p "$saver"
cp "$scr64" "$win_build/tests/winhost.exe" "$saver/"
# The three-screen Xephyr; tst_wine starts Wine's server afresh for it.
tolvek_start_multi_x
# Qt Test's watchdog would abort the run after 5 minutes in one case; a case that waits out all
# its deadlines takes longer, and is to fail by its own checks.
TOLVEK_WINE=$wine TOLVEK_WINE_SAVER=$saver QTEST_FUNCTION_TIMEOUT=900000 \
    "$linux_build/tests/tst_wine" || fail "tst_wine"
"$WINESERVER" -k 2>/dev/null || true

exit $status
