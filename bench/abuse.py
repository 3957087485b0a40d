#!/usr/bin/python3
"""vnasim under abuse: for each kind, a fresh vnasim is abused on loopback while a healthy client
asks *IDN? every 50 ms; prints vnasim's peak resident memory (VmHWM) and the healthy client's
slowest reply, and what the abuse itself got. Every loop is bounded in count and time.

    bench/abuse.py PATH/TO/vnasim
"""
import re
import socket
import struct
import subprocess
import sys
import threading
import time

VNASIM = sys.argv[1] if len(sys.argv) > 1 else "build/bin/vnasim"


def kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(field + r":\s+(\d+) kB", f.read()).group(1))


class Sim:
    def __init__(self, *args):
        self.proc = subprocess.Popen([VNASIM, "--port", "0", "--vxi11-port", "0", "--portmapper-port", "0",
                                      "--sweep-time-scale", "0", *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        out = self.proc.stdout.readline() + self.proc.stdout.readline()
        self.port = int(re.search(r"listening on 127.0.0.1:(\d+)", out).group(1))
        self.core = int(re.search(r"core channel on 127.0.0.1:(\d+)", out).group(1))

    def connect(self, port=None):
        return socket.create_connection(("127.0.0.1", port or self.port), timeout=30)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


class Healthy(threading.Thread):
    """Asks *IDN? every 50 ms on its own connection and keeps the slowest reply."""

    def __init__(self, sim):
        super().__init__(daemon=True)
        self.sock, self.worst, self.failed, self.done = sim.connect(), 0.0, 0, threading.Event()

    def run(self):
        while not self.done.is_set():
            t0 = time.monotonic()
            try:
                self.sock.sendall(b"*IDN?\n")
                reply = b""
                while not reply.endswith(b"\n"):
                    piece = self.sock.recv(256)
                    if not piece:
                        raise OSError("closed")
                    reply += piece
            except OSError:
                self.failed += 1
            self.worst = max(self.worst, time.monotonic() - t0)
            self.done.wait(0.05)


def read_reply(sock, limit_s=20):
    sock.settimeout(limit_s)
    got = bytearray()
    while not got.endswith(b"\n"):
        piece = sock.recv(1 << 20)
        if not piece:
            break
        got += piece
    return bytes(got)


def rpc(sock, procedure, args):
    call = struct.pack(">10I", 1, 0, 2, 0x0607AF, 1, procedure, 0, 0, 0, 0) + args
    sock.sendall(struct.pack(">I", 0x80000000 | len(call)) + call)
    length = struct.unpack(">I", sock.recv(4))[0] & 0x7FFFFFFF
    reply = b""
    while len(reply) < length:
        reply += sock.recv(length - len(reply))
    return reply


def opaque(data):
    return struct.pack(">I", len(data)) + data + b"\0" * (-len(data) % 4)


def relative_headers(sim):
    s = sim.connect()
    line = "A:B" + ";C:D" * 16380
    s.sendall(line.encode() + b"\n*OPC?\n")
    read_reply(s)
    return f"a {len(line)}-byte line of relative headers, run"


def one_line_of_large_queries(sim):
    s = sim.connect()
    s.sendall(b"SENS:SWE:POIN 3600;:FORM ASC\n" + b"SENS:FREQ:DATA?" + b";DATA?" * 10830 + b"\n")
    time.sleep(8)  # never read meanwhile
    got = len(read_reply(s))
    s.sendall(b"SYST:ERR?\n")
    return f"10,831 queries of 3,600 points in one line: {got / 2**20:.1f} MiB answered; then {read_reply(s)[:40]!r}"


def many_traces(sim):
    s = sim.connect()
    s.sendall(b"".join(b"CALC:PAR:DEF 't%d',S21\n" % i for i in range(100000)) + b"CALC:PAR:CAT?\n")
    return f"100,000 trace definitions: catalogue of {len(read_reply(s, 60))} bytes"


def every_slot_taken(sim):
    t0 = time.monotonic()
    held = [sim.connect(sim.core if i % 3 == 2 else sim.port) for i in range(300)]
    print(f"    (300 connections made in {time.monotonic() - t0:.1f} s)")
    for i, h in enumerate(held):
        if i % 3 == 1:
            h.sendall(b"SENS:FREQ:STA")
    time.sleep(0.5)
    t0 = time.monotonic()
    s = sim.connect()
    s.sendall(b"*IDN?\n")
    read_reply(s)
    raw = time.monotonic() - t0
    core = sim.connect(sim.core)
    t0 = time.monotonic()
    error, = struct.unpack(">i", rpc(core, 10, struct.pack(">3I", 1, 0, 0) + opaque(b"inst0"))[24:28])
    return f"300 idle or half-sent connections: a newcomer's *IDN? in {raw * 1000:.1f} ms, " \
           f"create_link error {error} in {(time.monotonic() - t0) * 1000:.1f} ms"


def greedy_readers(sim):
    greedy = []
    for _ in range(40):
        g = sim.connect()
        g.sendall(b"SENS:SWE:POIN 100001;:FORM ASC\nCALC:DATA? SDATA\nCALC:DATA? SDATA\nCALC:DATA? SDATA\n")
        greedy.append(g)
    time.sleep(1)
    s = sim.connect()
    t0 = time.monotonic()
    s.sendall(b"CALC:DATA? SDATA\n")
    s.settimeout(5)
    try:
        s.recv(64)
        read_reply(s)
        what = "its data"
    except socket.timeout:  # refused: the error queue says why
        s.sendall(b"SYST:ERR?\n")
        what = read_reply(s)[:40]
    return f"40 clients asking three 100,001-point traces, never reading: another's query got {what!r} " \
           f"after {time.monotonic() - t0:.2f} s"


def main():
    for abuse in (relative_headers, one_line_of_large_queries, many_traces, every_slot_taken, greedy_readers):
        sim = Sim()
        before = kib(sim.proc.pid, "VmRSS")
        healthy = Healthy(sim)
        healthy.start()
        t0 = time.monotonic()
        try:
            said = abuse(sim)
        except OSError as e:
            said = f"the abuse itself failed: {e}"
        took = time.monotonic() - t0
        healthy.done.set()
        healthy.join(30)
        peak = kib(sim.proc.pid, "VmHWM")
        print(f"{abuse.__name__}: {said}")
        print(f"    vnasim resident {before / 1024:.1f} MiB before, peak {peak / 1024:.1f} MiB; "
              f"healthy *IDN? slowest {healthy.worst * 1000:.0f} ms ({healthy.failed} failed); {took:.1f} s")
        sim.stop()


if __name__ == "__main__":
    main()
