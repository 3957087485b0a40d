#!/usr/bin/env python3
"""The cost of one *IDN? query through the VISA library from C against the same query made bare
(bench/query_cost.c): the times, then the system calls one query makes, counted with strace as
the difference between COUNT queries and none after the same set-up.

    query_cost.py QUERY-COST-PROGRAM SOCKET-RESOURCE INSTR-RESOURCE

Run by bench/run.sh through scripts/run-c-check.sh, which starts vnasim and adds the resources.
"""
import collections
import os
import subprocess
import sys
import tempfile

COUNT = 2000
KINDS = ["socket", "socket-queryf", "bare-socket", "instr", "bare-vxi11"]


def calls(program, kind, count, resources, tmp):
    """System calls by name of one run (all threads)."""
    log = os.path.join(tmp, "strace-%s-%d" % (kind, count))
    subprocess.run(["strace", "-f", "-c", "-o", log, program, "--only", kind, str(count)] + resources,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    counted = collections.Counter()
    with open(log) as f:
        for line in f:
            cols = line.split()
            # % time, seconds, usecs/call, calls, [errors,] syscall
            if len(cols) in (5, 6) and cols[3].isdigit() and cols[-1] != "total":
                counted[cols[-1]] += int(cols[3])
    return counted


def main():
    program, resources = sys.argv[1], sys.argv[2:4]
    sys.stdout.write(subprocess.run([program] + resources, check=True, stdout=subprocess.PIPE, text=True).stdout)
    print("  system calls per query (strace -f -c, %d queries against none):" % COUNT)
    with tempfile.TemporaryDirectory() as tmp:
        for kind in KINDS:
            base = calls(program, kind, 0, resources, tmp)
            more = calls(program, kind, COUNT, resources, tmp)
            per = {name: (more[name] - base[name]) / COUNT for name in more}
            shown = ", ".join("%s %.2g" % (name, n) for name, n in sorted(per.items(), key=lambda x: -x[1])
                              if n >= 0.01)
            print("  %-14s %4.2f   (%s)" % (kind, sum(n for n in per.values() if n >= 0.01), shown))


if __name__ == "__main__":
    main()
