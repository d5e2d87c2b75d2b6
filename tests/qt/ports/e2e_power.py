#!/usr/bin/env python3
"""End to end: the real program with offscreen Qt, a private system bus on
which python3-dbusmock plays logind, and a private session bus of its own.

Cases:
  reboot      `offtide reboot 0 1` with no session manager on the session
              bus: logind sees exactly one call, Reboot(true).
  gnome-log   `offtide log 0 1` with a mock of GNOME's session manager:
              exactly one Logout(uint32 1) there, and no call to logind.
  sleep       `offtide sleep 0 1`, the GNOME mock running: logind alone is
              asked, CanSuspend() as it arms, then CanSuspend() again and
              exactly one Suspend(true), and Offtide's sleep block is no
              longer held when Suspend comes.
  hibernate   `offtide hibernate 0 1`: CanHibernate() as it arms, then
              CanHibernate() and one Hibernate(true), likewise.
  hibernate-no `offtide hibernate 0 1` where CanHibernate answers "yes" as
              it arms and "no" from then on (the machine changed meanwhile):
              CanHibernate() twice and no request at all.

The question as it arms comes at once; the call after it must not come
before 60 s have gone by: it belongs to the 61st timer event. Nothing else about time is checked; 150 s is only there so a
silent program fails. logind's sleep block (Inhibit) is not a power call
and is left out of the count, but it must have been taken, exactly once
and as Offtide's sleep block, by the time the request comes.

Each bus is a dbus-daemon started here on a socket in a fresh temporary
directory; the program gets the system one as DBUS_SYSTEM_BUS_ADDRESS and
the session one as DBUS_SESSION_BUS_ADDRESS, and this script talks to them
by address only, so nothing can reach the machine's own buses. If a daemon
or a mock does not come up, the test fails.
"""

import argparse
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import dbus

LOGIND = 'org.freedesktop.login1'
MANAGER_PATH = '/org/freedesktop/login1'
MANAGER = 'org.freedesktop.login1.Manager'
SESSION = 'org.freedesktop.login1.Session'
SESSION_PATH = '/org/freedesktop/login1/session/_32'
MOCK = 'org.freedesktop.DBus.Mock'
GNOME_SM = 'org.gnome.SessionManager'
GNOME_SM_PATH = '/org/gnome/SessionManager'

START_TIMEOUT = 20.0
OVERALL_TIMEOUT = 150.0
EARLIEST = 60.0   # 61 events of a 1000 ms timer cannot all have come sooner
SETTLE = 3.0      # a few more timer events, in which no second call may come
POLL = 0.1


class Failure(Exception):
    pass


def die_with_parent():
    # A killed test must not leave a daemon or the program behind.
    pr_set_pdeathsig = 1
    ctypes.CDLL(None).prctl(pr_set_pdeathsig, signal.SIGTERM)


def child_env(system_address, session_address, **extra):
    env = dict(os.environ)
    env.pop('DBUS_STARTER_ADDRESS', None)
    env.pop('DBUS_STARTER_BUS_TYPE', None)
    env['DBUS_SYSTEM_BUS_ADDRESS'] = system_address
    env['DBUS_SESSION_BUS_ADDRESS'] = session_address
    env.update(extra)
    return env


def wait_for(what, condition, processes, output, timeout=START_TIMEOUT, poll=0.05):
    """condition()'s first true value. Fails with what was not seen once one
    of processes has ended, or after timeout (only there so that a hung
    program fails); output() says what the programs wrote."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        for process in processes:
            if process.poll() is not None:
                raise Failure(f'{os.path.basename(process.args[0])} ended with {process.returncode} '
                              f'before {what}; ' + output())
        if time.monotonic() > deadline:
            raise Failure(f'no {what} within {timeout:.0f} s; ' + output())
        time.sleep(poll)


def read_file(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return f.read().strip()
    except OSError:
        return ''


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=10)


class Bus:
    """One private dbus-daemon and the dbusmock processes on it."""

    def __init__(self, tmp, name, args):
        self.tmp = tmp
        self.name = name
        self.args = args
        self.daemon = None
        self.mocks = []
        self.address = None
        self.connection = None

    def path(self, name):
        return os.path.join(self.tmp, self.name + '-' + name)

    def nowhere(self):
        return 'unix:path=' + os.path.join(self.tmp, 'no-bus-here')

    def start(self):
        with open(self.path('dbus-daemon.err'), 'wb') as err:
            try:
                self.daemon = subprocess.Popen(
                    [self.args.dbus_daemon, '--config-file=' + self.args.config,
                     '--address=unix:path=' + self.path('socket'),
                     '--print-address=1', '--nofork'],
                    stdout=subprocess.PIPE, stderr=err,
                    env=child_env(self.nowhere(), self.nowhere()),
                    preexec_fn=die_with_parent)
            except OSError as e:
                raise Failure(f'cannot start dbus-daemon {self.args.dbus_daemon}: {e}') from e
        line = b''
        deadline = time.monotonic() + START_TIMEOUT
        while not line.endswith(b'\n'):
            left = deadline - time.monotonic()
            if left <= 0 or self.daemon.poll() is not None:
                raise Failure(f'{self.name} dbus-daemon printed no address; stderr: ' +
                              read_file(self.path('dbus-daemon.err')))
            ready, _, _ = select.select([self.daemon.stdout], [], [], left)
            if ready:
                chunk = os.read(self.daemon.stdout.fileno(), 4096)
                if not chunk:
                    continue
                line += chunk
        self.address = line.split(b'\n')[0].decode().strip()
        if not self.address.startswith('unix:path=' + self.tmp + '/'):
            raise Failure('dbus-daemon listens somewhere unexpected: ' + self.address)
        self.connection = dbus.bus.BusConnection(self.address)

    def start_mock(self, args, name, run_as=()):
        """run_as: a command the mock runs under (setpriv for another user)."""
        err_path = self.path(f'dbusmock-{len(self.mocks)}.err')
        with open(err_path, 'wb') as err:
            mock = subprocess.Popen(
                list(run_as) + [sys.executable, '-m', 'dbusmock'] + args,
                stdout=subprocess.DEVNULL, stderr=err,
                env=child_env(self.address, self.address), preexec_fn=die_with_parent)
        self.mocks.append(mock)
        deadline = time.monotonic() + START_TIMEOUT
        while not self.connection.name_has_owner(name):
            if mock.poll() is not None or time.monotonic() > deadline:
                raise Failure('dbusmock did not take ' + name + '; stderr: ' + read_file(err_path))
            time.sleep(0.05)

    def mock_iface(self, service, path):
        return dbus.Interface(self.connection.get_object(service, path), MOCK)

    def calls(self, service, path):
        """Every logged call as (member, args)."""
        return [(str(member), [a for a in args])
                for _, member, args in self.mock_iface(service, path).GetCalls()]

    def close(self):
        for process in self.mocks + [self.daemon]:
            stop(process)
        if self.daemon is not None:
            self.daemon.stdout.close()


GNOME_MOCK = (GNOME_SM, GNOME_SM_PATH, GNOME_SM,
              [('Shutdown', '', '', ''), ('Reboot', '', '', ''), ('Logout', 'u', '', '')])

CAN_SUSPEND = (LOGIND, MANAGER_PATH, 'CanSuspend', [])
CAN_HIBERNATE = (LOGIND, MANAGER_PATH, 'CanHibernate', [])

CASES = {
    # command line, session manager mock (or None), the calls asked as it
    # arms, the calls expected at the end in order as (service, path,
    # member, args), logind's answers to change as {method: code} from the
    # start and once the arming's calls are in
    'reboot': (['reboot', '0', '1'], None, [],
               [(LOGIND, MANAGER_PATH, 'Reboot', [True])], {}, {}),
    'gnome-log': (['log', '0', '1'], GNOME_MOCK, [],
                  [(GNOME_SM, GNOME_SM_PATH, 'Logout', [dbus.UInt32(1)])], {}, {}),
    'sleep': (['sleep', '0', '1'], GNOME_MOCK, [CAN_SUSPEND],
              [CAN_SUSPEND, (LOGIND, MANAGER_PATH, 'Suspend', [True])], {}, {}),
    'hibernate': (['hibernate', '0', '1'], None, [CAN_HIBERNATE],
                  [CAN_HIBERNATE, (LOGIND, MANAGER_PATH, 'Hibernate', [True])], {}, {}),
    'hibernate-no': (['hibernate', '0', '1'], None, [CAN_HIBERNATE],
                     [CAN_HIBERNATE], {}, {'CanHibernate': ('', 's', "ret = 'no'")}),
}

# Where a sleep is asked for, the mock notes how many of Offtide's sleep
# blocks it still holds at that moment, in a property of its own. The mock
# drops a block as soon as its descriptor is closed.
BLOCKS_AT_REQUEST = 'OfftideBlocksAtRequest'
NOTE_BLOCKS = (f"self.props['{MANAGER}']['{BLOCKS_AT_REQUEST}'] = dbus.UInt32(len("
               "[i for i in globals().get('inhibitors', []) if i[1] == 'Offtide']))")


class Run:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix='offtide-e2e-')
        self.system = Bus(self.tmp, 'system', args)
        self.session = Bus(self.tmp, 'session', args)
        self.program = None
        self.outputs = []
        self.argv, self.desktop, self.at_arming, self.expected, self.answers, self.later = CASES[args.case]

    def path(self, name):
        return os.path.join(self.tmp, name)

    def start_logind(self):
        self.system.start_mock(['--system', '--template', 'logind'], LOGIND)
        # The template has neither GetSessionByPID nor sessions; add them so a
        # stray log-off would show up as a Terminate call.
        manager = self.system.mock_iface(LOGIND, MANAGER_PATH)
        manager.AddMethod(MANAGER, 'GetSessionByPID', 'u', 'o',
                          f"ret = dbus.ObjectPath('{SESSION_PATH}')")
        manager.AddObject(SESSION_PATH, SESSION,
                          dbus.Dictionary({'Id': '2', 'Active': True}, signature='sv'),
                          dbus.Array([('Terminate', '', '', '')], signature='(ssss)'))
        for method in ('Suspend', 'Hibernate'):
            manager.AddMethod(MANAGER, method, 'b', '', NOTE_BLOCKS)
        for method, (in_sig, out_sig, code) in self.answers.items():
            manager.AddMethod(MANAGER, method, in_sig, out_sig, code)
        manager.ClearCalls()
        self.system.mock_iface(LOGIND, SESSION_PATH).ClearCalls()

    def start_desktop(self):
        if self.desktop is None:
            return
        service, path, interface, methods = self.desktop
        self.session.start_mock(['--session', service, path, interface], service)
        mock = self.session.mock_iface(service, path)
        mock.AddMethods(interface, dbus.Array(methods, signature='(ssss)'))
        mock.ClearCalls()

    def calls(self):
        """Every power call as (service, path, member, args); logind's sleep
        block is checked, counted in self.inhibits and left out."""
        found = []
        self.inhibits = 0
        for path in (MANAGER_PATH, SESSION_PATH):
            for member, args in self.system.calls(LOGIND, path):
                if member == 'Inhibit':
                    if args[0] != 'sleep' or args[1] != 'Offtide' or args[3] != 'block':
                        raise Failure(f'an Inhibit that is not the sleep block: {args}')
                    self.inhibits += 1
                    continue
                found.append((LOGIND, path, member, args))
        if self.desktop is not None:
            service, path, _, _ = self.desktop
            for member, args in self.session.calls(service, path):
                found.append((service, path, member, args))
        return found

    def start_program(self):
        if not self.args.program:
            raise Failure('no program given: is the offtide target missing?')
        env = child_env(self.system.address, self.session.address, QT_QPA_PLATFORM='offscreen')
        env.pop('DISPLAY', None)
        env.pop('WAYLAND_DISPLAY', None)
        self.outputs = [open(self.path('offtide.out'), 'wb'), open(self.path('offtide.err'), 'wb')]
        self.program = subprocess.Popen(
            [self.args.program] + self.argv,
            stdout=self.outputs[0], stderr=self.outputs[1],
            env=env, preexec_fn=die_with_parent)

    def program_output(self):
        return ('stdout: ' + read_file(self.path('offtide.out')) +
                '; stderr: ' + read_file(self.path('offtide.err')))

    def check(self):
        self.system.start()
        self.session.start()
        self.start_logind()
        self.start_desktop()
        started = time.monotonic()
        self.start_program()

        # A poll is timed by when it was sent: any call it reports came
        # before that.
        armed = not self.at_arming
        while True:
            sent = time.monotonic() - started
            calls = self.calls()
            if not armed and calls != self.at_arming[:len(calls)]:
                raise Failure(f'saw {calls} as it armed, expected only {self.at_arming}')
            if not armed and calls == self.at_arming:
                armed = True
                manager = self.system.mock_iface(LOGIND, MANAGER_PATH)
                for method, (in_sig, out_sig, code) in self.later.items():
                    manager.AddMethod(MANAGER, method, in_sig, out_sig, code)
                print(f'asked as it armed: {", ".join(c[2] for c in calls)}')
            if armed and calls[len(self.at_arming):]:
                if sent < EARLIEST:
                    raise Failure(f'a power call came before {sent:.1f} s had passed, '
                                  f'so before the 61st timer event: {calls}')
                break
            if self.program.poll() is not None:
                raise Failure(f'offtide ended with {self.program.returncode} before asking; ' +
                              self.program_output())
            if sent > OVERALL_TIMEOUT:
                raise Failure(f'no power call within {OVERALL_TIMEOUT:.0f} s; ' +
                              self.program_output())
            time.sleep(POLL)
        print(f'first call seen in a poll sent {sent:.1f} s after start')
        if self.inhibits != 1:
            raise Failure(f'the sleep block was asked for {self.inhibits} times before the request, '
                          'expected once')

        time.sleep(SETTLE)
        calls = self.calls()
        if calls != self.at_arming + self.expected:
            raise Failure(f'saw {calls}, expected exactly {self.at_arming + self.expected}')
        if self.program.poll() is not None:
            raise Failure(f'offtide ended with {self.program.returncode} after the request; ' +
                          self.program_output())
        last = self.expected[-1]
        if last[2] in ('Suspend', 'Hibernate'):
            held = self.system.connection.get_object(LOGIND, MANAGER_PATH).Get(
                MANAGER, BLOCKS_AT_REQUEST, dbus_interface='org.freedesktop.DBus.Properties')
            if held != 0:
                raise Failure(f'{last[2]} came while Offtide still held {held} sleep block(s)')
            print(f'no sleep block held when {last[2]} came')
        print('exactly: ' + ', '.join(f'{c[2]}{tuple(c[3])} to {c[0]}' for c in self.expected))

    def close(self):
        stop(self.program)
        self.session.close()
        self.system.close()
        for output in self.outputs:
            output.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


def arguments(description):
    """The options every end-to-end script of the program takes."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument('--program', required=True, help='the offtide executable')
    parser.add_argument('--dbus-daemon', default='dbus-daemon')
    parser.add_argument('--config', required=True, help='the private bus configuration')
    return parser


def report(run, check):
    """Runs check, says PASS or why not, and always tears the run down."""
    try:
        check()
    except (Failure, dbus.exceptions.DBusException) as e:
        print('FAIL: ' + str(e), file=sys.stderr)
        return 1
    finally:
        run.close()
    print('PASS')
    return 0


def main():
    parser = arguments(__doc__.splitlines()[0])
    parser.add_argument('--case', required=True, choices=sorted(CASES))
    args = parser.parse_args()
    run = Run(args)
    return report(run, run.check)


if __name__ == '__main__':
    sys.exit(main())
