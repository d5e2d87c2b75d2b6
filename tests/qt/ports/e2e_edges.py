#!/usr/bin/env python3
"""End to end: the real program at the edges of a desktop session.

Modes:
  sigterm          `offtide reboot 0 1` warns at once (one minute left); a
                   SIGTERM then ends it the orderly way: the notification
                   daemon hears CloseNotification for the notification it
                   showed, and logind's sleep block is given back, before the
                   process is gone; no power request is made.
  silent-session   the session bus takes connections and never answers (a
                   socket of this test's): on a private Xvfb the window is
                   mapped all the same, and standard error has one line
                   saying the session bus does not answer.
  stopped-session  the same with a real dbus-daemon that is stopped
                   (SIGSTOP).
  window-id        on a private Xvfb, `offtide shut 0 5` runs; later starts
                   re-arm it into its last minute (`shut 0 1`: on top) and
                   out of it again (`shut 0 5`): the window keeps its X id
                   throughout, it is never made anew.

Buses are private dbus-daemons (the power end-to-end test's helpers) on
sockets in a fresh temporary directory; every child gets only these
addresses. Deadlines only make a hung program fail; nothing measures how long
anything took. A daemon, mock or Xvfb that does not come up fails the test.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
import e2e_power  # noqa: E402
from e2e_power import Bus, Failure, child_env, die_with_parent, read_file, stop  # noqa: E402
from session_test import start_xvfb  # noqa: E402

NOTIFICATIONS = 'org.freedesktop.Notifications'
NOTIFICATIONS_PATH = '/org/freedesktop/Notifications'
LOGIND = e2e_power.LOGIND
MANAGER_PATH = e2e_power.MANAGER_PATH
MANAGER = e2e_power.MANAGER
# Only there so that a hung program fails; Qt's own limit for a blocked
# connection is 25 s, so a program that waited for the silent bus would
# still be unmapped at this point.
WAIT = 15.0
POLL = 0.05


def wait_for(what, condition, process, output):
    e2e_power.wait_for(what, condition, [process], output, WAIT, POLL)


class Run:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix='offtide-edges-')
        self.system = Bus(self.tmp, 'system', args)
        self.session = Bus(self.tmp, 'session', args)
        self.program = None
        self.xvfb = None
        self.silent = None
        self.outputs = []

    def path(self, name):
        return os.path.join(self.tmp, name)

    def start_program(self, argv, system, session, **env_extra):
        runtime = self.path('runtime')
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = child_env(system, session, XDG_RUNTIME_DIR=runtime, **env_extra)
        if 'DISPLAY' not in env_extra:
            env.pop('DISPLAY', None)
        env.pop('WAYLAND_DISPLAY', None)
        env.pop('AT_SPI_BUS_ADDRESS', None)
        self.outputs = [open(self.path('offtide.out'), 'wb'), open(self.path('offtide.err'), 'wb')]
        self.program = subprocess.Popen([self.args.program] + argv, stdout=self.outputs[0],
                                        stderr=self.outputs[1], env=env, preexec_fn=die_with_parent)

    def output(self):
        return ('stdout: ' + read_file(self.path('offtide.out')) +
                '; stderr: ' + read_file(self.path('offtide.err')))

    def notification_calls(self, member):
        return [args for _, name, args in self.session.mock_iface(NOTIFICATIONS, NOTIFICATIONS_PATH).GetCalls()
                if name == member]

    def inhibitors(self):
        manager = dbus.Interface(self.system.connection.get_object(LOGIND, MANAGER_PATH), MANAGER)
        return [i for i in manager.ListInhibitors() if str(i[1]) == 'Offtide']

    def check_sigterm(self):
        self.system.start()
        self.session.start()
        self.system.start_mock(['--system', '--template', 'logind'], LOGIND)
        self.session.start_mock(['--session', '--template', 'notification_daemon'], NOTIFICATIONS)
        self.start_program(['reboot', '0', '1'], self.system.address, self.session.address,
                           QT_QPA_PLATFORM='offscreen')
        wait_for('notification', lambda: self.notification_calls('Notify'), self.program, self.output)
        wait_for('sleep block', lambda: self.inhibitors(), self.program, self.output)
        print('warned and holding the sleep block; sending SIGTERM')
        self.program.send_signal(signal.SIGTERM)
        try:
            status = self.program.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure('offtide did not end after SIGTERM; ' + self.output()) from None
        if status != 0:
            raise Failure(f'offtide ended with {status} after SIGTERM; ' + self.output())
        closed = self.notification_calls('CloseNotification')
        # The mock numbers its notifications from 1.
        if [list(args) for args in closed] != [[dbus.UInt32(1)]]:
            raise Failure(f'CloseNotification calls {closed}, expected one for notification 1')
        # logind sees the descriptor closed when the process is gone at the
        # latest; the mock notices that from its own loop.
        deadline = time.monotonic() + WAIT
        while self.inhibitors():
            if time.monotonic() > deadline:
                raise Failure(f'the sleep block is still held: {self.inhibitors()}')
            time.sleep(POLL)
        power = [name for _, name, _ in self.system.mock_iface(LOGIND, MANAGER_PATH).GetCalls()
                 if name not in ('Inhibit', 'ListInhibitors')]
        if power:
            raise Failure(f'logind was asked {power}')
        print('the notification was withdrawn and the sleep block given back')

    def silent_session(self, stopped):
        if shutil.which('xdotool') is None:
            raise Failure('xdotool is not installed (tools/install-deps.sh test installs it)')
        if stopped:
            self.session.start()
            os.kill(self.session.daemon.pid, signal.SIGSTOP)
            address = self.session.address
        else:
            path = self.path('silent-session')
            self.silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.silent.bind(path)
            self.silent.listen(64)
            address = 'unix:path=' + path
        self.xvfb, display = start_xvfb(self.tmp)
        self.start_program(['shut', '0', '30'], self.system.nowhere(), address,
                           QT_QPA_PLATFORM='xcb', DISPLAY=display)
        env = dict(os.environ, DISPLAY=display)
        found = []

        def mapped():
            result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^Offtide$'],
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            found[:] = result.stdout.split()
            return bool(found)

        wait_for('window on screen', mapped, self.program, self.output)
        expected = 'offtide: the session bus does not answer: running without looking for another Offtide\n'
        wait_for('line on standard error', lambda: expected in read_file(self.path('offtide.err')) + '\n',
                 self.program, self.output)
        print('the window is on screen and standard error says why it runs alone')

    def window_id(self):
        if shutil.which('xdotool') is None:
            raise Failure('xdotool is not installed (tools/install-deps.sh test installs it)')
        self.system.start()
        self.session.start()
        self.xvfb, display = start_xvfb(self.tmp)
        env = dict(os.environ, DISPLAY=display)
        self.start_program(['shut', '0', '5'], self.system.address, self.session.address,
                           QT_QPA_PLATFORM='xcb', DISPLAY=display)
        found = []

        def mapped():
            result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^Offtide$'],
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            found[:] = result.stdout.split()
            return len(found) == 1

        ids = []
        for step, args in (('before the last minute', None), ('in it', ['shut', '0', '1']),
                           ('after it', ['shut', '0', '5'])):
            if args:
                later = subprocess.run([self.args.program] + args, env=child_env(
                    self.system.address, self.session.address, QT_QPA_PLATFORM='xcb', DISPLAY=display,
                    XDG_RUNTIME_DIR=self.path('runtime')), stdout=subprocess.DEVNULL,
                    stderr=subprocess.PIPE, timeout=WAIT)
                if later.returncode != 0:
                    raise Failure(f'`offtide {" ".join(args)}` ended with {later.returncode}: '
                                  + later.stderr.decode('utf-8', 'replace'))
            wait_for(f'one window on screen {step}', mapped, self.program, self.output)
            ids.append(found[0].decode())
        if len(set(ids)) != 1:
            raise Failure(f'the window was made anew: X ids {ids} before, in and after the last minute')
        print(f'one window throughout: X id {ids[0]}')

    def close(self):
        stop(self.program)
        if self.session.daemon is not None and self.session.daemon.poll() is None:
            os.kill(self.session.daemon.pid, signal.SIGCONT)
        stop(self.xvfb)
        if self.silent is not None:
            self.silent.close()
        self.session.close()
        self.system.close()
        for output in self.outputs:
            output.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    parser = e2e_power.arguments(__doc__.splitlines()[0])
    parser.add_argument('--mode', required=True,
                        choices=['sigterm', 'silent-session', 'stopped-session', 'window-id'])
    args = parser.parse_args()
    run = Run(args)
    check = {'sigterm': run.check_sigterm,
             'silent-session': lambda: run.silent_session(stopped=False),
             'stopped-session': lambda: run.silent_session(stopped=True),
             'window-id': run.window_id}[args.mode]
    return e2e_power.report(run, check)


if __name__ == '__main__':
    sys.exit(main())
