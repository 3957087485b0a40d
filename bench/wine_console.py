#!/usr/bin/python3
"""The Windows client's listing on a console: how many bytes reach a pseudo-terminal used as
wine's console, against the listing's own bytes, and how long the listing takes to appear.

    bench/wine_console.py S11SWEEP_EXE VNASIM [ROUNDS]

vnasim (the Linux one) is started on port 8888; the client runs under wine with the pseudo-
terminal as its console and its standard output. A console that is written one character at a
time draws far more than the listing (wine redraws the cursor for every write) and visibly types
the listing out.
"""
import os
import pty
import re
import select
import signal
import statistics
import subprocess
import sys
import time

LAST_LINE = b"12000MHz"
# What the console adds around the text: cursor hiding and showing, moves (also in place of
# blanks and tabs, which are compared without), line clearing.
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def read_until_listing_end(fd, timeout_s):
    """Reads the console until the last listing line is complete; (bytes, s from first to last line)."""
    got = bytearray()
    first = None
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        got += chunk
        text = CONTROL.sub(b"", bytes(got)).replace(b" ", b"")
        if first is None and b"100MHz" in text:
            first = time.monotonic()
        at = text.rfind(LAST_LINE)
        if at >= 0 and b"\n" in text[at:]:
            return bytes(got), time.monotonic() - (first or time.monotonic())
    raise RuntimeError("the listing did not complete: %r" % bytes(got[-200:]))


def one_run(exe):
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("wine", ["wine", exe])
    try:
        console, spread = read_until_listing_end(fd, 60)
        os.write(fd, b"k")  # end the key wait
        os.waitpid(pid, 0)
        return len(console), spread
    finally:
        os.close(fd)


def listing_bytes(exe):
    """The listing's own bytes: the same client with its output redirected."""
    out = subprocess.run(["wine", exe], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=True, timeout=60).stdout
    return len(out)


def main():
    exe, vnasim = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    os.environ.setdefault("WINEDEBUG", "-all")
    sim = subprocess.Popen([vnasim, "--port", "8888", "--no-vxi11", "--sweep-time-scale", "0"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.5)
        own = listing_bytes(exe)
        runs = [one_run(exe) for _ in range(rounds)]
    finally:
        sim.send_signal(signal.SIGINT)
        sim.wait()
    drawn = statistics.median(r[0] for r in runs)
    spread = statistics.median(r[1] for r in runs)
    print("listing's own bytes:            %d" % own)
    print("bytes on the console (median):  %d  (%.1fx)" % (drawn, drawn / own))
    print("first to last line (median):    %.3f s  (%d runs)" % (spread, rounds))


if __name__ == "__main__":
    main()
