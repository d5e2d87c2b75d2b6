#!/bin/sh
# End to end: the real offtide.exe, started as `offtide.exe reboot 0 1`,
# in a fresh Wine prefix of its own (null graphics driver) with Wine's relay
# trace limited to user32.ExitWindowsEx and ShowWindow. Expected: exactly
# one ExitWindowsEx call, flag 2 (EWX_REBOOT), once the 61st timer event has
# come, so no earlier than 60 s after the start. Wine's ExitWindowsEx ends that prefix's Wine session and
# nothing else: no other prefix and nothing of the host is touched.
#
# With "handover", one Offtide per session: a first `offtide.exe shut 0 30`,
# then, once its window is up, a second `offtide.exe reboot 0 1`, which must
# hand its command line over and exit 0; the first then asks once, flag 2,
# no earlier than 60 s after the second start.
#   e2e.sh OFFTIDE_EXE WORKDIR [handover]
set -eu
if [ $# -lt 2 ] || [ $# -gt 3 ] || { [ $# -eq 3 ] && [ "$3" != handover ]; }; then
    echo "usage: $0 OFFTIDE_EXE WORKDIR [handover]" >&2
    exit 2
fi
mode=${3:-single}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/wine/prefix.sh"
exe=$1
work=$(offtide_wine_abs "$2")
prefix=$work/prefix
log=$work/relay.log
offtide_wine_need

# Fresh every run: nothing left over from an earlier one.
mkdir -p "$work"
if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
fi
rm -rf "$prefix" "$log"
# ShowWindow too, to see when the first one's window is up.
offtide_wine_prefix "$prefix" null "user32.ExitWindowsEx;user32.ShowWindow"
offtide_wine_env "$prefix"
WINEDEBUG=+relay
export WINEDEBUG

stop() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
}
trap stop EXIT INT TERM

if [ "$mode" = single ]; then
    start=$(date +%s)
    wine "$exe" reboot 0 1 >/dev/null 2>"$log" &
    program=$!
else
    wine "$exe" shut 0 30 >/dev/null 2>"$log" &
    program=$!
    waited=0
    until grep -q 'Call user32\.ShowWindow(' "$log" 2>/dev/null; do
        waited=$((waited + 1))
        if [ $waited -gt 600 ] || ! kill -0 $program 2>/dev/null; then
            echo "FAIL: the first Offtide did not show its window" >&2
            exit 1
        fi
        sleep 0.1
    done
    start=$(date +%s)
    status=0
    timeout 60 wine "$exe" reboot 0 1 >/dev/null 2>"$work/second.log" || status=$?
    if [ $status -ne 0 ]; then
        echo "FAIL: the second start exited with $status, expected 0" >&2
        exit 1
    fi
    if grep -q 'Call user32\.ExitWindowsEx(' "$work/second.log"; then
        echo "FAIL: the second start asked the system itself" >&2
        exit 1
    fi
    echo "second start handed over and exited 0"
fi

# Wait for the request (or for the program to end, or give up at 180 s).
calls() {
    _n=$(grep -c 'Call user32\.ExitWindowsEx(' "$log" 2>/dev/null || true)
    echo "${_n:-0}"
}
while [ "$(calls)" -eq 0 ] && kill -0 $program 2>/dev/null &&
      [ $(($(date +%s) - start)) -lt 180 ]; do
    sleep 0.2
done
seen=$(date +%s)
# A second request would follow within the same event; wait a little for
# one, then end the prefix's session.
sleep 5
stop
wait $program 2>/dev/null || true

n=$(calls)
if [ "$n" -ne 1 ]; then
    echo "FAIL: expected exactly one ExitWindowsEx call, saw $n" >&2
    grep 'ExitWindowsEx' "$log" >&2 || tail -n 20 "$log" >&2
    exit 1
fi
line=$(grep 'Call user32\.ExitWindowsEx(' "$log")
echo "$line"
flag=$(printf '%s\n' "$line" | sed -n 's/.*Call user32\.ExitWindowsEx(\([0-9a-fA-F]*\),.*/\1/p')
if [ "$flag" != 00000002 ]; then
    echo "FAIL: expected flag 00000002 (EWX_REBOOT, not forced), got '$flag'" >&2
    exit 1
fi
# The one time check, a lower bound: 60 events must have come first.
elapsed=$((seen - start))
if [ $elapsed -lt 60 ]; then
    echo "FAIL: the request came after ${elapsed} s, before the countdown could run out" >&2
    exit 1
fi
echo "PASS: one ExitWindowsEx(2, 0) after ${elapsed} s"
rm -rf "$prefix" "$prefix.lock" "$prefix.log" "$work/second.log"
