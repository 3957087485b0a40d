#!/usr/bin/python3
"""vnasim as automation scripts see it: pyvisa with its pure-Python backend, written the way VNA
programming guides write them, and scikit-rf writing the Touchstone file that vnasim replays.

    vnasim_pyvisa_test.py PATH/TO/vnasim [unittest arguments]
    vnasim_pyvisa_test.py PATH/TO/vnasim.exe ...     (the Windows build, run under wine)
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import numpy as np
import pyvisa

from clean_start import start_programs_as_from_a_login_shell
from visa_backend import resource_manager
from waiting import wait_until

VNASIM = None  # the command that starts vnasim


def vnasim_command(path):
    return ["wine", path] if path.endswith(".exe") else [path]


class Vnasim:
    """vnasim on a free port, stopped as Ctrl-C stops it (wine turns SIGINT into the console's
    Ctrl-C); it must stop cleanly."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([*VNASIM, "--port", "0", "--no-vxi11", *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if "listening on" not in line:
            raise RuntimeError("vnasim did not start: " + line + self.proc.stderr.read())
        self.port = int(line.strip().rsplit(":", 1)[1])

    def open(self):
        rm = resource_manager()
        inst = rm.open_resource(f"TCPIP::127.0.0.1::{self.port}::SOCKET",
                                read_termination="\n", write_termination="\n")
        inst.timeout = 5000
        return inst

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        _, err = self.proc.communicate(timeout=5)
        if self.proc.returncode != 0 or "Sanitizer" in err:
            raise AssertionError("vnasim did not stop cleanly: " + err)


class ScriptsOfTheUsualShape(unittest.TestCase):
    def setUp(self):
        self.sim = Vnasim("--sweep-time-scale", "0.01", "--noise", "-50", "--noise-seed", "1")
        self.vna = self.sim.open()
        self.vna.write("*RST;*CLS")

    def tearDown(self):
        self.vna.close()
        self.sim.stop()

    def test_identity_and_compound_queries(self):
        self.assertEqual(self.vna.query("*IDN?").split(",")[1], "VNASIM")
        self.vna.write("SENS:FREQ:STAR 1GHz;STOP 3GHz")
        start, stop = (float(v) for v in self.vna.query("SENS:FREQ:STAR?;STOP?").split(";"))
        self.assertEqual((start, stop), (1e9, 3e9))
        # Every later reply still belongs to its own query.
        self.assertEqual(float(self.vna.query("SENS:FREQ:CENT?")), 2e9)
        self.assertEqual(int(self.vna.query("SENS:SWE:POIN?")), 201)

    def test_min_max_and_coupled_frequencies(self):
        self.assertEqual(float(self.vna.query("SENS:FREQ:STAR? MIN")), 100e3)
        self.assertEqual(float(self.vna.query("SENS:FREQ:STOP? MAX")), 20e9)
        self.vna.write("SENS:SWE:POIN MAX")
        self.assertEqual(int(self.vna.query("SENS:SWE:POIN?")), 100001)
        self.vna.write("SENS:FREQ:STOP 2GHz")
        self.vna.write("SENS:FREQ:STAR 5GHz")  # beyond the stop: the stop moves, no error
        self.assertEqual(self.vna.query("SENS:FREQ:STAR?;STOP?"), "5000000000;5000000000")
        self.assertEqual(self.vna.query("SYST:ERR?"), '0,"No error"')

    def test_binary_values_in_both_byte_orders_and_ascii_values(self):
        self.vna.write("SENS:SWE:POIN 201;:INIT:CONT OFF;:INIT:IMM")
        self.assertEqual(self.vna.query("*OPC?"), "1")
        self.vna.write("CALC:PAR:SEL 'Trc1';:FORM REAL,64;:FORM:BORD SWAP")
        little = self.vna.query_binary_values("CALC:DATA? SDATA", datatype="d", is_big_endian=False)
        self.vna.write("FORM:BORD NORM")
        big = self.vna.query_binary_values("CALC:DATA? SDATA", datatype="d", is_big_endian=True)
        self.vna.write("FORM ASCii,0")
        text = self.vna.query_ascii_values("CALC:DATA? SDATA")
        self.assertEqual(len(little), 402)
        self.assertEqual(little, big)  # one held sweep: the same noise on every read
        np.testing.assert_allclose(text, little, rtol=1e-9, atol=1e-12)
        self.vna.write("FORM REAL,32")
        single = self.vna.query_binary_values("CALC:DATA? FDATA", datatype="f", is_big_endian=True)
        complex_trace = np.array(little[0::2]) + 1j * np.array(little[1::2])
        np.testing.assert_allclose(single, 20 * np.log10(np.abs(complex_trace)), rtol=1e-5)

    def test_error_queue_loop(self):
        self.vna.write("SENS:FREQ:STAR 30GHz")
        self.vna.write("NO:SUCH:COMMAND")
        self.vna.write("CALC:PAR:SEL 'a \"quoted\" name'")
        errors = []
        while True:
            code, message = self.vna.query("SYST:ERR?").split(",", 1)
            if int(code) == 0:
                break
            self.assertTrue(message.startswith('"') and message.endswith('"'), message)
            errors.append((int(code), message[1:-1].replace('""', '"')))
        self.assertEqual([c for c, _ in errors], [-222, -113, -224])
        self.assertEqual(errors[2][1], 'Illegal parameter value;no trace a "quoted" name')
        self.assertEqual(self.vna.query("*ESR?"), str(32 + 16))  # command and execution errors

    def test_abort_ends_a_long_sweep_and_answers_the_waiting_query(self):
        self.vna.write("INIT:CONT OFF;:SENS:SWE:POIN 20001;:SENS:BAND 10")  # 20 s at this scale
        self.assertGreater(float(self.vna.query("SENS:SWE:TIME?")), 10)
        self.vna.write("INIT")
        self.vna.write("ABOR")
        t0 = time.monotonic()
        self.assertEqual(self.vna.query("*OPC?"), "1")
        self.assertLess(time.monotonic() - t0, 2)

    def test_operation_complete_through_the_status_registers(self):
        self.vna.write("*ESE 1;*SRE 32;:INIT:CONT OFF;:SENS:SWE:POIN 101;:INIT;*OPC")
        wait_until(lambda: int(self.vna.query("*ESR?")) & 1, "the operation complete bit")
        self.assertEqual(int(self.vna.query("*STB?")), 0)  # the ESR read cleared the summary


class ControlSubsystems(unittest.TestCase):
    """Trigger, status registers, trace catalogue, sweep time and RF output, as a programming
    guide's examples use them."""

    def setUp(self):
        self.sim = Vnasim()
        self.vna = self.sim.open()
        self.vna.write("*RST;*CLS")

    def tearDown(self):
        self.vna.close()
        self.sim.stop()

    def test_bus_trigger_from_a_second_session_completes_the_first_sessions_wait(self):
        self.vna.write("INIT:CONT OFF;:TRIG:SOUR BUS;:SENS:SWE:POIN 201")
        self.assertEqual(self.vna.query("TRIG:SOUR?"), "BUS")
        self.vna.write("INIT")
        self.vna.write("*OPC?")  # answered only once the triggered sweep is over
        other = self.sim.open()
        try:
            self.assertEqual(other.query("STAT:OPER:COND?"), "32")  # waiting for a trigger
            other.write("*TRG")
            self.assertEqual(self.vna.read(), "1")
            self.assertEqual(other.query("SYST:ERR?"), '0,"No error"')
        finally:
            other.close()
        self.vna.write("*TRG")  # nothing armed now
        self.assertEqual(self.vna.query("SYST:ERR?"), '-211,"Trigger ignored;no sweep waits for a trigger"')

    def test_polling_the_sweeping_bit_of_a_sweep_of_set_time(self):
        self.vna.write("INIT:CONT OFF;:SENS:SWE:TIME 0.4")
        self.assertEqual(float(self.vna.query("SENS:SWE:TIME?")), 0.4)
        self.assertEqual(self.vna.query("SENS:SWE:TIME:AUTO?"), "0")
        self.vna.write("INIT")
        t0 = time.monotonic()
        polls = 0

        def sweep_over():
            nonlocal polls
            if int(self.vna.query("STAT:OPER:COND?")) & 8:
                polls += 1
                return False
            return True

        wait_until(sweep_over, "the sweeping bit to clear", every=0.02)
        self.assertGreater(polls, 3)  # seen set on the way
        self.assertGreaterEqual(time.monotonic() - t0, 0.4)  # it sweeps for the time it was given

    def test_service_request_summary_polled_through_the_status_byte(self):
        # The usual "tell me when the sweep is done" set-up: latch the falling edge of SWEeping.
        self.vna.write("INIT:CONT OFF;:STAT:PRES;:STAT:OPER:PTR 0;NTR 8;ENAB 8;*SRE 128")
        self.vna.write("SENS:SWE:TIME 0.2;:INIT")
        # A raw socket has no serial poll (pyvisa-py's read_stb refuses it): *STB? asks instead.
        def stb():
            return int(self.vna.query("*STB?"))
        wait_until(lambda: stb() & 128, "the OPERation summary bit")
        self.assertEqual(stb() & 64, 64)  # the master summary follows *SRE
        self.assertEqual(self.vna.query("STAT:OPER:EVEN?"), "8")
        self.assertEqual(stb() & 192, 0)  # reading the event register cleared it

    def test_a_block_parameter_is_taken_whole_and_error_entries_stay_printable(self):
        # pyvisa's own block writer; the data holds a ';' and a quote, which must not part the line.
        self.vna.write_binary_values("CALC:PAR:SEL ", [59, 39, 120], datatype="B")
        self.assertEqual(self.vna.query("SYST:ERR?"), '-104,"Data type error;#13;\'x"')
        self.assertEqual(self.vna.query("SYST:ERR?"), '0,"No error"')
        # A header of 60,000 bytes with control bytes in it: the entry quotes it printably, cut.
        self.vna.write("X" * 60000 + "\x1b\x07")
        entry = self.vna.query("SYST:ERR?")
        self.assertTrue(entry.startswith('-102,"Syntax error;XXX'), entry[:40])
        self.assertTrue(entry.endswith('..."'), entry[-20:])
        self.assertLessEqual(len(entry) - len('-102,""'), 255)
        self.assertTrue(entry.isprintable() and entry.isascii())

    def test_trace_catalogue_select_and_delete(self):
        self.vna.write("CALC:PAR:DEF 'Refl',S11;:CALC:PAR:DEF 'Thru',S21")
        names = self.vna.query("CALC:PAR:CAT?").strip('"').split(",")
        self.assertEqual(dict(zip(names[0::2], names[1::2])), {"Trc1": "S11", "Refl": "S11", "Thru": "S21"})
        self.vna.write("CALC:PAR:SEL 'Thru'")
        self.assertEqual(self.vna.query("CALC:PAR:SEL?"), '"Thru"')
        self.vna.write("CALC:PAR:DEL 'Trc1'")
        self.assertEqual(self.vna.query("CALC:PAR:CAT?"), '"Refl,S11,Thru,S21"')
        self.vna.write("CALC:PAR:DEL 'Trc1'")
        self.assertEqual(int(self.vna.query("SYST:ERR?").split(",")[0]), -224)

    def test_rf_off_reads_the_noise_floor(self):
        self.vna.write("INIT:CONT OFF;:SENS:SWE:POIN 101;:FORM REAL,64;:OUTP OFF;:INIT")
        self.assertEqual(self.vna.query("*OPC?;:OUTP?"), "1;0")
        off = self.vna.query_binary_values("CALC:DATA? SDATA", datatype="d")
        self.assertLess(max(np.hypot(off[0::2], off[1::2])), 0.01)
        self.vna.write("OUTP ON;:INIT")
        self.vna.query("*OPC?")
        on = self.vna.query_binary_values("CALC:DATA? SDATA", datatype="d")
        self.assertGreater(max(np.hypot(on[0::2], on[1::2])), 0.5)

    def test_lxi_tools_connect_while_idle_connections_fill_every_slot(self):
        # Idle and half-sent connections on every slot vnasim has: a newcomer is served at once.
        held = [socket.create_connection(("127.0.0.1", self.sim.port)) for _ in range(260)]
        try:
            for s in held[::2]:
                s.sendall(b"SENS:FREQ:STA")
            run = subprocess.run(["lxi", "scpi", "-a", "127.0.0.1", "-p", str(self.sim.port), "-r", "*IDN?"],
                                 capture_output=True, text=True, timeout=30)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("VNASIM", run.stdout)
            self.assertIn("VNASIM", self.vna.query("*IDN?"))  # the client at work was kept
        finally:
            for s in held:
                s.close()

    def test_lxi_tools_drive_the_trigger_and_status_commands(self):
        def lxi(command):
            run = subprocess.run(["lxi", "scpi", "-a", "127.0.0.1", "-p", str(self.sim.port), "-r", command],
                                 capture_output=True, text=True, timeout=10)
            return run.stdout.strip()
        lxi("INIT:CONT OFF;:TRIG:SOUR MAN;:INIT")
        self.assertEqual(lxi("TRIG:SOUR?;:STAT:OPER:COND?"), "MAN;32")
        lxi("TRIG")
        self.assertEqual(lxi("*OPC?;:STAT:OPER:COND?;:SYST:ERR?"), '1;0;0,"No error"')


def read_network(vna, names, frequencies):
    """The traces named, S11 S21 S12 S22, as scikit-rf's two-port network, read as a script does:
    one complex trace per parameter from the same held sweep."""
    import skrf as rf
    s = np.zeros((len(frequencies), 2, 2), dtype=complex)
    for (m, n), name in zip(((0, 0), (1, 0), (0, 1), (1, 1)), names):
        vna.write(f"CALC:PAR:SEL '{name}'")
        data = vna.query_binary_values("CALC:DATA? SDATA", datatype="d", is_big_endian=False)
        s[:, m, n] = np.array(data[0::2]) + 1j * np.array(data[1::2])
    return rf.Network(frequency=rf.Frequency.from_f(frequencies, unit="Hz"), s=s, z0=50)


def define_four_traces(vna):
    vna.write("CALC:PAR:DEL:ALL")
    for name in ("S11", "S21", "S12", "S22"):
        vna.write(f"CALC:PAR:DEF 'm{name}',{name}")
    return [f"m{name}" for name in ("S11", "S21", "S12", "S22")]


class TwoPortMeasurements(unittest.TestCase):
    """Two-port replay, display formats, the frequency axis and averaging, read with pyvisa-py
    and checked with scikit-rf's own conversions."""

    def setUp(self):
        warnings.simplefilter("ignore", ResourceWarning)  # scikit-rf leaves the files it reads open

    def test_a_two_port_file_written_by_scikit_rf_plays_back_all_four_parameters(self):
        import skrf as rf
        freq = rf.Frequency(1.0, 6.0, 26, unit="GHz")
        f = freq.f
        s = np.zeros((len(f), 2, 2), dtype=complex)
        s[:, 0, 0] = 0.2 * np.exp(-1j * f / 1e9)
        s[:, 1, 0] = 0.8 * np.exp(-2j * np.pi * f * 0.3e-9)   # S21 and S12 differ, so a swap shows
        s[:, 0, 1] = 0.1 * np.exp(-2j * np.pi * f * 0.1e-9)
        s[:, 1, 1] = -0.3 + 0.05j * f / 1e9
        fx = np.linspace(500e6, 7e9, 131)  # beyond the file at both ends
        with tempfile.TemporaryDirectory() as tmp:
            for form in ("ri", "ma", "db"):
                rf.Network(frequency=freq, s=s, z0=50, name="dut").write_touchstone(
                    os.path.join(tmp, "dut_" + form), form=form)
                path = os.path.join(tmp, "dut_" + form + ".s2p")
                stored = rf.Network(path)
                sim = Vnasim("--sweep-time-scale", "0", "--dut", path)
                try:
                    vna = sim.open()
                    vna.write("*RST;:INIT:CONT OFF;:SENS:FREQ:STAR 500MHz;STOP 7GHz;:SENS:SWE:POIN 131")
                    vna.write("FORM REAL,64;:FORM:BORD SWAP")
                    names = define_four_traces(vna)
                    vna.write("INIT")
                    vna.query("*OPC?")
                    axis = vna.query_binary_values("SENS:FREQ:DATA?", datatype="d", container=np.array)
                    got = read_network(vna, names, axis)
                    vna.close()
                finally:
                    sim.stop()
                np.testing.assert_allclose(axis, fx, rtol=1e-12, err_msg=form)
                for m, n in ((0, 0), (1, 0), (0, 1), (1, 1)):
                    want = (np.interp(fx, stored.f, stored.s[:, m, n].real)
                            + 1j * np.interp(fx, stored.f, stored.s[:, m, n].imag))
                    np.testing.assert_allclose(got.s[:, m, n], want, rtol=0, atol=1e-9,
                                               err_msg=f"{form} S{m + 1}{n + 1}")

    def test_fdata_in_each_format_agrees_with_scikit_rf(self):
        sim = Vnasim("--sweep-time-scale", "0", "--dut", "band-pass", "--noise", "-70", "--noise-seed", "1")
        try:
            vna = sim.open()
            vna.write("*RST;:INIT:CONT OFF;:SENS:FREQ:STAR 8GHz;STOP 12GHz;:SENS:SWE:POIN 201")
            vna.write("FORM REAL,64;:FORM:BORD SWAP")
            names = define_four_traces(vna)
            vna.write("INIT")
            vna.query("*OPC?")
            axis = vna.query_binary_values("CALC:X?", datatype="d", container=np.array)
            net = read_network(vna, names, axis)
            np.testing.assert_allclose(net.f, np.linspace(8e9, 12e9, 201))
            np.testing.assert_allclose(net.s[:, 1, 0], net.s[:, 0, 1], atol=3e-3)  # reciprocal, each its own noise

            def fdata(name, fmt):
                vna.write(f"CALC:PAR:SEL '{name}';:CALC:FORM {fmt}")
                self.assertEqual(vna.query("CALC:FORM?"), fmt)
                return vna.query_binary_values("CALC:DATA? FDATA", datatype="d", container=np.array)

            for (m, n), name in zip(((0, 0), (1, 0)), names):
                with self.subTest(name):
                    np.testing.assert_allclose(fdata(name, "MLOG"), net.s_db[:, m, n], rtol=1e-9)
                    np.testing.assert_allclose(fdata(name, "MLIN"), net.s_mag[:, m, n], rtol=1e-9)
                    np.testing.assert_allclose(fdata(name, "PHAS"), net.s_deg[:, m, n], atol=1e-9)
                    np.testing.assert_allclose(fdata(name, "UPH"), net.s_deg_unwrap[:, m, n], atol=1e-9)
                    np.testing.assert_allclose(fdata(name, "REAL"), net.s_re[:, m, n], atol=1e-15)
                    np.testing.assert_allclose(fdata(name, "IMAG"), net.s_im[:, m, n], atol=1e-15)
                    np.testing.assert_allclose(fdata(name, "SWR"), net.s_vswr[:, m, n], rtol=1e-9)
                    np.testing.assert_allclose(fdata(name, "GDEL"), net.group_delay[:, m, n].real,
                                               rtol=1e-6, atol=1e-15)
                    pairs = fdata(name, "SMIT")
                    np.testing.assert_allclose(pairs[0::2] + 1j * pairs[1::2], net.s[:, m, n], atol=1e-15)
                    np.testing.assert_allclose(fdata(name, "POL"), pairs)
            vna.close()
        finally:
            sim.stop()

    def test_averaging_lowers_the_noise_as_one_over_the_root_of_the_sweeps(self):
        sim = Vnasim("--sweep-time-scale", "0", "--dut", "match", "--noise", "-40", "--noise-seed", "1")
        try:
            vna = sim.open()
            vna.write("*RST;:INIT:CONT OFF;:SENS:SWE:POIN 1601;:FORM REAL,64;:INIT")
            vna.query("*OPC?")

            def spread():
                data = vna.query_binary_values("CALC:DATA? SDATA", datatype="d", container=np.array)
                return np.sqrt(np.mean(data ** 2))

            single = spread()
            for n in (4, 16, 64):
                with self.subTest(n=n):
                    # The programming guide's pattern: average n sweeps, then read.
                    vna.write(f"SENS:AVER:COUN {n};:SENS:AVER ON;:SENS:SWE:COUN {n};:SENS:AVER:CLE;:INIT")
                    self.assertEqual(vna.query("*OPC?"), "1")
                    self.assertAlmostEqual(spread() / single * np.sqrt(n), 1, delta=0.12)
            vna.close()
        finally:
            sim.stop()


class TouchstoneReplay(unittest.TestCase):
    def test_a_file_written_by_scikit_rf_plays_back_point_by_point(self):
        warnings.simplefilter("ignore", ResourceWarning)  # scikit-rf leaves the files it reads open
        import skrf as rf
        freq = rf.Frequency(0.5, 8.0, 61, unit="GHz")
        f = freq.f
        s = (0.3 + 0.5j) * np.exp(-2j * np.pi * f / 3e9) * np.exp(-f / 2e10)
        with tempfile.TemporaryDirectory() as tmp:
            for form in ("ri", "ma", "db"):
                network = rf.Network(frequency=freq, s=s.reshape(-1, 1, 1), z0=50, name="dut")
                network.write_touchstone(os.path.join(tmp, "dut_" + form), form=form)
                path = os.path.join(tmp, "dut_" + form + ".s1p")
                stored = rf.Network(path)  # what the file holds, as written
                sim = Vnasim("--sweep-time-scale", "0", "--dut", path)
                try:
                    vna = sim.open()
                    vna.write("*RST;:INIT:CONT OFF;:SENS:FREQ:STAR 100MHz;STOP 10GHz;:SENS:SWE:POIN 397")
                    vna.write("CALC:PAR:SEL 'Trc1';:FORM REAL,64;:FORM:BORD SWAP;:INIT")
                    data = vna.query_binary_values("CALC:DATA? SDATA", datatype="d", is_big_endian=False)
                    vna.close()
                finally:
                    sim.stop()
                got = np.array(data[0::2]) + 1j * np.array(data[1::2])
                fx = np.linspace(100e6, 10e9, 397)
                want = (np.interp(fx, stored.f, stored.s[:, 0, 0].real)
                        + 1j * np.interp(fx, stored.f, stored.s[:, 0, 0].imag))  # holds at the ends
                np.testing.assert_allclose(got.real, want.real, rtol=0, atol=1e-9, err_msg=form)
                np.testing.assert_allclose(got.imag, want.imag, rtol=0, atol=1e-9, err_msg=form)
                # Below the file: its first point; above: its last, to rounding: the values pass
                # through the analyser's error model and its correction, and MA and DB are turned
                # into re/im by vnasim's maths library and by numpy's.
                ends, file_ends = got[[0, -1]], stored.s[[0, -1], 0, 0]
                np.testing.assert_allclose(ends, file_ends, rtol=0, atol=1e-12, err_msg=form)

    def test_the_shipped_sample_files_play_back_as_scikit_rf_reads_them(self):
        # Swept over exactly the files' points (100 MHz to 12 GHz in 50 MHz steps), vnasim must
        # give the values scikit-rf reads from them: its MA and DB parsing agrees.
        warnings.simplefilter("ignore", ResourceWarning)
        import skrf as rf
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
        for name in ("dual-band-antenna.s1p", "low-pass-filter.s2p"):
            path = os.path.join(examples, name)
            stored = rf.Network(path)
            self.assertEqual(len(stored.f), 239, name)
            sim = Vnasim("--sweep-time-scale", "0", "--dut", path)
            try:
                vna = sim.open()
                vna.write("*RST;:INIT:CONT OFF;:SENS:FREQ:STAR 100MHz;STOP 12GHz;:SENS:SWE:POIN 239")
                vna.write("FORM REAL,64;:FORM:BORD SWAP")
                names = define_four_traces(vna)
                vna.write("INIT")
                vna.query("*OPC?")
                got = read_network(vna, names, stored.f)
                vna.close()
            finally:
                sim.stop()
            ports = ((0, 0),) if stored.nports == 1 else ((0, 0), (1, 0), (0, 1), (1, 1))
            for m, n in ports:
                np.testing.assert_allclose(got.s[:, m, n], stored.s[:, m, n], rtol=0, atol=1e-9,
                                           err_msg=f"{name} S{m + 1}{n + 1}")

    def test_a_file_with_another_reference_impedance_is_refused_at_start(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "dut.s1p")
            with open(path, "w") as f:
                f.write("! measured\n# GHz S MA R 75\n1 0.5 10\n")
            run = subprocess.run([*VNASIM, "--port", "0", "--no-vxi11", "--dut", path], capture_output=True, text=True,
                                 timeout=10)
            self.assertEqual(run.returncode, 2)
            self.assertIn(path + ":2: the reference impedance is 75 ohm", run.stderr)


if __name__ == "__main__":
    VNASIM = vnasim_command(sys.argv.pop(1))
    start_programs_as_from_a_login_shell()
    unittest.main(verbosity=2)
