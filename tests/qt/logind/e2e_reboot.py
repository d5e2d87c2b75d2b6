#!/usr/bin/env python3
"""End to end: the real program, `offtide reboot 0 1`, with offscreen Qt and
a system bus of its own on which python3-dbusmock plays logind.

Passes when logind sees exactly one call, Reboot(true), and not before 60 s
have gone by: the request belongs to the 61st timer event. Nothing else about
time is checked; 150 s is only there so a silent program fails.

The bus is a dbus-daemon started here on a socket in a fresh temporary
directory. Every child gets that address for both bus variables, and this
script talks to it by address only, so nothing can reach the machine's own
system bus. If the daemon or the mock does not come up, the test fails.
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


def child_env(bus_address, **extra):
    env = dict(os.environ)
    env.pop('DBUS_STARTER_ADDRESS', None)
    env.pop('DBUS_STARTER_BUS_TYPE', None)
    env['DBUS_SYSTEM_BUS_ADDRESS'] = bus_address
    env['DBUS_SESSION_BUS_ADDRESS'] = bus_address
    env.update(extra)
    return env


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


class Run:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix='offtide-e2e-')
        self.daemon = self.mock = self.program = None
        self.outputs = []
        self.address = None
        self.bus = None

    def path(self, name):
        return os.path.join(self.tmp, name)

    def start_daemon(self):
        nowhere = 'unix:path=' + self.path('no-bus-here')
        with open(self.path('dbus-daemon.err'), 'wb') as err:
            try:
                self.daemon = subprocess.Popen(
                    [self.args.dbus_daemon, '--config-file=' + self.args.config,
                     '--address=unix:path=' + self.path('system_bus_socket'),
                     '--print-address=1', '--nofork'],
                    stdout=subprocess.PIPE, stderr=err, env=child_env(nowhere),
                    preexec_fn=die_with_parent)
            except OSError as e:
                raise Failure(f'cannot start dbus-daemon {self.args.dbus_daemon}: {e}') from e
        line = b''
        deadline = time.monotonic() + START_TIMEOUT
        while not line.endswith(b'\n'):
            left = deadline - time.monotonic()
            if left <= 0 or self.daemon.poll() is not None:
                raise Failure('dbus-daemon printed no address; stderr: ' +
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
        self.bus = dbus.bus.BusConnection(self.address)

    def start_mock(self):
        with open(self.path('dbusmock.err'), 'wb') as err:
            self.mock = subprocess.Popen(
                [sys.executable, '-m', 'dbusmock', '--template', 'logind'],
                stdout=subprocess.DEVNULL, stderr=err, env=child_env(self.address),
                preexec_fn=die_with_parent)
        deadline = time.monotonic() + START_TIMEOUT
        while not self.bus.name_has_owner(LOGIND):
            if self.mock.poll() is not None or time.monotonic() > deadline:
                raise Failure('dbusmock did not take ' + LOGIND + '; stderr: ' +
                              read_file(self.path('dbusmock.err')))
            time.sleep(0.05)
        # The template has neither GetSessionByPID nor sessions; add them so a
        # stray log-off would show up as a Terminate call.
        manager = self.mock_iface(MANAGER_PATH)
        manager.AddMethod(MANAGER, 'GetSessionByPID', 'u', 'o',
                          f"ret = dbus.ObjectPath('{SESSION_PATH}')")
        manager.AddObject(SESSION_PATH, SESSION,
                          dbus.Dictionary({'Id': '2', 'Active': True}, signature='sv'),
                          dbus.Array([('Terminate', '', '', '')], signature='(ssss)'))
        manager.ClearCalls()
        self.mock_iface(SESSION_PATH).ClearCalls()

    def mock_iface(self, path):
        return dbus.Interface(self.bus.get_object(LOGIND, path), MOCK)

    def calls(self):
        """Every logged call as (path, member, args)."""
        found = []
        for path in (MANAGER_PATH, SESSION_PATH):
            for _, member, args in self.mock_iface(path).GetCalls():
                found.append((path, str(member), [a for a in args]))
        return found

    def start_program(self):
        if not self.args.program:
            raise Failure('no program given: is the offtide target missing?')
        env = child_env(self.address, QT_QPA_PLATFORM='offscreen')
        env.pop('DISPLAY', None)
        env.pop('WAYLAND_DISPLAY', None)
        self.outputs = [open(self.path('offtide.out'), 'wb'), open(self.path('offtide.err'), 'wb')]
        self.program = subprocess.Popen(
            [self.args.program, 'reboot', '0', '1'],
            stdout=self.outputs[0], stderr=self.outputs[1],
            env=env, preexec_fn=die_with_parent)

    def program_output(self):
        return ('stdout: ' + read_file(self.path('offtide.out')) +
                '; stderr: ' + read_file(self.path('offtide.err')))

    def check(self):
        self.start_daemon()
        self.start_mock()
        started = time.monotonic()
        self.start_program()

        # A poll is timed by when it was sent: any call it reports came
        # before that.
        while True:
            sent = time.monotonic() - started
            calls = self.calls()
            if calls:
                if sent < EARLIEST:
                    raise Failure(f'logind was called before {sent:.1f} s had passed, '
                                  f'so before the 61st timer event: {calls}')
                break
            if self.program.poll() is not None:
                raise Failure(f'offtide ended with {self.program.returncode} before asking '
                              'logind; ' + self.program_output())
            if sent > OVERALL_TIMEOUT:
                raise Failure(f'no call to logind within {OVERALL_TIMEOUT:.0f} s; ' +
                              self.program_output())
            time.sleep(POLL)
        print(f'first call seen in a poll sent {sent:.1f} s after start')

        time.sleep(SETTLE)
        calls = self.calls()
        expected = [(MANAGER_PATH, 'Reboot', [True])]
        if calls != expected:
            raise Failure(f'logind saw {calls}, expected exactly {expected}')
        if self.program.poll() is not None:
            raise Failure(f'offtide ended with {self.program.returncode} after the request; ' +
                          self.program_output())
        print('logind saw exactly one call: Reboot(true)')

    def close(self):
        for process in (self.program, self.mock, self.daemon):
            stop(process)
        for output in self.outputs:
            output.close()
        if self.daemon is not None:
            self.daemon.stdout.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--program', required=True, help='the offtide executable')
    parser.add_argument('--dbus-daemon', default='dbus-daemon')
    parser.add_argument('--config', required=True, help='the private bus configuration')
    args = parser.parse_args()

    run = Run(args)
    try:
        run.check()
    except (Failure, dbus.exceptions.DBusException) as e:
        print('FAIL: ' + str(e), file=sys.stderr)
        return 1
    finally:
        run.close()
    print('PASS')
    return 0


if __name__ == '__main__':
    sys.exit(main())
