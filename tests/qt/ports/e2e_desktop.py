#!/usr/bin/env python3
"""End to end: the real program beside the user's work, on a private Xvfb
with a real window manager (openbox).

Modes:
  keyboard  a small Tk window with a text field has the focus and is typed
            into with xdotool while `offtide shut after PID` waits; the
            program it waits for ends in the middle of the typing, so the
            last minute begins: the countdown window goes above the Tk
            window, and every key typed still reaches the Tk field, which
            keeps the focus (X input focus and _NET_ACTIVE_WINDOW).
  keyboard-minimised  the same with the countdown window minimised before:
            it is restored, above the Tk window, without the focus, and
            takes the focus again once on screen.
  move      `offtide shut 0 30` opens centred; a left click on its face
            leaves it where it is; a left-button drag moves it about as far
            as the pointer went.

Buses are private dbus-daemons (the power end-to-end test's helpers) on
sockets in a fresh temporary directory; the system bus has no logind, so no
power request can go anywhere. Deadlines only make a hung program fail;
nothing measures how long anything took. A daemon, Xvfb or window manager
that does not come up fails the test.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
import e2e_power  # noqa: E402
from e2e_power import Bus, Failure, child_env, die_with_parent, read_file, stop, wait_for  # noqa: E402
from session_test import start_xvfb  # noqa: E402

WAIT = 20.0
TYPER_TITLE = 'Offtide typing test'

# The other window: one text field that has the keyboard's focus; each
# Return prints what the field holds.
TYPER = r'''
import sys, tkinter
root = tkinter.Tk()
root.title(sys.argv[1])
root.geometry('400x100+0+0')
field = tkinter.Entry(root)
field.pack(fill='x')
field.focus_set()
def said(event):
    print(field.get(), flush=True)
field.bind('<Return>', said)
root.mainloop()
'''


class Run:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix='offtide-desktop-')
        self.system = Bus(self.tmp, 'system', args)
        self.session = Bus(self.tmp, 'session', args)
        self.processes = []  # stopped last first
        self.program = None
        self.outputs = []
        self.env = None

    def path(self, name):
        return os.path.join(self.tmp, name)

    def spawn(self, argv, name, **kwargs):
        out = open(self.path(name + '.out'), 'wb')
        err = open(self.path(name + '.err'), 'wb')
        self.outputs += [out, err]
        process = subprocess.Popen(argv, stdout=out, stderr=err, preexec_fn=die_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def output(self):
        return '; '.join(f'{name} {stream}: ' + read_file(self.path(f'{name}.{stream}'))
                         for name in ('offtide', 'openbox', 'typer') for stream in ('out', 'err')
                         if os.path.exists(self.path(f'{name}.{stream}')))

    def x(self, *argv):
        result = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=WAIT)
        if result.returncode != 0:
            raise Failure(f'{" ".join(argv)} ended with {result.returncode}: '
                          + result.stderr.decode('utf-8', 'replace'))
        return result.stdout.decode('utf-8', 'replace').strip()

    def root_windows(self, atom):
        # "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600003"
        text = self.x('xprop', '-root', atom)
        if '#' not in text:
            return []
        return [int(w, 16) for w in text.split('#', 1)[1].replace(',', ' ').split()]

    def window_state(self, window):
        return self.x('xprop', '-id', str(window), '_NET_WM_STATE')

    def find_window(self, name):
        # xdotool ends with 1 while no window matches.
        result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', name], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        found = result.stdout.split()
        return int(found[0]) if len(found) == 1 else None

    def start_desktop(self):
        for tool in ('xdotool', 'xprop', 'openbox'):
            if shutil.which(tool) is None:
                raise Failure(f'{tool} is not installed (tools/install-deps.sh test installs it)')
        self.system.start()
        self.session.start()
        xvfb, display = start_xvfb(self.tmp)
        self.processes.append(xvfb)
        home = self.path('home')
        os.makedirs(home)
        # The window manager's own settings only: nothing of this machine's user.
        self.env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'))
        for name in ('WAYLAND_DISPLAY', 'SESSION_MANAGER', 'AT_SPI_BUS_ADDRESS', 'QT_QPA_PLATFORM'):
            self.env.pop(name, None)
        openbox = self.spawn(['openbox', '--sm-disable'], 'openbox', env=self.env)
        wait_for('window manager', lambda: '_NET_SUPPORTING_WM_CHECK(WINDOW)' in
                 self.x('xprop', '-root', '_NET_SUPPORTING_WM_CHECK'), [openbox], self.output)

    def start_program(self, argv):
        runtime = self.path('runtime')
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = child_env(self.system.address, self.session.address, XDG_RUNTIME_DIR=runtime,
                        QT_QPA_PLATFORM='xcb', DISPLAY=self.env['DISPLAY'], HOME=self.env['HOME'])
        for name in ('WAYLAND_DISPLAY', 'SESSION_MANAGER', 'AT_SPI_BUS_ADDRESS'):
            env.pop(name, None)
        self.program = self.spawn([self.args.program] + argv, 'offtide', env=env)
        return wait_for('countdown window on screen', lambda: self.find_window('^Offtide$'), [self.program],
                        self.output)

    def keyboard(self, minimised):
        self.start_desktop()
        waited = self.spawn(['sleep', '600'], 'waited')
        countdown = self.start_program(['shut', 'after', str(waited.pid)])
        typer = self.spawn([sys.executable, '-c', TYPER, TYPER_TITLE], 'typer', env=self.env)
        field = wait_for('Tk window on screen', lambda: self.find_window('^' + TYPER_TITLE + '$'), [typer],
                         self.output)
        self.x('xdotool', 'windowactivate', '--sync', str(field))
        focused = lambda: int(self.x('xdotool', 'getwindowfocus'))  # noqa: E731
        wait_for('focus on the Tk window', lambda: focused() == field, [typer], self.output)
        if 'ABOVE' in self.window_state(countdown):
            raise Failure('the countdown window is on top before its last minute')
        if minimised:
            self.x('xdotool', 'windowminimize', '--sync', str(countdown))
            wait_for('countdown window minimised', lambda: 'HIDDEN' in self.window_state(countdown),
                     [self.program], self.output)

        # Typed key by key across the start of the last minute: the program
        # waited for ends once the typing has begun.
        before, after = 'typed before and while the last minute began', 'and after it'
        typing = subprocess.Popen(['xdotool', 'type', '--delay', '40', before + ' '], env=self.env)
        self.processes.append(typing)
        stop(waited)
        wait_for('countdown window on top', lambda: 'ABOVE' in self.window_state(countdown),
                 [self.program, typer], self.output)
        if minimised:
            wait_for('countdown window restored', lambda: 'HIDDEN' not in self.window_state(countdown),
                     [self.program], self.output)
        stacking = lambda: self.root_windows('_NET_CLIENT_LIST_STACKING')  # noqa: E731
        wait_for('countdown window above the Tk window',
                 lambda: countdown in stacking() and field in stacking()
                 and stacking().index(countdown) > stacking().index(field), [self.program, typer], self.output)
        if typing.wait(timeout=WAIT) != 0:
            raise Failure(f'xdotool type ended with {typing.returncode}')
        self.x('xdotool', 'type', '--delay', '40', after)
        self.x('xdotool', 'key', 'Return')
        if focused() != field:
            raise Failure(f'the focus went to window {focused():#x}, not the Tk window {field:#x} '
                          f'(the countdown window is {countdown:#x})')
        active = self.root_windows('_NET_ACTIVE_WINDOW')
        if active != [field]:
            raise Failure(f'the window manager made {active} active, not the Tk window {field:#x}')
        expected = before + ' ' + after
        line = wait_for('typed line from the Tk window', lambda: read_file(self.path('typer.out')),
                        [self.program, typer], self.output)
        if line != expected:
            raise Failure(f'the Tk field got {line!r}, typed {expected!r}: keys went elsewhere')
        if minimised:
            # Once on screen it is a window like any, which the user may turn to.
            wait_for('countdown window taking the focus again',
                     lambda: 'input focus: True' in self.x('xprop', '-id', str(countdown), 'WM_HINTS'),
                     [self.program], self.output)
        print('every key reached the Tk window, which kept the focus; the countdown window is above it')

    def geometry(self, window):
        # "X=120\nY=80\nWIDTH=..."
        values = dict(line.split('=', 1) for line in self.x('xdotool', 'getwindowgeometry', '--shell',
                                                             str(window)).splitlines())
        return int(values['X']), int(values['Y']), int(values['WIDTH']), int(values['HEIGHT'])

    def move(self):
        self.start_desktop()
        window = self.start_program(['shut', '0', '30'])
        screen_w, screen_h = (int(v) for v in self.x('xdotool', 'getdisplaygeometry').split())
        x, y, w, h = self.geometry(window)
        if abs(x - (screen_w - w) // 2) > 1 or abs(y - (screen_h - h) // 2) > 1:
            raise Failure(f'the window opened at {x},{y} ({w}x{h}), not centred on {screen_w}x{screen_h}')

        # A click on the face, without moving: where it was.
        self.x('xdotool', 'mousemove', '--sync', str(x + 8), str(y + 8))
        self.x('xdotool', 'click', '1')
        self.x('xdotool', 'mousemove', '--sync', str(x + 9), str(y + 9))  # a round trip after the click
        if self.geometry(window)[:2] != (x, y):
            raise Failure(f'a click moved the window from {x},{y} to {self.geometry(window)[:2]}')

        # A drag from the face, in small steps as a hand makes it.
        dx, dy = -120, 90
        self.x('xdotool', 'mousedown', '1')
        steps = 60
        for i in range(1, steps + 1):
            self.x('xdotool', 'mousemove', '--sync', str(x + 9 + dx * i // steps), str(y + 9 + dy * i // steps))
        self.x('xdotool', 'mouseup', '1')
        moved = wait_for('move of the window', lambda: self.geometry(window)[:2] != (x, y) and
                         self.geometry(window)[:2], [self.program], self.output)
        # The window manager takes the move over where the pointer has gone
        # past the drag distance (Qt's is 10 pixels), so the window lags the
        # pointer by about that much.
        lag = 16
        if not all((to - at) * by > 0 and abs(by) - lag <= abs(to - at) <= abs(by)
                   for at, to, by in ((x, moved[0], dx), (y, moved[1], dy))):
            raise Failure(f'dragged by {dx},{dy} from {x},{y}, the window went to {moved}')

        # The right button still opens the menu, a window of the program's own.
        def windows():
            result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(self.program.pid)],
                                    env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            return set(result.stdout.split())
        shown = windows()
        self.x('xdotool', 'mousemove', '--sync', str(moved[0] + 8), str(moved[1] + 8))
        self.x('xdotool', 'click', '3')
        wait_for('menu on screen', lambda: windows() - shown, [self.program], self.output)
        if self.geometry(window)[:2] != moved:
            raise Failure(f'a right-click moved the window from {moved} to {self.geometry(window)[:2]}')
        print(f'a click left the window at {x},{y}; a drag by {dx},{dy} took it to {moved[0]},{moved[1]}; '
              'a right-click there opened the menu')

    def close(self):
        for process in reversed(self.processes):
            stop(process)
        self.session.close()
        self.system.close()
        for output in self.outputs:
            output.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    parser = e2e_power.arguments(__doc__.splitlines()[0])
    parser.add_argument('--mode', required=True, choices=['keyboard', 'keyboard-minimised', 'move'])
    args = parser.parse_args()
    run = Run(args)
    return e2e_power.report(run, {'keyboard': lambda: run.keyboard(minimised=False),
                                  'keyboard-minimised': lambda: run.keyboard(minimised=True),
                                  'move': run.move}[args.mode])


if __name__ == '__main__':
    sys.exit(main())
