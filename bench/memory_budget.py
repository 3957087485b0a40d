#!/usr/bin/env python3
"""vnasim's largest calibrated set-up against its memory budget: 16 channels of 100,001 points,
each with a TOSM calibration, then every channel's corrected traces read, ten *SAV of the state
unchanged, and a changed error term that the budget refuses. Time of each step, vnasim's resident
memory (VmRSS, VmHWM) and what SYSTem:MEMory? counts.
   memory_budget.py VNASIM"""
import atexit
import socket
import struct
import subprocess
import sys
import time


def status(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024  # MiB
    return float("nan")


def main():
    sim = subprocess.Popen([sys.argv[1], "--port", "0", "--no-vxi11", "--sweep-time-scale", "0"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    atexit.register(sim.kill)  # also when a step fails
    port = int(sim.stdout.readline().rsplit(":", 1)[1])
    s = socket.create_connection(("127.0.0.1", port))
    f = s.makefile("rb")

    def ask(line):
        s.sendall((line + "\n").encode())
        return f.readline().decode().strip()

    def row(step, seconds):
        used, free = ask("SYST:MEM?").split(",")[:2]
        print(f"| {step} | {seconds:.2f} s | {status(sim.pid, 'VmRSS'):.0f} MiB | {status(sim.pid, 'VmHWM'):.0f} MiB "
              f"| {int(used) / 2**20:.0f} MiB | {int(free) / 2**20:.1f} MiB |", flush=True)

    print("| step | time | VmRSS | VmHWM | counted | left |")
    print("|---|---|---|---|---|---|")
    row("started", 0)
    t = time.monotonic()
    for ch in range(1, 17):
        line = f"CONF:CHAN{ch} ON;:SENS{ch}:SWE:POIN 100001;:CALC{ch}:PAR:DEF 'T{ch}',S21;" \
               f":SENS{ch}:CORR:COLL:METH:DEF 'c',TOSM,1,2"
        for std in ["OPEN,1", "SHOR,1", "MATC,1", "OPEN,2", "SHOR,2", "MATC,2", "THR,1,2"]:
            line += f";:SENS{ch}:CORR:COLL:SEL {std}"
        s.sendall((line + f";:SENS{ch}:CORR:COLL:SAVE:SEL\n").encode())
        assert ask("*OPC?") == "1"
    assert ask("SYST:ERR?").startswith("0,")
    row("16 channels x 100,001 points, TOSM each", time.monotonic() - t)
    t = time.monotonic()
    s.sendall(b"FORM REAL,64\n")
    for ch in range(1, 17):
        s.sendall(f"CALC{ch}:DATA:CALL? SDAT\n".encode())
        header = f.read(2)
        f.read(int(f.read(int(header[1:2])).decode()) + 1)
    row("every channel's corrected traces read (REAL,64)", time.monotonic() - t)
    t = time.monotonic()
    for n in range(10):
        s.sendall(f"*SAV {n}\n".encode())
    assert ask("SYST:ERR?").startswith("0,")
    row("*SAV 0-9, calibrations unchanged", time.monotonic() - t)
    # One changed term after another, each kept by a save: each is a calibration of its own.
    t = time.monotonic()
    s.sendall(b"FORM:BORD SWAP\n")
    kept = 0
    for ch in range(1, 17):
        data = struct.pack("<%dd" % 200002, *([0.01 * ch, 0.0] * 100001))
        s.sendall(f"SENS{ch}:CORR:CDAT 'DIRECTIVITY',1,0,#8{len(data):08d}".encode() + data + b"\n")
        refused = ask("SYST:ERR?")
        if refused.startswith("-225,"):
            break
        assert refused.startswith("0,"), refused
        s.sendall(f"*SAV {kept % 10}\n".encode())
        kept += 1
    assert refused.startswith("-225,"), refused
    row(f"{kept} changed terms kept by saves, the next refused (-225)", time.monotonic() - t)
    sim.terminate()
    sim.wait()


main()
