# Shared by the scripts: packages, builds and private X servers.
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
    qt5-image-formats-plugins libxcb1-dev fonts-liberation)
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

# The three side-by-side screens of the multi-screen tests, each WxH+X+Y, in order.
TOLVEK_MULTI_SCREENS="1280x900+0+0 800x900+1280+0 800x900+2080+0"

# tolvek_start_multi_x: a Xephyr with those screens as Xinerama screens, in an Xvfb of its own so
# that pointer moves and keys sent to DISPLAY never reach it. Exports TOLVEK_MULTI_DISPLAY and
# TOLVEK_MULTI_SCREENS, which the tests read.
tolvek_start_multi_x() {
    local screen size origin x y width height right=0 bottom=0 xephyr=()
    for screen in $TOLVEK_MULTI_SCREENS; do
        size=${screen%%+*} origin=${screen#*+}
        width=${size%x*} height=${size#*x} x=${origin%+*} y=${origin#*+}
        [ ${#xephyr[@]} -gt 0 ] && xephyr+=(-origin "$x,$y")
        xephyr+=(-screen "$size")
        right=$((x + width > right ? x + width : right))
        bottom=$((y + height > bottom ? y + height : bottom))
    done
    tolvek_start_x Xvfb -noreset -nolisten tcp -screen 0 "${right}x${bottom}x24" || return 1
    DISPLAY=$TOLVEK_X_DISPLAY tolvek_start_x Xephyr -noreset -nolisten tcp +xinerama \
        "${xephyr[@]}" || return 1
    export TOLVEK_MULTI_DISPLAY=$TOLVEK_X_DISPLAY TOLVEK_MULTI_SCREENS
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
