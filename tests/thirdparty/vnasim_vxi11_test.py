#!/usr/bin/python3
"""vnasim over VXI-11 as LAN automation scripts open it: pyvisa-py with TCPIP::127.0.0.1::inst0::INSTR
(found through the portmapper on port 111), and lxi-tools, whose default protocol is VXI-11.

    vnasim_vxi11_test.py PATH/TO/vnasim [unittest arguments]
    vnasim_vxi11_test.py PATH/TO/vnasim.exe ...     (the Windows build, run under wine)

Port 111 must be free to bind: run it through scripts/in-private-net.sh.
"""
import signal
import subprocess
import sys
import unittest
import warnings

import pyvisa
from pyvisa_py.protocols import rpc, vxi11

from clean_start import start_programs_as_from_a_login_shell
from visa_backend import resource_manager
from waiting import wait_until

VNASIM = None  # the command that starts vnasim
INSTR = "TCPIP::127.0.0.1::inst0::INSTR"
CORE_PROGRAM = 0x0607AF


class Vnasim:
    """vnasim serving VXI-11 (portmapper on 111) beside its raw socket."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([*VNASIM, "--port", "0", "--vxi11-port", "0", *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        lines = [self.proc.stdout.readline() for _ in range(3)]
        if "portmapper on port 111" not in lines[2]:
            raise RuntimeError("vnasim did not start with its portmapper: " + "".join(lines) + self.proc.stderr.read())
        self.port = int(lines[0].strip().rsplit(":", 1)[1])
        self.rm = resource_manager()

    def open(self):
        inst = self.rm.open_resource(INSTR, read_termination="\n", write_termination="\n")
        inst.timeout = 5000
        return inst

    def open_raw(self):
        inst = self.rm.open_resource(f"TCPIP::127.0.0.1::{self.port}::SOCKET",
                                     read_termination="\n", write_termination="\n")
        inst.timeout = 5000
        return inst

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        _, err = self.proc.communicate(timeout=5)
        if self.proc.returncode != 0 or "Sanitizer" in err:
            raise AssertionError("vnasim did not stop cleanly: " + err)


class Vxi11Sessions(unittest.TestCase):
    def setUp(self):
        self.sim = Vnasim("--sweep-time-scale", "0.01", "--noise", "-50", "--noise-seed", "1")
        self.vna = self.sim.open()
        self.vna.write("*RST;*CLS")

    def tearDown(self):
        self.vna.close()
        self.sim.stop()

    def test_the_s11_dialogue_reads_what_the_raw_socket_reads(self):
        self.assertIn("VNASIM", self.vna.query("*IDN?"))
        vna = self.vna
        vna.write(":CALCulate:PARameter:DELete:ALL")
        vna.write(':CALCulate:PARameter:DEFine "Trc_S11",S11')
        vna.write(":SENSe:BANDwidth 10000;:SOURce:POWer -10")
        vna.write("SENSe:FREQuency:STARt 100MHz;STOP 12GHz;:SENSe:SWEep:POINts 101")
        self.assertEqual(vna.query("SYSTem:ERRor?"), '0,"No error"')
        vna.write("INITiate:CONTinuous OFF;:INITiate:IMMediate")
        self.assertEqual(vna.query("*OPC?"), "1")
        vna.write(':CALCulate:PARameter:SELect "Trc_S11";:FORMat REAL,64;:FORMat:BORDer SWAPped')
        over_vxi11 = vna.query_binary_values(":CALCulate:DATA? SDATA", datatype="d", is_big_endian=False)
        raw = self.sim.open_raw()
        try:  # the same held sweep through the other transport
            raw.write(':CALCulate:PARameter:SELect "Trc_S11";:FORMat REAL,64;:FORMat:BORDer SWAPped')
            over_raw = raw.query_binary_values(":CALCulate:DATA? SDATA", datatype="d", is_big_endian=False)
        finally:
            raw.close()
        self.assertEqual(len(over_vxi11), 202)
        self.assertEqual(over_vxi11, over_raw)

    def test_a_file_uploaded_over_vxi11_is_the_file_the_raw_socket_downloads(self):
        payload = bytes(range(256)) * 800  # 200 KiB, LFs and all, in several device_writes
        self.vna.write_binary_values("MMEM:DATA 'up.bin',", payload, datatype="B")
        self.assertEqual(self.vna.query("SYST:ERR?"), '0,"No error"')
        raw = self.sim.open_raw()
        try:
            self.assertEqual(raw.query_binary_values("MMEM:DATA? 'up.bin'", datatype="B", container=bytes), payload)
        finally:
            raw.close()

    def test_read_stb_is_the_status_byte(self):
        self.assertEqual(self.vna.read_stb() & 4, 0)
        self.vna.write("NO:SUCH:COMMand")
        self.assertEqual(self.vna.read_stb() & 4, 4)  # the error queue is not empty
        self.assertTrue(self.vna.query("SYST:ERR?").startswith("-113,"))
        self.assertEqual(self.vna.read_stb() & 4, 0)

    def test_read_stb_shows_a_sweep_that_ends_while_nothing_is_sent(self):
        # The programming guides' pattern: *OPC (or the OPERation register) into the status byte,
        # start the sweep, then poll the status byte: no command is sent while polling.
        for setup, bits in (("*ESE 1;*SRE 32;:INIT;*OPC", 32 | 64),
                             ("STAT:OPER:PTR 0;NTR 8;ENAB 8;*SRE 128;:INIT", 128 | 64)):
            with self.subTest(setup):
                self.vna.query("*RST;*CLS;:INIT:CONT OFF;:ABOR;:SENS:SWE:TIME 0.05;:STAT:OPER:EVEN?;*ESR?")
                self.vna.write(setup)
                wait_until(lambda: self.vna.read_stb() & bits == bits, f"status byte bits {bits}")
                self.assertEqual(self.vna.read_stb() & bits, bits)

    def test_a_link_is_its_own_connections_alone(self):
        # Two clients, each on its own core-channel connection: the second names the first's link.
        owner, other = vxi11.CoreClient("127.0.0.1"), vxi11.CoreClient("127.0.0.1")
        try:
            error, link, _, _ = owner.create_link(1, True, 0, "inst0")  # and takes the lock
            self.assertEqual(error, 0)
            self.assertEqual(owner.device_write(link, 1000, 0, 8, b"*IDN?\n")[0], 0)
            invalid = vxi11.ErrorCodes.invalid_link_identifier
            self.assertEqual(other.device_read(link, 1000, 500, 0, 0, 0)[0], invalid)
            self.assertEqual(other.device_unlock(link), invalid)
            self.assertEqual(other.destroy_link(link), invalid)
            error, _, data = owner.device_read(link, 1000, 1000, 0, 0, 0)  # its reply, still there
            self.assertEqual((error, data[:16]), (0, b"Simulated,VNASIM"))
            self.assertEqual(owner.device_unlock(link), 0)  # and its lock
            self.assertEqual(owner.destroy_link(link), 0)
        finally:
            owner.close()
            other.close()

    def test_clear_releases_a_pending_opc(self):
        self.vna.write("INIT:CONT OFF;:TRIG:SOUR BUS;:INIT")
        self.vna.write("*OPC?")  # waits for a trigger that does not come
        self.vna.clear()
        self.assertIn("VNASIM", self.vna.query("*IDN?"))  # not the *OPC? reply: it is gone
        self.vna.assert_trigger()  # device_trigger: the armed sweep runs
        self.assertEqual(self.vna.query("*OPC?;:SYST:ERR?"), '1;0,"No error"')

    def test_a_timed_out_read_leaves_the_reply_for_the_next(self):
        self.vna.timeout = 300
        with self.assertRaises(pyvisa.VisaIOError) as nothing_asked:
            self.vna.read()
        self.assertEqual(nothing_asked.exception.error_code, pyvisa.constants.StatusCode.error_timeout)
        self.vna.timeout = 5000
        self.assertTrue(self.vna.query("SYST:ERR?").startswith("-420,"))
        self.vna.write("INIT:CONT OFF;:TRIG:SOUR BUS;:INIT;*OPC?")
        self.vna.timeout = 300
        with self.assertRaises(pyvisa.VisaIOError):
            self.vna.read()
        self.vna.assert_trigger()
        self.assertEqual(self.vna.read(), "1")

    def test_an_exclusive_lock_holds_off_a_second_session(self):
        other = self.sim.open()
        try:
            self.vna.lock_excl()
            with self.assertRaises(pyvisa.VisaIOError) as refused:
                other.lock_excl()
            self.assertEqual(refused.exception.error_code, pyvisa.constants.StatusCode.error_resource_locked)
            with self.assertRaises(pyvisa.VisaIOError):
                other.write("*CLS")
            self.assertIn("VNASIM", self.vna.query("*IDN?"))  # the holder goes on
            self.vna.unlock()
            other.lock_excl()
            self.assertIn("VNASIM", other.query("*IDN?"))
            other.unlock()
        finally:
            other.close()

    def test_the_portmapper_answers_over_udp_too(self):
        pmap = rpc.UDPPortMapperClient("127.0.0.1")
        try:
            core = pmap.get_port((CORE_PROGRAM, 1, rpc.IPPROTO_TCP, 0))
            self.assertGreater(core, 0)
            self.assertEqual(pmap.get_port((CORE_PROGRAM, 1, rpc.IPPROTO_UDP, 0)), 0)
        finally:
            pmap.close()


class LxiTools(unittest.TestCase):
    """lxi speaks VXI-11 unless told otherwise."""

    @classmethod
    def setUpClass(cls):
        cls.sim = Vnasim("--sweep-time-scale", "0")

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def lxi(self, *args):
        run = subprocess.run(["lxi", "scpi", "-a", "127.0.0.1", *args], capture_output=True, timeout=30)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_a_query(self):
        self.assertIn(b"Simulated,VNASIM", self.lxi("*IDN?"))

    def test_a_binary_query_gives_the_block_the_raw_socket_gives(self):
        self.lxi("SENS:SWE:POIN 5;:INIT:CONT OFF;:INIT;*WAI")
        dump = self.lxi("-x", ":FORM REAL,64;:FORM:BORD SWAP;:CALC:DATA? SDATA").decode()
        over_vxi11 = bytes(int(h, 16) for h in dump.split())
        raw = self.sim.open_raw()
        try:
            raw.write(":FORM REAL,64;:FORM:BORD SWAP;:CALC:DATA? SDATA")
            over_raw = raw.read_raw()
        finally:
            raw.close()
        self.assertTrue(over_vxi11.startswith(b"#280"), over_vxi11[:8])
        self.assertEqual(over_vxi11, over_raw)


if __name__ == "__main__":
    warnings.simplefilter("ignore", DeprecationWarning)
    path = sys.argv.pop(1)
    start_programs_as_from_a_login_shell()
    VNASIM = ["wine", path] if path.endswith(".exe") else [path]
    unittest.main()
