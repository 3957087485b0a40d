#!/usr/bin/python3
"""The client's S11 dialogue from pyvisa, over VXI-11 (TCPIP::127.0.0.1::inst0::INSTR, found
through vnasim's portmapper) and over the raw socket, against one vnasim: the median time of a
whole dialogue (open, set-up, sweep, 101-point binary read, close) and of one query, for each,
through each VISA implementation named: "@py" (pyvisa-py) or the path of a VISA library (ours,
loaded by pyvisa's ctypes backend).

    bench/vxi11_dialogue.py PATH/TO/vnasim [ROUNDS [BACKEND...]]      (default: @py)

The portmapper needs port 111: run it through scripts/in-private-net.sh (bench/run.sh does).
"""
import statistics
import subprocess
import sys
import time
import warnings

import pyvisa

SETUP = ("*RST", "*CLS", ":CALCulate:PARameter:DELete:ALL", ':CALCulate:PARameter:DEFine "Trc_S11",S11',
         ":SENSe:BANDwidth 10000", "SOURce:POWer -10", "SENSe:FREQuency:STARt 100.000000MHz;STOP 12000.000000MHz",
         "SENSe:SWEEp:POINts 101")


def dialogue(rm, resource):
    inst = rm.open_resource(resource, read_termination="\n", write_termination="\n")
    inst.timeout = 5000
    for command in SETUP:
        inst.write(command)
    inst.query("SYSTem:ERRor?")
    for command in ("INITiate:CONTinuous OFF", ":SENSe:SWEep:TYPE LINear", ":INITiate:IMMediate"):
        inst.write(command)
    inst.query("*OPC?")
    inst.write(':CALCulate:PARameter:SELect "Trc_S11"')
    inst.write(":FORMat REAL,64")
    values = inst.query_binary_values(":CALCulate:DATA? SDATA", datatype="d", is_big_endian=False)
    assert len(values) == 202
    inst.close()


def query_ms(rm, resource, rounds):
    inst = rm.open_resource(resource, read_termination="\n", write_termination="\n")
    inst.timeout = 5000
    times = []
    for _ in range(rounds):
        t0 = time.perf_counter()
        inst.query("*IDN?")
        times.append((time.perf_counter() - t0) * 1000)
    inst.close()
    return statistics.median(times)


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    vnasim = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    sim = subprocess.Popen([vnasim, "--port", "0", "--vxi11-port", "0", "--sweep-time-scale", "0"],
                           stdout=subprocess.PIPE, text=True)
    try:
        lines = [sim.stdout.readline() for _ in range(3)]
        if "portmapper on port 111" not in lines[2]:
            raise SystemExit("vnasim has no portmapper on port 111: " + "".join(lines))
        port = int(lines[0].strip().rsplit(":", 1)[1])
        resources = {"VXI-11 (inst0::INSTR)": "TCPIP::127.0.0.1::inst0::INSTR",
                     "raw socket (::SOCKET)": f"TCPIP::127.0.0.1::{port}::SOCKET"}
        for backend in sys.argv[3:] or ["@py"]:
            print(f"  through {'pyvisa-py' if backend == '@py' else backend}:")
            rm = pyvisa.ResourceManager(backend)
            for name, resource in resources.items():
                dialogue(rm, resource)  # warm-up
                times = []
                for _ in range(rounds):
                    t0 = time.perf_counter()
                    dialogue(rm, resource)
                    times.append((time.perf_counter() - t0) * 1000)
                print(f"    {name:24s} dialogue {statistics.median(times):7.2f} ms   "
                      f"*IDN? {query_ms(rm, resource, 200):6.3f} ms   (medians, {rounds} dialogues, 200 queries)")
            rm.close()
    finally:
        sim.terminate()
        sim.wait()


if __name__ == "__main__":
    main()
