#!/usr/bin/env python3
"""End to end: the waits of the real program, on the power test's private
buses (python3-dbusmock's logind on a private system bus, a private session
bus without a session manager, so logind is asked).

Modes:
  after-pid     `offtide reboot after PID` of a `sleep`: no call while it
                runs, then exactly one Reboot(true), not before the 61st
                timer event after the process ended.
  after-name    `offtide reboot after NAME` with two processes of that name,
                ended ten seconds apart: the call waits for both.
  status-cancel `offtide shut 1 0`, then `offtide status` prints where it
                stands and exits 0, `offtide cancel` puts it back to waiting
                (its window stays, nothing is ever requested), `status`
                then says nothing is armed; with no Offtide running, both
                exit 1 with one line. A bad wait is refused with status 1.
  away          on a private Xvfb, `offtide reboot away 1`: input from
                xdotool while it waits starts the time again; after a
                minute without input the last minute, then one Reboot(true),
                not before two minutes after the last input.

Time limits only make a silent program fail; nothing asserts how long
anything took beyond the request not coming before it could.
"""

import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
import e2e_power  # noqa: E402  its buses, logind mock and helpers
import e2e_second_start  # noqa: E402  its programs on those buses
from e2e_power import Failure, die_with_parent, read_file, stop  # noqa: E402
from session_test import start_xvfb  # noqa: E402

INSTANCE_NAME = 'org.example.Offtide'
START_TIMEOUT = 20.0
ASK_TIMEOUT = 20.0
OVERALL_TIMEOUT = 240.0
LAST_MINUTE = 60.0  # 61 events of a 1000 ms timer cannot all have come sooner
SETTLE = 3.0
POLL = 0.1


class Run(e2e_second_start.Run):
    """The second-start test's buses and programs, with the waits' checks."""

    def __init__(self, args):
        super().__init__(args)
        self.children = []
        self.xvfb = None

    def ask(self, *args):
        """A later start to its end: (status, stdout, stderr)."""
        name = 'ask-' + str(len(self.outputs))
        later = self.program(name, list(args))
        try:
            status = later.wait(timeout=ASK_TIMEOUT)
        except subprocess.TimeoutExpired:
            stop(later)
            raise Failure(f'`offtide {" ".join(args)}` still ran after {ASK_TIMEOUT:.0f} s') from None
        return status, read_file(self.path(name + '.out')), read_file(self.path(name + '.err'))

    def job(self, name):
        """A process that looks like the program `name`, until end() ends it:
        a loaded machine's slow start cannot outlast it."""
        process = subprocess.Popen(['bash', '-c', f'exec -a {name} sleep 600'],
                                   preexec_fn=die_with_parent)
        self.children.append(process)
        return process

    def end(self, process):
        """Ends a job; when it has, as a time to measure from."""
        process.terminate()
        process.wait(timeout=10)
        return time.monotonic()

    def no_call_for(self, seconds, what):
        deadline = time.monotonic() + seconds
        self.no_call_while(lambda: time.monotonic() < deadline, what)

    def start_buses(self):
        self.system.start()
        self.session.start()
        self.buses.start_logind()

    def start_first(self, args, **language):
        self.first = self.program('first', args, **language)
        deadline = time.monotonic() + START_TIMEOUT
        while not self.session.connection.name_has_owner(INSTANCE_NAME):
            if self.first.poll() is not None:
                raise Failure(f'offtide ended with {self.first.returncode}; ' + self.output('first'))
            if time.monotonic() > deadline:
                raise Failure(f'offtide did not take {INSTANCE_NAME}; ' + self.output('first'))
            time.sleep(0.05)

    def expect_status(self, *words):
        status, out, err = self.ask('status')
        if status != 0 or not all(word in out for word in words):
            raise Failure(f'`offtide status` ended with {status}, stdout {out!r}, stderr {err!r}; '
                          f'expected 0 and {words}')
        print(f'status: {out}')
        return out

    def no_call_while(self, condition, what):
        while condition():
            if self.power_calls():
                raise Failure(f'logind was asked {self.power_calls()} while {what}')
            if self.first.poll() is not None:
                raise Failure(f'offtide ended with {self.first.returncode} while {what}; ' +
                              self.output('first'))
            time.sleep(POLL)

    def one_reboot_after(self, since, earliest):
        """Exactly one Reboot(true), none before earliest seconds after since."""
        while True:
            sent = time.monotonic() - since
            calls = self.power_calls()
            if calls:
                if sent < earliest:
                    raise Failure(f'logind was asked {calls} {sent:.1f} s after the wait ended, '
                                  f'before {earliest:.0f} s could have passed')
                break
            if self.first.poll() is not None:
                raise Failure(f'offtide ended with {self.first.returncode}; ' + self.output('first'))
            if sent > OVERALL_TIMEOUT:
                raise Failure(f'no call within {OVERALL_TIMEOUT:.0f} s; ' + self.output('first'))
            time.sleep(POLL)
        time.sleep(SETTLE)
        if self.power_calls() != [('Reboot', [True])]:
            raise Failure(f'logind saw {self.power_calls()}, expected exactly one Reboot(true)')
        print(f'exactly one Reboot(true), seen {sent:.1f} s after the wait ended')

    def after_pid(self):
        self.start_buses()
        job = self.job('sleep')
        self.start_first(['reboot', 'after', str(job.pid)])
        self.expect_status('Restart when', 'sleep', 'has ended')
        self.no_call_for(5, 'the process ran')
        self.one_reboot_after(self.end(job), LAST_MINUTE)

    def after_name(self):
        name = f'offtide-e2e-job-{os.getpid()}'
        self.start_buses()
        early, late = self.job(name), self.job(name)
        self.start_first(['reboot', 'after', name])
        self.expect_status('every', name)
        self.end(early)
        # Long enough that a request for the first's end alone would come
        # before the earliest the second's allows.
        self.no_call_for(10, 'one of them ran')
        self.one_reboot_after(self.end(late), LAST_MINUTE)

    def status_cancel(self):
        self.start_buses()
        for query in ('status', 'cancel'):
            status, out, err = self.ask(query)
            if status != 1 or out or err != 'offtide: no Offtide is running':
                raise Failure(f'`offtide {query}` with nobody running: {status}, {out!r}, {err!r}')
        print('with no Offtide running, status and cancel say so and end with 1')
        # Each asker hears the answer in its own language, not the running one's.
        self.start_first(['shut', '1', '0'], LANGUAGE='zh_CN', LANG='C.UTF-8')
        self.expect_status('Shut down at', 'left')
        status, out, err = self.ask('shut', 'after', 'no-such-program-anywhere')
        if status != 1 or err != 'offtide: no program named "no-such-program-anywhere" is running':
            raise Failure(f'a wait for nothing: {status}, {out!r}, {err!r}')
        self.expect_status('Shut down at', 'left')
        status, out, err = self.ask('cancel')
        if status != 0 or not out.startswith('cancelled: Shut down at'):
            raise Failure(f'`offtide cancel` ended with {status}, {out!r}, {err!r}')
        print(f'cancel: {out}')
        self.expect_status('waiting: nothing armed')
        if self.first.poll() is not None:
            raise Failure('the window went with the cancel; ' + self.output('first'))
        if self.power_calls():
            raise Failure(f'logind was asked {self.power_calls()}')

    def away(self):
        if shutil.which('xdotool') is None:
            raise Failure('xdotool is not installed (tools/install-deps.sh test installs it)')
        self.xvfb, self.display = start_xvfb(self.buses.tmp)
        env = dict(os.environ, DISPLAY=self.display)
        subprocess.run(['xdotool', 'mousemove', '10', '10'], env=env, check=True)
        self.start_buses()
        self.start_first(['reboot', 'away', '1'])
        self.expect_status('Restart after 1 minute away')
        # Input half-way through: the minute starts again from it.
        deadline = time.monotonic() + 30
        self.no_call_while(lambda: time.monotonic() < deadline, 'the user was away less than a minute')
        subprocess.run(['xdotool', 'mousemove', '200', '120'], env=env, check=True)
        last_input = time.monotonic()
        self.one_reboot_after(last_input, 2 * LAST_MINUTE)

    def close(self):
        for process in self.children:
            stop(process)
        super().close()
        stop(self.xvfb)


def main():
    parser = e2e_power.arguments(__doc__.splitlines()[0])
    parser.add_argument('--mode', required=True, choices=['after-pid', 'after-name', 'status-cancel', 'away'])
    args = parser.parse_args()
    run = Run(args)
    check = {'after-pid': run.after_pid, 'after-name': run.after_name,
             'status-cancel': run.status_cancel, 'away': run.away}[args.mode]
    return e2e_power.report(run, check)


if __name__ == '__main__':
    sys.exit(main())
