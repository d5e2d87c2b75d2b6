#!/usr/bin/env bash
# Installs the Debian 12 packages Offtide needs. Usage:
#   tools/install-deps.sh run    what building (without the tests) and starting the Linux program needs
#   tools/install-deps.sh test   everything the whole test suite needs (both builds)
#   tools/install-deps.sh bench  everything bench/ needs (both builds, X tools, valgrind)
# Packages already present are skipped, so a second run only checks.
set -euo pipefail

what=${1:-test}

# Running: the program built without its tests (tools/run.sh); Qt's
# Wayland platform for Wayland sessions, a CJK font for the Chinese captions;
# python3 turns the text catalogues (po/) into the program's tables.
# The Away trigger: libxss-dev for the X server's idle time, libwayland-dev
# (wayland-scanner too) and wayland-protocols for the compositor's.
# libxcb1-dev: where the X display names the session bus.
# qt6-base-private-dev: Qt's platform native interface, for the window's
# Wayland surface (Qt 6.4 has no other way to it).
run_pkgs=(cmake ninja-build g++ python3 qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland qt6-translations-l10n
    fonts-wqy-zenhei dbus libx11-dev libxss-dev libxcb1-dev libwayland-dev wayland-protocols qt6-base-private-dev)
# The tests, and the Debian package: help2man makes the man page, dpkg-dev
# computes its dependencies and flags, lintian checks it; weston and sway
# are the Wayland tests' compositors, grim takes sway's screenshots; nsis
# makes the Windows installer, unzip looks into its zip, and icoutils'
# icotool lists the sizes in the Windows icons; openbox is the X tests'
# window manager, beside a python3-tk window, watched with xprop (x11-utils);
# libfaketime puts a start in the night the clocks go back.
test_pkgs=("${run_pkgs[@]}" libgtest-dev googletest clang libclang-rt-14-dev
    dbus-daemon python3 python3-dbus python3-dbusmock
    g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 xvfb xdotool
    weston sway grim help2man dpkg-dev lintian desktop-file-utils
    nsis unzip icoutils openbox x11-utils python3-tk libfaketime)
# The benchmark: a headless X server, the X measuring tool's headers, strace
# for the files a start opens, valgrind for the instructions a tick costs.
bench_pkgs=("${run_pkgs[@]}" dbus-daemon python3 python3-dbus python3-dbusmock
    g++-mingw-w64-i686 binutils-mingw-w64-i686 gcc xvfb libx11-dev libxdamage-dev strace valgrind)

case $what in
    run) pkgs=("${run_pkgs[@]}") ;;
    test) pkgs=("${test_pkgs[@]}") ;;
    bench) pkgs=("${bench_pkgs[@]}") ;;
    *) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    # 32-bit Wine runs the 32-bit Windows build and its tests.
    "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
