#!/usr/bin/env bash
# Builds the 32-bit Windows Tolvek.scr: a static Qt from Debian's qtbase source with the
# qtimageformats plug-ins, cross-built once with the posix-thread MinGW into a cache outside the
# clone, then the saver against it.
# Progress goes to stderr; the last line on stdout is the path of the built executable.
#
#   scripts/build-windows.sh [--arch i686|x86_64] [cmake options...]
#
# x86_64 builds the same sources for 64-bit Windows (for Wine on machines that run no 32-bit
# code). Environment: TOLVEK_QT_CACHE (default /var/cache/tolvek), TOLVEK_WIN_BUILD (the saver's
# build folder, default build-windows/ or build-windows-x86_64/ in the clone), TOLVEK_JOBS
# (default: the number of CPUs), TOLVEK_QTIMAGEFORMATS_TARBALL (qtimageformats-5.15.8.tar.xz,
# used where apt-get source cannot fetch Debian's qtimageformats; checked by its sha256).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/qtsources.sh"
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
    "mingw-w64-$debian_arch-dev" cmake ninja-build make perl python3 dpkg-dev xz-utils
    qtbase5-dev-tools)
qt_cache=${TOLVEK_QT_CACHE:-/var/cache/tolvek}
win_build=${TOLVEK_WIN_BUILD:-$default_build}
# What qtimageformats must add to the prefix; its dds plug-in is withdrawn upstream as unsafe, and
# its project file builds none.
qif_plugins=(qicns qtga qtiff qwbmp qwebp)

# Neither the saver nor its tests use Direct2D, JPEG, Qt Xml or Qt Concurrent; leaving them out
# takes some 150 of its 1270 compiles off each cold build.
qt_configure_options() {
    printf '%s\n' -xplatform win32-g++ -static -static-runtime -release -opensource \
        -confirm-license -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-openssl \
        -no-fontconfig -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz \
        -no-direct2d -no-feature-tabletevent -no-feature-sql -no-feature-network \
        -no-feature-printer -no-feature-xml -no-feature-concurrent
}

# The deb-src entries of its own: those of the system's deb entries, from the deb822 file and
# from the one-line list, whichever the system has.
add_source_entry() {
    local made=1 system list
    for system in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
        [ -f "$system" ] || continue
        case $system in
        *.sources) list=/etc/apt/sources.list.d/tolvek-src.sources ;;
        *) list=/etc/apt/sources.list.d/tolvek-src.list ;;
        esac
        [ -f "$list" ] && continue
        deb_src_entries "$system" | tolvek_as_root tee "$list.tmp" >/dev/null
        if [ -s "$list.tmp" ]; then
            tolvek_as_root mv "$list.tmp" "$list"
            made=0
        else
            tolvek_as_root rm -f "$list.tmp"
        fi
    done
    if [ ! -f /etc/apt/sources.list.d/tolvek-src.sources ] &&
        [ ! -f /etc/apt/sources.list.d/tolvek-src.list ]; then
        echo "No deb entry in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list" \
            "to take a deb-src entry from" >&2
        exit 1
    fi
    return $made
}

have_source_lists() {
    compgen -G "/var/lib/apt/lists/*_source_Sources*" >/dev/null
}

compiler_identity() {
    "$mingw-g++-posix" --version | head -n 1
    dpkg-query -W -f='${Package} ${Version}\n' "g++-mingw-w64-$debian_arch-posix" \
        "binutils-mingw-w64-$debian_arch" "mingw-w64-$debian_arch-dev"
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

# qtimageformats, built by the prefix's own qmake; that takes the compilers from the links of
# CROSS_COMPILE in work/bin, so it runs before they go.
build_imageformats() {
    local prefix=$1 work=$2 plugin
    unpack_imageformats_source "$work/imageformats"
    mkdir -p "$work/imageformats-build"
    (cd "$work/imageformats-build" && "$prefix/bin/qmake" "$work/imageformats/qtimageformats.pro" &&
        make -j"$TOLVEK_JOBS" && make install)
    for plugin in "${qif_plugins[@]}"; do
        if [ ! -f "$prefix/plugins/imageformats/lib$plugin.a" ]; then
            echo "qtimageformats built no $plugin plug-in" >&2
            return 1
        fi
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
    build_imageformats "$prefix" "$work"
    echo "$version" >"$prefix/tolvek-source-version"
    echo "$qif_identity" >"$prefix/tolvek-imageformats-source"
    rm -rf "$work"
    # Written last: a folder without it is an unfinished build.
    touch "$prefix/tolvek-complete"
}

tolvek_install "${TOLVEK_WIN_PACKAGES[@]}"
if add_source_entry || ! have_source_lists; then
    tolvek_as_root apt-get update -qq
fi
version=$(source_version "$qt_source_package")
if [ -z "$version" ]; then
    echo "apt-get source cannot find $qt_source_package" >&2
    exit 1
fi
qif_stage=$(mktemp -d "${TMPDIR:-/tmp}/tolvek-imageformats.XXXXXX")
trap 'rm -rf "$qif_stage"' EXIT
resolve_imageformats_source "$version" "$qif_stage" || exit 1
echo "qtimageformats: $qif_identity"
key=$({
    echo "$version"
    echo "$qif_identity"
    echo "${qif_plugins[@]}"
    qt_configure_options
    compiler_identity
    declare -f qt_configure_options make_cross_links build_imageformats unpack_imageformats_source \
        build_qt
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

tolvek_build "$win_build" -DCMAKE_TOOLCHAIN_FILE="$TOLVEK_ROOT/cmake/mingw-$arch.cmake" \
    -DTOLVEK_QT_PREFIX="$qt_prefix" -DCMAKE_BUILD_TYPE=Release -DTOLVEK_BENCHMARKS=OFF "$@"
scr=$win_build/Tolvek.scr
[ -f "$scr" ] || { echo "No $scr was built" >&2; exit 1; }
echo "$scr" >&3
