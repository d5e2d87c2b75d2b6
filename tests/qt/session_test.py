#!/usr/bin/env python3
"""The real program on a private Xvfb with SESSION_MANAGER set: it must not
register with the X session manager. A registered client is saved with the
session and started again at the next login, where a countdown has nothing
to come back to (its time is gone, its command line with it); registering
also costs round trips before the window shows.

The session manager here is only a listening socket in a temporary folder:
the program must never connect to it. Bus addresses point where nothing
listens, and the display is an Xvfb of this test's own; if Xvfb cannot be
started, the test fails.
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

SECONDS = 3.0  # long enough for the program to show its window and settle


def start_xvfb(tmp):
    read_end, write_end = os.pipe()
    err = open(os.path.join(tmp, "xvfb.err"), "wb")
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                             "-screen", "0", "640x480x24"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=err)
    os.close(write_end)
    ready, _, _ = select.select([read_end], [], [], 20)
    number = os.read(read_end, 64).decode().strip() if ready else ""
    os.close(read_end)
    if not number:
        xvfb.kill()
        raise SystemExit("FAIL: Xvfb did not start; see " + err.name)
    return xvfb, ":" + number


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
        manager = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        manager.bind(path)
        manager.listen(4)

        dead = "unix:path=" + os.path.join(tmp, "no-bus-here")
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_STARTER_ADDRESS",
                            "DBUS_STARTER_BUS_TYPE", "SESSION_MANAGER")}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=tmp,
                   DBUS_SESSION_BUS_ADDRESS=dead, DBUS_SYSTEM_BUS_ADDRESS=dead,
                   SESSION_MANAGER=f"local/{socket.gethostname()}:{path},"
                                   f"unix/{socket.gethostname()}:{path}")
        program = subprocess.Popen([args.program, "shut", "1", "30"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        ready, _, _ = select.select([manager], [], [], SECONDS)
        alive = program.poll() is None
        if ready:
            print("FAIL: the program connected to the session manager", file=sys.stderr)
            return 1
        if not alive:
            print(f"FAIL: the program ended with {program.returncode}: "
                  + program.stderr.read().decode("utf-8", "replace"), file=sys.stderr)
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
