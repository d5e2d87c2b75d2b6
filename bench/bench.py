#!/usr/bin/python3
"""Start-up, footprint and idle cost of Offtide beside a bare Qt 6 window
(and KShutdown when installed), measured side by side on a private Xvfb with
private D-Bus buses; then the expiry of `reboot 0 1` at a mock logind, and
the Windows program's size and imports. Normally started by bench/run.sh.

Per start, each program runs under bench's xwatch, which reports the X
server's MapNotify and first DamageNotify for its window. Starts are
interleaved (one of each program per round, the order turning each round).
Start-up is timed in many short starts, each ended at its first frame;
footprint and idle cost in fewer long ones. This machine's speed drifts
from minute to minute by more than the programs differ, so a start-up
ratio is taken per round, over the bare window's start in the same round:
the table gives the median of those, and below it their quartiles and a
95 % interval for that median (bootstrap).

  exec -> mapped / first frame   ms from just before the fork to MapNotify,
                                 to the window's first DamageNotify
  exec -> settled                ms to the window's last DamageNotify of its
                                 start (the one followed by QUIET s without
                                 any): what a user waits for
  RSS after 3 s                  VmRSS 3 s after exec (MB = 10^6 bytes)
  wakeups/s                      voluntary context switches of all threads per
                                 second, in the idle window after those 3 s,
                                 pooled over all starts
  CPU ms/s                       CPU time of all threads (schedstat) per second
                                 in the same windows; compared with a bare
                                 window that redraws itself once a second, as
                                 Offtide redraws its displays; below the
                                 table also per round, with the interval
  failed openat                  in one start of 3 s under strace, and how many
                                 of those looked in the current directory
  waiting over counting          the long starts of `shut after PID` (a process
                                 that never ends) and `shut quiet 15`: their
                                 pooled CPU and wakeups over `shut 1 30`'s

Nothing here can reach this machine's buses: every program gets the address
of a dbus-daemon started here, on which python3-dbusmock plays logind.
"""

import argparse
import contextlib
import os
import platform
import random
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import types

import dbus

LOGIND = 'org.freedesktop.login1'
MANAGER_PATH = '/org/freedesktop/login1'
MOCK = 'org.freedesktop.DBus.Mock'
START_TIMEOUT_MS = 10000
SETTLE = 3.0          # RSS is read this long after exec
QUIET = 0.3           # a start has settled once its window is not drawn for this long
GAP = 0.1             # between starts, so one program's exit does not meet the next start
BOOTSTRAP = 2000      # resamples for the interval of a median
EXPIRY_TIMEOUT = 150.0


STARTUP_KEYS = ('mapped', 'frame', 'settled')


class Failure(Exception):
    pass


def die_with_parent():
    # A benchmark that is stopped must not leave its display, buses or
    # programs behind.
    import ctypes
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def read(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return f.read()
    except OSError:
        return ''


def stop(process, sig=signal.SIGTERM):
    if process is None or process.poll() is not None:
        return
    process.send_signal(sig)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=10)


def read_line(stream, deadline, what):
    """One line from a child's pipe, or Failure when none comes in time."""
    line = b''
    while not line.endswith(b'\n'):
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure(f'no answer from {what}')
        ready, _, _ = select.select([stream], [], [], left)
        if ready:
            chunk = os.read(stream.fileno(), 1)
            if not chunk:
                raise Failure(f'{what} closed its output')
            line += chunk
    return line.decode().strip()


class Counters:
    """CPU time (ns) and voluntary switches of every thread of a process."""

    def __init__(self, pid):
        self.threads = {}
        for tid in os.listdir(f'/proc/{pid}/task'):
            schedstat = read(f'/proc/{pid}/task/{tid}/schedstat').split()
            status = read(f'/proc/{pid}/task/{tid}/status')
            m = re.search(r'^voluntary_ctxt_switches:\s*(\d+)', status, re.M)
            if schedstat and m:
                self.threads[tid] = (int(schedstat[0]), int(m.group(1)))

    def since(self, earlier):
        """(CPU ns, switches) from earlier to now; threads that came meanwhile
        count from zero, threads that ended are lost."""
        cpu = switches = 0
        for tid, (c, s) in self.threads.items():
            c0, s0 = earlier.threads.get(tid, (0, 0))
            cpu += c - c0
            switches += s - s0
        return cpu, switches


def rss_mb(pid):
    m = re.search(r'^VmRSS:\s*(\d+) kB', read(f'/proc/{pid}/status'), re.M)
    if not m:
        raise Failure(f'no VmRSS for pid {pid}')
    return int(m.group(1)) * 1024 / 1e6


def sleep_until(at):
    left = at - time.monotonic()
    if left > 0:
        time.sleep(left)


class Bench:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix='offtide-bench-')
        self.xvfb = self.daemon = self.mock = None
        self.display = self.address = self.bus = None

    def path(self, *names):
        return os.path.join(self.tmp, *names)

    # --- the private X server and bus -----------------------------------

    def start_xvfb(self):
        read_end, write_end = os.pipe()
        with open(self.path('xvfb.err'), 'wb') as err:
            self.xvfb = subprocess.Popen(preexec_fn=die_with_parent, args=
                ['Xvfb', '-displayfd', str(write_end), '-nolisten', 'tcp', '-noreset',
                 '-screen', '0', '1280x1024x24', '+extension', 'DAMAGE'],
                stdout=subprocess.DEVNULL, stderr=err, pass_fds=(write_end,),
                start_new_session=True)
        os.close(write_end)
        reader = os.fdopen(read_end, 'rb')
        try:
            number = read_line(reader, time.monotonic() + 20, 'Xvfb')
        except Failure as e:
            raise Failure(f'{e}; stderr: {read(self.path("xvfb.err"))}') from e
        finally:
            reader.close()
        self.display = ':' + number

    def start_bus(self):
        nowhere = 'unix:path=' + self.path('no-bus-here')
        with open(self.path('dbus-daemon.err'), 'wb') as err:
            self.daemon = subprocess.Popen(preexec_fn=die_with_parent, args=
                [self.args.dbus_daemon, '--config-file=' + self.args.bus_config,
                 '--address=unix:path=' + self.path('bus_socket'), '--print-address=1', '--nofork'],
                stdout=subprocess.PIPE, stderr=err, env=self.env(nowhere), start_new_session=True)
        line = read_line(self.daemon.stdout, time.monotonic() + 20, 'dbus-daemon')
        if not line.startswith('unix:path=' + self.tmp + '/'):
            raise Failure('dbus-daemon listens somewhere unexpected: ' + line)
        self.address = line
        self.bus = dbus.bus.BusConnection(self.address)
        with open(self.path('dbusmock.err'), 'wb') as err:
            self.mock = subprocess.Popen(preexec_fn=die_with_parent, args=
                [sys.executable, '-m', 'dbusmock', '--template', 'logind'],
                stdout=subprocess.DEVNULL, stderr=err, env=self.env(self.address),
                start_new_session=True)
        deadline = time.monotonic() + 20
        while not self.bus.name_has_owner(LOGIND):
            if self.mock.poll() is not None or time.monotonic() > deadline:
                raise Failure('dbusmock did not take ' + LOGIND + '; stderr: ' +
                              read(self.path('dbusmock.err')))
            time.sleep(0.05)

    def env(self, bus_address=None):
        """A fresh user's environment on the private display and bus."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(('DBUS_', 'XDG_', 'QT_', 'WAYLAND', 'KDE', 'DESKTOP'))}
        home = self.path('home')
        runtime = self.path('runtime')
        for d in (home, runtime):
            os.makedirs(d, mode=0o700, exist_ok=True)
        address = bus_address or self.address
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM='xcb',
                   DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address,
                   LC_ALL='C.UTF-8')
        if self.display:
            env['DISPLAY'] = self.display
        return env

    # --- one start ------------------------------------------------------

    def one_start(self, command, footprint):
        try:
            return self.measure_start(command, footprint)
        except Failure as e:
            raise Failure(f'{e}; stderr: {read(self.path("start.err"))}') from e

    def measure_start(self, command, footprint):
        """Start-up times; with footprint, also RSS after SETTLE s and the
        idle figures of the --idle s after that."""
        with open(self.path('start.err'), 'wb') as err:
            watch = subprocess.Popen(preexec_fn=die_with_parent,
                                     args=[self.args.xwatch, str(START_TIMEOUT_MS), str(int(QUIET * 1000))] + command,
                                     stdout=subprocess.PIPE, stderr=err,
                                     env=self.env(), start_new_session=True)
        deadline = time.monotonic() + START_TIMEOUT_MS / 1000 + 5
        try:
            start = float(read_line(watch.stdout, deadline, 'xwatch').split()[1])
            pid = int(read_line(watch.stdout, deadline, 'xwatch').split()[1])
            seen = {}
            while 'settled' not in seen:
                words = read_line(watch.stdout, deadline, 'xwatch').split()
                if words[0] in ('timeout', 'exited'):
                    raise Failure(f'{command[0]}: {words[0]} before its window settled')
                seen[words[0]] = float(words[1])
            times = {k: seen[k] for k in STARTUP_KEYS}
            if not footprint:
                return times
            sleep_until(start + SETTLE)
            rss = rss_mb(pid)
            before = Counters(pid)
            t0 = time.monotonic()
            time.sleep(self.args.idle)
            after = Counters(pid)
            seconds = time.monotonic() - t0
            cpu_ns, switches = after.since(before)
            return dict(times, rss=rss, switches=switches, cpu_ms=cpu_ns / 1e6, seconds=seconds)
        finally:
            # The program is xwatch's child, in xwatch's session.
            try:
                os.killpg(watch.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            stop(watch)
            watch.stdout.close()
            time.sleep(GAP)

    def failed_openat(self, command):
        """Failed openat calls in one start of SETTLE seconds, and how many of
        them were relative to the current directory."""
        trace = self.path('strace.out')
        workdir = self.path('cwd')
        os.makedirs(workdir, exist_ok=True)
        traced = subprocess.Popen(preexec_fn=die_with_parent, args=
            ['strace', '-f', '-qq', '-e', 'trace=openat,open', '-e', 'status=failed',
             '-o', trace, '--'] + command,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env(), cwd=workdir,
            start_new_session=True)
        time.sleep(SETTLE)
        try:
            os.killpg(traced.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        stop(traced)
        calls = [l for l in read(trace).splitlines() if 'open' in l and '= -1' in l]
        here = [l for l in calls if re.search(r'open(at)?\((AT_FDCWD, )?"(?!/)', l)]
        return len(calls), len(here)

    # --- the expiry -----------------------------------------------------

    def expiry(self, program):
        """Seconds from exec of `reboot 0 1` to the Reboot call at the mock,
        timed by dbus-monitor's receipt of the call."""
        manager = dbus.Interface(self.bus.get_object(LOGIND, MANAGER_PATH), MOCK)
        manager.ClearCalls()
        monitor = subprocess.Popen(preexec_fn=die_with_parent, args=
            ['dbus-monitor', '--address', self.address,
             f"type='method_call',interface='{LOGIND}.Manager'"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env(),
            start_new_session=True)
        program_process = None
        try:
            # dbus-monitor prints its own NameAcquired signal once it listens.
            read_line(monitor.stdout, time.monotonic() + 20, 'dbus-monitor')
            wall = time.time()
            program_process = subprocess.Popen(preexec_fn=die_with_parent, args=
                [program, 'reboot', '0', '1'], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, env=self.env(), start_new_session=True)
            deadline = time.monotonic() + EXPIRY_TIMEOUT
            while True:
                line = read_line(monitor.stdout, deadline, 'the mock logind (no call)')
                m = re.match(r'method call time=([\d.]+) .*member=(\w+)', line)
                if m and m.group(2) in ('Reboot', 'PowerOff', 'Terminate', 'TerminateSession'):
                    calls = ['{}({})'.format(c[1], ', '.join(('true' if a else 'false') if isinstance(a, dbus.Boolean)
                                                             else str(a) for a in c[2]))
                             for c in manager.GetCalls()]
                    return float(m.group(1)) - wall, m.group(2), calls
        finally:
            stop(program_process)
            stop(monitor)
            monitor.stdout.close()

    # --- the Windows program under Wine ---------------------------------

    def wine_env(self):
        env = Bench.env(self)
        env.update(WINEPREFIX=self.args.wine_prefix, WINEARCH='win32', WINEDEBUG='-all',
                   WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d')
        return env

    def windows_starts(self):
        """exec -> first paint of offtide.exe and of the minimal Win32 window,
        interleaved, in the prefix bench/run.sh made; its wineserver is kept
        running throughout, so no start pays for starting it."""
        programs = [('offtide.exe `shut 1 30`', ['wine', self.args.exe, 'shut', '1', '30'])]
        if self.args.compare_exe:
            programs.append((f'offtide.exe `shut 1 30`, {self.args.compare_label}',
                             ['wine', self.args.compare_exe, 'shut', '1', '30']))
        programs.append(('minimal Win32 window + 1 s timer', ['wine', self.args.win32_baseline]))
        server = subprocess.Popen(preexec_fn=die_with_parent, args=['wineserver', '-f', '-p'],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  env=self.wine_env(), start_new_session=True)
        env = self.env
        self.env = self.wine_env
        try:
            for _, command in programs:  # one unmeasured start each
                self.one_start(command, False)
            runs = {name: [] for name, _ in programs}
            for round_ in range(self.args.win32_starts):
                turn = round_ % len(programs)
                for name, command in programs[turn:] + programs[:turn]:
                    runs[name].append(self.one_start(command, False))
                print(f'\rWine round {round_ + 1}/{self.args.win32_starts}', end='', file=sys.stderr, flush=True)
            print(file=sys.stderr)
        finally:
            self.env = env
            subprocess.run(['wineserver', '-k'], env=self.wine_env(), check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            stop(server)
        version = subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()
        return {'runs': runs, 'base': programs[-1][0], 'wine': version}

    def close(self):
        for process in (self.mock, self.daemon, self.xvfb):
            stop(process)
        if self.daemon is not None:
            self.daemon.stdout.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


@contextlib.contextmanager
def private_session():
    """For the counting tools: a Bench with its Xvfb and private bus (the
    mock logind on it) running, the repository's bus configuration, all
    stopped on leaving."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    b = Bench(types.SimpleNamespace(dbus_daemon='dbus-daemon',
                                    bus_config=os.path.join(root, 'tools/dbus/private-system-bus.conf')))
    try:
        b.start_xvfb()
        b.start_bus()
        yield b
    finally:
        b.close()


def exe_facts(objdump, exe):
    if not exe or not os.path.exists(exe):
        return None
    out = subprocess.run([objdump, '-p', exe], capture_output=True, text=True, check=True).stdout
    return os.path.getsize(exe), re.findall(r'DLL Name: (\S+)', out)


def machine():
    cpu = re.search(r'^model name\s*:\s*(.+)$', read('/proc/cpuinfo'), re.M)
    mem = re.search(r'^MemTotal:\s*(\d+)', read('/proc/meminfo'), re.M)
    distro = re.search(r'^PRETTY_NAME="?([^"\n]+)', read('/etc/os-release'), re.M)
    return (f'{cpu.group(1) if cpu else platform.processor()}, {os.cpu_count()} CPUs, '
            f'{int(mem.group(1)) // 1024 // 1024 if mem else "?"} GiB, '
            f'{distro.group(1) if distro else platform.system()}, Linux {platform.release()}')


def ratio(value, base):
    return f' ({value / base:.2f}×)' if base else ''


def paired(runs, base_runs, key):
    """Per-round ratios over the baseline's start of the same round."""
    return [r[key] / b[key] for r, b in zip(runs, base_runs)]


def median_interval(values, rng):
    """95 % bootstrap interval of the median."""
    medians = sorted(statistics.median(rng.choices(values, k=len(values))) for _ in range(BOOTSTRAP))
    return medians[int(0.025 * BOOTSTRAP)], medians[int(0.975 * BOOTSTRAP) - 1]


def ratio_summary(ratios, rng):
    """Median [95 % interval of the median], quartiles."""
    low, _, high = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else ratios * 3
    first, last = median_interval(ratios, rng)
    return f'{statistics.median(ratios):.3f}× [{first:.3f}–{last:.3f}], {low:.2f}–{high:.2f}'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--offtide', required=True, help='the Linux program (a Release build)')
    parser.add_argument('--baseline', required=True, help="bench's bare_window")
    parser.add_argument('--xwatch', required=True, help="bench's xwatch")
    parser.add_argument('--exe', help='offtide.exe of the Windows build')
    parser.add_argument('--objdump', default='i686-w64-mingw32-objdump')
    parser.add_argument('--win32-baseline', help="bench's bare_win32.exe; with --exe, times both under Wine")
    parser.add_argument('--wine-prefix', help='a Wine prefix with the X11 driver and no Wine desktop')
    parser.add_argument('--win32-starts', type=int, help='starts of each under Wine (default: -n)')
    parser.add_argument('--dbus-daemon', default='dbus-daemon')
    parser.add_argument('--bus-config', required=True)
    parser.add_argument('--kshutdown', default=shutil.which('kshutdown'))
    parser.add_argument('-n', '--starts', type=int, default=200,
                        help='short starts of each program, timed to the first frame')
    parser.add_argument('--footprint-starts', type=int, default=10,
                        help='long starts of each program, for RSS, wakeups and CPU')
    parser.add_argument('--idle', type=float, default=2.0,
                        help='seconds of counting over which wakeups and CPU are measured')
    parser.add_argument('--no-expiry', action='store_true', help='skip the 61 s expiry run')
    parser.add_argument('--label', default='', help='said above the table')
    parser.add_argument('--compare', help='another build of the Linux program, measured in the same run')
    parser.add_argument('--compare-exe', help='another build of offtide.exe')
    parser.add_argument('--compare-label', default='earlier build', help='what the other builds are')
    args = parser.parse_args()
    if args.win32_starts is None:
        args.win32_starts = args.starts

    bare = 'bare Qt 6 frameless 163 × 105 window, 1 s precise timer'
    redrawing = 'bare window redrawn every second'
    programs = [('Offtide `shut 1 30`', [args.offtide, 'shut', '1', '30'])]
    if args.compare:
        programs.append((f'Offtide `shut 1 30`, {args.compare_label}', [args.compare, 'shut', '1', '30']))
    programs.append((bare, [args.baseline]))
    if args.kshutdown:
        programs.append(('KShutdown (`--halt 90m`)', [args.kshutdown, '--halt', '90m']))
    # Its start is the bare window's: it only joins the long starts, for the
    # cost of a tick.
    footprint_programs = programs + [(redrawing, [args.baseline, '--redraw'])]
    # The waits cost no more than counting: a program that never ends of
    # its own to wait for, and a quiet wait that samples the machine.
    watched = subprocess.Popen(['sleep', 'infinity'], preexec_fn=die_with_parent)
    counting = programs[0][0]
    waits = [(f'Offtide `shut after PID`', [args.offtide, 'shut', 'after', str(watched.pid)]),
             ('Offtide `shut quiet 15`', [args.offtide, 'shut', 'quiet', '15'])]
    footprint_programs += waits

    bench = Bench(args)
    try:
        bench.start_xvfb()
        bench.start_bus()
        results = {name: [] for name, _ in footprint_programs}
        footprints = {name: [] for name, _ in footprint_programs}
        for kept, rounds, footprint, run in ((results, args.starts, False, programs),
                                             (footprints, args.footprint_starts, True, footprint_programs)):
            for round_ in range(rounds):
                turn = round_ % len(run)
                for name, command in run[turn:] + run[:turn]:
                    kept[name].append(bench.one_start(command, footprint))
                print(f'\r{"footprint" if footprint else "start-up"} round {round_ + 1}/{rounds}',
                      end='', file=sys.stderr, flush=True)
            print(file=sys.stderr)
        windows = bench.windows_starts() if args.exe and args.win32_baseline else None
        opens = {name: bench.failed_openat(command) for name, command in programs}
        expiry = None if args.no_expiry else bench.expiry(args.offtide)
    except (Failure, dbus.exceptions.DBusException) as e:
        print('bench failed: ' + str(e), file=sys.stderr)
        return 1
    finally:
        bench.close()
        stop(watched)

    keys = [('mapped', 'exec → window mapped', '{:.1f} ms'),
            ('frame', 'exec → first frame', '{:.1f} ms'),
            ('settled', 'exec → settled', '{:.1f} ms'),
            ('rss', 'RSS after 3 s', '{:.1f} MB'),
            ('wakeups', 'wakeups/s counting', '{:.1f}'),
            ('cpu', 'CPU ms/s', '{:.2f}')]
    medians = {}
    for name, _ in footprint_programs:
        runs = footprints[name]
        medians[name] = {k: statistics.median(r[k] for r in (results[name] or runs)) for k in STARTUP_KEYS}
        medians[name]['rss'] = statistics.median(r['rss'] for r in runs)
        # A few seconds of one start hold only a handful of wakeups, so their
        # medians would be coarse steps: the idle figures pool every start.
        seconds = sum(r['seconds'] for r in runs)
        medians[name]['wakeups'] = sum(r['switches'] for r in runs) / seconds
        medians[name]['cpu'] = sum(r['cpu_ms'] for r in runs) / seconds
    rng = random.Random(1)

    print(f'Offtide benchmark {time.strftime("%Y-%m-%d %H:%M %Z")}' +
          (f' — {args.label}' if args.label else ''))
    print(f'Machine: {machine()}')
    print(f'Xvfb, private D-Bus buses, starts of the programs interleaved. Start-up: medians of '
          f'{args.starts} starts of each, (×) = median over the rounds of the start over the bare '
          f"window's start in the same round; settled = the window's last drawing of its start, "
          f'{QUIET * 1000:.0f} ms without another. RSS: median of {args.footprint_starts} starts of each, '
          f'(×) and + over the bare window; wakeups and CPU pooled over the {args.idle:g} s after the first '
          f'{SETTLE:g} s of those starts, (×) = ratio to the bare window redrawn every second')
    print()
    print('| | ' + ' | '.join(title for _, title, _ in keys) + ' | failed openat (in cwd) |')
    print('|---' * (len(keys) + 2) + '|')
    for name, _ in footprint_programs:
        cells = []
        for k, _, fmt in keys:
            if k in STARTUP_KEYS and not results[name]:
                cells.append('(as the bare window)')
                continue
            cell = fmt.format(medians[name][k])
            if k in STARTUP_KEYS:
                if name != bare:
                    cell += f' ({statistics.median(paired(results[name], results[bare], k)):.2f}×)'
            elif k == 'rss':
                if name != bare:
                    cell += f' ({medians[name][k] / medians[bare][k]:.2f}×, {medians[name][k] - medians[bare][k]:+.1f})'
            elif name != redrawing:
                cell += ratio(medians[name][k], medians[redrawing][k])
            cells.append(cell)
        failed, here = opens.get(name, ('–', '–'))
        print(f'| {name} | ' + ' | '.join(cells) + f' | {failed} ({here}) |')
    print()
    # The quartiles show how far one round strays; the interval, how well
    # the median is known; the ratio of the medians is what the drift of the
    # machine does to a comparison that is not paired.
    print("Start-up over the bare window's (per round: median [95 % interval of the median], "
          'quartiles; then the ratio of the medians):')
    for name, _ in programs:
        if name == bare:
            continue
        cells = []
        for k, title in (('mapped', 'exec → mapped'), ('frame', 'exec → first frame'), ('settled', 'exec → settled')):
            cells.append(f'{title} ' + ratio_summary(paired(results[name], results[bare], k), rng) +
                         f'; {medians[name][k] / medians[bare][k]:.3f}×')
        print(f'- {name}: ' + '; '.join(cells))
    # The pooled CPU figure above, taken apart by round: how far one long
    # start strays from the baseline's beside it, and how well the middle
    # of those is known. A rng of its own leaves the intervals after it as
    # they were.
    print()
    print("CPU while counting over the redrawing baseline's (per footprint round: median [95 % interval "
          'of the median], quartiles):')
    cpu_rng = random.Random(2)
    for name, _ in programs:
        if name == bare:
            continue
        ratios = [(r['cpu_ms'] / r['seconds']) / (b['cpu_ms'] / b['seconds'])
                  for r, b in zip(footprints[name], footprints[redrawing])]
        print(f'- {name}: ' + ratio_summary(ratios, cpu_rng))
    print()
    print('Waiting over counting (`shut 1 30` in the same footprint rounds), pooled: ')
    for name, _ in waits:
        print(f'- {name}: CPU {medians[name]["cpu"] / medians[counting]["cpu"]:.2f}×, '
              f'wakeups {medians[name]["wakeups"] / medians[counting]["wakeups"]:.2f}×')
    if windows:
        print()
        print(f'Windows, under Wine {windows["wine"]} on the same Xvfb (a prefix of its own, its wineserver '
              f'kept running), exec → first paint of the main window (its first DamageNotify), '
              f'{args.win32_starts} interleaved starts of each; ratio per round over the minimal window:')
        for name, runs in windows['runs'].items():
            line = f'- {name}: {statistics.median(r["frame"] for r in runs):.1f} ms'
            if name != windows['base']:
                line += ', ' + ratio_summary(paired(runs, windows['runs'][windows['base']], 'frame'), rng)
            print(line)
    print()
    if expiry:
        seconds, member, calls = expiry
        print(f'Expiry of `offtide reboot 0 1`: {member} reached the mock logind '
              f'{seconds:.2f} s after exec; all calls the mock saw: {", ".join(calls)}')
    exes = [('offtide.exe', args.exe)]
    if args.compare_exe:
        exes.append((f'offtide.exe, {args.compare_label}', args.compare_exe))
    for name, exe in exes:
        facts = exe_facts(args.objdump, exe)
        if facts:
            size, dlls = facts
            print(f'{name}: {size:,} bytes ({size / 1024:.0f} KiB), imports {", ".join(dlls)}')
        else:
            print(f'{name}: not built')
    return 0


if __name__ == '__main__':
    sys.exit(main())
