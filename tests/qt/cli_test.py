#!/usr/bin/env python3
"""The real program's command line: what it prints and how it ends.

Every run gets bus addresses where nothing listens, so nothing here can
reach the machine's session or system bus.
"""
import argparse
import os
import select
import subprocess
import sys
import tempfile
import time

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


LANGUAGE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")


def environment(tmp, display, **language):
    """English unless told otherwise: most checks read the English texts."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_STARTER_ADDRESS",
                        "DBUS_STARTER_BUS_TYPE") + LANGUAGE_VARIABLES}
    env.update(language or {"LANG": "en_US.UTF-8"})
    dead = "unix:path=" + os.path.join(tmp, "no-bus-here")
    env["DBUS_SESSION_BUS_ADDRESS"] = dead
    env["DBUS_SYSTEM_BUS_ADDRESS"] = dead
    env["XDG_RUNTIME_DIR"] = tmp
    if display:
        env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def run(program, args, env, stdout=subprocess.PIPE, timeout=20):
    return subprocess.run([program] + args, env=env, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=timeout)


# With no logind to ask (these runs have no bus), the sleep block notes once
# that it could not be taken; that is not about the command line.
SLEEP_BLOCK_NOTES = ("offtide: the machine may still go to sleep", "offtide: 计算机仍可能进入睡眠")
# A refused line also comes in a message window, of which Qt's offscreen
# platform says that it cannot pass on the window's size hints.
OFFSCREEN_NOTES = ("This plugin does not support propagateSizeHints()",)
NOT_ABOUT_THE_LINE = SLEEP_BLOCK_NOTES + OFFSCREEN_NOTES


def end(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def runs_on(program, args, env, seconds=2.0):
    """Starts the program, lets it run, ends it; (still running, stderr)."""
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=err)
        time.sleep(seconds)  # only lets it get going; nothing is measured
        alive = proc.poll() is None
        end(proc)
        err.seek(0)
        text = err.read().decode("utf-8", "replace")
        lines = [l for l in text.splitlines(True) if not l.startswith(NOT_ABOUT_THE_LINE)]
        return alive, "".join(lines)


def first_word(program, args, env, timeout=20.0):
    """Starts the program and waits for its first line on standard error
    that is about the command line; (still running then, the line)."""
    proc = subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    line = b""
    try:
        deadline = time.monotonic() + timeout  # only makes a silent program fail
        pending = b""
        while not line:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([proc.stderr], [], [], left)[0]:
                break
            chunk = os.read(proc.stderr.fileno(), 4096)
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending and not line:
                first, pending = pending.split(b"\n", 1)
                if not first.decode("utf-8", "replace").startswith(NOT_ABOUT_THE_LINE):
                    line = first + b"\n"
        alive = proc.poll() is None
    finally:
        end(proc)
        proc.stderr.close()
    return alive, line.decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--version", required=True)
    opts = parser.parse_args()
    prog = opts.program

    with tempfile.TemporaryDirectory() as tmp:
        headless = environment(tmp, display=False)
        shown = environment(tmp, display=True)

        out = run(prog, ["--version"], headless)
        check(out.returncode == 0 and out.stdout == ("Offtide %s\n" % opts.version).encode(),
              "--version: %r %r" % (out.returncode, out.stdout))
        for option in ("--help", "-h"):
            out = run(prog, [option], headless)
            check(out.returncode == 0 and out.stdout.startswith(b"Usage: offtide [ACTION HOURS MINUTES]\n"),
                  "%s: %r %r" % (option, out.returncode, out.stdout[:60]))
        if os.path.exists("/dev/full"):
            with open("/dev/full", "wb") as full:
                out = run(prog, ["--help"], headless, stdout=full)
            check(out.returncode != 0, "--help into a full disk exits %d" % out.returncode)

        # Without a display: one line of ours and status 1, never Qt's abort.
        for args in (["shut", "0", "5"], ["--help", "x"], [], ["-platform", "offscreen", "--help"]):
            out = run(prog, args, headless)
            lines = out.stderr.decode("utf-8", "replace").splitlines()
            check(out.returncode == 1, "%s without a display exits %d" % (args, out.returncode))
            check(len(lines) == 1 and lines[0].startswith("offtide: cannot open the display"),
                  "%s without a display says %r" % (args, lines))
            check(out.stdout == b"", "%s without a display printed %r" % (args, out.stdout))

        # Qt's own options are ordinary arguments here.
        alive, err = runs_on(prog, ["shut", "1", "-reverse"], shown)
        check(alive, "shut 1 -reverse did not keep running")
        check(err == "", "shut 1 -reverse complained: %r" % err)
        alive, err = runs_on(prog, ["log", "1", "-reverse", "x"], shown)
        check(alive and err == "offtide: expected an action with hours and minutes or a clock time, "
                               "got 4 arguments\n", "four arguments: %r" % err)
        alive, err = runs_on(prog, ["Shut", "0", "5"], shown)
        check(alive and "unknown action \"Shut\"" in err and err.count("\n") == 1,
              "unknown keyword: %r" % err)
        alive, err = runs_on(prog, ["shut", "0", "0"], shown)
        check(alive and err == "", "shut 0 0 is silent: %r" % err)

        # A clock time to count down to: taken silently when it is one,
        # refused with its reason when not, the program waiting on.
        out = run(prog, ["--help"], headless)
        check(b"\n  or:  offtide ACTION HH:MM\n" in out.stdout, "--help names the clock form: %r" % out.stdout)
        alive, err = runs_on(prog, ["reboot", "23:30"], shown)
        check(alive and err == "", "reboot 23:30 is silent: %r" % err)
        for bad in ("24:00", "7:5", "7:60", "ab:cd", "-1:00", "1:000"):
            alive, err = first_word(prog, ["shut", bad], shown)
            check(alive and err == 'offtide: invalid clock time "%s": use H:MM or HH:MM, 0:00 to 23:59\n' % bad,
                  "shut %s: %r" % (bad, err))
        alive, err = first_word(prog, ["halt", "23:30"], shown)
        check(alive and err.startswith('offtide: unknown action "halt"'), "halt 23:30: %r" % err)

        # The user's language, as gettext reads it: the first it names
        # that Offtide speaks; none (the C locale) is Offtide's own, Chinese.
        # A terminal whose character set cannot show Chinese reads English;
        # a locale that is not installed says its character set by its name.
        for language, usage in (({"LANG": "zh_CN.UTF-8"}, "用法: offtide [动作 小时 分钟]\n"),
                                ({"LANG": "C.UTF-8"}, "用法: offtide [动作 小时 分钟]\n"),
                                ({"LANG": "zh_CN.GB18030"}, "用法: offtide [动作 小时 分钟]\n"),
                                ({"LANG": "zh_CN.UTF-8", "LANGUAGE": "de:en"}, "Usage: offtide"),
                                ({"LANG": "de_DE.UTF-8"}, "Usage: offtide"),
                                ({"LANG": "C"}, "Usage: offtide [ACTION HOURS MINUTES]\n"),
                                ({"LC_ALL": "POSIX", "LANG": "zh_CN.UTF-8"}, "Usage: offtide"),
                                ({"LANG": "en_US.ISO-8859-1", "LANGUAGE": "zh_CN"}, "Usage: offtide"),
                                ({"LANG": "zh_CN"}, "Usage: offtide")):
            charset = "gb18030" if "GB18030" in language.get("LANG", "") else "utf-8"
            out = run(prog, ["--help"], environment(tmp, display=False, **language))
            check(out.returncode == 0 and out.stdout.decode(charset, "replace").startswith(usage),
                  "--help with %s: %r" % (language, out.stdout[:60]))
        # A refused line too, with what the character set cannot hold as "?".
        alive, err = first_word(prog, ["shut", "关机"], environment(tmp, display=True, LANG="C", LANGUAGE="zh_CN"))
        check(alive and err == 'offtide: invalid clock time "??": use H:MM or HH:MM, 0:00 to 23:59\n',
              "refused line on an ASCII terminal: %r" % err)
        alive, err = runs_on(prog, ["reboot", "99", "99"], environment(tmp, display=True, LANG="zh_CN.UTF-8"))
        check(alive and err == "offtide: 时间应在 0:01 到 99:59 之间。\n", "Chinese range message: %r" % err)
        alive, err = first_word(prog, ["reboot", "7:60"], environment(tmp, display=True, LANG="zh_CN.UTF-8"))
        check(alive and err == "offtide: 无效的时刻“7:60”：请用 H:MM 或 HH:MM，0:00 到 23:59\n",
              "Chinese clock time message: %r" % err)

    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("all command-line checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
