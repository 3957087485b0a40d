#!/usr/bin/python3
"""Runs s11sweep, the floor program and the pyvisa script against a running vnasim, interleaved
(A B C A B C ...) so that drift of the machine hits all three alike, and prints wall time, CPU
time, peak RSS and system calls per program, the ratios, and the goals."""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(runner, cmd, out_path):
    """One run through the launcher: wall and CPU seconds and peak RSS (KiB) of the program alone."""
    line = subprocess.run([runner, out_path] + cmd, capture_output=True, text=True, check=True).stdout.split()
    wall_ns, cpu_ns, maxrss, status = (int(x) for x in line)
    if status != 0:
        sys.exit(f"{cmd[-1]} failed with wait status {status}")
    return wall_ns / 1e9, cpu_ns / 1e9, maxrss


def sim_cpu_ns(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def strace_calls(cmd, tmp):
    log = os.path.join(tmp, "strace-c")
    subprocess.run(["strace", "-f", "-c", "-o", log] + cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, start_new_session=True, check=True)
    for line in open(log):
        if line.strip().endswith("total"):
            return int(line.split()[3 if len(line.split()) >= 5 else 2])
    return -1


def block_receive_calls(cmd, tmp):
    """Receive calls after the data query: how many it takes to get the block."""
    log = os.path.join(tmp, "strace-io")
    subprocess.run(["strace", "-f", "-e", "trace=sendto,write,recvfrom,recvmsg,read", "-o", log] + cmd,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   start_new_session=True, check=True)
    lines = open(log).read().splitlines()
    start = next(i for i, l in enumerate(lines) if "DATA? SDATA" in l)
    return sum(1 for l in lines[start + 1:] if re.search(r"\b(recvfrom|recvmsg|read)\(\d+", l)
               and not re.search(r"read\((0|1|2),", l) and "= -1 EAGAIN" not in l)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runner", required=True, help="the run_measured launcher")
    ap.add_argument("--baseline", required=True, help="a program that returns at once")
    ap.add_argument("--client", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--pyvisa", required=True)
    ap.add_argument("--sim-pid", type=int, required=True)
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--pyvisa-every", type=int, default=10, help="run the slow pyvisa script every Nth round")
    ap.add_argument("--warmup", type=int, default=10)
    args = ap.parse_args()

    programs = {
        "s11sweep": [args.client],
        "floor": [args.floor],
        "pyvisa": ["/usr/bin/python3", args.pyvisa],
    }
    results = {name: [] for name in programs}
    baseline = []
    tmp = tempfile.mkdtemp(prefix="s11bench-")
    reference = None
    sim_before = sim_cpu_ns(args.sim_pid)
    full_runs = 0
    for round_no in range(args.warmup + args.runs):
        base = run_once(args.runner, [args.baseline], os.path.join(tmp, "baseline.out"))
        if round_no >= args.warmup:
            baseline.append(base[0])
        for name, cmd in programs.items():
            if name == "pyvisa" and round_no % args.pyvisa_every:
                continue
            out_path = os.path.join(tmp, name + ".out")
            sample = run_once(args.runner, cmd, out_path)
            full_runs += 1
            listing = open(out_path, "rb").read()
            if reference is None:
                reference = listing
            elif listing != reference:
                sys.exit(f"{name} printed a different listing: the comparison would not be of equal work")
            if round_no >= args.warmup:
                results[name].append(sample)
    sim_ms_per_run = (sim_cpu_ns(args.sim_pid) - sim_before) / 1e6 / full_runs

    calls = {name: strace_calls(cmd, tmp) for name, cmd in programs.items()}
    block_recvs = block_receive_calls(programs["s11sweep"], tmp)

    lines = reference.count(b"\n")
    print(f"\n{lines} lines printed by each program, identical in all runs.")
    print(f"{'program':<10} {'runs':>5} {'wall median':>12} {'p10..p90 (ms)':>16} {'CPU median':>11} "
          f"{'peak RSS':>10} {'syscalls':>9}")
    summary = {}
    for name, samples in results.items():
        walls = sorted(s[0] * 1000 for s in samples)
        cpus = [s[1] * 1000 for s in samples]
        rss = max(s[2] for s in samples) / 1024
        q = statistics.quantiles(walls, n=10)
        summary[name] = (statistics.median(walls), statistics.median(cpus), rss)
        print(f"{name:<10} {len(samples):>5} {statistics.median(walls):>9.3f} ms {q[0]:>7.3f}..{q[-1]:<8.3f}"
              f"{statistics.median(cpus):>8.3f} ms {rss:>6.2f} MiB {calls[name]:>9}")

    start = statistics.median(baseline) * 1000
    print(f"{'(start)':<10} {len(baseline):>5} {start:>9.3f} ms   a program that returns at once: the cost of "
          f"starting any program here")

    s, f, p = summary["s11sweep"], summary["floor"], summary["pyvisa"]
    # The paired ratio: each s11sweep run against the floor run of the same round.
    paired = statistics.median(a[0] / b[0] for a, b in zip(results["s11sweep"], results["floor"]))
    print(f"\ns11sweep / floor, wall (median of paired ratios): {paired:.3f}")
    print(f"pyvisa / s11sweep, wall (medians):                  {p[0] / s[0]:.1f}")
    print(f"the same, net of program start:                     s11sweep/floor {(s[0] - start) / (f[0] - start):.2f}, "
          f"pyvisa/s11sweep {(p[0] - start) / (s[0] - start):.0f}")
    print(f"vnasim CPU per full run:                            {sim_ms_per_run:.3f} ms")
    print(f"receive calls for the 1,617-byte block:             {block_recvs}")

    def goal(text, ok):
        print(f"  [{'met' if ok else 'MISSED'}] {text}")
    print("\nGoals:")
    goal(f"s11sweep wall <= 1.15 x floor (paired: {paired:.3f})", paired <= 1.15)
    goal(f"s11sweep >= 50 x faster than pyvisa ({p[0] / s[0]:.1f} x)", p[0] / s[0] >= 50)
    goal(f"peak RSS within 1 MiB of the floor ({s[2] - f[2]:+.2f} MiB)", abs(s[2] - f[2]) <= 1.0)
    goal(f"system calls <= 1.5 x the floor's ({calls['s11sweep']} vs {calls['floor']}: "
         f"{calls['s11sweep'] / calls['floor']:.2f} x)", calls["s11sweep"] <= 1.5 * calls["floor"])
    goal(f"the block in <= 3 receive calls ({block_recvs})", block_recvs <= 3)
    goal(f"vnasim < 2 ms CPU per full run ({sim_ms_per_run:.3f} ms)", sim_ms_per_run < 2)


if __name__ == "__main__":
    main()
