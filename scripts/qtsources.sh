# The sources of the static Qt of build-windows.sh: Debian's source packages through a deb-src
# entry of the project's own, and qtimageformats from a checked tarball where Debian's cannot be
# had. Functions only; tests/tst_scripts.cpp runs them on sample files.
# shellcheck shell=bash

qt_source_package=qtbase-opensource-src
qif_source_package=qtimageformats-opensource-src
# The one tarball accepted through TOLVEK_QTIMAGEFORMATS_TARBALL: `git archive` of the upstream
# tag v5.15.8-lts-lgpl, the release of Debian 12's qtbase.
qif_tarball_version=5.15.8
qif_tarball_sha256=005328d113d70b16ece32a490acd45deeb78beb78b0b9a3a4e2a1c274c901f0e

# deb_src_entries FILE: the deb-src entries that mirror FILE's deb entries, in FILE's own format
# (deb822 for a .sources file, one line each otherwise). Disabled and cdrom: entries are left out.
deb_src_entries() {
    case $1 in
    *.sources)
        awk 'BEGIN { RS = "" }
             {
                 out = ""; deb = 0; skip = 0
                 n = split($0, lines, "\n")
                 for (i = 1; i <= n; i++) {
                     line = lines[i]
                     if (line ~ /^#/) continue
                     if (line ~ /^Types:/) {
                         if (line ~ /[ \t]deb([ \t]|$)/) deb = 1
                         line = "Types: deb-src"
                     }
                     if (line ~ /^Enabled:[ \t]*[Nn][Oo]/) skip = 1
                     if (line ~ /^URIs:.*cdrom:/) skip = 1
                     out = out line "\n"
                 }
                 if (deb && !skip) printf "%s\n", out
             }' "$1"
        ;;
    *)
        sed -n -E 's/^[[:space:]]*deb[[:space:]]+((\[[^]]*\][[:space:]]+)?)/deb-src \1/p' "$1" |
            grep -v -E '^deb-src (\[[^]]*\] )?cdrom:' || true
        ;;
    esac
}

# upstream_version DEBIAN_VERSION: 5.15.8+dfsg-11+deb12u3 and 5.15.8-2 are both 5.15.8.
upstream_version() {
    local version=${1#*:}
    [[ $version == *-* ]] && version=${version%-*}
    echo "${version%%+*}"
}

# source_version PACKAGE: the version that apt-get source would fetch now.
source_version() {
    apt-get source --print-uris -qq "$1" 2>/dev/null |
        sed -n "s/^'[^']*' ${1}_\([^ ]*\)\.dsc .*/\1/p" | head -n 1
}

# fetch_deb_source PACKAGE VERSION DIR: downloads the source package into DIR.
fetch_deb_source() {
    (cd "$3" && apt-get source --download-only -qq "$1=$2")
}

# resolve_imageformats_source QTBASE_VERSION DIR: finds qtimageformats of qtbase's upstream
# release, first with apt-get source into DIR, then as the tarball TOLVEK_QTIMAGEFORMATS_TARBALL.
# Sets qif_identity (what the cache key takes: version and checksum) and qif_dsc or
# qif_tarball; fails with one line that says what to do when neither can be had.
resolve_imageformats_source() {
    local wanted dir=$2 version apt_error tarball sum
    wanted=$(upstream_version "$1")
    qif_identity= qif_dsc= qif_tarball=
    version=$(source_version "$qif_source_package")
    if [ -n "$version" ] && [ "$(upstream_version "$version")" = "$wanted" ]; then
        if fetch_deb_source "$qif_source_package" "$version" "$dir" >"$dir/apt.log" 2>&1; then
            qif_dsc=$dir/${qif_source_package}_${version#*:}.dsc
            qif_identity="$qif_source_package $version $(sha256sum <"$qif_dsc" | cut -d' ' -f1)"
            return 0
        fi
        apt_error=$(grep -m 1 '^E:' "$dir/apt.log" || true)
        echo "apt-get source $qif_source_package=$version failed: ${apt_error:-see $dir/apt.log}" >&2
    else
        echo "apt-get source lists no $qif_source_package $wanted" >&2
    fi
    tarball=${TOLVEK_QTIMAGEFORMATS_TARBALL:-}
    if [ -z "$tarball" ]; then
        echo "No qtimageformats $wanted source: set TOLVEK_QTIMAGEFORMATS_TARBALL to" \
            "qtimageformats-$qif_tarball_version.tar.xz (sha256 $qif_tarball_sha256)" >&2
        return 1
    fi
    if [ ! -f "$tarball" ]; then
        echo "TOLVEK_QTIMAGEFORMATS_TARBALL: no such file: $tarball" >&2
        return 1
    fi
    sum=$(sha256sum <"$tarball" | cut -d' ' -f1)
    if [ "$sum" != "$qif_tarball_sha256" ]; then
        echo "TOLVEK_QTIMAGEFORMATS_TARBALL: refused $tarball: sha256 $sum is not that of" \
            "qtimageformats-$qif_tarball_version.tar.xz ($qif_tarball_sha256)" >&2
        return 1
    fi
    if [ "$wanted" != "$qif_tarball_version" ]; then
        echo "TOLVEK_QTIMAGEFORMATS_TARBALL: refused $tarball: it is qtimageformats" \
            "$qif_tarball_version, qtbase is $wanted" >&2
        return 1
    fi
    qif_tarball=$tarball
    qif_identity="qtimageformats $qif_tarball_version $sum"
}

# unpack_imageformats_source DIR: the resolved source, unpacked into DIR.
unpack_imageformats_source() {
    if [ -n "$qif_dsc" ]; then
        dpkg-source -x "$qif_dsc" "$1"
    else
        mkdir -p "$1"
        tar -xf "$qif_tarball" -C "$1" --strip-components=1
    fi
}
