# Shared by run.sh and test.sh: packages, builds and private X servers.
# shellcheck shell=bash

TOLVEK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TOLVEK_JOBS=${TOLVEK_JOBS:-$(nproc 2>/dev/null || echo 2)}

tolvek_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs the Debian packages named that are not installed yet.
tolvek_install() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    tolvek_as_root apt-get update -qq
    tolvek_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

TOLVEK_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qtbase5-dev qtbase5-dev-tools
    qt5-image-formats-plugins libxcb1-dev fonts-liberation libqt5svg5)
TOLVEK_X_PACKAGES=(xvfb xauth x11-utils x11-xserver-utils imagemagick)

# tolvek_build DIR [cmake options...]
tolvek_build() {
    local dir=$1
    shift
    mkdir -p "$dir"
    cmake -S "$TOLVEK_ROOT" -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log"; return 1; }
    cmake --build "$dir" -j "$TOLVEK_JOBS"
}

TOLVEK_X_PIDS=()

# tolvek_start_x SERVER ARGS...: starts an X server on a free display and sets
# TOLVEK_X_DISPLAY to it (":N").
tolvek_start_x() {
    local fifo display pid
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/tolvek-displayfd.XXXXXX")
    mkfifo "$fifo"
    "$@" -displayfd 3 3>"$fifo" >/dev/null 2>&1 &
    pid=$!
    read -r -t 30 display <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$display" ]; then
        echo "X server did not start: $*" >&2
        kill "$pid" 2>/dev/null
        return 1
    fi
    TOLVEK_X_PIDS+=("$pid")
    TOLVEK_X_DISPLAY=":$display"
}

tolvek_stop_x() {
    local pid
    for pid in "${TOLVEK_X_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${TOLVEK_X_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    TOLVEK_X_PIDS=()
}

tolvek_runtime_dir() {
    XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tolvek-runtime.XXXXXX")
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
}
