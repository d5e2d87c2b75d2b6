#!/usr/bin/env python3
"""End to end: the real program's count against the clocks, on the power
test's private buses (python3-dbusmock's logind and notification daemon).

Modes:
  catch-up       `offtide shut 0 2`, stopped (SIGSTOP) for 70 s and let go:
                 its next timer event brings it into the last minute (the
                 notification comes), and `offtide status` then says the time
                 left less all the time it was stopped, the end time as it
                 said before.
  past-end       `offtide shut 0 1`, stopped past its end: let go, it gives
                 the last minute again (the notification withdrawn and sent
                 anew) and asks nothing of logind.
  repeated-hour  under libfaketime at 02:30 CEST on 2026-10-25 in
                 Europe/Berlin, the night the clocks go back: `offtide shut
                 2:15` counts to the 2:15 of the repeated hour, 45 minutes.

A stop is the stimulus; what is checked is what the program then says, with
bounds a loaded machine cannot break: it was stopped at least as long as the
test waited between the two signals, and ran no longer than the test between
its questions. Time limits only make a silent program fail.
"""

import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
import e2e_power  # noqa: E402  its buses, logind mock and helpers
import e2e_waits  # noqa: E402  its programs and their `status`
from e2e_power import Failure  # noqa: E402

NOTIFICATIONS = 'org.freedesktop.Notifications'
NOTIFICATIONS_PATH = '/org/freedesktop/Notifications'
WAIT = 20.0
POLL = 0.1
LIBFAKETIME = '/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1'
# 02:30 CEST, the first turn of the hour the clocks repeat.
REPEATED_HOUR = 1792888200  # 2026-10-25 00:30:00 UTC
LEFT = re.compile(r'(\d\d):(\d\d):(\d\d) left')
AT = re.compile(r' at ([^,]+),')


def seconds_left(out):
    found = LEFT.search(out)
    if not found:
        raise Failure(f'no time left in {out!r}')
    hours, minutes, seconds = (int(part) for part in found.groups())
    return hours * 3600 + minutes * 60 + seconds


class Run(e2e_waits.Run):
    def __init__(self, args):
        super().__init__(args)
        self.extra_env = {}

    def program(self, name, args):
        # Only the first start lives under the fake clock: the later ones
        # only ask it. It is stopped in a process group of its own: in the
        # test's group, which ctest's session leaves without a parent, any
        # member's end would bring the stopped program a SIGHUP (the kernel's
        # rule for an orphaned process group), and it would quit.
        if name != 'first':
            return super().program(name, args)
        return super().program(name, args, own_group=True, **self.extra_env)

    def start(self, args):
        self.start_buses()
        self.session.start_mock(['--session', '--template', 'notification_daemon'], NOTIFICATIONS)
        self.start_first(args)

    def notification_calls(self, member):
        mock = self.session.mock_iface(NOTIFICATIONS, NOTIFICATIONS_PATH)
        return [name for _, name, _ in mock.GetCalls() if name == member]

    def wait_for(self, what, condition):
        deadline = time.monotonic() + WAIT
        while not condition():
            if self.first.poll() is not None:
                raise Failure(f'offtide ended with {self.first.returncode} before {what}; ' +
                              self.output('first'))
            if time.monotonic() > deadline:
                raise Failure(f'no {what} within {WAIT:.0f} s; ' + self.output('first'))
            time.sleep(POLL)

    def stopped_for(self, seconds):
        """Stops the program; how long it was stopped, at least."""
        os.kill(self.first.pid, signal.SIGSTOP)
        stopped = time.monotonic()
        time.sleep(seconds)
        resumed = time.monotonic()
        os.kill(self.first.pid, signal.SIGCONT)
        print(f'stopped for {resumed - stopped:.1f} s')
        return resumed - stopped

    def catch_up(self):
        self.start(['shut', '0', '2'])
        asked = time.monotonic()
        before = self.expect_status('Shut down at', 'left')
        left = seconds_left(before)
        if left <= 60:
            raise Failure(f'already in the last minute before the stop: {before!r}')
        stopped = self.stopped_for(70)
        self.wait_for('notification of the last minute', lambda: self.notification_calls('Notify'))
        after = self.expect_status('Shut down at', 'left')
        ran = time.monotonic() - asked
        caught_up = seconds_left(after)
        # Counted to the second: one either way for where each count stood.
        most = left - int(stopped) + 1
        # A few seconds more for a loaded machine's late events before it.
        least = left - int(ran) - 5
        if not least <= caught_up <= most:
            raise Failure(f'{after!r} after {before!r} and a stop of {stopped:.1f} s: expected '
                          f'{least} to {most} s left')
        if AT.search(after).group(1) != AT.search(before).group(1):
            raise Failure(f'the end moved: {before!r}, then {after!r}')
        if self.power_calls():
            raise Failure(f'logind was asked {self.power_calls()}')
        print(f'caught up: {caught_up} s left, {left} s before the stop')

    def past_end(self):
        self.start(['shut', '0', '1'])
        self.wait_for('notification of the last minute', lambda: self.notification_calls('Notify'))
        left = seconds_left(self.expect_status('Shut down at', 'left'))
        # Well past the moment to act, and past any late timer event.
        self.stopped_for(left + 15)
        resumed = time.monotonic()
        self.wait_for('last minute anew', lambda: len(self.notification_calls('Notify')) == 2)
        if self.notification_calls('CloseNotification') != ['CloseNotification']:
            raise Failure(f'the first notification was not withdrawn once: '
                          f'{self.notification_calls("CloseNotification")}')
        after = self.expect_status('Shut down at', 'left')
        again = seconds_left(after)
        least = 60 - int(time.monotonic() - resumed) - 1
        if not least <= again <= 60:
            raise Failure(f'{after!r}: expected a last minute anew, {least} to 60 s left')
        if self.power_calls():
            raise Failure(f'logind was asked {self.power_calls()} as the program woke past its end')
        print(f'the last minute anew: {again} s left, nothing asked')

    def repeated_hour(self):
        if not os.path.exists(LIBFAKETIME):
            raise Failure(f'{LIBFAKETIME} is missing (tools/install-deps.sh test installs libfaketime)')
        # An offset from now: the fake clock runs on from the moment given.
        self.extra_env = {'LD_PRELOAD': LIBFAKETIME, 'TZ': 'Europe/Berlin',
                          'FAKETIME': f'{REPEATED_HOUR - int(time.time()):+d}',
                          'FAKETIME_DONT_FAKE_MONOTONIC': '1'}
        self.start(['shut', '2:15'])
        out = self.expect_status('Shut down at', 'left')
        left = seconds_left(out)
        # 45 minutes armed, less the seconds the start and the question took.
        if not 44 * 60 < left <= 45 * 60:
            raise Failure(f'{out!r}: expected the 45 minutes to the repeated 2:15')
        print(f'counts {left} s to the second 2:15')


def main():
    parser = e2e_power.arguments(__doc__.splitlines()[0])
    parser.add_argument('--mode', required=True, choices=['catch-up', 'past-end', 'repeated-hour'])
    args = parser.parse_args()
    run = Run(args)
    check = {'catch-up': run.catch_up, 'past-end': run.past_end, 'repeated-hour': run.repeated_hour}[args.mode]
    return e2e_power.report(run, check)


if __name__ == '__main__':
    sys.exit(main())
