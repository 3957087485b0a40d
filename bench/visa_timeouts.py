#!/usr/bin/python3
"""How long a libs11visa read that times out takes, against what was asked: over SOCKET and INSTR,
against a live peer (vnasim, asked nothing: over VXI-11 it times the read out itself; or sent a
command it does not answer, so that the read waits inside the receive on Linux), a stalled
one (a VXI-11 device that never answers device_read) and a late one (it answers a second after
the timeout it was given). The library is called through ctypes; a call costs some 10 µs more
than from C, nothing beside a timeout.

    bench/visa_timeouts.py PATH/TO/libs11visa.so.1 PATH/TO/vnasim [ROUNDS]
    bench/visa_timeouts.py --program "COMMAND..." PATH/TO/vnasim [ROUNDS]

The second form measures through a C program (bench/visa_timeouts.c) that COMMAND runs: a build
of the library that Python cannot load (arm64 or s390x under qemu-user, Windows under wine; see
bench/emulated_timeouts.sh). The reads a close ends are measured in the first form only.

The portmapper needs port 111: run it through scripts/in-private-net.sh (bench/run.sh does).
"""
import ctypes
import shlex
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time

VI_ATTR_TMO_VALUE = 0x3FFF001A
ASKED_MS = (10, 100, 500)


class Program:
    """The same measure through bench/visa_timeouts.c, run by a command line."""

    def __init__(self, command):
        self.command = shlex.split(command)

    def taken_ms(self, resource, asked, rounds, command=b""):
        args = [resource, str(asked), str(rounds)] + ([command.decode().rstrip("\n")] if command else [])
        run = subprocess.run(self.command + args, capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            raise SystemExit(f"{' '.join(self.command)} failed: {run.stderr.strip()}")
        median, worst = run.stdout.split()[-2:]
        return float(median), float(worst)


class Library:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.rm = ctypes.c_uint32()
        assert self.lib.viOpenDefaultRM(ctypes.byref(self.rm)) == 0

    def taken_ms(self, resource, asked, rounds, command=b""):
        vi = ctypes.c_uint32()
        st = self.lib.viOpen(self.rm, resource.encode(), 0, 0, ctypes.byref(vi))
        if st != 0:
            raise SystemExit(f"cannot open {resource}: status {st & 0xFFFFFFFF:#x}")
        self.lib.viSetAttribute(vi, VI_ATTR_TMO_VALUE, asked)
        buf = ctypes.create_string_buffer(64)
        got = ctypes.c_uint32()
        times = []
        for _ in range(rounds):
            if command:
                assert self.lib.viWrite(vi, command, len(command), ctypes.byref(got)) == 0
            t0 = time.perf_counter()
            st = self.lib.viRead(vi, buf, 64, ctypes.byref(got)) & 0xFFFFFFFF
            times.append((time.perf_counter() - t0) * 1000)
            assert st == 0xBFFF0015, f"{st:#x}"  # VI_ERROR_TMO
        self.lib.viClose(vi)
        return statistics.median(times), max(times)

    def close_ends_read_ms(self, resource, rounds):
        """How long after viClose from another thread a read blocked on a silent peer returns."""
        times = []
        for _ in range(rounds):
            vi = ctypes.c_uint32()
            assert self.lib.viOpen(self.rm, resource.encode(), 0, 0, ctypes.byref(vi)) == 0
            self.lib.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10000)
            ended = []
            reader = threading.Thread(target=lambda: (self.lib.viRead(vi, ctypes.create_string_buffer(64), 64, None),
                                                      ended.append(time.perf_counter())))
            reader.start()
            time.sleep(0.1)
            t0 = time.perf_counter()
            self.lib.viClose(vi)
            reader.join()
            times.append((ended[0] - t0) * 1000)
        return statistics.median(times), max(times)


# A VXI-11 device from the protocol's facts: ONC RPC records on TCP, XDR numbers.
def records(conn):
    data = b""
    while True:
        while len(data) >= 4:
            head = struct.unpack(">I", data[:4])[0]
            size = head & 0x7FFFFFFF
            if len(data) < 4 + size:
                break
            yield data[4:4 + size]
            data = data[4 + size:]
        chunk = conn.recv(65536)
        if not chunk:
            return
        data += chunk


def reply(conn, xid, results):
    body = struct.pack(">IIIIII", xid, 1, 0, 0, 0, 0) + results
    try:
        conn.sendall(struct.pack(">I", 0x80000000 | len(body)) + body)
    except OSError:
        pass  # the client has gone: a late reply is for nobody


def call_of(record):
    xid, _, _, prog, _, proc = struct.unpack(">IIIIII", record[:24])
    cred_len = struct.unpack(">I", record[28:32])[0]
    at = 32 + cred_len
    verf_len = struct.unpack(">I", record[at + 4:at + 8])[0]
    return xid, prog, proc, record[at + 8 + verf_len:]


class FakeDevice:
    """late_ms None: device_read is never answered; else answered that long after its io_timeout."""

    def __init__(self, late_ms):
        self.late_ms = late_ms
        self.core = socket.create_server(("127.0.0.1", 0))
        self.abort = socket.create_server(("127.0.0.1", 0))
        self.mapper = socket.create_server(("127.0.0.1", 111), reuse_port=False)
        for server, serve in ((self.core, self.serve_core), (self.abort, self.serve_abort),
                              (self.mapper, self.serve_mapper)):
            threading.Thread(target=self.accepting, args=(server, serve), daemon=True).start()

    def accepting(self, server, serve):
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    def serve_mapper(self, conn):
        for record in records(conn):
            reply(conn, call_of(record)[0], struct.pack(">I", self.core.getsockname()[1]))

    def serve_abort(self, conn):
        for record in records(conn):
            reply(conn, call_of(record)[0], struct.pack(">i", 0))

    def serve_core(self, conn):
        for record in records(conn):
            xid, _, proc, args = call_of(record)
            if proc == 10:  # create_link
                reply(conn, xid, struct.pack(">iiII", 0, 1, self.abort.getsockname()[1], 1024))
            elif proc == 12:  # device_read
                if self.late_ms is None:
                    continue
                io_timeout = struct.unpack(">I", args[8:12])[0]
                time.sleep((io_timeout + self.late_ms) / 1000)
                reply(conn, xid, struct.pack(">iiI", 15, 0, 0))  # an I/O timeout, late
            else:
                reply(conn, xid, struct.pack(">i", 0))

    def close(self):
        for s in (self.core, self.abort, self.mapper):
            s.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread; a bare close would not
            s.close()


def table_row(name, lib, resource, rounds, command=b"", asked_ms=ASKED_MS):
    cells = []
    for asked in asked_ms:
        median, worst = lib.taken_ms(resource, asked, rounds, command)
        cells.append(f"{asked:4d} → {median:7.1f} ({worst:7.1f})")
    print(f"  {name:26s} " + "   ".join(cells))


def main():
    args = sys.argv[1:]
    program = None
    if args[:1] == ["--program"]:
        program, args = args[1], args[2:]
    library, vnasim = (None, args[0]) if program else (args[0], args[1])
    rest = args[1:] if program else args[2:]
    rounds = int(rest[0]) if rest else 10
    lib = Program(program) if program else Library(library)
    print(f"  asked → taken ms, median (worst) of {rounds} reads")
    sim = subprocess.Popen([vnasim, "--port", "0", "--vxi11-port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        lines = [sim.stdout.readline() for _ in range(3)]
        if "portmapper on port 111" not in lines[2]:
            raise SystemExit("vnasim has no portmapper on port 111: " + "".join(lines))
        port = int(lines[0].strip().rsplit(":", 1)[1])
        table_row("SOCKET, live (vnasim)", lib, f"TCPIP::127.0.0.1::{port}::SOCKET", rounds)
        table_row("INSTR, live (vnasim)", lib, "TCPIP::127.0.0.1::inst0::INSTR", rounds)
        table_row("SOCKET, after *CLS", lib, f"TCPIP::127.0.0.1::{port}::SOCKET", rounds, b"*CLS\n",
                  ASKED_MS + (2000,))
        for name, resource in (() if program else (("SOCKET", f"TCPIP::127.0.0.1::{port}::SOCKET"),
                                                   ("INSTR", "TCPIP::127.0.0.1::inst0::INSTR"))):
            median, worst = lib.close_ends_read_ms(resource, rounds)
            print(f"  {name} read blocked on vnasim, ended by viClose from another thread: "
                  f"{median:.2f} ms after it ({worst:.2f} worst)")
    finally:
        sim.terminate()
        sim.wait()
    for name, late in (("INSTR, stalled (never)", None), ("INSTR, late (+1 s)", 1000)):
        device = FakeDevice(late)
        try:
            table_row(name, lib, "TCPIP::127.0.0.1::inst0::INSTR", rounds)
        finally:
            device.close()


if __name__ == "__main__":
    main()
