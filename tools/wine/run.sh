#!/bin/sh
# Runs a Windows program under Wine in a private, headless prefix (null
# graphics driver), made on first use. CMake uses this as the emulator of
# the cross build, so ctest runs the test programs through it.
#   run.sh PREFIX PROGRAM [ARGUMENTS...]
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/prefix.sh"

prefix=$1
shift
offtide_wine_need
offtide_wine_prefix "$prefix" null
offtide_wine_env "$prefix"
exec wine "$@"
