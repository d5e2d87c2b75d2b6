#!/usr/bin/env python3
"""The real program on Wayland, seen from outside: under weston's headless
backend, or under sway's, where a pointer can be driven.

weston (the default): a weston of its own (headless backend, pixman
renderer, its own XDG_RUNTIME_DIR and socket, a plain background and no
panel) runs `offtide shut 1 30` with QT_QPA_PLATFORM=wayland. Screenshots
taken through weston's screenshooter (enabled by --debug) must show:

  - the window: the only thing on the background, an opaque 163 x 105
    rectangle, so Qt drew no decoration around it (borderless);
  - the countdown counting: a later shot differs from the first, only
    inside the LCD displays, and the seconds display among them.

weston's headless backend has no seat (no wl_seat global) and Debian's
weston ships no input-injecting plugin, so a right-click cannot be sent
there.

--compositor sway: a sway of its own (headless backend, pixman renderer,
no input devices, a private XDG_RUNTIME_DIR and a minimal config: no
borders, bar or Xwayland). The test gives sway's seat a pointer through
wlroots' virtual-pointer protocol (a client of its own below; sway's
headless seat has none), moves and clicks it with `swaymsg seat seat0
cursor`, and takes screenshots with grim. The same two checks as under
weston, then:

  - a right-click on the window opens the menu: a popup appears with its
    corner at the pointer, sticking out below the window;
  - with --attention, `shut 0 2`: the menu's second item opens the About
    box, which takes the focus, and the countdown window is not urgent;
    then another program's window (weston-flower) opens and takes the
    focus. Once the last minute begins, the countdown window asks for
    attention through xdg-activation, which sway shows as "urgent" in its
    tree (a token asked for without an input serial, which sway, as
    configured here, answers with urgency rather than the focus). That
    waits for the last minute, about a minute.

--activation-token, `shut 0 1` under sway with a private session bus on
which python3-dbusmock plays the notification server (with buttons), and
with another program's window focused: once the notification is up, the
server sends ActivationToken(id, token) and then ActionInvoked(id, "pause").
The program must pass that very token to xdg_activation_v1.activate for
its window (seen in its WAYLAND_DEBUG log), and the pause must take
(the notification is withdrawn).

sway refuses to run as root; run as root, it is started in a user
namespace of its own (unshare --user), in which it is nobody.

Bus addresses point where nothing listens, or at the private bus, so
nothing can reach the machine's buses. Deadlines only make a hung program fail; nothing measures
how long anything took. A compositor that does not come up fails the test.
"""

import argparse
import collections
import glob
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, 'ports'))
from e2e_power import Bus, Failure, die_with_parent, read_file, report  # noqa: E402

WAIT = 20.0
POLL = 0.1
# Only so that a program that never warns fails: the last minute of
# `shut 0 2` begins a minute after the start.
LAST_MINUTE_WAIT = 120.0
OUTPUT = (400, 300)
BACKGROUND = (0xFF, 0x00, 0xFF)  # weston's: magenta, nowhere in the window
SOCKET = 'wayland-offtide-test'
# The main window's client size and its LCD displays (x, y, width, height
# in the window), from src/core/layout.h.
WINDOW = (163, 105)
CLOCK = (24, 48, 73, 26)
SECONDS = (104, 56, 25, 17)
# Where the right-click goes, in the window: low and to the left, so the
# menu, whose corner is at the pointer, sticks out below the window and
# still fits the output.
CLICK = (20, 70)
# The menu's items top to bottom (src/qt/main_window.cpp), each but the
# last followed by a separator.
MENU_ITEMS = ('set time', 'about', 'pause', 'exit')
# The pointer rests in the output's bottom-right corner when it is not
# clicking; the few pixels of its image there are no part of any check.
PARK = (OUTPUT[0] - 1, OUTPUT[1] - 1)
PARK_BOX = (OUTPUT[0] - 32, OUTPUT[1] - 32, 32, 32)
NOTIFICATIONS = 'org.freedesktop.Notifications'
NOTIFICATIONS_PATH = '/org/freedesktop/Notifications'
# What the notification server hands over with the press; no compositor
# issued it, so sway ignores it: only the program's use of it is checked.
SERVER_TOKEN = 'offtide-test-token-from-the-notification-server'
class Image:
    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows  # one list of (r, g, b) a row

    def pixel(self, x, y):
        return self.rows[y][x]


def read_png(path):
    """An 8-bit RGB or RGBA PNG, as weston's screenshooter writes it."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise Failure(f'{path} is no PNG')
    pos = 8
    idat = b''
    header = None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    if header is None:
        raise Failure(f'{path} has no IHDR')
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise Failure(f'{path}: depth {depth}, colour type {colour}, interlace {interlace} not read here')
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                near = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + near) & 0xFF
        elif kind != 0:
            raise Failure(f'{path}: unknown filter {kind} in row {y}')
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return Image(width, height, rows)


def read_ppm(data):
    """A binary PPM (P6, 8 bits), as grim writes it."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1  # the one whitespace byte before the pixels
    if fields[0] != b'P6' or fields[3] != b'255':
        raise Failure(f'not an 8-bit binary PPM: {fields!r}')
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at:at + width * height * 3]
    if len(pixels) != width * height * 3:
        raise Failure(f'PPM of {width}x{height} with {len(pixels)} bytes of pixels')
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return Image(width, height, rows)


def foreground_box(image, background=BACKGROUND, ignore=None, outside=None):
    """The bounding box of everything that is not background, and how many
    pixels that is; None when the background is bare. Pixels inside the
    box ignore, or inside the box outside, do not count."""
    xs, ys, count = [], [], 0
    for y, row in enumerate(image.rows):
        hits = [x for x, p in enumerate(row) if p != background
                and not (ignore and inside(x, y, ignore)) and not (outside and inside(x, y, outside))]
        if hits:
            xs += [hits[0], hits[-1]]
            ys.append(y)
            count += len(hits)
    if not count:
        return None, 0
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1), count


def inside(x, y, box):
    bx, by, bw, bh = box
    return bx <= x < bx + bw and by <= y < by + bh


class Run:
    """A compositor of its own, the program under it, and screenshots of
    its output. Subclasses start the compositor and take the shots."""

    name = None           # the compositor's, for messages
    background = None     # the bare output's colour
    ignore = None         # a box of the output no check looks at

    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix='offtide-wayland-')
        self.runtime = self.path('runtime')
        os.mkdir(self.runtime, 0o700)
        self.compositor = None
        self.program = None
        self.socket = None  # the compositor's Wayland socket in runtime
        self.shots = 0
        self.last_shot_error = ''

    def path(self, name):
        return os.path.join(self.tmp, name)

    def env(self, **extra):
        dead = 'unix:path=' + self.path('no-bus-here')
        env = {k: v for k, v in os.environ.items()
               if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'WAYLAND_SOCKET', 'QT_QPA_PLATFORM', 'SWAYSOCK',
                            'I3SOCK', 'DBUS_STARTER_ADDRESS', 'DBUS_STARTER_BUS_TYPE', 'AT_SPI_BUS_ADDRESS')
               and not k.startswith('QT_WAYLAND_')}
        env.update(XDG_RUNTIME_DIR=self.runtime, DBUS_SESSION_BUS_ADDRESS=dead,
                   DBUS_SYSTEM_BUS_ADDRESS=dead)
        env.update(extra)
        return env

    def client_env(self, **extra):
        return self.env(WAYLAND_DISPLAY=self.socket, **extra)

    def wait_for(self, what, found, wait=WAIT):
        deadline = time.monotonic() + wait
        self.last_shot_error = ''
        while True:
            for name, process in ((self.name, self.compositor), ('offtide', self.program)):
                if process is not None and process.poll() is not None:
                    raise Failure(f'{name} ended with {process.returncode} before {what}; ' + self.output())
            result = found()
            if result is not None:
                return result
            if time.monotonic() > deadline:
                raise Failure(f'no {what} within {wait:.0f} s; last screenshot error: '
                              f'{self.last_shot_error!r}; ' + self.output())
            time.sleep(POLL)

    def output(self):
        text = self.compositor_output()
        if self.program is not None:
            # The end only: under WAYLAND_DEBUG it holds every request.
            text += '; offtide stderr: ' + read_file(self.path('offtide.err'))[-5000:]
        return text

    def start_program(self, *args, **env):
        with open(self.path('offtide.err'), 'wb') as err:
            self.program = subprocess.Popen(
                [self.args.program, *args], stdout=subprocess.DEVNULL, stderr=err,
                env=self.client_env(QT_QPA_PLATFORM='wayland', **env), preexec_fn=die_with_parent)

    def window_shot(self):
        shot = self.screenshot()
        if shot is None:
            return None
        box, count = foreground_box(shot, self.background, self.ignore)
        if box is None:
            return None
        return shot, box, count

    def check_window(self):
        """Window shown, borderless, counting; returns its box."""
        shot, box, count = self.wait_for('window on the background', self.window_shot)
        x, y, width, height = box
        print(f'window at {x},{y}, {width}x{height}, {count} pixels off the background')
        if (width, height) != WINDOW:
            raise Failure(f'the window shows as {width}x{height}, not {WINDOW[0]}x{WINDOW[1]} '
                          '(a frame or title bar around it, or the wrong size)')
        if count != width * height:
            raise Failure(f'{width * height - count} pixels of the window are background: it is not '
                          'one opaque rectangle')
        first = [row[x:x + width] for row in shot.rows[y:y + height]]

        def changed():
            later = self.window_shot()
            if later is None:
                return None
            if later[1] != box:
                raise Failure(f'the window moved or changed size: {later[1]} after {box}')
            diff = [(cx, cy) for cy in range(height) for cx in range(width)
                    if later[0].pixel(x + cx, y + cy) != first[cy][cx]]
            return diff or None

        diff = self.wait_for('change in the window', changed)
        stray = [p for p in diff if not inside(*p, CLOCK) and not inside(*p, SECONDS)]
        if stray:
            raise Failure(f'{len(stray)} pixels changed outside the LCD displays, e.g. {stray[:5]}')
        if not any(inside(*p, SECONDS) for p in diff):
            raise Failure('the seconds display did not change; changed pixels: ' + repr(diff[:10]))
        print(f'{len(diff)} pixels of the displays changed: the countdown counts')
        return box

    def stop_processes(self):
        for process in (self.program, self.compositor):
            if process is not None and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def close(self):
        self.stop_processes()
        shutil.rmtree(self.tmp, ignore_errors=True)


class WestonRun(Run):
    name = 'weston'
    background = BACKGROUND

    def start_compositor(self):
        for tool in (self.args.weston, self.args.screenshooter):
            if not shutil.which(tool):
                raise Failure(f'{tool} not found (Debian package weston)')
        ini = self.path('weston.ini')
        with open(ini, 'w') as f:
            f.write('[shell]\nbackground-color=0xff%02x%02x%02x\npanel-position=none\n' % BACKGROUND)
        self.socket = SOCKET
        with open(self.path('weston.out'), 'wb') as out:
            self.compositor = subprocess.Popen(
                [self.args.weston, '--backend=headless-backend.so', '--use-pixman',
                 f'--width={OUTPUT[0]}', f'--height={OUTPUT[1]}', '--socket=' + SOCKET,
                 '--config=' + ini, '--idle-time=0', '--debug', '--log=' + self.path('weston.log')],
                stdout=out, stderr=subprocess.STDOUT, env=self.env(), preexec_fn=die_with_parent)
        # Up once its shell has drawn the background: before that a shot is
        # black, or there is no socket to take it through.
        shot = self.wait_for('weston with its background', lambda: self.bare_background())
        if (shot.width, shot.height) != OUTPUT:
            raise Failure(f'weston output is {shot.width}x{shot.height}, not {OUTPUT}')

    def compositor_output(self):
        return ('weston: ' + read_file(self.path('weston.out')) + read_file(self.path('weston.log'))[-3000:])

    def bare_background(self):
        if not os.path.exists(os.path.join(self.runtime, SOCKET)):
            return None
        shot = self.screenshot()
        if shot is None or foreground_box(shot)[1]:
            return None
        return shot

    def screenshot(self):
        """One shot of the whole output, or None when it could not be taken."""
        self.shots += 1
        where = self.path(f'shot-{self.shots}')
        os.mkdir(where)
        try:
            done = subprocess.run([self.args.screenshooter], cwd=where, env=self.client_env(),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=WAIT)
            files = [n for n in os.listdir(where) if n.endswith('.png')]
            if done.returncode != 0 or len(files) != 1:
                self.last_shot_error = done.stdout.decode('utf-8', 'replace')
                return None
            return read_png(os.path.join(where, files[0]))
        finally:
            shutil.rmtree(where)

    def check(self):
        self.start_compositor()
        self.start_program('shut', '1', '30')
        self.check_window()


def wl_string(text):
    data = text.encode() + b'\0'
    return struct.pack('<I', len(data)) + data + b'\0' * (-len(data) % 4)


class VirtualPointer:
    """A pointer device on the compositor's seat, made through wlroots'
    zwlr_virtual_pointer_manager_v1 by a client that speaks the Wayland
    wire protocol itself (no library: a handful of requests). It lasts as
    long as the connection; sway then moves and clicks it on command."""

    DISPLAY, REGISTRY = 1, 2

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(WAIT)
        self.sock.connect(path)
        self.buffer = b''
        self.next_id = 3
        self.send(self.DISPLAY, 1, struct.pack('<I', self.REGISTRY))  # wl_display.get_registry
        globals_ = self.round_trip()
        interface = 'zwlr_virtual_pointer_manager_v1'
        if interface not in globals_:
            raise Failure(f'the compositor offers no {interface}; it has {sorted(globals_)}')
        manager = self.new_id()
        # wl_registry.bind(name, interface, version, id), then
        # create_virtual_pointer(seat: null, the default seat; id).
        self.send(self.REGISTRY, 0, struct.pack('<I', globals_[interface]) + wl_string(interface)
                  + struct.pack('<II', 1, manager))
        self.send(manager, 0, struct.pack('<II', 0, self.new_id()))
        self.round_trip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, target, opcode, args=b''):
        self.sock.sendall(struct.pack('<II', target, (8 + len(args)) << 16 | opcode) + args)

    def round_trip(self):
        """wl_display.sync: the globals announced so far, once the
        compositor has handled every request before it; a protocol error
        fails."""
        callback = self.new_id()
        self.send(self.DISPLAY, 0, struct.pack('<I', callback))
        found = {}
        while True:
            while len(self.buffer) < 8 or len(self.buffer) < struct.unpack_from('<II', self.buffer)[1] >> 16:
                data = self.sock.recv(65536)
                if not data:
                    raise Failure('the compositor closed the virtual pointer\'s connection')
                self.buffer += data
            target, word = struct.unpack_from('<II', self.buffer)
            body, self.buffer = self.buffer[8:word >> 16], self.buffer[word >> 16:]
            if target == self.DISPLAY and word & 0xFFFF == 0:  # wl_display.error
                raise Failure(f'Wayland protocol error for the virtual pointer: {body!r}')
            if target == self.REGISTRY and word & 0xFFFF == 0:  # wl_registry.global
                name, length = struct.unpack_from('<II', body)
                found[body[8:8 + length - 1].decode()] = name
            if target == callback:
                return found

    def close(self):
        self.sock.close()


class SwayRun(Run):
    name = 'sway'
    ignore = PARK_BOX

    def __init__(self, args):
        super().__init__(args)
        self.ipc = None
        self.pointer = None
        self.other = None    # another program's window, to take the focus
        self.session = None  # the private session bus, where one is used

    def start_compositor(self):
        for tool in (self.args.sway, self.args.swaymsg, self.args.grim):
            if not shutil.which(tool):
                raise Failure(f'{tool} not found (Debian packages sway and grim)')
        config = self.path('sway.config')
        with open(config, 'w') as f:
            f.write(f'output HEADLESS-1 mode {OUTPUT[0]}x{OUTPUT[1]}\n'
                    'xwayland disable\n'
                    'default_border none\n'
                    'default_floating_border none\n'
                    'focus_follows_mouse no\n'
                    'focus_on_window_activation urgent\n')
        command = [self.args.sway, '--config', config]
        if os.geteuid() == 0:
            # sway will not run as root (it checks that it cannot become
            # root again); in a user namespace without mappings it is nobody.
            if not shutil.which('unshare'):
                raise Failure('run as root, and no unshare to run sway as nobody (util-linux)')
            command = ['unshare', '--user'] + command
        env = self.env(WLR_BACKENDS='headless', WLR_HEADLESS_OUTPUTS='1', WLR_LIBINPUT_NO_DEVICES='1',
                       WLR_RENDERER='pixman')
        with open(self.path('sway.out'), 'wb') as out:
            self.compositor = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env,
                                               preexec_fn=die_with_parent)
        self.wait_for("sway's sockets", self.sockets)
        outputs = self.wait_for('an active output', self.active_output)
        if (outputs['rect']['width'], outputs['rect']['height']) != OUTPUT:
            raise Failure(f"sway's output is {outputs['rect']}, not {OUTPUT}")
        self.pointer = VirtualPointer(os.path.join(self.runtime, self.socket))
        self.wait_for('a pointer on the seat', self.seat_has_pointer)
        self.cursor('set', *PARK)
        # No background client: the bare output is sway's clear colour.
        shot = self.wait_for("sway's bare output", self.bare_output)
        print(f'sway up, background {self.background}')
        if (shot.width, shot.height) != OUTPUT:
            raise Failure(f'the screenshot is {shot.width}x{shot.height}, not {OUTPUT}')

    def sockets(self):
        ipc = glob.glob(os.path.join(self.runtime, 'sway-ipc.*.sock'))
        wayland = [n for n in os.listdir(self.runtime) if n.startswith('wayland-') and not n.endswith('.lock')]
        if len(ipc) != 1 or len(wayland) != 1:
            return None
        self.ipc, self.socket = ipc[0], wayland[0]
        return True

    def swaymsg(self, *args):
        done = subprocess.run([self.args.swaymsg, '--socket', self.ipc, '--raw', *args], env=self.env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT)
        if done.returncode != 0 and not done.stdout:
            raise Failure(f'swaymsg {" ".join(args)} failed: {done.stderr.decode(errors="replace")}')
        return json.loads(done.stdout)

    def cursor(self, *args):
        """seat seat0 cursor set X Y / press button3 / release button3"""
        answer = self.swaymsg('seat', 'seat0', 'cursor', *map(str, args))
        if not all(part.get('success') for part in answer):
            raise Failure(f'sway refused cursor {args}: {answer}')

    def click(self, at, button):
        self.cursor('set', *at)
        self.cursor('press', button)
        self.cursor('release', button)

    def active_output(self):
        active = [o for o in self.swaymsg('-t', 'get_outputs') if o.get('active')]
        return active[0] if active else None

    def seat_has_pointer(self):
        seats = self.swaymsg('-t', 'get_seats')
        return True if any(seat['capabilities'] & 1 for seat in seats) else None  # wl_seat's pointer bit

    def views(self):
        """The tree's windows, top to bottom."""
        found = []

        def walk(node):
            if node.get('type') in ('con', 'floating_con') and 'app_id' in node:
                found.append(node)
            for child in node.get('nodes', []) + node.get('floating_nodes', []):
                walk(child)
        walk(self.swaymsg('-t', 'get_tree'))
        return found

    def bare_output(self):
        shot = self.screenshot()
        if shot is None:
            return None
        colours = {p for y, row in enumerate(shot.rows) for x, p in enumerate(row)
                   if not inside(x, y, self.ignore)}
        if len(colours) != 1:
            return None
        self.background = colours.pop()
        return shot

    def compositor_output(self):
        return 'sway: ' + read_file(self.path('sway.out'))[-3000:]

    def screenshot(self):
        """One shot of the whole output, or None when it could not be taken."""
        self.shots += 1
        done = subprocess.run([self.args.grim, '-t', 'ppm', '-'], env=self.client_env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT)
        if done.returncode != 0:
            self.last_shot_error = done.stderr.decode('utf-8', 'replace')
            return None
        return read_ppm(done.stdout)

    def open_menu(self, box):
        """Right-clicks the window; returns the shot with the menu and the
        menu's box."""
        x, y, width, height = box
        at = (x + CLICK[0], y + CLICK[1])
        self.click(at, 'button3')

        def popup():
            shot = self.screenshot()
            if shot is None:
                return None
            # The window's own pixels may change (it counts, the pointer is
            # over it): only what lies outside it counts.
            outside, count = foreground_box(shot, self.background, self.ignore, box)
            return (shot, outside) if outside else None

        shot, (px, py, pw, ph) = self.wait_for('menu beside the window', popup)
        print(f'right-click at {at}: {pw}x{ph} pixels appeared at {px},{py}, outside the window')
        # The menu's corner is at the pointer; what sticks out is the part
        # below the window, from the pointer's column.
        if px != at[0] or py != y + height:
            raise Failure(f'something appeared at {px},{py}, not at the pointer\'s column {at[0]} '
                          f'below the window (y {y + height})')
        if pw < 60 or ph < 20:
            raise Failure(f'what appeared is {pw}x{ph}: too small for the menu')
        return shot, (at[0], at[1], pw, py + ph - at[1])

    def menu_items(self, shot, menu):
        """The items' rows, top to bottom: the menu's rows split at its
        separators (thin lines across it)."""
        mx, my, mw, mh = menu
        face = collections.Counter(shot.pixel(x, y) for y in range(my, my + mh)
                                   for x in range(mx, mx + mw)).most_common(1)[0][0]
        columns = range(mx + mw // 5, mx + mw - 3)  # right of the pointer and the check box
        kinds = []
        for y in range(my + 2, my + mh - 2):
            ink = sum(shot.pixel(x, y) != face for x in columns)
            kinds.append('full' if ink > 0.7 * len(columns) else 'text' if ink else 'blank')
        items, current, run = [], [], []
        for offset, kind in enumerate(kinds + ['blank']):
            if kind == 'full':
                run.append(offset)
                continue
            if run and len(run) <= 2:  # a separator
                if current:
                    items.append(current)
                current = []
            else:
                current += run
            run = []
            if kind == 'text':
                current.append(offset)
        if current:
            items.append(current)
        return [(my + 2 + rows[0], my + 2 + rows[-1]) for rows in items]

    def main_view(self, box):
        x, y, width, height = box
        views = self.views()
        main = [v for v in views if (v['rect']['x'], v['rect']['y'], v['rect']['width'],
                                     v['rect']['height']) == box]
        if len(main) != 1:
            raise Failure(f'no window at {box} in sway\'s tree: {[(v["name"], v["rect"]) for v in views]}')
        return main[0], [v for v in views if v is not main[0]]

    def check_attention(self, box, shot, menu):
        items = self.menu_items(shot, menu)
        if len(items) != len(MENU_ITEMS):
            raise Failure(f'the menu shows {len(items)} items (rows {items}), not {len(MENU_ITEMS)}')
        top, bottom = items[MENU_ITEMS.index('about')]
        self.click((menu[0] + menu[2] // 2, (top + bottom) // 2), 'button1')

        def about_focused():
            main, others = self.main_view(box)
            focused = [v for v in others if v.get('focused')]
            return (main, focused[0]) if focused else None

        main, about = self.wait_for('About box with the focus', about_focused)
        print(f'the menu\'s About item opened "{about["name"]}", which has the focus')
        if main.get('urgent'):
            raise Failure('the countdown window is urgent before its last minute')
        self.focus_other_program(box)

        def urgent():
            main, _ = self.main_view(box)
            return main if main.get('urgent') or main.get('focused') else None

        main = self.wait_for('urgency of the countdown window in its last minute', urgent, LAST_MINUTE_WAIT)
        print('in the last minute the countdown window asked for attention: sway marks it '
              + ('urgent' if main.get('urgent') else 'focused'))

    def focus_other_program(self, box):
        """Opens another program's window, and waits until it has the
        focus and the countdown window (at box) is still there."""
        if not shutil.which(self.args.other_client):
            raise Failure(f'{self.args.other_client} not found (Debian package weston)')
        with open(self.path('other.err'), 'wb') as err:
            self.other = subprocess.Popen([self.args.other_client], stdout=subprocess.DEVNULL, stderr=err,
                                          env=self.client_env(), preexec_fn=die_with_parent)

        def other_focused():
            if self.other.poll() is not None:
                raise Failure(f'{self.args.other_client} ended with {self.other.returncode}: '
                              + read_file(self.path('other.err')))
            main, others = self.main_view(box)
            focused = [v for v in others if v.get('focused') and v.get('pid') == self.other.pid]
            return (main, focused[0]) if focused else None

        main, other = self.wait_for(f'{self.args.other_client} with the focus', other_focused)
        print(f'another program\'s window, "{other["name"]}", has the focus')
        if main.get('urgent') or main.get('focused'):
            raise Failure(f'the countdown window is urgent or focused too soon: {main}')

    def check_activation_token(self):
        """The notification server's token reaches xdg_activation_v1."""
        self.session = Bus(self.tmp, 'session', self.args)
        self.session.start()
        self.session.start_mock(['--session', '--template', 'notification_daemon',
                                 '--parameters', '{"capabilities": "body actions"}'], NOTIFICATIONS)
        self.start_program('shut', '0', '1', DBUS_SESSION_BUS_ADDRESS=self.session.address, WAYLAND_DEBUG='1')
        box = self.check_window()

        def notified():
            return True if self.notification_calls('Notify') else None

        self.wait_for('the last minute\'s notification', notified)
        self.focus_other_program(box)
        mock = self.session.mock_iface(NOTIFICATIONS, NOTIFICATIONS_PATH)
        # The mock numbers its notifications from 1; the token comes just
        # before the press it goes with.
        mock.EmitSignal(NOTIFICATIONS, 'ActivationToken', 'us', [1, SERVER_TOKEN])
        mock.EmitSignal(NOTIFICATIONS, 'ActionInvoked', 'us', [1, 'pause'])
        use = f'xdg_activation_v1@'
        token = f'.activate("{SERVER_TOKEN}", wl_surface@'

        def activated():
            return True if any(use in line and token in line
                               for line in read_file(self.path('offtide.err')).splitlines()) else None

        self.wait_for('xdg_activation_v1.activate with the server\'s token', activated)
        print('the pause button\'s activation token went to xdg_activation_v1.activate for the window')

        def withdrawn():
            return True if self.notification_calls('CloseNotification') else None

        self.wait_for('the notification withdrawn by the pause', withdrawn)
        print('and the pause took: the notification was withdrawn')

    def notification_calls(self, member):
        return [args for _, name, args in self.session.mock_iface(NOTIFICATIONS, NOTIFICATIONS_PATH).GetCalls()
                if name == member]

    def check(self):
        self.start_compositor()
        if self.args.activation_token:
            self.check_activation_token()
            return
        self.start_program(*(('shut', '0', '2') if self.args.attention else ('shut', '1', '30')))
        box = self.check_window()
        shot, menu = self.open_menu(box)
        if self.args.attention:
            self.check_attention(box, shot, menu)

    def stop_processes(self):
        if self.other is not None and self.other.poll() is None:
            self.other.terminate()
            self.other.wait(10)
        super().stop_processes()

    def close(self):
        if self.pointer is not None:
            self.pointer.close()
        super().close()
        if self.session is not None:
            self.session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--program', required=True)
    parser.add_argument('--compositor', choices=('weston', 'sway'), default='weston')
    parser.add_argument('--weston', default='weston')
    parser.add_argument('--screenshooter', default='weston-screenshooter')
    parser.add_argument('--sway', default='sway')
    parser.add_argument('--swaymsg', default='swaymsg')
    parser.add_argument('--grim', default='grim')
    parser.add_argument('--other-client', default='weston-flower',
                        help='another program\'s window, to take the focus')
    parser.add_argument('--attention', action='store_true',
                        help='sway only: also wait for the last minute\'s attention request')
    parser.add_argument('--activation-token', action='store_true',
                        help='sway only: the notification server\'s activation token is used')
    parser.add_argument('--dbus-daemon', default='dbus-daemon')
    parser.add_argument('--config', help='the private bus configuration, for --activation-token')
    args = parser.parse_args()
    if (args.attention or args.activation_token) and args.compositor != 'sway':
        parser.error('--attention and --activation-token need --compositor sway')
    if args.activation_token and not args.config:
        parser.error('--activation-token needs --config')
    run = (SwayRun if args.compositor == 'sway' else WestonRun)(args)
    return report(run, run.check)


if __name__ == '__main__':
    sys.exit(main())
