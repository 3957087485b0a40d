#!/usr/bin/python3
"""What a user would write instead: the same dialogue with pyvisa and its pure-Python backend,
printing the same listing."""
import sys

import pyvisa

rm = pyvisa.ResourceManager("@py")
inst = rm.open_resource("TCPIP::localhost::8888::SOCKET", read_termination="\n", write_termination="")
inst.timeout = 5000
out = sys.stdout.buffer

for command in (b"*RST\r\n", b"*CLS\r\n", b":CALCulate:PARameter:DELete:ALL\n",
                b':CALCulate:PARameter:DEFine "Trc_S11",S11\n', b":SENSe:BANDwidth 10000\n",
                b"SOURce:POWer -10\n", b"SENSe:FREQuency:STARt 100.000000MHz;STOP 12000.000000MHz\n",
                b"SENSe:SWEEp:POINts 101\n"):
    inst.write_raw(command)
inst.write_raw(b"SYSTem:ERRor?\n")
error = inst.read()
out.write(b"Error: " + error.encode() + b"\r\n\r\r\n")
for command in (b"INITiate:CONTinuous OFF\n", b":SENSe:SWEep:TYPE LINear\n", b":INITiate:IMMediate\n"):
    inst.write_raw(command)
inst.write_raw(b"*OPC?\n")
inst.read()
out.write(b"Data ready\r\r\n")
for command in (b':CALCulate:PARameter:SELect "Trc_S11"\n', b":FORMat REAL,64\n"):
    inst.write_raw(command)
inst.write_raw(b":CALCulate:DATA? SDATA\n")
values = inst.read_binary_values(datatype="d", is_big_endian=False, header_fmt="ieee", expect_termination=True)
for i in range(101):
    out.write(b"%g MHz\tRe: %f\tIm: %f\r\r\n" % (100.0 + 119.0 * i, values[2 * i], values[2 * i + 1]))
inst.close()
rm.close()
