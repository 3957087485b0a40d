#!/usr/bin/python3
"""What an acknowledgement costs a pyvisa-py script with default settings (Nagle on): 40 x (write
"FORM ASC", query "*OPC?") against vnasim, once as it runs and once with --delayed-ack, and the
median time per pair of each.

    ack_pairs.py PATH/TO/vnasim [ROUNDS]
    ack_pairs.py PATH/TO/vnasim.exe [ROUNDS]      (the Windows build, under wine)
"""
import statistics
import subprocess
import sys
import time

import pyvisa

PAIRS = 40


def median_pair_ms(vnasim, extra, rounds):
    command = ["wine", vnasim] if vnasim.endswith(".exe") else [vnasim]
    sim = subprocess.Popen([*command, "--port", "0", "--no-vxi11", *extra], stdout=subprocess.PIPE, text=True)
    try:
        port = int(sim.stdout.readline().strip().rsplit(":", 1)[1])
        rm = pyvisa.ResourceManager("@py")
        vna = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n",
                               write_termination="\n")
        vna.timeout = 5000
        per_pair = []
        for _ in range(rounds):
            t0 = time.perf_counter()
            for _ in range(PAIRS):
                vna.write("FORM ASC")
                vna.query("*OPC?")
            per_pair.append((time.perf_counter() - t0) / PAIRS * 1000)
        vna.close()
        rm.close()
        return statistics.median(per_pair)
    finally:
        sim.terminate()
        sim.wait(timeout=5)


def main():
    vnasim = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    quick = median_pair_ms(vnasim, [], rounds)
    delayed = median_pair_ms(vnasim, ["--delayed-ack"], rounds)
    print(f"pyvisa-py, {PAIRS} x (write FORM ASC, query *OPC?), median of {rounds} rounds:")
    print(f"  acknowledged at once        {quick:8.2f} ms per pair  (goal: below 2 ms)")
    print(f"  acknowledgements delayed    {delayed:8.2f} ms per pair  (vnasim --delayed-ack)")


if __name__ == "__main__":
    main()
