#!/bin/sh
# End to end: the real offtide.exe, started as `offtide.exe reboot 0 1`,
# in a fresh Wine prefix of its own (null graphics driver) with Wine's relay
# trace limited to user32.ExitWindowsEx, ShowWindow and SetTimer. Expected: exactly
# one ExitWindowsEx call, flag 2 (EWX_REBOOT), once the 61st timer event has
# come, so no earlier than 60 s after the start. Wine's ExitWindowsEx ends that prefix's Wine session and
# nothing else: no other prefix and nothing of the host is touched.
#
# With "handover", one Offtide per session: a first `offtide.exe shut 0 30`,
# then, once its window is up, a second `offtide.exe reboot 99 99`, which
# must show the range message in a message window of its own (read and
# closed by MESSAGE_HELPER) and exit 1, leaving the first's the timer alone
# (traced user32.SetTimer), and likewise a second `offtide.exe sleep 0 30`,
# refused by the first where IsPwrSuspendAllowed says no (as Wine 8's does); then a second `offtide.exe reboot 0 1`, which
# must hand its command line over, so the first starts the timer again, and
# exit 0; the first then asks once, flag 2, no earlier than 60 s after it.
#
# With "sleep" or "hibernate": `offtide.exe sleep 0 1` (or hibernate) with
# powrprof's IsPwrSuspendAllowed, IsPwrHibernateAllowed and SetSuspendState
# traced too. Is…Allowed is asked as the countdown arms and again just
# before the request. Where it says yes (Wine 8's IsPwrHibernateAllowed
# does): exactly one SetSuspendState(0, 0, 0) (or (1, 0, 0)) after the
# second, and no ExitWindowsEx; Wine's SetSuspendState does nothing and
# returns at once, as a machine that woke up would. Where it says no (Wine
# 8's IsPwrSuspendAllowed does: its machine has S1 only, and it asks for S1
# to S3), the command line is refused as it arms: no request at all, and
# Offtide's own message window (read and closed by MESSAGE_HELPER) says it
# cannot.
#
# With "after": a Windows program (CHILD_HELPER, tests/win32/e2e_child.cpp)
# that says its process id and ends 20 s later, and `offtide.exe reboot
# after PID` of it. While it runs, `offtide.exe status` says on standard
# output "Restart when offtide_e2e_child has ended" and nothing is asked;
# once it has ended, exactly one ExitWindowsEx, flag 2, no earlier than the
# last minute after its end.
#
# With "away": `offtide.exe reboot away 1` and no input at all. Wine's last
# input time is 0 until the first input, so the time without input is the
# time since Wine's clock began, over a minute: the wait is over at its
# first look, then the last minute: exactly one ExitWindowsEx, flag 2, no
# earlier than 60 s after the start. (Input that would start the minute
# again is not tried here: under Wine 8 a helper process's SendInput left
# the last input time Offtide reads as it was; the trigger tests see
# SendInput reset it in their own process.)
#   e2e.sh OFFTIDE_EXE WORKDIR [handover|sleep|hibernate MESSAGE_HELPER]
#   e2e.sh OFFTIDE_EXE WORKDIR after CHILD_HELPER
#
# With "stopped": `offtide.exe shut 0 30`, stopped (SIGSTOP) for 20 s and let
# go. `offtide.exe status` then says the time left less the stop: the one
# asked first may come before the timer's event (a sent message goes before
# it) and must not say more than before; the next comes after it. Nothing
# is asked of the system.
#   e2e.sh OFFTIDE_EXE WORKDIR away
#   e2e.sh OFFTIDE_EXE WORKDIR stopped
set -eu
case $#:${3:-} in
    2:) mode=single ;;
    3:away | 3:stopped) mode=$3 ;;
    4:handover | 4:sleep | 4:hibernate | 4:after | 4:away) mode=$3 ;;
    *)
        echo "usage: $0 OFFTIDE_EXE WORKDIR [handover|sleep|hibernate|after HELPER | away | stopped]" >&2
        exit 2
        ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/wine/prefix.sh"
exe=$1
helper=${4:-}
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
# ShowWindow too, to see when the first one's window is up, and SetTimer,
# to see when it starts the timer.
offtide_wine_prefix "$prefix" null \
    "user32.ExitWindowsEx;user32.ShowWindow;user32.SetTimer;powrprof.IsPwrSuspendAllowed;powrprof.IsPwrHibernateAllowed;powrprof.SetSuspendState"
offtide_wine_env "$prefix"
WINEDEBUG=+relay
export WINEDEBUG

stop() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
}
trap stop EXIT INT TERM

# The call that is the request, and how it must look.
request=user32.ExitWindowsEx
case $mode in
    sleep)
        request=powrprof.SetSuspendState allowed=powrprof.IsPwrSuspendAllowed expected=00000000,00000000,00000000
        cannot="This computer cannot sleep."
        ;;
    hibernate)
        request=powrprof.SetSuspendState allowed=powrprof.IsPwrHibernateAllowed expected=00000001,00000000,00000000
        cannot="This computer cannot hibernate."
        ;;
esac

# Runs the check CHECK every 0.1 s until it holds, for a minute at most and
# while the process PID runs; otherwise fails saying WHAT.
#   await CHECK PID WHAT
await() {
    _waited=0
    until $1; do
        _waited=$((_waited + 1))
        if [ $_waited -gt 600 ] || ! kill -0 "$2" 2>/dev/null; then
            echo "FAIL: $3" >&2
            exit 1
        fi
        sleep 0.1
    done
}
window_shown() {
    grep -q 'Call user32\.ShowWindow(' "$log" 2>/dev/null
}
# The waited-for program's process id, in pid once it has said it.
child_said_pid() {
    pid=$(tr -dc 0-9 <"$work/child.out" 2>/dev/null) && [ -n "$pid" ]
}
count() {
    _n=$(grep -c "Call $1(" "$log" 2>/dev/null || true)
    echo "${_n:-0}"
}

if [ "$mode" = single ]; then
    start=$(date +%s)
    wine "$exe" reboot 0 1 >/dev/null 2>"$log" &
    program=$!
elif [ "$mode" = after ]; then
    WINEDEBUG=-all wine "$helper" ends 20 >"$work/child.out" 2>/dev/null &
    child=$!
    await child_said_pid $child "the program to wait for did not say its process id"
    wine "$exe" reboot after "$pid" >/dev/null 2>"$log" &
    program=$!
    await window_shown $program "Offtide did not show its window"
    # A second start asks what the running one does, and says it on its
    # standard output (a pipe here: the bytes, a line of them).
    said=$(timeout 60 wine "$exe" status 2>"$work/status.log" | tr -d '\r')
    expected="Restart when offtide_e2e_child has ended"
    if [ "$said" != "$expected" ]; then
        echo "FAIL: status said '$said', expected '$expected'" >&2
        exit 1
    fi
    echo "status while the program runs: $said"
    wait $child || true
    start=$(date +%s)
    if [ "$(count user32.ExitWindowsEx)" -ne 0 ]; then
        echo "FAIL: Offtide asked before the program had ended" >&2
        exit 1
    fi
    echo "the program (process $pid) has ended"
elif [ "$mode" = stopped ]; then
    wine "$exe" shut 0 30 >/dev/null 2>"$log" &
    program=$!
    await window_shown $program "Offtide did not show its window"
    # The seconds left as `status` says them ("Shut down at 21:30, 00:29:40 left").
    left_said() {
        _said=$(timeout 60 wine "$exe" status 2>>"$work/status.log" | tr -d '\r')
        echo "status: $_said" >&2
        set -- $(printf '%s\n' "$_said" | sed -n 's/.* \([0-9][0-9]\):\([0-9][0-9]\):\([0-9][0-9]\) left$/\1 \2 \3/p')
        [ $# -eq 3 ] && echo $((${1#0} * 3600 + ${2#0} * 60 + ${3#0}))
    }
    asked=$(date +%s)
    before=$(left_said) || { echo "FAIL: status said no time left before the stop" >&2; exit 1; }
    kill -STOP $program
    sleep 20
    kill -CONT $program
    first=$(left_said) || { echo "FAIL: status said no time left after the stop" >&2; exit 1; }
    second=$(left_said) || { echo "FAIL: status said no time left after the stop" >&2; exit 1; }
    # Whole seconds of date: one more for where each stood.
    ran=$(($(date +%s) - asked + 1))
    if [ "$first" -gt "$before" ]; then
        echo "FAIL: the time left grew from $before s to $first s" >&2
        exit 1
    fi
    # Stopped 20 s at least; counted to the second, one either way. A few
    # seconds more below for a loaded machine's late events.
    if [ "$second" -gt $((before - 20 + 1)) ] || [ "$second" -lt $((before - ran - 5)) ]; then
        echo "FAIL: $second s left after $before s and a stop of 20 s, $ran s in all" >&2
        exit 1
    fi
    stop
    wait $program 2>/dev/null || true
    if [ "$(count user32.ExitWindowsEx)" -ne 0 ]; then
        echo "FAIL: Offtide asked the system" >&2
        exit 1
    fi
    echo "PASS: $before s left before the stop, $second s after it"
    rm -rf "$prefix" "$prefix.lock" "$prefix.log" "$work/status.log"
    exit 0
elif [ "$mode" = away ]; then
    start=$(date +%s)
    wine "$exe" reboot away 1 >/dev/null 2>"$log" &
    program=$!
elif [ "$mode" != handover ]; then
    start=$(date +%s)
    wine "$exe" "$mode" 0 1 >/dev/null 2>"$log" &
    program=$!
else
    wine "$exe" shut 0 30 >/dev/null 2>"$log" &
    program=$!
    await window_shown $program "the first Offtide did not show its window"
    # the timer (id 1, 1000 ms) started afresh, as arming does.
    timer1_starts() {
        grep -c 'Call user32\.SetTimer([0-9a-fA-F]*,00000001,000003e8,' "$log" 2>/dev/null || true
    }
    armed=$(timer1_starts)
    if [ "$armed" -ne 1 ]; then
        echo "FAIL: the first Offtide started the timer $armed times, expected once" >&2
        exit 1
    fi

    # A bad second start says why itself and fails.
    #   bad_start SAID ARGUMENTS...
    bad_start() {
        _said=$1
        shift
        timeout 60 wine "$exe" "$@" >/dev/null 2>"$work/bad.log" &
        bad=$!
        shown=$(WINEDEBUG=-all timeout 60 wine "$helper" 2>"$work/helper.log") || {
            echo "FAIL: the bad second start $* showed no message window of its own" >&2
            cat "$work/helper.log" >&2
            exit 1
        }
        status=0
        wait $bad || status=$?
        if [ $status -ne 1 ]; then
            echo "FAIL: the bad second start $* exited with $status, expected 1" >&2
            exit 1
        fi
        if [ "$shown" != "$_said" ]; then
            echo "FAIL: the bad second start $* said '$shown'" >&2
            exit 1
        fi
        if ! kill -0 $program 2>/dev/null || [ "$(timer1_starts)" -ne "$armed" ]; then
            echo "FAIL: the bad second start $* disturbed the first Offtide's countdown" >&2
            exit 1
        fi
        echo "bad second start $* exited 1 and said: $shown"
    }
    bad_start "The time should be between 0:01 and 99:59." reboot 99 99
    # Wine 8's IsPwrSuspendAllowed says no: the running one refuses the sleep.
    bad_start "This computer cannot sleep." sleep 0 30

    start=$(date +%s)
    status=0
    timeout 60 wine "$exe" reboot 0 1 >/dev/null 2>"$work/second.log" || status=$?
    if [ $status -ne 0 ]; then
        echo "FAIL: the second start exited with $status, expected 0" >&2
        exit 1
    fi
    if grep -q 'Call user32\.ExitWindowsEx(' "$work/second.log" "$work/bad.log"; then
        echo "FAIL: a second start asked the system itself" >&2
        exit 1
    fi
    if [ "$(timer1_starts)" -ne $((armed + 1)) ]; then
        echo "FAIL: the handed-over time did not re-arm the first Offtide" >&2
        exit 1
    fi
    echo "second start handed over and exited 0"
fi

calls() {
    count "$request"
}

if [ "$request" != user32.ExitWindowsEx ]; then
    # What the system said about the sleep as the countdown armed.
    answer() {
        grep -a "Ret  $allowed() retval=" "$log" 2>/dev/null | sed -n 's/.*retval=[0-9a-fA-F]\{6\}\([0-9a-fA-F]\{2\}\).*/\1/p' | head -n 1
    }
    while [ -z "$(answer)" ] && kill -0 $program 2>/dev/null && [ $(($(date +%s) - start)) -lt 180 ]; do
        sleep 0.2
    done
    said=$(answer)
    if [ -z "$said" ]; then
        echo "FAIL: $allowed was not asked" >&2
        exit 1
    fi
    if [ "$said" = 00 ]; then
        shown=$(WINEDEBUG=-all timeout 60 wine "$helper" running 2>"$work/helper.log") || {
            echo "FAIL: no message window said the system cannot" >&2
            cat "$work/helper.log" >&2
            exit 1
        }
        sleep 5  # a request would have followed at once
        stop
        wait $program 2>/dev/null || true
        if [ "$shown" != "$cannot" ]; then
            echo "FAIL: the message said '$shown', expected '$cannot'" >&2
            exit 1
        fi
        # Refused as it armed: no timer, and no second question at an end.
        if grep -q 'Call user32\.SetTimer([0-9a-fA-F]*,00000001,' "$log" || [ "$(count "$allowed")" -ne 1 ]; then
            echo "FAIL: the refused line armed, or $allowed was asked more than once" >&2
            exit 1
        fi
        if [ "$(calls)" -ne 0 ] || [ "$(count user32.ExitWindowsEx)" -ne 0 ]; then
            echo "FAIL: a request was made though $allowed said no" >&2
            grep -a -E "$request|ExitWindowsEx" "$log" >&2 || true
            exit 1
        fi
        echo "PASS: $allowed said no here; no request, and the message: $shown"
        rm -rf "$prefix" "$prefix.lock" "$prefix.log" "$work/helper.log"
        exit 0
    fi
fi

# Wait for the request (or for the program to end, or give up at 180 s).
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
    echo "FAIL: expected exactly one $request call, saw $n" >&2
    grep "$request" "$log" >&2 || tail -n 20 "$log" >&2
    exit 1
fi
line=$(grep "Call $request(" "$log")
echo "$line"
if [ "$request" = user32.ExitWindowsEx ]; then
    flag=$(printf '%s\n' "$line" | sed -n 's/.*Call user32\.ExitWindowsEx(\([0-9a-fA-F]*\),.*/\1/p')
    if [ "$flag" != 00000002 ]; then
        echo "FAIL: expected flag 00000002 (EWX_REBOOT, not forced), got '$flag'" >&2
        exit 1
    fi
    what="ExitWindowsEx(2, 0)"
else
    # BOOLEANs, pushed as whole words; only their low byte counts.
    got=$(printf '%s\n' "$line" | sed -n 's/.*Call powrprof\.SetSuspendState(\([0-9a-fA-F,]*\)).*/\1/p' |
          sed 's/[0-9a-fA-F]\{6\}\([0-9a-fA-F]\{2\}\)/000000\1/g')
    if [ "$got" != "$expected" ]; then
        echo "FAIL: expected SetSuspendState($expected), got '$got'" >&2
        exit 1
    fi
    if [ "$(count "$allowed")" -ne 2 ] || [ "$(count user32.ExitWindowsEx)" -ne 0 ]; then
        echo "FAIL: expected $allowed as it armed and again before it, and no ExitWindowsEx" >&2
        grep -E "$allowed|ExitWindowsEx" "$log" >&2 || true
        exit 1
    fi
    # Asked whether it may before it asks.
    if ! grep -E "Call ($allowed|$request)\(" "$log" | head -n 1 | grep -q "$allowed"; then
        echo "FAIL: SetSuspendState came before $allowed" >&2
        exit 1
    fi
    what="SetSuspendState($got) after $allowed"
fi
# The one time check, a lower bound: 60 events must have come first.
elapsed=$((seen - start))
if [ $elapsed -lt 60 ]; then
    echo "FAIL: the request came after ${elapsed} s, before the countdown could run out" >&2
    exit 1
fi
echo "PASS: one $what after ${elapsed} s"
rm -rf "$prefix" "$prefix.lock" "$prefix.log" "$work/second.log" "$work/bad.log" "$work/helper.log" \
    "$work/child.out" "$work/status.log"
