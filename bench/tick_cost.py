#!/usr/bin/python3
"""The instructions a tick costs in user space, counted by callgrind: a
figure that does not move with the host's load, unlike CPU time.

    bench/tick_cost.py [--seconds S] [--warm-up S] NAME=COMMAND ...

Each command runs alone under `valgrind --tool=callgrind`, on the private
Xvfb and bus (with the mock logind) that bench.py sets up. Counting starts
after the warm-up, so start-up is left out, and lasts S seconds; the figure
is the instructions counted over the timer's timeouts in that time. Not a
test: it asserts nothing.

    bench/tick_cost.py "offtide=build/bench-release/src/qt/offtide shut 9 30" \\
        "redraw=build/bench-tools/bare_window --redraw"
"""
import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402


def timeouts(annotated):
    """How often QTimer::timeout ran: the calls its callers made of it."""
    lines = annotated.splitlines()
    for i, line in enumerate(lines):
        if re.search(r'\*\s+\S*QTimer::timeout\(', line):
            calls = 0
            j = i - 1
            while j >= 0 and '<' in lines[j]:
                m = re.search(r'\((\d+)x\)', lines[j])
                calls += int(m.group(1)) if m else 0
                j -= 1
            return calls
    return 0


def measure(b, name, command, seconds, warm_up):
    out = b.path(f'{name}.callgrind')
    program = subprocess.Popen(
        ['valgrind', '--tool=callgrind', '--instr-atstart=no', '--callgrind-out-file=' + out] + command,
        env=b.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=bench.die_with_parent)
    try:
        time.sleep(warm_up)
        if program.poll() is not None:
            raise bench.Failure(f'{name} ended before counting began')
        control = ['callgrind_control']
        subprocess.run(control + ['-i', 'on', str(program.pid)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        subprocess.run(control + ['-i', 'off', str(program.pid)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(control + ['-d', str(program.pid)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        bench.stop(program)
    dumps = sorted(p for p in os.listdir(b.tmp) if p.startswith(f'{name}.callgrind.'))
    if not dumps:
        raise bench.Failure(f'no callgrind dump of {name}')
    annotated = subprocess.run(['callgrind_annotate', '--tree=caller', b.path(dumps[-1])],
                               check=True, capture_output=True, text=True).stdout
    total = int(re.search(r'^\s*([\d,]+)\s.*PROGRAM TOTALS', annotated, re.M).group(1).replace(',', ''))
    return total, timeouts(annotated)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--seconds', type=float, default=20)
    parser.add_argument('--warm-up', type=float, default=8)
    parser.add_argument('programs', nargs='+', metavar='NAME=COMMAND')
    args = parser.parse_args()
    with bench.private_session() as b:
        print(f'instructions in user space a tick, over {args.seconds:g} s of counting (callgrind)')
        for entry in args.programs:
            name, command = entry.split('=', 1)
            total, ticks = measure(b, name, command.split(), args.seconds, args.warm_up)
            each = f'{total / ticks:,.0f}' if ticks else '–'
            print(f'{name}: {each} a tick ({total:,} over {ticks} timeouts)', flush=True)


if __name__ == '__main__':
    main()
