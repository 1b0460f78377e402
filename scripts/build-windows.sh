#!/usr/bin/env bash
# Builds the 32-bit Windows Tolvek.scr: a static Qt from Debian's qtbase source, cross-built once
# with the posix-thread MinGW into a cache outside the clone, then the saver against it.
# Progress goes to stderr; the last line on stdout is the path of the built executable.
#
#   scripts/build-windows.sh [--arch i686|x86_64] [cmake options...]
#
# x86_64 builds the same sources for 64-bit Windows (for Wine on machines that run no 32-bit
# code). Environment: TOLVEK_QT_CACHE (default /var/cache/tolvek), TOLVEK_WIN_BUILD (the saver's
# build folder, default build-windows/ or build-windows-x86_64/ in the clone), TOLVEK_JOBS
# (default: the number of CPUs).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
exec 3>&1 1>&2

arch=i686
if [ "${1:-}" = --arch ]; then
    arch=${2:?--arch needs i686 or x86_64}
    shift 2
fi
case $arch in
i686)
    debian_arch=i686
    default_build=$TOLVEK_ROOT/build-windows
    ;;
x86_64)
    debian_arch=x86-64
    default_build=$TOLVEK_ROOT/build-windows-x86_64
    ;;
*)
    echo "Unknown architecture $arch (i686 or x86_64)" >&2
    exit 1
    ;;
esac
mingw=$arch-w64-mingw32
TOLVEK_WIN_PACKAGES=("g++-mingw-w64-$debian_arch-posix" "binutils-mingw-w64-$debian_arch"
    "mingw-w64-$debian_arch-dev" cmake ninja-build make perl python3 dpkg-dev qtbase5-dev-tools)
qt_cache=${TOLVEK_QT_CACHE:-/var/cache/tolvek}
win_build=${TOLVEK_WIN_BUILD:-$default_build}
qt_source_package=qtbase-opensource-src

# Neither the saver nor its tests use Direct2D, JPEG, Qt Xml or Qt Concurrent; leaving them out
# takes some 150 of its 1270 compiles off each cold build.
qt_configure_options() {
    printf '%s\n' -xplatform win32-g++ -static -static-runtime -release -opensource \
        -confirm-license -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-openssl \
        -no-fontconfig -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz \
        -no-direct2d -no-feature-tabletevent -no-feature-sql -no-feature-network \
        -no-feature-printer -no-feature-xml -no-feature-concurrent
}

# The deb-src entry of its own: the URIs, suites and key of the system's deb entries.
add_source_entry() {
    local list=/etc/apt/sources.list.d/tolvek-src.sources
    [ -f "$list" ] && return 1
    local system=/etc/apt/sources.list.d/debian.sources
    if [ ! -f "$system" ]; then
        echo "No $system to take the deb-src entry from" >&2
        exit 1
    fi
    # Every stanza of type deb becomes a deb-src stanza with the same fields.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ {
             out = ""
             n = split($0, lines, "\n")
             for (i = 1; i <= n; i++) {
                 if (lines[i] ~ /^#/) continue
                 if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                 out = out lines[i] "\n"
             }
             printf "%s\n", out
         }' "$system" | tolvek_as_root tee "$list.tmp" >/dev/null
    tolvek_as_root mv "$list.tmp" "$list"
    return 0
}

have_source_lists() {
    compgen -G "/var/lib/apt/lists/*_source_Sources*" >/dev/null
}

# The version apt-get source would fetch now.
qt_source_version() {
    apt-get source --print-uris -qq "$qt_source_package" 2>/dev/null |
        sed -n "s/^'[^']*' ${qt_source_package}_\([^ ]*\)\.dsc .*/\1/p" | head -n 1
}

compiler_identity() {
    "$mingw-g++-posix" --version | head -n 1
    dpkg-query -W -f='${Package} ${Version}\n' "${TOLVEK_WIN_PACKAGES[@]:0:3}"
}

# Links named as Qt's CROSS_COMPILE prefix expects, to the posix-thread compilers.
make_cross_links() {
    local dir=$1 tool
    mkdir -p "$dir"
    for tool in gcc g++ cpp; do
        ln -sf "$(command -v "$mingw-$tool-posix")" "$dir/$mingw-$tool"
    done
    for tool in ar as ld nm objcopy objdump ranlib strip windres dlltool; do
        ln -sf "$(command -v "$mingw-$tool")" "$dir/$mingw-$tool"
    done
}

build_qt() {
    local version=$1 prefix=$2 work=$3
    rm -rf "$work" "$prefix"
    mkdir -p "$work/src" "$work/build" "$prefix"
    (cd "$work/src" && apt-get source --download-only -qq "$qt_source_package=$version" &&
        dpkg-source -x ./*.dsc qtbase)
    make_cross_links "$work/bin"
    # One configure option per word.
    # shellcheck disable=SC2046
    (cd "$work/build" && MAKEFLAGS=-j$TOLVEK_JOBS "$work/src/qtbase/configure" -prefix "$prefix" \
        -device-option CROSS_COMPILE="$work/bin/$mingw-" $(qt_configure_options))
    (cd "$work/build" && make -j"$TOLVEK_JOBS" && make install)
    echo "$version" >"$prefix/tolvek-source-version"
    rm -rf "$work"
    # Written last: a folder without it is an unfinished build.
    touch "$prefix/tolvek-complete"
}

tolvek_install "${TOLVEK_WIN_PACKAGES[@]}"
if add_source_entry || ! have_source_lists; then
    tolvek_as_root apt-get update -qq
fi
version=$(qt_source_version)
if [ -z "$version" ]; then
    echo "apt-get source cannot find $qt_source_package" >&2
    exit 1
fi
key=$({
    echo "$version"
    qt_configure_options
    compiler_identity
    declare -f qt_configure_options make_cross_links build_qt
} | sha256sum | cut -c1-16)
qt_prefix=$qt_cache/qt-$key

tolvek_as_root mkdir -p "$qt_cache"
exec 4>"$qt_prefix.lock"
flock 4
if [ -f "$qt_prefix/tolvek-complete" ]; then
    echo "Static Qt $version for $mingw: reusing $qt_prefix"
else
    echo "Static Qt $version for $mingw: building into $qt_prefix (log: $qt_prefix.log)"
    start=$SECONDS
    if ! build_qt "$version" "$qt_prefix" "$qt_cache/work-$key" >"$qt_prefix.log" 2>&1; then
        tail -n 40 "$qt_prefix.log"
        echo "The Qt build failed; see $qt_prefix.log" >&2
        exit 1
    fi
    echo "Static Qt built in $((SECONDS - start)) s"
fi
flock -u 4

mkdir -p "$win_build"
cmake -S "$TOLVEK_ROOT" -B "$win_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOLVEK_ROOT/cmake/mingw-$arch.cmake" -DTOLVEK_QT_PREFIX="$qt_prefix" \
    -DCMAKE_BUILD_TYPE=Release -DTOLVEK_BENCHMARKS=OFF "$@" >"$win_build/configure.log" 2>&1 ||
    { cat "$win_build/configure.log"; exit 1; }
cmake --build "$win_build" -j "$TOLVEK_JOBS"
scr=$win_build/Tolvek.scr
[ -f "$scr" ] || { echo "No $scr was built" >&2; exit 1; }
echo "$scr" >&3
