#!/usr/bin/python3
"""The library's I/O trace as a user turns it on: S11VISA_TRACE names a file, and a pyvisa script
(ctypes backend) against vnasim leaves one line per VISA call in it.

    s11visa_trace_test.py PATH/TO/libs11visa.so.1 PATH/TO/vnasim
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

LIBRARY = None
VNASIM = None

# The script the traced process runs: a query, a timeout set, a read that times out, a close.
SCRIPT = r"""
import sys, pyvisa
rm = pyvisa.ResourceManager(sys.argv[1])
inst = rm.open_resource(sys.argv[2], read_termination="\n", write_termination="\n")
print(inst.query("*IDN?"))
inst.timeout = 50
try:
    inst.read()
except pyvisa.errors.VisaIOError as e:
    print("timed out:", e.error_code)
inst.close()
rm.close()
"""

LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z t\d+ (vi\w+)\((.*)\) = (\w+) 0x[0-9A-F]{8} \d+ us$")


class Vnasim:
    def __init__(self):
        self.proc = subprocess.Popen([VNASIM, "--port", "0", "--no-vxi11", "--sweep-time-scale", "0"],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.proc.stdout.readline()
        self.resource = "TCPIP::127.0.0.1::%d::SOCKET" % int(first.strip().rsplit(":", 1)[1])

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        self.proc.communicate(timeout=5)


class TraceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.vnasim = Vnasim()

    @classmethod
    def tearDownClass(cls):
        cls.vnasim.stop()

    def run_script(self, trace_path):
        env = {k: v for k, v in os.environ.items() if k != "S11VISA_TRACE"}
        if trace_path is not None:
            env["S11VISA_TRACE"] = trace_path
        return subprocess.run([sys.executable, "-c", SCRIPT, LIBRARY, self.vnasim.resource], env=env,
                              capture_output=True, text=True, timeout=60)

    def test_every_call_is_a_line_with_its_arguments_status_and_duration(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "visa.log")
            done = self.run_script(path)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("timed out: -1073807339", done.stdout)
            with open(path) as f:
                lines = f.read().splitlines()
        calls = []
        for line in lines:
            m = LINE.match(line)
            self.assertIsNotNone(m, "not a trace line: " + line)
            calls.append(m.groups())
        names = [c[0] for c in calls]
        for expected in ("viOpenDefaultRM", "viOpen", "viSetAttribute", "viWrite", "viRead", "viClose"):
            self.assertIn(expected, names)
        opened = [c for c in calls if c[0] == "viOpen"][0]
        # pyvisa opens the name as viParseRsrcEx expanded it.
        self.assertIn('"%s"' % self.vnasim.resource.replace("TCPIP::", "TCPIP0::"), opened[1])
        self.assertEqual(opened[2], "VI_SUCCESS")
        # What went out and what came back, as text with escapes.
        self.assertTrue(any(c[0] == "viWrite" and '"*IDN?\\n"' in c[1] for c in calls), lines)
        self.assertTrue(any(c[0] == "viRead" and "VI_SUCCESS" in c[2] and "\\n\"" in c[1] for c in calls), lines)
        self.assertTrue(any(c[0] == "viRead" and c[2] == "VI_ERROR_TMO" for c in calls), lines)

    def test_appends_to_an_existing_trace(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "visa.log")
            with open(path, "w") as f:
                f.write("kept\n")
            self.assertEqual(self.run_script(path).returncode, 0)
            with open(path) as f:
                text = f.read()
        self.assertTrue(text.startswith("kept\n") and "viOpen(" in text)

    def test_a_trace_file_that_cannot_be_opened_is_said_and_the_calls_still_work(self):
        with tempfile.TemporaryDirectory() as tmp:
            done = self.run_script(os.path.join(tmp, "no-such-folder", "visa.log"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("cannot open the trace file", done.stderr)
        self.assertIn("timed out", done.stdout)


if __name__ == "__main__":
    LIBRARY, VNASIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
