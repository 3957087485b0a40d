#!/usr/bin/python3
"""Whole test scripts against vnasim, as production and lab scripts are written: several channels,
markers with searches, saved states and the file store, driven by pyvisa-py and lxi-tools and
checked with numpy and scikit-rf.

    vnasim_scripts_test.py PATH/TO/vnasim [unittest arguments]
    vnasim_scripts_test.py PATH/TO/vnasim.exe ...     (the Windows build, run under wine)
"""
import os
import subprocess
import sys
import tempfile
import unittest
import warnings

import numpy as np

import vnasim_pyvisa_test as common
from clean_start import start_programs_as_from_a_login_shell


def s2p_device(tmp):
    """A two-port written by scikit-rf, for vnasim to replay: the device the checks know."""
    import skrf as rf
    freq = rf.Frequency(0.5, 13.0, 126, unit="GHz")
    f = freq.f
    s = np.zeros((len(f), 2, 2), dtype=complex)
    s[:, 0, 0] = 0.3 * np.exp(-1j * f / 2e9)
    s[:, 1, 0] = 0.7 * np.exp(-2j * np.pi * f * 0.2e-9)
    s[:, 0, 1] = 0.6 * np.exp(-2j * np.pi * f * 0.25e-9)
    s[:, 1, 1] = -0.2 + 0.01j * f / 1e9
    rf.Network(frequency=freq, s=s, z0=50, name="dut").write_touchstone(os.path.join(tmp, "dut"), form="ri")
    path = os.path.join(tmp, "dut.s2p")
    return path, rf.Network(path)


def interpolated(net, m, n, f):
    return np.interp(f, net.f, net.s[:, m, n].real) + 1j * np.interp(f, net.f, net.s[:, m, n].imag)


def complex_values(values):
    values = np.asarray(values)
    return values[0::2] + 1j * values[1::2]


class WholeScripts(unittest.TestCase):
    def setUp(self):
        warnings.simplefilter("ignore", ResourceWarning)  # scikit-rf leaves the files it reads open

    def run_vnasim(self, *args):
        sim = common.Vnasim("--sweep-time-scale", "0.01", *args)
        self.addCleanup(sim.stop)
        vna = sim.open()
        self.addCleanup(vna.close)
        vna.write("*RST;*CLS")
        return vna

    def assert_no_errors(self, vna):
        self.assertEqual(vna.query("SYST:ERR:ALL?"), '0,"No error"')

    def test_two_channels_swept_by_one_initiate_and_read_a_channel_at_a_time(self):
        with tempfile.TemporaryDirectory() as tmp:
            path, device = s2p_device(tmp)
            vna = self.run_vnasim("--dut", path)
            vna.write("CALC1:PAR:DEL:ALL;:CALC1:PAR:SDEF 'Refl','S11';:SENS1:FREQ:STAR 1GHz;STOP 12GHz")
            vna.write("CONF:CHAN2:STAT ON;:CALC2:PAR:SDEF 'Thru','S21';:CALC2:PAR:SDEF 'Back','S22'")
            vna.write("SENS2:FREQ:STAR 2GHz;STOP 4GHz;:SENS2:SWE:POIN 41;:SENS2:BAND 1kHz")
            vna.write("DISP:WIND2:STAT ON;:DISP:WIND2:TRAC1:FEED 'Thru';:DISP:WIND2:TRAC2:FEED 'Back'")
            vna.write("INIT1:CONT OFF;:INIT2:CONT OFF;:FORM REAL,64;:FORM:BORD SWAP")
            vna.write("INIT")
            self.assertEqual(vna.query("*OPC?"), "1")
            self.assertEqual(vna.query("CONF:CHAN:CAT?"), '"1,Ch1,2,Ch2"')
            self.assertEqual(vna.query("CALC2:DATA:CALL:CAT?"), '"Thru,Back"')
            for channel, f, parameters in ((1, np.linspace(1e9, 12e9, 201), [(0, 0)]),
                                           (2, np.linspace(2e9, 4e9, 41), [(1, 0), (1, 1)])):
                with self.subTest(channel=channel):
                    axis = vna.query_binary_values(f"CALC{channel}:X?", datatype="d", container=np.array)
                    np.testing.assert_allclose(axis, f, rtol=1e-12)
                    data = complex_values(vna.query_binary_values(f"CALC{channel}:DATA:CALL? SDAT", datatype="d"))
                    self.assertEqual(len(data), len(f) * len(parameters))
                    for k, (m, n) in enumerate(parameters):
                        np.testing.assert_allclose(data[k * len(f):(k + 1) * len(f)], interpolated(device, m, n, f),
                                                   rtol=0, atol=1e-9)
            everything = vna.query_binary_values("CALC:DATA:ALL? SDAT", datatype="d")
            self.assertEqual(len(everything), 2 * (201 + 2 * 41))
            self.assert_no_errors(vna)

    def test_marker_searches_agree_with_numpy_on_the_same_trace(self):
        vna = self.run_vnasim("--dut", "band-pass", "--noise", "-60", "--noise-seed", "1")
        vna.write("CALC:PAR:SDEF 'Filt','S21';:CALC:PAR:SEL 'Filt';:SENS:FREQ:STAR 8GHz;STOP 12GHz")
        vna.write("SENS:SWE:POIN 801;:INIT:CONT OFF;:INIT")
        vna.query("*OPC?")
        vna.write("FORM REAL,64")
        x = vna.query_binary_values("CALC:X?", datatype="d", container=np.array)
        db = vna.query_binary_values("CALC:DATA? FDAT", datatype="d", container=np.array)
        vna.write("CALC:MARK1:FUNC:EXEC MAX;:CALC:MARK2:FUNC:EXEC MIN")
        # X? answers 15 digits, the axis is REAL,64: the same point, printed to another precision.
        self.assertAlmostEqual(float(vna.query("CALC:MARK1:X?")), x[np.argmax(db)], delta=1e-12 * x[-1])
        self.assertAlmostEqual(float(vna.query("CALC:MARK2:X?")), x[np.argmin(db)], delta=1e-12 * x[-1])
        self.assertAlmostEqual(float(vna.query("CALC:MARK1:Y?")), db.max(), delta=1e-9 * abs(db.max()))

        # The band-pass figures, computed by numpy from the same trace: edges where it falls 3 dB
        # below its maximum, interpolated between points.
        vna.write("CALC:MARK1:BWID 3;:CALC:MARK1:FUNC:EXEC BFIL")
        bandwidth, centre, q, loss, lower, upper = (float(v) for v in vna.query("CALC:MARK1:BWID:DATA?").split(","))
        sdata = complex_values(vna.query_binary_values("CALC:DATA? SDAT", datatype="d"))
        trace = 20 * np.log10(np.abs(sdata))
        peak = int(np.argmax(trace))
        level = trace[peak] - 3
        left = np.nonzero(trace[:peak] <= level)[0][-1]
        right = peak + np.nonzero(trace[peak:] <= level)[0][0]
        want_lower = np.interp(level, trace[left:left + 2], x[left:left + 2])
        want_upper = np.interp(level, trace[right - 1:right + 1][::-1], x[right - 1:right + 1][::-1])
        spacing = x[1] - x[0]
        self.assertLessEqual(abs(lower - want_lower), spacing)
        self.assertLessEqual(abs(upper - want_upper), spacing)
        self.assertLessEqual(abs(bandwidth - (want_upper - want_lower)), spacing)
        self.assertLessEqual(abs(centre - (want_upper + want_lower) / 2), spacing)
        self.assertAlmostEqual(q, centre / bandwidth, delta=1e-9 * q)
        self.assertAlmostEqual(loss, np.interp(centre, x, trace), delta=0.05)
        self.assert_no_errors(vna)

    def test_a_touchstone_export_is_the_network_that_was_measured(self):
        import skrf as rf
        with tempfile.TemporaryDirectory() as tmp:
            path, _ = s2p_device(tmp)
            vna = self.run_vnasim("--dut", path, "--noise", "-50", "--noise-seed", "1")
            vna.write("CALC:PAR:DEL:ALL;:SENS:FREQ:STAR 1GHz;STOP 9GHz;:SENS:SWE:POIN 81;:INIT:CONT OFF")
            names = common.define_four_traces(vna)
            vna.write("INIT")
            vna.query("*OPC?")
            vna.write("FORM REAL,64;:FORM:BORD SWAP")
            measured = common.read_network(vna, names, np.linspace(1e9, 9e9, 81))
            vna.write("MMEM:STOR:TRAC:CHAN 1,'meas.s2p'")
            blob = vna.query_binary_values("MMEM:DATA? 'meas.s2p'", datatype="B", container=bytes)
            with open(os.path.join(tmp, "meas.s2p"), "wb") as f:
                f.write(blob)
            exported = rf.Network(os.path.join(tmp, "meas.s2p"))
            np.testing.assert_allclose(exported.f, measured.f, rtol=1e-15)
            np.testing.assert_allclose(exported.s, measured.s, rtol=0, atol=1e-9)
            self.assert_no_errors(vna)

    def test_saved_states_bring_every_setting_back(self):
        vna = self.run_vnasim()
        vna.write("CONF:CHAN3 ON;:CONF:CHAN3:NAME 'Tx path';:CALC3:PAR:SDEF 'T3','S21';:CALC3:PAR:SEL 'T3'")
        vna.write("SENS3:FREQ:STAR 1.5GHz;STOP 2.5GHz;:SENS3:SWE:POIN 17;:SENS3:SWE:SPAC LOG;:SENS3:BAND 100")
        vna.write("SOUR3:POW -17;:SENS3:AVER ON;:SENS3:AVER:COUN 5;:INIT3:CONT OFF;:TRIG3:SOUR BUS")
        vna.write("CALC3:FORM SMIT;:CALC3:MARK2:X 2GHz;:CALC3:MARK2:TARG -7.5;:CALC3:MARK2:BWID 6")
        vna.write("INST:NSEL 3;:INIT:SCOP SING;:FORM REAL,32;:FORM:BORD NORM;:OUTP OFF")
        vna.write("DISP:WIND4:STAT ON;:DISP:WIND4:TRAC7:FEED 'T3';:SYST:DISP:UPD OFF")
        queries = ["CONF:CHAN:CAT?", "CALC3:PAR:CAT?", "CALC3:PAR:SEL?", "SENS3:FREQ:STAR?", "SENS3:FREQ:STOP?",
                   "SENS3:SWE:POIN?", "SENS3:SWE:TYPE?", "SENS3:BAND?", "SOUR3:POW?", "SENS3:AVER?",
                   "SENS3:AVER:COUN?", "INIT3:CONT?", "TRIG3:SOUR?", "CALC3:FORM?", "CALC3:MARK2?",
                   "CALC3:MARK2:X?", "CALC3:MARK2:TARG?", "CALC3:MARK2:BWID?", "INST:NSEL?", "INIT:SCOP?", "FORM?",
                   "FORM:BORD?", "OUTP?", "DISP:WIND4:CAT?", "SYST:DISP:UPD?", "CALC1:PAR:CAT?", "SENS1:SWE:POIN?"]
        before = [vna.query(q) for q in queries]
        vna.write("*SAV 2;*RST")
        self.assertEqual(vna.query("CONF:CHAN:CAT?"), '"1,Ch1"')
        vna.write("*RCL 2")
        self.assertEqual([vna.query(q) for q in queries], before)
        # The same through a state file, which a later vnasim reads back.
        vna.write("MMEM:STOR:STAT 1,'bench.sta';*RST;:MMEM:LOAD:STAT 1,'bench.sta'")
        self.assertEqual([vna.query(q) for q in queries], before)
        self.assert_no_errors(vna)

    def test_a_state_file_an_older_vnasim_left_in_the_store_still_loads(self):
        # Version 2 numbered its enums: REAL,32, trigger BUS, trace S21 in SMITh chart format.
        numbered = ('VNASIM-STATE 2\n'
                    'global 1 0 1 1 1 1 1\n'
                    'channel 1 "Ch1" 1e+09 3e+09 11 1000 -7 0 0 1 1 0 0 16 1 "Thru"\n'
                    'correction 1\n'
                    'trace "Thru" 1 7\n'
                    'window 1 1\n'
                    'wtrace 1 "Thru"\n'
                    'end\n')
        with tempfile.TemporaryDirectory() as store:
            with open(os.path.join(store, "old.sta"), "w") as f:
                f.write(numbered)
            vna = self.run_vnasim("--storage", store)
            vna.write("MMEM:LOAD:STAT 1,'old.sta'")
            self.assertEqual([vna.query(q) for q in ["CALC:PAR:CAT?", "CALC:FORM?", "TRIG:SOUR?", "FORM?",
                                                     "SENS:SWE:POIN?", "SOUR:POW?", "INIT:CONT?"]],
                             ['"Thru,S21"', "SMIT", "BUS", "REAL,32", "11", "-7", "0"])
            # Saved again, the file names what it holds.
            vna.write("MMEM:STOR:STAT 1,'new.sta'")
            saved = vna.query_binary_values("MMEM:DATA? 'new.sta'", datatype="B", container=bytes).decode()
            self.assertIn('\ntrace "Thru" S21 SMIT\n', saved)
            self.assertTrue(saved.startswith("VNASIM-STATE 3\nglobal REAL32 "), saved[:40])
            self.assert_no_errors(vna)

    def test_lxi_tools_set_up_channels_and_files_that_outlast_each_connection(self):
        sim = common.Vnasim("--sweep-time-scale", "0")
        self.addCleanup(sim.stop)

        def lxi(command):  # every call a connection of its own
            run = subprocess.run(["lxi", "scpi", "-a", "127.0.0.1", "-p", str(sim.port), "-r", command],
                                 capture_output=True, text=True, timeout=10)
            return run.stdout.strip()
        lxi("CONF:CHAN2 ON;:CONF:CHAN2:NAME 'Tx';:MMEM:DATA 'note.txt',#15hello")
        self.assertEqual(lxi("CONF:CHAN:CAT?;:MMEM:CAT?"), '"1,Ch1,2,Tx";5,67108859,"note.txt,,5"')
        self.assertEqual(lxi("*SAV 3;*RST;:CONF:CHAN:CAT?;*RCL 3;:CONF:CHAN:CAT?;:SYST:ERR?"),
                         '"1,Ch1";"1,Ch1,2,Tx";0,"No error"')

    def test_files_up_and_down_through_pyvisa_blocks_and_a_store_that_outlives_vnasim(self):
        payload = bytes(range(256)) * 1024  # 256 KiB, LFs and all: beyond the 64 KiB line limit
        with tempfile.TemporaryDirectory() as tmp:
            store = os.path.join(tmp, "store")
            vna = self.run_vnasim("--storage", store)
            vna.write_binary_values("MMEM:DATA 'cal kit.bin',", payload, datatype="B")
            self.assertEqual(vna.query("MMEM:CAT?"), f'{len(payload)},{64 * 1024 * 1024 - len(payload)},'
                                                     f'"cal kit.bin,,{len(payload)}"')
            vna.write("MMEM:DATA '../escape',#11x")
            self.assertEqual(vna.query("SYST:ERR?"),
                             '''-257,"File name error;'/' in file name: a store file name has no path"''')
            self.assert_no_errors(vna)
            self.doCleanups()  # vnasim stops
            self.assertEqual(sorted(os.listdir(tmp)), ["store"])
            vna = self.run_vnasim("--storage", store)
            back = vna.query_binary_values("MMEM:DATA? 'cal kit.bin'", datatype="B", container=bytes)
            self.assertEqual(back, payload)


if __name__ == "__main__":
    common.VNASIM = common.vnasim_command(sys.argv.pop(1))
    start_programs_as_from_a_login_shell()
    unittest.main(verbosity=2)
