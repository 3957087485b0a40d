#!/usr/bin/python3
"""Calibration on vnasim, judged by scikit-rf's calibration algorithms: raw standards and a raw
device measured with correction off (one vnasim per standard, all with the same seed and so the
same error model), solved by scikit-rf, against the device itself and against vnasim's own
calibration procedure and error terms; and a calibration stepped through by lxi-tools, one
connection per command.

    vnasim_calibration_test.py PATH/TO/vnasim [unittest arguments]
    vnasim_calibration_test.py PATH/TO/vnasim.exe ...     (the Windows build, run under wine)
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
from vnasim_scripts_test import complex_values, interpolated, s2p_device

SEED = "7"
STIMULUS = ";:SENS:FREQ:STAR 1GHz;STOP 10GHz;:SENS:SWE:POIN 91"  # on the replayed file's 100 MHz grid
PARAMETERS = ("S11", "S21", "S12", "S22")
# The 12 terms as vnasim's CDATa names them and as scikit-rf's 12-term coefficients do.
TERMS = [
    ("DIRECTIVITY", 1, 0, "forward directivity"), ("SRCMATCH", 1, 0, "forward source match"),
    ("REFLTRACK", 1, 0, "forward reflection tracking"), ("LOADMATCH", 1, 2, "forward load match"),
    ("TRANSTRACK", 1, 2, "forward transmission tracking"), ("ISOLATION", 1, 2, "forward isolation"),
    ("DIRECTIVITY", 2, 0, "reverse directivity"), ("SRCMATCH", 2, 0, "reverse source match"),
    ("REFLTRACK", 2, 0, "reverse reflection tracking"), ("LOADMATCH", 2, 1, "reverse load match"),
    ("TRANSTRACK", 2, 1, "reverse transmission tracking"), ("ISOLATION", 2, 1, "reverse isolation"),
]


def network(s_by_parameter, f):
    import skrf as rf
    s = np.zeros((len(f), 2, 2), dtype=complex)
    for (m, n), p in zip(((0, 0), (1, 0), (0, 1), (1, 1)), PARAMETERS):
        s[:, m, n] = s_by_parameter[p]
    return rf.Network(frequency=rf.Frequency.from_f(f, unit="Hz"), s=s, z0=50)


class Calibration(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        warnings.simplefilter("ignore", ResourceWarning)
        cls.tmp = tempfile.TemporaryDirectory()
        cls.device_path, cls.device = s2p_device(cls.tmp.name)
        # A one-port calibration is exact for a one-port: with transmission, the raw S11 also
        # holds port 2's load match, which only a two-port calibration knows.
        cls.device.s11.write_touchstone(os.path.join(cls.tmp.name, "reflection"), form="ri")
        cls.one_port_path = os.path.join(cls.tmp.name, "reflection.s1p")
        cls.f = np.linspace(1e9, 10e9, 91)
        cls.device_s = {p: interpolated(cls.device, m, n, cls.f)
                        for p, (m, n) in zip(PARAMETERS, ((0, 0), (1, 0), (0, 1), (1, 1)))}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        warnings.simplefilter("ignore", ResourceWarning)

    def vnasim(self, dut, *args):
        sim = common.Vnasim("--sweep-time-scale", "0.01", "--seed", SEED, "--dut", dut, *args)
        self.addCleanup(sim.stop)
        self.port = sim.port
        vna = sim.open()
        self.addCleanup(vna.close)
        vna.write("*RST;*CLS;:INIT:CONT OFF;:FORM REAL,64;:FORM:BORD SWAP" + STIMULUS)
        vna.write(":CALC:PAR:DEL:ALL;" + ";".join(f":CALC:PAR:DEF 'T{p}',{p}" for p in PARAMETERS))
        return vna

    def sweep(self, vna):
        vna.write("INIT")
        values = complex_values(vna.query_binary_values("CALC:DATA:CALL? SDAT", datatype="d"))
        return {p: values[i * len(self.f):(i + 1) * len(self.f)] for i, p in enumerate(PARAMETERS)}

    def raw(self, dut, *args):
        vna = self.vnasim(dut, *args)
        vna.write("SENS:CORR OFF")
        return self.sweep(vna)

    def terms(self, vna, name, a, b):
        return complex_values(vna.query_binary_values(f"SENS:CORR:CDAT? '{name}',{a},{b}", datatype="d"))

    def assert_close(self, got, want, atol=1e-9, what=""):
        np.testing.assert_allclose(got, want, rtol=0, atol=atol, err_msg=what)

    def assert_no_errors(self, vna):
        self.assertEqual(vna.query("SYST:ERR:ALL?"), '0,"No error"')

    def calibrate(self, vna, method, steps):
        vna.write(f"SENS:CORR:COLL:METH:DEF 'cal',{method}")
        for step in steps:
            vna.write("SENS:CORR:COLL:SEL " + step)
            self.assertEqual(vna.query("*OPC?"), "1")
        vna.write("SENS:CORR:COLL:SAVE:SEL")
        self.assert_no_errors(vna)

    def test_the_error_model_is_visible_raw_and_the_factory_correction_reads_the_device(self):
        raw = self.raw(self.device_path)
        vna = self.vnasim(self.device_path)
        self.assertEqual(vna.query("SENS:CORR?"), "1")  # *RST: on, with the factory calibration
        corrected = self.sweep(vna)
        for p in PARAMETERS:
            self.assert_close(corrected[p], self.device_s[p], what=p)
            self.assertGreater(np.max(np.abs(raw[p] - self.device_s[p])), 1e-2, p)  # the errors show raw
        through = self.raw("std-through")
        leakage = self.raw("std-match")
        self.assertTrue(np.all(np.abs(leakage["S21"]) > 0))  # isolation: small, not zero
        self.assertTrue(np.all(np.abs(leakage["S21"]) < 1e-3 * np.abs(through["S21"])))
        self.assertTrue(np.all(np.abs(np.abs(through["S21"]) - 1) > 1e-2))  # tracking visibly not 1
        self.assert_no_errors(vna)

    def test_one_port_calibration_equals_scikit_rf(self):
        import skrf as rf
        freq = rf.Frequency.from_f(self.f, unit="Hz")
        measured = [network(self.raw(std), self.f).s11 for std in ("std-open", "std-short", "std-match")]
        ideals = [rf.Network(frequency=freq, s=np.full(len(self.f), g, dtype=complex), z0=50) for g in (1, -1, 0)]
        cal = rf.OnePort(measured=measured, ideals=ideals)
        cal.run()
        raw_device = network(self.raw(self.one_port_path), self.f).s11
        by_scikit_rf = cal.apply_cal(raw_device).s[:, 0, 0]
        self.assert_close(by_scikit_rf, self.device_s["S11"], what="scikit-rf against the device")

        vna = self.vnasim(self.one_port_path)
        self.calibrate(vna, "FOP,1", ["OPEN,1", "SHOR,1", "MATC,1"])
        own = self.sweep(vna)
        self.assert_close(own["S11"], by_scikit_rf, what="vnasim against scikit-rf")
        for name, key in (("DIRECTIVITY", "directivity"), ("SRCMATCH", "source match"),
                          ("REFLTRACK", "reflection tracking")):
            self.assert_close(self.terms(vna, name, 1, 0), cal.coefs[key], what=name)
        vna.write("SENS:CORR:CDAT? 'LOADMATCH',1,2")  # a one-port calibration has no two-port terms
        self.assertTrue(vna.query("SYST:ERR?").startswith("-221,"))

    def test_two_port_calibration_equals_scikit_rf(self):
        import skrf as rf
        freq = rf.Frequency.from_f(self.f, unit="Hz")
        raws = {std: network(self.raw("std-" + std), self.f) for std in ("open", "short", "match", "through")}
        n = len(self.f)

        def ideal(s11, s21):
            s = np.zeros((n, 2, 2), dtype=complex)
            s[:, 0, 0] = s[:, 1, 1] = s11
            s[:, 1, 0] = s[:, 0, 1] = s21
            return rf.Network(frequency=freq, s=s, z0=50)

        cal = rf.TwelveTerm(measured=[raws["open"], raws["short"], raws["match"], raws["through"]],
                            ideals=[ideal(1, 0), ideal(-1, 0), ideal(0, 0), ideal(0, 1)], n_thrus=1,
                            isolation=raws["match"])
        cal.run()
        by_scikit_rf = cal.apply_cal(network(self.raw(self.device_path), self.f))
        for (m, k), p in zip(((0, 0), (1, 0), (0, 1), (1, 1)), PARAMETERS):
            self.assert_close(by_scikit_rf.s[:, m, k], self.device_s[p], what="scikit-rf against the device: " + p)

        vna = self.vnasim(self.device_path)
        self.calibrate(vna, "TOSM,1,2", ["OPEN,1", "SHOR,1", "MATC,1", "OPEN,2", "SHOR,2", "MATC,2", "THR,1,2"])
        own = self.sweep(vna)
        for (m, k), p in zip(((0, 0), (1, 0), (0, 1), (1, 1)), PARAMETERS):
            self.assert_close(own[p], by_scikit_rf.s[:, m, k], what="vnasim against scikit-rf: " + p)
        for name, a, b, key in TERMS:
            self.assert_close(self.terms(vna, name, a, b), cal.coefs_12term[key], what=key)

        # Terms a script computed itself, written back: the same correction.
        written = self.vnasim(self.device_path)
        for name, a, b, key in TERMS:
            pairs = np.column_stack([cal.coefs_12term[key].real, cal.coefs_12term[key].imag]).ravel()
            written.write_binary_values(f"SENS:CORR:CDAT '{name}',{a},{b},", pairs, datatype="d")
        self.assert_no_errors(written)
        again = self.sweep(written)
        for p in PARAMETERS:
            self.assert_close(again[p], own[p], what="written terms: " + p)

    def test_normalization_corrects_tracking_only(self):
        raw_open, raw_device = self.raw("std-open"), self.raw(self.device_path)
        vna = self.vnasim(self.device_path)
        self.calibrate(vna, "REFL,1", ["OPEN,1"])
        own = self.sweep(vna)
        # The open's raw reading is the tracking; directivity and source match stay in the result.
        self.assert_close(own["S11"], raw_device["S11"] / raw_open["S11"], atol=1e-12)
        self.assertGreater(np.max(np.abs(own["S11"] - self.device_s["S11"])), 1e-3)
        self.assert_close(self.terms(vna, "DIRECTIVITY", 1, 0), 0)

    def test_lxi_tools_calibrate_over_a_connection_per_command(self):
        # A calibration is the analyser's, not a connection's: each step from a new lxi-tools
        # connection, and the result read through pyvisa-py.
        vna = self.vnasim(self.one_port_path)
        vna.write("SENS:CORR OFF")  # raw until the calibration is saved

        def lxi(command):
            run = subprocess.run(["lxi", "scpi", "-a", "127.0.0.1", "-p", str(self.port), "-r", command],
                                 capture_output=True, text=True, timeout=20)
            return run.stdout.strip()
        lxi("SENS:CORR:COLL:METH:DEF 'by lxi',FOP,1")
        for standard in ("OPEN,1", "SHOR,1", "MATC,1"):
            self.assertEqual(lxi(f"SENS:CORR:COLL:SEL {standard};*OPC?"), "1")
        self.assertEqual(lxi("SENS:CORR:COLL:SAVE:SEL;:SENS:CORR?;:SENS:CORR:COLL:METH:DEF?;:SYST:ERR?"),
                         '1;"by lxi",FOP,1;0,"No error"')
        self.assert_close(self.sweep(vna)["S11"], self.device_s["S11"])

    def test_standards_measured_in_separate_runs_carry_their_own_noise(self):
        # The "measure raw, calibrate yourself" workflow: one vnasim per standard, each with the
        # noise of its own run. The residual of scikit-rf's OnePort is then what that noise makes
        # of it, which a Monte-Carlo of the same error model and noise level predicts.
        import skrf as rf
        freq = rf.Frequency.from_f(self.f, unit="Hz")
        duts = ("std-open", "std-short", "std-match", self.one_port_path)
        ideals = [rf.Network(frequency=freq, s=np.full(len(self.f), g, dtype=complex), z0=50) for g in (1, -1, 0)]

        def residual(raws):
            one_ports = [rf.Network(frequency=freq, s=r, z0=50) for r in raws]
            cal = rf.OnePort(measured=one_ports[:3], ideals=ideals)
            cal.run()
            error = cal.apply_cal(one_ports[3]).s[:, 0, 0] - self.device_s["S11"]
            return np.sqrt(np.mean(np.abs(error) ** 2))

        measured = residual([self.raw(dut, "--noise", "-60")["S11"] for dut in duts])
        clean = [self.raw(dut)["S11"] for dut in duts]
        self.assertLess(residual(clean), 1e-12)
        sigma = 10 ** (-60 / 20) / np.sqrt(2)  # per component of the complex noise
        rng = np.random.default_rng(37)
        predicted = [residual([r + rng.normal(0, sigma, r.shape) + 1j * rng.normal(0, sigma, r.shape) for r in clean])
                     for _ in range(200)]
        low, high = np.quantile(predicted, [0.001, 0.999])
        # The band's ends, widened by a fifth: a run outside them is not noise of this level.
        self.assertGreater(measured, 0.8 * low)
        self.assertLess(measured, 1.2 * high)

    def test_with_noise_the_calibration_is_within_a_few_times_the_noise(self):
        vna = self.vnasim(self.device_path, "--noise", "-60", "--noise-seed", SEED)
        self.calibrate(vna, "TOSM,1,2", ["OPEN,1", "SHOR,1", "MATC,1", "OPEN,2", "SHOR,2", "MATC,2", "THR,1,2"])
        own = self.sweep(vna)
        for p in PARAMETERS:
            # -60 dB of noise is 1e-3 on each reading; the standards' noise adds to the device's
            # (the largest error here is about 5e-3).
            self.assert_close(own[p], self.device_s[p], atol=1e-2, what=p)


if __name__ == "__main__":
    common.VNASIM = common.vnasim_command(sys.argv.pop(1))
    start_programs_as_from_a_login_shell()
    unittest.main(verbosity=2)
