#!/usr/bin/env python3
"""The real program on a private Xvfb with SESSION_MANAGER set: it must not
register with the X session manager. A registered client is saved with the
session and started again at the next login, where a countdown has nothing
to come back to (its time is gone, its command line with it); registering
also costs round trips before the window shows.

The session manager here is only a listening socket in a temporary folder:
the program must never connect to it. Registering would happen while Qt
opens the display, long before the event loop runs; the countdown's sleep
block is first asked for from the event loop (once the window is on screen,
or a second after start at the latest). So the system bus address is a
second listening socket: when the program knocks there, it is past the
point where it would have registered, and the session manager's socket is
checked then. Neither socket ever answers, and the session bus address
points where nothing listens. The display is an Xvfb of this test's own; if
Xvfb cannot be started, the test fails.
"""
import argparse
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

# Generous limits for a loaded machine; a passing run takes a second or two.
XVFB_TIMEOUT = 20.0
PROGRAM_TIMEOUT = 40.0


def start_xvfb(tmp):
    """Xvfb on the first free display number, once it takes connections.

    -displayfd picks the number (so tests running side by side never clash)
    and writes it when the server is ready, as the number and then a newline
    in a second write. The pipe stays open until the newline is in: Xvfb
    dies of a write to a closed pipe, and the program then finds no display.
    """
    read_end, write_end = os.pipe()
    err = open(os.path.join(tmp, "xvfb.err"), "wb")
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                             "-screen", "0", "640x480x24"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=err)
    os.close(write_end)
    text = b""
    deadline = time.monotonic() + XVFB_TIMEOUT
    while not text.endswith(b"\n"):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([read_end], [], [], max(left, 0))
        chunk = os.read(read_end, 64) if ready else b""
        if not chunk:  # timed out, or Xvfb closed the pipe (exited)
            break
        text += chunk
    os.close(read_end)
    number = text.decode().strip()
    if not text.endswith(b"\n") or not number.isdigit() or xvfb.poll() is not None:
        xvfb.kill()
        xvfb.wait()
        raise SystemExit(f"FAIL: Xvfb did not start (it wrote {text!r}); see {err.name}")
    return xvfb, ":" + number


def listener(path):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.bind(path)
    sock.listen(4)
    return sock


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    if shutil.which("Xvfb") is None:
        print("FAIL: Xvfb is not installed (tools/install-deps.sh test installs it)", file=sys.stderr)
        return 1

    tmp = tempfile.mkdtemp(prefix="offtide-session-")
    xvfb = None
    program = None
    try:
        xvfb, display = start_xvfb(tmp)
        path = os.path.join(tmp, "ice")
        manager = listener(path)
        system_bus = listener(os.path.join(tmp, "system-bus"))

        dead = "unix:path=" + os.path.join(tmp, "no-bus-here")
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_STARTER_ADDRESS",
                            "DBUS_STARTER_BUS_TYPE", "SESSION_MANAGER")}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=tmp,
                   DBUS_SESSION_BUS_ADDRESS=dead,
                   DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(tmp, "system-bus"),
                   SESSION_MANAGER=f"local/{socket.gethostname()}:{path},"
                                   f"unix/{socket.gethostname()}:{path}")
        program = subprocess.Popen([args.program, "shut", "1", "30"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # A program that registers blocks in the handshake that this socket
        # never answers, and never knocks at the system bus.
        deadline = time.monotonic() + PROGRAM_TIMEOUT
        while True:
            ready, _, _ = select.select([manager, system_bus], [], [], 0.1)
            if manager in ready:
                print("FAIL: the program connected to the session manager", file=sys.stderr)
                return 1
            if system_bus in ready:
                break
            if program.poll() is not None:
                print(f"FAIL: the program ended with {program.returncode}: "
                      + program.stderr.read().decode("utf-8", "replace"), file=sys.stderr)
                return 1
            if time.monotonic() > deadline:
                print(f"FAIL: no sleep block asked for within {PROGRAM_TIMEOUT:.0f} s: the program "
                      "never reached its event loop", file=sys.stderr)
                return 1
        # A connect() is queued on the socket the moment it is made.
        ready, _, _ = select.select([manager], [], [], 0)
        if ready:
            print("FAIL: the program connected to the session manager", file=sys.stderr)
            return 1
        print("PASS: the program ran without registering with the session manager")
        return 0
    finally:
        for process in (program, xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
