#!/usr/bin/python3
"""The instructions a start costs up to its window's map, counted by
callgrind: a figure that does not move with the host's load, unlike time.

    bench/start_cost.py [--stop LIBRARY] NAME=COMMAND ...

Each command runs alone under `valgrind --tool=callgrind`, on the private
Xvfb and bus (with the mock logind) that bench.py sets up, with
build/bench-tools/libstop_at_map.so preloaded (bench/run.sh builds it): it
ends the process at its first map request. Printed for each: the main
thread's instructions, of them the loader's before main (mapping and
relocating the libraries), and the other threads'. Not a test: it asserts
nothing.

    bench/start_cost.py "offtide=build/bench-release/src/qt/offtide shut 9 30" \\
        "bare=build/bench-tools/bare_window"
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIMEOUT_S = 300


def total(dump):
    with open(dump) as f:
        for line in f:
            if line.startswith(('summary:', 'totals:')):
                return int(line.split()[1])
    raise bench.Failure(f'no total in {dump}')


def loader(dump):
    """The instructions under the loader's entry, _dl_start."""
    annotated = subprocess.run(['callgrind_annotate', '--inclusive=yes', dump],
                               check=True, capture_output=True, text=True).stdout
    m = re.search(r'^\s*([\d,]+)\s.*:_dl_start\b', annotated, re.M)
    return int(m.group(1).replace(',', '')) if m else 0


def measure(b, name, command, stop):
    out = b.path(f'{name}.callgrind')
    env = dict(b.env(), LD_PRELOAD=stop)
    try:
        subprocess.run(['valgrind', '--tool=callgrind', '--separate-threads=yes', '--callgrind-out-file=' + out]
                       + command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       preexec_fn=bench.die_with_parent, timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired:
        raise bench.Failure(f'{name} did not map a window in {TIMEOUT_S} s') from None
    dumps = sorted(p for p in os.listdir(b.tmp) if re.fullmatch(re.escape(f'{name}.callgrind') + r'-\d+', p))
    if not dumps:
        raise bench.Failure(f'no callgrind dump of {name}')
    main_thread = b.path(dumps[0])
    return total(main_thread), loader(main_thread), sum(total(b.path(d)) for d in dumps[1:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--stop', default=os.path.join(ROOT, 'build/bench-tools/libstop_at_map.so'))
    parser.add_argument('programs', nargs='+', metavar='NAME=COMMAND')
    args = parser.parse_args()
    if not os.path.exists(args.stop):
        sys.exit(f'{args.stop} is missing: build bench/ first (bench/run.sh does)')
    with bench.private_session() as b:
        print('instructions in user space from exec to the window\'s map request (callgrind)')
        for entry in args.programs:
            name, command = entry.split('=', 1)
            main_thread, loading, others = measure(b, name, command.split(), os.path.abspath(args.stop))
            print(f'{name}: main thread {main_thread:,}, of it the loader {loading:,}; other threads {others:,}',
                  flush=True)


if __name__ == '__main__':
    main()
