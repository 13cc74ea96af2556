#!/usr/bin/env python3
"""Times commands side by side: in each round every command runs once, in
turn, its output to /dev/null, so that a load that comes and goes falls on
all of them alike.  Prints the median and the spread of each, and its ratio
to the first command's median; the same for the CPU time (user and system,
from the child's rusage), which waits for no other process on a busy machine.

    python3 bench/rounds.py [--rounds N] [--warmup N] 'COMMAND' 'COMMAND' ...

A command is split into words as sh would split it (shlex), and run without
a shell.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import time


def run_once(words):
    """Wall time and CPU time of one run, in seconds."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        child = subprocess.Popen(words, stdout=null, stderr=null)
        _, _, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = 0  # reaped above
        return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    commands = [shlex.split(c) for c in args.commands]
    for _ in range(args.warmup):
        for words in commands:
            run_once(words)
    times = [[] for _ in commands]
    for _ in range(args.rounds):
        for i, words in enumerate(commands):
            times[i].append(run_once(words))
    first_wall = statistics.median(t[0] for t in times[0])
    first_cpu = statistics.median(t[1] for t in times[0])
    print(f"load {' '.join(open('/proc/loadavg').read().split()[:3])}, {args.rounds} rounds")
    print("| command | median ms | min–max ms | / first | CPU median ms | / first |")
    print("|---|---|---|---|---|---|")
    for text, t in zip(args.commands, times):
        wall = [w for w, _ in t]
        cpu = statistics.median(c for _, c in t)
        m = statistics.median(wall)
        print(f"| `{text}` | {m * 1000:.1f} | {min(wall) * 1000:.1f}–{max(wall) * 1000:.1f} | {m / first_wall:.2f}x "
              f"| {cpu * 1000:.1f} | {cpu / first_cpu:.2f}x |")


if __name__ == "__main__":
    main()
