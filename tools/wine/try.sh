#!/bin/sh
# Starts offtide.exe on this desktop under Wine, in a prefix of its own
# (build/try-wine unless PREFIX is set), set up as the tests' prefixes are:
# the Chinese captions in a CJK font, Wine's own fonts found. Its end only
# ends that prefix's Wine session.
#   try.sh OFFTIDE_EXE [ARGUMENTS...]      e.g. try.sh build/win32/src/win32/offtide.exe shut 0 1
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 OFFTIDE_EXE [ARGUMENTS...]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/prefix.sh"
exe=$1
shift
offtide_wine_need
if [ -z "${DISPLAY:-}" ]; then
    echo "no X display (DISPLAY is not set)" >&2
    exit 1
fi
prefix=$(offtide_wine_abs "${PREFIX:-$here/../../build/try-wine}")
OFFTIDE_WINE_DRIVER=x11 OFFTIDE_WINE_DESKTOP=no offtide_wine_prefix "$prefix" x11
OFFTIDE_WINE_DRIVER=x11 offtide_wine_env "$prefix"
exec wine "$exe" "$@"
