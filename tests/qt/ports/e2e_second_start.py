#!/usr/bin/env python3
"""End to end: two real programs in one desktop session. `offtide shut 0 30`
starts and takes the session; `offtide reboot 99 99`, `offtide bogus 0 1`
and `offtide hibernate 0 30` (logind's CanHibernate answers "no") then hand
their command lines over, hear why they were not used, print it and exit 1,
the first still shutting down as it was, asked nothing but CanHibernate();
`offtide reboot 0 1` hands its line over and exits 0; the first
re-arms and, about a minute later, logind sees exactly one call:
Reboot(true), and no PowerOff. The notification daemon on the session bus
is told exactly once of the last minute, by the first: a later start never
sends one of its own.

A private system bus carries python3-dbusmock's logind and a private session
bus carries the instance name: each is a dbus-daemon of the power end-to-end
test's making, on a socket in a fresh temporary directory. Every child gets
only these addresses, so nothing can reach the machine's own buses; a bus or
mock that does not come up fails the test. Time limits only make a silent
program fail; nothing here asserts how long anything took, apart from the
request not coming before the 61st timer event could have.

With --mode no-answer, the instance name is held by a connection that never
reads its messages, as a hung Offtide's would not: `offtide reboot 0 1` must
then end with status 1 and one line on standard error, and never ask logind.

With --mode other-user, the session bus lets every user in (its socket's
folder is opened to all) and the name is held by a mock running as user
nobody, answering HandOver with nothing (which would swallow the start) or
with text full of terminal controls: `offtide reboot 0 1` must hand nothing
to it, say in one line that it runs alone, and keep running until SIGTERM;
`offtide status` asks it nothing and says no Offtide is running.

With --mode unsafe-answer, a mock of our own user holds the name and
answers with escapes, CR, LF and U+2028: the start prints them as one safe
line and ends with 1.
"""

import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import time

import dbus

import e2e_power  # the power port's end-to-end test, beside this one: its buses, mock and helpers
from e2e_power import Failure, die_with_parent, read_file, stop

INSTANCE_NAME = 'org.example.Offtide'
INSTANCE_PATH = '/org/example/Offtide'
NOTIFICATIONS = 'org.freedesktop.Notifications'
NOTIFICATIONS_PATH = '/org/freedesktop/Notifications'
START_TIMEOUT = 20.0
HANDOVER_TIMEOUT = 20.0
OVERALL_TIMEOUT = 150.0
EARLIEST = 60.0   # 61 events of a 1000 ms timer cannot all have come sooner
SETTLE = 3.0      # a few more timer events, in which no second call may come
POLL = 0.1


def raw_file(path):
    """A file's text as written, its line ends too."""
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


class Run:
    def __init__(self, args):
        self.args = args
        # The power end-to-end test's private system bus (with its logind
        # mock) and session bus (no session manager on it, so logind is
        # asked); this test only adds the second program.
        args.case = 'reboot'
        self.buses = e2e_power.Run(args)
        self.system = self.buses.system
        self.session = self.buses.session
        self.first = None
        self.outputs = []
        # An X display for the programs, where a test has one (else offscreen).
        self.display = None

    def path(self, name):
        return self.buses.path(name)

    def power_calls(self):
        # The sleep block's Inhibit is checked and left out there.
        return [(member, args) for _, _, member, args in self.buses.calls()]

    def program(self, name, args, own_group=False, **env_extra):
        """env_extra: more variables for this one; locale variables among them
        take the place of the test's."""
        if not self.args.program:
            raise Failure('no program given: is the offtide target missing?')
        # A runtime directory of its own, so that Qt has nothing to say about
        # it on standard error.
        runtime = self.path('runtime')
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        if self.display:
            platform = {'QT_QPA_PLATFORM': 'xcb', 'DISPLAY': self.display}
        else:
            platform = {'QT_QPA_PLATFORM': 'offscreen'}
        env = e2e_power.child_env(self.system.address, self.session.address, XDG_RUNTIME_DIR=runtime, **platform)
        locale = ('LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LC_CTYPE', 'LANG')
        if any(variable in env_extra for variable in locale):
            for variable in locale:
                env.pop(variable, None)
        env.update(env_extra)
        if not self.display:
            env.pop('DISPLAY', None)
        env.pop('WAYLAND_DISPLAY', None)
        out = open(self.path(name + '.out'), 'wb')
        err = open(self.path(name + '.err'), 'wb')
        self.outputs += [out, err]
        def prepare():
            die_with_parent()
            if own_group:
                os.setpgid(0, 0)
        return subprocess.Popen([self.args.program] + args, stdout=out, stderr=err,
                                env=env, preexec_fn=prepare)

    def second_start(self, args=('reboot', '0', '1'), **language):
        """A later start, to its end; its exit status."""
        second = self.program('second', list(args), **language)
        try:
            status = second.wait(timeout=HANDOVER_TIMEOUT)
        except subprocess.TimeoutExpired:
            stop(second)
            raise Failure(f'the second offtide was still running after {HANDOVER_TIMEOUT:.0f} s; ' +
                          self.output('second')) from None
        return status

    def output(self, name):
        return (f'{name} stdout: ' + read_file(self.path(name + '.out')) +
                f'; {name} stderr: ' + read_file(self.path(name + '.err')))

    def check(self):
        self.system.start()
        self.session.start()
        self.buses.start_logind()
        manager = self.system.mock_iface(e2e_power.LOGIND, e2e_power.MANAGER_PATH)
        manager.AddMethod(e2e_power.MANAGER, 'CanHibernate', '', 's', "ret = 'no'")

        self.session.start_mock(['--session', '--template', 'notification_daemon'], NOTIFICATIONS)
        # The running one reads Chinese; each later start hears its answer
        # in its own language, English on a terminal that cannot show Chinese.
        self.first = self.program('first', ['shut', '0', '30'], LANGUAGE='zh_CN', LANG='C.UTF-8')
        deadline = time.monotonic() + START_TIMEOUT
        while not self.session.connection.name_has_owner(INSTANCE_NAME):
            if self.first.poll() is not None:
                raise Failure(f'the first offtide ended with {self.first.returncode}; ' +
                              self.output('first'))
            if time.monotonic() > deadline:
                raise Failure(f'the first offtide did not take {INSTANCE_NAME}; ' + self.output('first'))
            time.sleep(0.05)

        # What the running one says of a bad line is the later start's to say.
        for args, language, said in (
                (['reboot', '99', '99'], {}, 'The time should be between 0:01 and 99:59.'),
                (['bogus', '0', '1'], {'LANG': 'C'},
                 'unknown action "bogus": use shut, reboot, power, log, sleep or hibernate'),
                (['reboot', '7:60'], {'LANGUAGE': 'zh_CN', 'LANG': 'C.UTF-8'},
                 '无效的时刻“7:60”：请用 H:MM 或 HH:MM，0:00 到 23:59'),
                (['hibernate', '0', '30'], {}, 'This computer cannot hibernate.')):
            status = self.second_start(args, **language)
            err = read_file(self.path('second.err'))
            if status != 1 or err != 'offtide: ' + said:
                raise Failure(f'`offtide {" ".join(args)}` ended with {status} and stderr {err!r}; expected 1 '
                              f'and {"offtide: " + said!r}')
            if read_file(self.path('first.err')):
                raise Failure('the first offtide wrote ' + self.output('first'))
            print(f'`offtide {" ".join(args)}` said why and ended with 1')
        if self.notifications():
            raise Failure(f'a notification before the last minute: {self.notifications()}')
        if self.power_calls() != [('CanHibernate', [])]:
            raise Failure(f'logind saw {self.power_calls()}, expected only CanHibernate()')
        self.second_start(['status'])
        status_line = read_file(self.path('second.out'))
        if not re.fullmatch(r'Shut down at \d\d:\d\d, 00:(30:00|2\d:\d\d) left', status_line):
            raise Failure(f'after the refused hibernation the first says {status_line!r}, '
                          'expected its shutdown still counting')
        print(f'the first still counts down: {status_line}')
        manager.ClearCalls()

        handed = time.monotonic()
        status = self.second_start()
        if status != 0:
            raise Failure(f'the second offtide ended with {status}; ' + self.output('second'))
        print('the second offtide handed over and ended with 0')

        # A poll is timed by when it was sent: any call it reports came
        # before that.
        while True:
            sent = time.monotonic() - handed
            calls = self.power_calls()
            if calls:
                if sent < EARLIEST:
                    raise Failure(f'logind was asked {calls} after {sent:.1f} s, before the '
                                  '61st timer event of the handed-over countdown')
                break
            if self.first.poll() is not None:
                raise Failure(f'the first offtide ended with {self.first.returncode} before asking '
                              'logind; ' + self.output('first'))
            if sent > OVERALL_TIMEOUT:
                raise Failure(f'no call to logind within {OVERALL_TIMEOUT:.0f} s; ' + self.output('first'))
            time.sleep(POLL)
        print(f'first call seen in a poll sent {sent:.1f} s after the hand-over')

        time.sleep(SETTLE)
        calls = self.power_calls()
        expected = [('Reboot', [True])]
        if calls != expected:
            raise Failure(f'logind saw {calls}, expected exactly {expected}')
        if self.first.poll() is not None:
            raise Failure(f'the first offtide ended with {self.first.returncode} after the request; ' +
                          self.output('first'))
        print('logind saw exactly one call: Reboot(true)')
        notified = self.notifications()
        if len(notified) != 1:
            raise Failure(f'the notification daemon was told {notified}, expected one Notify')
        print('exactly one notification, from the first offtide')

    def notifications(self):
        mock = dbus.Interface(self.session.connection.get_object(NOTIFICATIONS, NOTIFICATIONS_PATH),
                              e2e_power.MOCK)
        return [str(name) for _, name, _ in mock.GetCalls() if name == 'Notify']

    def check_no_answer(self):
        self.system.start()
        self.session.start()
        self.buses.start_logind()
        # This test's own connection: no main loop ever reads what comes to it.
        self.session.connection.request_name(INSTANCE_NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        if not self.session.connection.name_has_owner(INSTANCE_NAME):
            raise Failure(f'the test could not take {INSTANCE_NAME}')
        status = self.second_start()
        with open(self.path('second.err'), encoding='utf-8', errors='replace') as f:
            err = f.read()
        expected = 'offtide: another Offtide is running but did not answer\n'
        if status != 1 or err != expected:
            raise Failure(f'the second offtide ended with {status} and stderr {err!r}; expected 1 and '
                          f'{expected!r}')
        if self.power_calls():
            raise Failure(f'logind was asked {self.power_calls()}')
        print('the second offtide said the running one did not answer and ended with 1')

    def start_owner(self, answer, run_as=()):
        """A mock holding the instance name, answering HandOver by the
        Python statement answer."""
        self.session.start_mock(['--session', INSTANCE_NAME, INSTANCE_PATH, INSTANCE_NAME], INSTANCE_NAME,
                                run_as=run_as)
        self.session.mock_iface(INSTANCE_NAME, INSTANCE_PATH).AddMethod(INSTANCE_NAME, 'HandOver', 'as', 's', answer)

    def owner_calls(self):
        return [str(name) for _, name, _ in self.session.mock_iface(INSTANCE_NAME, INSTANCE_PATH).GetCalls()]

    def check_other_user(self):
        if shutil.which('setpriv') is None:
            raise Failure('setpriv is not installed (util-linux)')
        if os.getuid() == 0:
            stranger = pwd.getpwnam('nobody')
        else:
            raise Failure('this mode runs a process as another user, so it needs root (setpriv)')
        # The buses' folder, hence the session bus's socket, reachable by
        # nobody too: the bus's own policy lets every user in.
        os.chmod(self.buses.tmp, 0o755)
        self.system.start()
        self.session.start()
        self.buses.start_logind()
        run_as = ['setpriv', f'--reuid={stranger.pw_uid}', f'--regid={stranger.pw_gid}', '--clear-groups']
        expected = ("offtide: the session bus's Offtide belongs to another user: "
                    'running without handing over to it\n')
        for name, answer in (('swallows the line', "ret = ''"),
                             ('answers with controls', "ret = '\\x1b]0;owned\\x07\\x1b[2J\\r\\nsecond line'")):
            self.start_owner(answer, run_as)
            owner = self.session.connection.get_name_owner(INSTANCE_NAME)
            # A setpriv that did not change the user would test nothing.
            uid = self.session.connection.get_unix_user(owner)
            if uid != stranger.pw_uid:
                raise Failure(f'the mock runs as uid {uid}, not as nobody ({stranger.pw_uid})')
            start = self.program('second', ['reboot', '0', '1'])
            deadline = time.monotonic() + HANDOVER_TIMEOUT
            while raw_file(self.path('second.err')) != expected:
                if start.poll() is not None:
                    raise Failure(f'{name}: the start ended with {start.returncode} beside another user\'s owner; '
                                  + self.output('second'))
                if time.monotonic() > deadline:
                    raise Failure(f'{name}: no line saying it runs alone; ' + self.output('second'))
                time.sleep(POLL)
            if self.owner_calls():
                raise Failure(f'{name}: another user\'s owner was called: {self.owner_calls()}')
            start.send_signal(signal.SIGTERM)
            try:
                status = start.wait(timeout=HANDOVER_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Failure(f'{name}: the start did not end after SIGTERM') from None
            if status != 0 or self.power_calls():
                raise Failure(f'{name}: ended with {status}, logind saw {self.power_calls()}')
            if self.session.connection.get_name_owner(INSTANCE_NAME) != owner:
                raise Failure(f'{name}: the name changed hands')
            # A question gets no answer from it either: ours is not running.
            status = self.second_start(['status'])
            err = raw_file(self.path('second.err'))
            if status != 1 or err != 'offtide: no Offtide is running\n' or self.owner_calls():
                raise Failure(f'{name}: `offtide status` ended with {status} and stderr {err!r}, the owner saw '
                              f'{self.owner_calls()}')
            stop(self.session.mocks.pop())
            print(f'beside another user\'s owner that {name}: ran alone, said so, ended on SIGTERM; '
                  'status asked it nothing')

    def check_unsafe_answer(self):
        self.system.start()
        self.session.start()
        self.buses.start_logind()
        self.start_owner("ret = '\\x1b[31mred\\rback\\nsecond\\u2028line\\u202e'")
        status = self.second_start()
        err = raw_file(self.path('second.err'))
        expected = 'offtide: ?[31mred?back?second?line?\n'
        if status != 1 or err != expected:
            raise Failure(f'the start ended with {status} and stderr {err!r}; expected 1 and {expected!r}')
        if self.owner_calls() != ['HandOver']:
            raise Failure(f'the owner saw {self.owner_calls()}, expected one HandOver')
        print('the running one\'s answer came out as one safe line')

    def close(self):
        stop(self.first)
        for output in self.outputs:
            output.close()
        self.buses.close()


def main():
    parser = e2e_power.arguments(__doc__.splitlines()[0])
    parser.add_argument('--mode', choices=['hand-over', 'no-answer', 'other-user', 'unsafe-answer'],
                        default='hand-over')
    args = parser.parse_args()
    run = Run(args)
    check = {'hand-over': run.check, 'no-answer': run.check_no_answer,
             'other-user': run.check_other_user, 'unsafe-answer': run.check_unsafe_answer}[args.mode]
    return e2e_power.report(run, check)


if __name__ == '__main__':
    sys.exit(main())
