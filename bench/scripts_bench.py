#!/usr/bin/python3
"""vnasim as whole scripts load it: prints the time and vnasim's peak resident memory (VmHWM) of
the file store filled by uploads of the largest file and each read back, of reading every trace
of 16 channels in one query, of saving and recalling that set-up, and of two-port calibrations
(one channel, and the largest: 16 channels of 100001 points), each on a fresh vnasim.

    bench/scripts_bench.py PATH/TO/vnasim
"""
import re
import socket
import subprocess
import sys
import time

VNASIM = sys.argv[1] if len(sys.argv) > 1 else "build/bin/vnasim"


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))


class Sim:
    def __init__(self):
        self.proc = subprocess.Popen([VNASIM, "--port", "0", "--no-vxi11", "--sweep-time-scale", "0"],
                                     stdout=subprocess.PIPE, text=True)
        port = int(self.proc.stdout.readline().strip().rsplit(":", 1)[1])
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.inp = self.sock.makefile("rb")

    def send(self, data):
        self.sock.sendall(data if isinstance(data, bytes) else data.encode() + b"\n")

    def line(self):
        return self.inp.readline()

    def block(self):
        head = self.inp.read(2)
        digits = int(head[1:2])
        length = int(self.inp.read(digits))
        data = self.inp.read(length)
        self.inp.readline()
        return data

    def stop(self):
        peak = peak_kib(self.proc.pid)
        self.proc.terminate()
        self.proc.wait(10)
        return peak


def timed(what, run):
    sim = Sim()
    t0 = time.perf_counter()
    detail = run(sim)
    seconds = time.perf_counter() - t0
    print(f"{what:58s} {seconds * 1000:9.1f} ms  peak {sim.stop() / 1024:6.1f} MiB  {detail}")


def upload_and_download(sim):
    payload = bytes(range(250)) * 64000  # 16,000,000 bytes: the largest file
    same = True
    for i in range(4):
        sim.send(f"MMEM:DATA 'f{i}.bin',#8{len(payload)}".encode() + payload + b"\n")
        sim.send(f"MMEM:DATA? 'f{i}.bin'")
        same = same and sim.block() == payload
    sim.send("MMEM:CAT?")
    used = sim.line().decode().split(",")[0]
    return f"{used} bytes stored, " + ("each read back the same" if same else "DIFFERENT")


def sixteen_channels(sim, points=10001, traces=4):
    for n in range(1, 17):
        sim.send(f"CONF:CHAN{n} ON;:CALC{n}:PAR:DEL:CALL;:SENS{n}:SWE:POIN {points}")
        for t in range(traces):
            sim.send(f"CALC{n}:PAR:SDEF 'c{n}t{t}','S{1 + t // 2}{1 + t % 2}'")
    sim.send("FORM REAL,64;:CALC:DATA:ALL? SDAT")
    data = sim.block()
    return f"{len(data) // 8} values"


def save_recall(sim):
    sixteen_channels(sim, points=201)
    sim.send("*SAV 1;*RST;*RCL 1;:MMEM:STOR:STAT 1,'s';:MMEM:LOAD:STAT 1,'s';:SYST:ERR?")
    return sim.line().decode().strip()


def two_port_calibration(sim, channels=1, points=10001):
    for n in range(1, channels + 1):
        sim.send(f"CONF:CHAN{n} ON;:CALC{n}:PAR:DEL:CALL;:SENS{n}:SWE:POIN {points}")
        sim.send(";:".join([f"CALC{n}:PAR:SDEF 'c{n}t{t}','S{1 + t // 2}{1 + t % 2}'" for t in range(4)]))
        sim.send(f"SENS{n}:CORR:COLL:METH:DEF 'full',TOSM,1,2")
        for std in ("OPEN,1", "SHOR,1", "MATC,1", "OPEN,2", "SHOR,2", "MATC,2", "THR,1,2"):
            sim.send(f"SENS{n}:CORR:COLL:SEL {std}")
        sim.send(f"SENS{n}:CORR:COLL:SAVE:SEL")
    sim.send(f"FORM REAL,64;:CALC{channels}:DATA:CALL? SDAT")  # the last channel's
    data = sim.block()
    sim.send("SYST:ERR?")
    return f"{len(data) // 8} corrected values, {sim.line().decode().strip()}"


def calibration_state_file(sim):
    two_port_calibration(sim, points=1601)
    sim.send("MMEM:STOR:STAT 1,'cal';:MMEM:LOAD:STAT 1,'cal';:MMEM:CAT?")
    return sim.line().decode().split(",")[0] + " bytes stored"


timed("4 x 16,000,000-byte upload (MMEM:DATA) and download", upload_and_download)
timed("16 channels x 4 traces x 10001 points, CALC:DATA:ALL? REAL,64", sixteen_channels)
timed("16 channels x 4 traces: *SAV, *RST, *RCL, state file out and in", save_recall)
timed("TOSM calibration, 10001 points, then CALC:DATA:CALL?", two_port_calibration)
timed("TOSM calibration, 1601 points, state file out and in", calibration_state_file)
timed("16 channels x 100001 points, a TOSM calibration each", lambda sim: two_port_calibration(sim, 16, 100001))
