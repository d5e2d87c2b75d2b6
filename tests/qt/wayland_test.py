#!/usr/bin/env python3
"""The real program on Wayland: weston's headless backend, seen from outside.

A weston of its own (headless backend, pixman renderer, its own
XDG_RUNTIME_DIR and socket, a plain background and no panel) runs
`offtide shut 1 30` with QT_QPA_PLATFORM=wayland. Screenshots taken through
weston's screenshooter (enabled by --debug) must show:

  - the window: the only thing on the background, an opaque 163 x 105
    rectangle, so Qt drew no decoration around it (borderless);
  - the countdown counting: a later shot differs from the first, only
    inside the LCD displays, and the seconds display among them.

The headless backend has no seat (no wl_seat global) and Debian's weston
ships no input-injecting test plugin, so a right-click cannot be sent here.

Bus addresses point where nothing listens, so nothing can reach the
machine's buses. Deadlines only make a hung program fail; nothing measures
how long anything took. A weston that does not come up fails the test.
"""

import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, 'logind'))
from e2e_power import Failure, die_with_parent, read_file, report  # noqa: E402

WAIT = 20.0
POLL = 0.1
OUTPUT = (400, 300)
BACKGROUND = (0xFF, 0x00, 0xFF)  # magenta: nowhere in the window
SOCKET = 'wayland-offtide-test'
# The main window's client size and its LCD displays (x, y, width, height
# in the window), from src/core/layout.h.
WINDOW = (163, 105)
CLOCK = (24, 48, 73, 26)
SECONDS = (104, 56, 25, 17)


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


def foreground_box(image):
    """The bounding box of everything that is not background, and how many
    pixels that is; None when the background is bare."""
    xs, ys, count = [], [], 0
    for y, row in enumerate(image.rows):
        hits = [x for x, p in enumerate(row) if p != BACKGROUND]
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
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix='offtide-wayland-')
        self.runtime = self.path('runtime')
        os.mkdir(self.runtime, 0o700)
        self.weston = None
        self.program = None
        self.shots = 0

    def path(self, name):
        return os.path.join(self.tmp, name)

    def env(self, **extra):
        dead = 'unix:path=' + self.path('no-bus-here')
        env = {k: v for k, v in os.environ.items()
               if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'WAYLAND_SOCKET', 'QT_QPA_PLATFORM',
                            'DBUS_STARTER_ADDRESS', 'DBUS_STARTER_BUS_TYPE', 'AT_SPI_BUS_ADDRESS')
               and not k.startswith('QT_WAYLAND_')}
        env.update(XDG_RUNTIME_DIR=self.runtime, DBUS_SESSION_BUS_ADDRESS=dead,
                   DBUS_SYSTEM_BUS_ADDRESS=dead)
        env.update(extra)
        return env

    def start_weston(self):
        for tool in (self.args.weston, self.args.screenshooter):
            if not shutil.which(tool):
                raise Failure(f'{tool} not found (Debian package weston)')
        ini = self.path('weston.ini')
        with open(ini, 'w') as f:
            f.write('[shell]\nbackground-color=0xff%02x%02x%02x\npanel-position=none\n' % BACKGROUND)
        with open(self.path('weston.out'), 'wb') as out:
            self.weston = subprocess.Popen(
                [self.args.weston, '--backend=headless-backend.so', '--use-pixman',
                 f'--width={OUTPUT[0]}', f'--height={OUTPUT[1]}', '--socket=' + SOCKET,
                 '--config=' + ini, '--idle-time=0', '--debug', '--log=' + self.path('weston.log')],
                stdout=out, stderr=subprocess.STDOUT, env=self.env(), preexec_fn=die_with_parent)
        # Up once its shell has drawn the background: before that a shot is
        # black, or there is no socket to take it through.
        shot = self.wait_for('weston with its background', lambda: self.bare_background())
        if (shot.width, shot.height) != OUTPUT:
            raise Failure(f'weston output is {shot.width}x{shot.height}, not {OUTPUT}')

    def weston_output(self):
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
            done = subprocess.run([self.args.screenshooter], cwd=where, env=self.env(WAYLAND_DISPLAY=SOCKET),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=WAIT)
            files = [n for n in os.listdir(where) if n.endswith('.png')]
            if done.returncode != 0 or len(files) != 1:
                self.last_shot_error = done.stdout.decode('utf-8', 'replace')
                return None
            return read_png(os.path.join(where, files[0]))
        finally:
            shutil.rmtree(where)

    def wait_for(self, what, found):
        deadline = time.monotonic() + WAIT
        self.last_shot_error = ''
        while True:
            for name, process in (('weston', self.weston), ('offtide', self.program)):
                if process is not None and process.poll() is not None:
                    raise Failure(f'{name} ended with {process.returncode} before {what}; ' + self.output())
            result = found()
            if result is not None:
                return result
            if time.monotonic() > deadline:
                raise Failure(f'no {what} within {WAIT:.0f} s; last screenshooter output: '
                              f'{self.last_shot_error!r}; ' + self.output())
            time.sleep(POLL)

    def output(self):
        text = self.weston_output()
        if self.program is not None:
            text += '; offtide stderr: ' + read_file(self.path('offtide.err'))
        return text

    def start_program(self):
        with open(self.path('offtide.err'), 'wb') as err:
            self.program = subprocess.Popen(
                [self.args.program, 'shut', '1', '30'], stdout=subprocess.DEVNULL, stderr=err,
                env=self.env(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM='wayland'),
                preexec_fn=die_with_parent)

    def window_shot(self):
        shot = self.screenshot()
        if shot is None:
            return None
        box, count = foreground_box(shot)
        if box is None:
            return None
        return shot, box, count

    def check(self):
        self.start_weston()
        self.start_program()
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

    def close(self):
        for process in (self.program, self.weston):
            if process is not None and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--program', required=True)
    parser.add_argument('--weston', default='weston')
    parser.add_argument('--screenshooter', default='weston-screenshooter')
    run = Run(parser.parse_args())
    return report(run, run.check)


if __name__ == '__main__':
    sys.exit(main())
