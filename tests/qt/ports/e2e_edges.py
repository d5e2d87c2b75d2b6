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
  display-gone     `offtide reboot 0 1` on a private Xvfb warns at once;
                   the Xvfb is then killed: the program ends with status 1,
                   its last line on standard error is its own, and the
                   notification daemon heard CloseNotification for the
                   notification it showed; no power request is made.
  runtime-session  the same with the socket as $XDG_RUNTIME_DIR/bus and no
                   DBUS_SESSION_BUS_ADDRESS.
  x11-session      the same where nothing names the session bus but the X
                   display: no DBUS_SESSION_BUS_ADDRESS, a plain file (no
                   socket) as $XDG_RUNTIME_DIR/bus, and a window of this
                   test's owning the display's session-bus selection, its
                   address property naming the silent socket (as
                   dbus-launch leaves it). The window is mapped, and
                   SIGTERM still ends the program (as in every mode above).
  x11-autolaunch   the same with DBUS_SESSION_BUS_ADDRESS=autolaunch:, which
                   sends libdbus to the display too.
  x11-found        the display names a private dbus-daemon that answers:
                   the program takes the instance name there, as on a
                   desktop where only dbus-launch knows the session bus.
  window-id        on a private Xvfb, `offtide shut 0 5` runs; later starts
                   re-arm it into its last minute (`shut 0 1`: on top) and
                   out of it again (`shut 0 5`): the window keeps its X id
                   throughout, it is never made anew.

Buses are private dbus-daemons (the power end-to-end test's helpers) on
sockets in a fresh temporary directory; every child gets only these
addresses. Deadlines only make a hung program fail; nothing measures how long
anything took. A daemon, mock or Xvfb that does not come up fails the test.
"""

import ctypes
import os
import pwd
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


class SessionBusOnDisplay:
    """An X client that names a session bus the way dbus-launch does: a
    window owning _DBUS_SESSION_BUS_SELECTION_<user>_<machine id>, with the
    bus's address in its _DBUS_SESSION_BUS_ADDRESS property. Only Xlib
    through ctypes, so the test needs nothing beyond libX11."""

    def __init__(self, display, address):
        try:
            self.x = ctypes.CDLL('libX11.so.6')
        except OSError as e:
            raise Failure(f'libX11 is not there to name the bus on the display: {e}') from e
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                           ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        self.x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        self.x.XGetSelectionOwner.restype = ctypes.c_ulong
        self.x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure(f'cannot open the display {display} to name the bus on it')
        machine = ''
        for path in ('/var/lib/dbus/machine-id', '/etc/machine-id'):
            try:
                with open(path) as f:
                    machine = f.read().strip()
                break
            except OSError:
                continue
        if not machine:
            raise Failure('no machine id (/var/lib/dbus/machine-id, /etc/machine-id) to name the selection by')
        user = pwd.getpwuid(os.getuid()).pw_name
        selection = self.x.XInternAtom(self.display, f'_DBUS_SESSION_BUS_SELECTION_{user}_{machine}'.encode(), 0)
        property = self.x.XInternAtom(self.display, b'_DBUS_SESSION_BUS_ADDRESS', 0)
        window = self.x.XCreateSimpleWindow(self.display, self.x.XDefaultRootWindow(self.display),
                                            0, 0, 1, 1, 0, 0, 0)
        string, format_8, replace = 31, 8, 0  # XA_STRING, 8-bit items, PropModeReplace
        data = address.encode()
        self.x.XChangeProperty(self.display, window, property, string, format_8, replace, data, len(data))
        self.x.XSetSelectionOwner(self.display, selection, window, 0)
        self.x.XSync(self.display, 0)
        if self.x.XGetSelectionOwner(self.display, selection) != window:
            raise Failure('the test could not own the session-bus selection')

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None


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
        self.named = None
        self.outputs = []

    def path(self, name):
        return os.path.join(self.tmp, name)

    def start_program(self, argv, system, session, **env_extra):
        """session None: no DBUS_SESSION_BUS_ADDRESS at all (nor a bus in
        the runtime folder)."""
        runtime = self.path('runtime')
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = child_env(system, session or '', XDG_RUNTIME_DIR=runtime, **env_extra)
        if session is None:
            env.pop('DBUS_SESSION_BUS_ADDRESS')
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

    def end_with_sigterm(self):
        """SIGTERM must end the program, with status 0, as 退出 does."""
        self.program.send_signal(signal.SIGTERM)
        self.expect_end(0, 'after SIGTERM')

    def notification_calls(self, member):
        return [args for _, name, args in self.session.mock_iface(NOTIFICATIONS, NOTIFICATIONS_PATH).GetCalls()
                if name == member]

    def inhibitors(self):
        manager = dbus.Interface(self.system.connection.get_object(LOGIND, MANAGER_PATH), MANAGER)
        return [i for i in manager.ListInhibitors() if str(i[1]) == 'Offtide']

    # `offtide reboot 0 1` with logind and a notification daemon: it warns
    # at once, one minute left.
    def start_warned(self, **env):
        self.system.start()
        self.session.start()
        self.system.start_mock(['--system', '--template', 'logind'], LOGIND)
        self.session.start_mock(['--session', '--template', 'notification_daemon'], NOTIFICATIONS)
        self.start_program(['reboot', '0', '1'], self.system.address, self.session.address, **env)
        wait_for('notification', lambda: self.notification_calls('Notify'), self.program, self.output)

    def expect_end(self, expected, when):
        try:
            status = self.program.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure(f'offtide did not end {when}; ' + self.output()) from None
        if status != expected:
            raise Failure(f'offtide ended with {status} {when}; ' + self.output())

    def expect_withdrawn(self):
        closed = self.notification_calls('CloseNotification')
        # The mock numbers its notifications from 1.
        if [list(args) for args in closed] != [[dbus.UInt32(1)]]:
            raise Failure(f'CloseNotification calls {closed}, expected one for notification 1')

    def expect_no_power_request(self):
        power = [name for _, name, _ in self.system.mock_iface(LOGIND, MANAGER_PATH).GetCalls()
                 if name not in ('Inhibit', 'ListInhibitors')]
        if power:
            raise Failure(f'logind was asked {power}')

    def check_sigterm(self):
        self.start_warned(QT_QPA_PLATFORM='offscreen')
        wait_for('sleep block', lambda: self.inhibitors(), self.program, self.output)
        print('warned and holding the sleep block; sending SIGTERM')
        self.end_with_sigterm()
        self.expect_withdrawn()
        # logind sees the descriptor closed when the process is gone at the
        # latest; the mock notices that from its own loop.
        deadline = time.monotonic() + WAIT
        while self.inhibitors():
            if time.monotonic() > deadline:
                raise Failure(f'the sleep block is still held: {self.inhibitors()}')
            time.sleep(POLL)
        self.expect_no_power_request()
        print('the notification was withdrawn and the sleep block given back')

    def display_gone(self):
        self.xvfb, display = start_xvfb(self.tmp)
        self.start_warned(QT_QPA_PLATFORM='xcb', DISPLAY=display)
        print('warned; killing the X server')
        self.xvfb.kill()
        self.xvfb.wait()
        self.expect_end(1, 'when its X server went')
        lines = read_file(self.path('offtide.err')).splitlines()
        if not lines or lines[-1] != 'offtide: the display went away':
            raise Failure('the last line on standard error is not ours; ' + self.output())
        self.expect_withdrawn()
        self.expect_no_power_request()
        print('the notification was withdrawn and standard error ends with our line')

    def silent_session(self, how):
        if shutil.which('xdotool') is None:
            raise Failure('xdotool is not installed (tools/install-deps.sh test installs it)')
        if how == 'stopped':
            self.session.start()
            os.kill(self.session.daemon.pid, signal.SIGSTOP)
            address = self.session.address
        else:
            path = self.path('silent-session')
            if how in ('runtime', 'display'):
                os.makedirs(self.path('runtime'), mode=0o700, exist_ok=True)
            if how == 'runtime':
                path = os.path.join(self.path('runtime'), 'bus')
            elif how == 'display':
                # Not a socket: libdbus goes on to the display, and so must we.
                with open(os.path.join(self.path('runtime'), 'bus'), 'w'):
                    pass
            self.silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.silent.bind(path)
            self.silent.listen(64)
            address = 'unix:path=' + path
        self.xvfb, display = start_xvfb(self.tmp)
        if how in ('display', 'autolaunch'):
            self.named = SessionBusOnDisplay(display, address + ',guid=0123456789abcdef0123456789abcdef')
            address = None if how == 'display' else 'autolaunch:'
        elif how == 'runtime':
            address = None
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
        self.end_with_sigterm()
        print('SIGTERM ended it')

    def found_on_display(self):
        if shutil.which('dbus-launch') is None:
            raise Failure('dbus-launch is not installed (package dbus-x11): libdbus finds the bus through it')
        self.system.start()
        self.session.start()
        self.xvfb, display = start_xvfb(self.tmp)
        self.named = SessionBusOnDisplay(display, self.session.address)
        self.start_program(['shut', '0', '30'], self.system.address, None, QT_QPA_PLATFORM='xcb', DISPLAY=display)
        wait_for('the instance name on the bus the display names',
                 lambda: self.session.connection.name_has_owner('org.example.Offtide'), self.program, self.output)
        print('the program took its name on the bus the display names')
        self.end_with_sigterm()
        # No logind here: the sleep block's line is expected, not this one.
        if 'session bus' in read_file(self.path('offtide.err')):
            raise Failure('offtide found the session bus wanting; ' + self.output())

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
        if self.named is not None:
            self.named.close()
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
                        choices=['sigterm', 'display-gone', 'silent-session', 'stopped-session', 'runtime-session',
                                 'x11-session', 'x11-autolaunch', 'x11-found', 'window-id'])
    args = parser.parse_args()
    run = Run(args)
    check = {'sigterm': run.check_sigterm,
             'display-gone': run.display_gone,
             'silent-session': lambda: run.silent_session('socket'),
             'stopped-session': lambda: run.silent_session('stopped'),
             'runtime-session': lambda: run.silent_session('runtime'),
             'x11-session': lambda: run.silent_session('display'),
             'x11-autolaunch': lambda: run.silent_session('autolaunch'),
             'x11-found': run.found_on_display,
             'window-id': run.window_id}[args.mode]
    return e2e_power.report(run, check)


if __name__ == '__main__':
    sys.exit(main())
