#!/usr/bin/env bash
# Offtide's benchmark: builds the Release programs (or takes the ones given),
# then prints one table of start-up, footprint and idle cost beside a bare
# Qt 6 window, the expiry of `reboot 0 1` at a mock logind and the Windows
# program's size and imports. Not a test: it asserts nothing.
#
#   bench/run.sh [-n STARTS] [--footprint-starts STARTS] [--idle SECONDS] [--no-expiry]
#                [--offtide PROGRAM] [--exe OFFTIDE.EXE] [--label TEXT]
#                [--compare PROGRAM] [--compare-exe OFFTIDE.EXE] [--compare-label TEXT]
#
# -n        short starts of each program, each until its window settled (default 200);
#           as many of offtide.exe and a minimal Win32 window under Wine
# --footprint-starts   long starts of each, for RSS, wakeups and CPU (default 10)
# --idle    seconds of counting over which wakeups and CPU are taken (default 2)
# --win32-starts   starts of each under Wine (default: as -n)
# --no-expiry   skip the one run of `reboot 0 1` (a little over a minute)
# --offtide, --exe   measure these instead of building them
# --compare, --compare-exe   other builds, measured beside them in the same run
# Everything runs on an Xvfb and a dbus-daemon of its own; a missing piece
# fails the run instead of falling back to this machine's display or buses.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
bench_args=()
offtide=
exe=

while [ $# -gt 0 ]; do
    case $1 in
        -n|--footprint-starts|--idle|--label|--compare-label|--win32-starts) bench_args+=("$1" "$2"); shift 2 ;;
        --compare|--compare-exe) bench_args+=("$1" "$(realpath "$2")"); shift 2 ;;
        --no-expiry) bench_args+=("$1"); shift ;;
        --offtide) offtide=$(realpath "$2"); shift 2 ;;
        --exe) exe=$(realpath "$2"); shift 2 ;;
        -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "bench/run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done

"$root/tools/install-deps.sh" bench

quiet_build() {
    # Configure and build one target; the log only when it fails.
    local dir=$1 target=$2; shift 2
    local log=$dir.log
    mkdir -p "$(dirname "$dir")"
    if ! { cmake -B "$dir" -G Ninja "$@" && cmake --build "$dir" --target "$target"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "bench/run.sh: building $target in $dir failed" >&2
        exit 1
    fi
}

echo "Building the benchmark's programs..." >&2
quiet_build "$build/bench-tools" all -S "$root/bench" -DCMAKE_BUILD_TYPE=Release
if [ -z "$offtide" ]; then
    quiet_build "$build/bench-release" offtide -S "$root" -DCMAKE_BUILD_TYPE=Release -DOFFTIDE_TESTS=OFF
    offtide=$build/bench-release/src/qt/offtide
fi
quiet_build "$build/bench-win32-tools" all -S "$root/bench/win32" --toolchain "$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release
# Wine's X11 driver, each window one of the X server's own (no Wine desktop),
# so xwatch sees both Windows programs' windows as it sees the Qt ones.
wine_prefix=$build/bench-wine/prefix
(
    . "$root/tools/wine/prefix.sh"
    offtide_wine_need
    unset DISPLAY
    OFFTIDE_WINE_DESKTOP=no offtide_wine_prefix "$wine_prefix" x11
)
if [ -z "$exe" ]; then
    quiet_build "$build/bench-win32" offtide -S "$root" --toolchain "$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DOFFTIDE_TESTS=OFF
    exe=$build/bench-win32/src/win32/offtide.exe
fi

# Debian's python3, which has dbus and dbusmock, whatever is first on PATH.
exec /usr/bin/python3 "$root/bench/bench.py" \
    --offtide "$offtide" --exe "$exe" \
    --baseline "$build/bench-tools/bare_window" --xwatch "$build/bench-tools/xwatch" \
    --win32-baseline "$build/bench-win32-tools/bare_win32.exe" --wine-prefix "$wine_prefix" \
    --bus-config "$root/tools/dbus/private-system-bus.conf" \
    "${bench_args[@]}"
