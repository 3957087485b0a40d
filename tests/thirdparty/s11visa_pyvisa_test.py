#!/usr/bin/python3
"""libs11visa as pyvisa users load it: pyvisa's ctypes backend with ResourceManager(path), over
TCPIP SOCKET and VXI-11 INSTR against vnasim, beside pyvisa-py where pyvisa-py can do the same;
and the C ABI itself through ctypes where pyvisa hides what a C caller sees (return counts,
attribute widths, status texts).

    s11visa_pyvisa_test.py PATH/TO/libs11visa.so.1 PATH/TO/vnasim [unittest arguments]

vnasim's portmapper takes port 111: run it through scripts/in-private-net.sh.
"""
import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import pyvisa
from pyvisa import constants as c
from pyvisa.errors import VisaIOError

from clean_start import start_programs_as_from_a_login_shell

LIBRARY = None
VNASIM = None


class Vnasim:
    """vnasim with its raw socket and VXI-11 (portmapper on 111) on this machine."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([*VNASIM, "--port", "0", "--vxi11-port", "0", "--sweep-time-scale", "0", *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        lines = [self.proc.stdout.readline() for _ in range(3)]
        if "portmapper on port 111" not in lines[2]:
            raise RuntimeError("vnasim did not start with its portmapper: " + "".join(lines) + self.proc.stderr.read())
        self.port = int(lines[0].strip().rsplit(":", 1)[1])
        self.socket = f"TCPIP::127.0.0.1::{self.port}::SOCKET"
        self.instr = "TCPIP::127.0.0.1::inst0::INSTR"

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        _, err = self.proc.communicate(timeout=5)
        if self.proc.returncode != 0 or "Sanitizer" in err:
            raise AssertionError("vnasim did not stop cleanly: " + err)


class WithVnasim(unittest.TestCase):
    def setUp(self):
        self.sim = Vnasim()
        self.rm = pyvisa.ResourceManager(LIBRARY)
        self.opened = []

    def tearDown(self):
        for r in self.opened:
            r.close()
        self.rm.close()
        self.sim.stop()

    def open(self, name, **kw):
        r = self.rm.open_resource(name, **kw)
        r.timeout = 3000
        self.opened.append(r)
        return r

    def both(self):
        """The two transports, as a test iterates over them."""
        return [("SOCKET", self.sim.socket), ("INSTR", self.sim.instr)]


class MessageBasedIo(WithVnasim):
    def test_identity_and_data_agree_with_pyvisa_py(self):
        py = pyvisa.ResourceManager("@py")
        try:
            for kind, name in self.both():
                with self.subTest(kind):
                    ours = self.open(name, read_termination="\n", write_termination="\n")
                    theirs = py.open_resource(name, read_termination="\n", write_termination="\n")
                    theirs.timeout = 3000
                    self.assertEqual(ours.query("*IDN?"), theirs.query("*IDN?"))
                    ours.write("SENS:SWE:POIN 1601;:FORM REAL,64;:FORM:BORD SWAP")
                    ours.query("INIT:CONT OFF;:INIT;*OPC?")  # one sweep, held for both to read
                    a = ours.query_binary_values("CALC:DATA? SDATA", datatype="d", is_big_endian=False)
                    b = theirs.query_binary_values("CALC:DATA? SDATA", datatype="d", is_big_endian=False)
                    self.assertEqual(len(a), 3202)
                    self.assertEqual(a, b)  # the same bytes of one held sweep, decoded alike
                    ours.write("FORM ASCII")
                    self.assertEqual(ours.query_ascii_values("SENS:FREQ:DATA?"), theirs.query_ascii_values("SENS:FREQ:DATA?"))
                    theirs.close()
        finally:
            py.close()

    def test_read_raw_in_small_chunks_and_binary_blocks(self):
        for kind, name in self.both():
            with self.subTest(kind):
                r = self.open(name, read_termination="\n", write_termination="\n")
                r.chunk_size = 7
                r.write("SENS:SWE:POIN 11;:FORM ASCII")
                r.write("SENS:FREQ:DATA?")
                raw = r.read_raw()
                self.assertTrue(raw.endswith(b"\n"))
                self.assertEqual(len(raw.split(b",")), 11)
                # A block with line feeds inside it is read whole: the length decides, not the LF.
                r.write("FORM REAL,64")
                values = r.query_binary_values("SENS:FREQ:DATA?", datatype="d", is_big_endian=True)
                self.assertEqual(len(values), 11)
                self.assertEqual(r.query("*OPC?"), "1")

    def test_a_timeout_is_reported_and_the_session_goes_on(self):
        for kind, name in self.both():
            with self.subTest(kind):
                r = self.open(name, read_termination="\n", write_termination="\n")
                r.timeout = 300
                t0 = time.monotonic()
                with self.assertRaises(VisaIOError) as e:
                    r.read()
                self.assertEqual(e.exception.error_code, c.StatusCode.error_timeout)
                self.assertGreaterEqual(time.monotonic() - t0, 0.29)
                self.assertIn("VNASIM", r.query("*IDN?"))

    def test_status_byte_trigger_and_clear(self):
        for kind, name in self.both():
            with self.subTest(kind):
                r = self.open(name, read_termination="\n", write_termination="\n")
                if kind == "SOCKET":
                    # A raw socket has no 488.2 functions of its own: they are command strings,
                    # sent only when the session asks for them.
                    with self.assertRaises(VisaIOError) as e:
                        r.read_stb()
                    self.assertEqual(e.exception.error_code, c.StatusCode.error_nonsupported_operation)
                    r.set_visa_attribute(c.VI_ATTR_IO_PROT, c.VI_PROT_4882_STRS)
                r.write("*CLS;*ESE 1;*OPC")
                self.assertEqual(r.read_stb() & 0x20, 0x20)  # the event summary bit
                r.write("*CLS;:INIT:CONT OFF;:TRIG:SOUR BUS;:INIT")
                r.assert_trigger()
                self.assertEqual(r.query("*OPC?"), "1")
                r.write("*IDN?")  # a reply the clear must throw away
                # A sleep: the reply is there to throw away once vnasim has answered, which
                # nothing shows without reading it.
                time.sleep(0.1)
                r.clear()
                self.assertEqual(r.query("*OPC?"), "1")

    def test_termination_character_and_end(self):
        ours = ctypes.CDLL(LIBRARY)
        for kind, name in self.both():
            with self.subTest(kind):
                r = self.open(name, write_termination="\n")
                r.write("*IDN?")
                buf = ctypes.create_string_buffer(4096)
                got = ctypes.c_uint32()
                if kind == "INSTR":
                    # END ends the read before the count: VI_SUCCESS.
                    self.assertEqual(ours.viRead(r.session, buf, 4096, ctypes.byref(got)), c.VI_SUCCESS)
                else:
                    # A socket has no END: without the termination character the read runs into
                    # the timeout, and what came is reported, not lost.
                    r.timeout = 300
                    self.assertEqual(ctypes.c_int32(ours.viRead(r.session, buf, 4096, ctypes.byref(got))).value,
                                     c.VI_ERROR_TMO)
                self.assertTrue(buf.raw[:got.value].startswith(b"Simulated,VNASIM"), buf.raw[:got.value])
                self.assertTrue(buf.raw[:got.value].endswith(b"\n"))
                r.set_visa_attribute(c.VI_ATTR_TERMCHAR, ord(","))
                r.set_visa_attribute(c.VI_ATTR_TERMCHAR_EN, 1)
                r.write("*IDN?")
                self.assertEqual(ours.viRead(r.session, buf, 4096, ctypes.byref(got)), c.VI_SUCCESS_TERM_CHAR)
                self.assertEqual(buf.raw[:got.value], b"Simulated,")
                self.assertEqual(ours.viRead(r.session, buf, 3, ctypes.byref(got)), c.VI_SUCCESS_MAX_CNT)
                self.assertEqual(buf.raw[:got.value], b"VNA")
                self.assertEqual(ours.viRead(r.session, buf, 4096, ctypes.byref(got)), c.VI_SUCCESS_TERM_CHAR)
                self.assertEqual(buf.raw[:got.value], b"SIM,")


class Locks(WithVnasim):
    def test_exclusive_lock_keeps_other_sessions_out(self):
        for kind, name in self.both():
            with self.subTest(kind):
                a = self.open(name, read_termination="\n", write_termination="\n")
                b = self.open(name, read_termination="\n", write_termination="\n")
                a.lock_excl()
                t0 = time.monotonic()
                with self.assertRaises(VisaIOError) as e:
                    b.lock_excl(timeout=300)
                self.assertEqual(e.exception.error_code, c.StatusCode.error_resource_locked)
                self.assertGreaterEqual(time.monotonic() - t0, 0.29)
                with self.assertRaises(VisaIOError) as e:
                    b.query("*IDN?")
                self.assertEqual(e.exception.error_code, c.StatusCode.error_resource_locked)
                self.assertEqual(b.lock_state, c.AccessModes.exclusive_lock)
                self.assertIn("VNASIM", a.query("*IDN?"))
                a.lock_excl()  # nested: two unlocks to free it
                a.unlock()
                with self.assertRaises(VisaIOError):
                    b.lock_excl(timeout=0)
                a.unlock()
                self.assertIn("VNASIM", b.query("*IDN?"))
                with self.assertRaises(VisaIOError) as e:
                    a.unlock()
                self.assertEqual(e.exception.error_code, c.StatusCode.error_session_not_locked)

    def test_shared_lock_admits_the_sessions_with_its_key(self):
        for kind, name in self.both():
            with self.subTest(kind):
                a = self.open(name, read_termination="\n", write_termination="\n")
                b = self.open(name, read_termination="\n", write_termination="\n")
                outsider = self.open(name, read_termination="\n", write_termination="\n")
                key = a.lock(requested_key=None)  # the library makes one
                self.assertTrue(key)
                self.assertEqual(b.lock(requested_key=key), key)
                self.assertIn("VNASIM", b.query("*IDN?"))
                with self.assertRaises(VisaIOError):
                    outsider.lock(timeout=200, requested_key="another key")
                with self.assertRaises(VisaIOError):
                    outsider.query("*IDN?")
                with self.assertRaises(VisaIOError):
                    outsider.lock_excl(timeout=0)
                a.unlock()
                b.unlock()
                self.assertIn("VNASIM", outsider.query("*IDN?"))

    def test_a_lock_holds_against_another_process_and_dies_with_it(self):
        holder = subprocess.Popen([sys.executable, "-c", LOCK_HOLDER, LIBRARY, self.sim.instr],
                                  stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(holder.stdout.readline(), "locked\n")
            r = self.open(self.sim.instr, read_termination="\n", write_termination="\n")
            with self.assertRaises(VisaIOError) as e:
                r.lock_excl(timeout=200)
            self.assertEqual(e.exception.error_code, c.StatusCode.error_resource_locked)
            with self.assertRaises(VisaIOError) as e:
                r.query("*IDN?")  # no I/O either
            self.assertEqual(e.exception.error_code, c.StatusCode.error_resource_locked)
            # Another machine's VISA (pyvisa-py here) is kept out by the device's own VXI-11 lock.
            py = pyvisa.ResourceManager("@py")
            other = py.open_resource(self.sim.instr, read_termination="\n", write_termination="\n")
            other.timeout = 500
            with self.assertRaises(VisaIOError):
                other.query("*IDN?")
            holder.send_signal(signal.SIGKILL)
            holder.wait(5)
            r.lock_excl(timeout=2000)  # waits for vnasim to see the holder's link go
            self.assertIn("VNASIM", r.query("*IDN?"))
            other.close()
            py.close()
        finally:
            holder.kill()
            holder.wait()
            holder.stdout.close()


LOCK_HOLDER = """
import sys, time, pyvisa
rm = pyvisa.ResourceManager(sys.argv[1])
r = rm.open_resource(sys.argv[2])
r.lock_excl()
print("locked", flush=True)
time.sleep(60)  # a sleep: the holder lives until the test kills it
"""


class ResourcesAndNames(WithVnasim):
    def test_list_resources_and_aliases_from_the_configuration_file(self):
        with tempfile.NamedTemporaryFile("w", suffix=".conf", delete=False) as f:
            f.write("# instruments of this test\n")
            f.write(f"TCPIP::127.0.0.1::{self.sim.port}::SOCKET  sim-socket\n")
            f.write("tcpip0::127.0.0.1::INSTR   sim-instr  SimInstr  # two aliases\n")
            f.write("not a resource\n")
        os.environ["S11VISA_RESOURCES"] = f.name
        try:
            self.assertEqual(self.rm.list_resources(), ("TCPIP0::127.0.0.1::inst0::INSTR",))
            self.assertEqual(set(self.rm.list_resources("TCPIP?*")),
                             {"TCPIP0::127.0.0.1::inst0::INSTR", f"TCPIP0::127.0.0.1::{self.sim.port}::SOCKET"})
            self.assertEqual(self.rm.list_resources("?*::(SOCKET|GPIB)"), (f"TCPIP0::127.0.0.1::{self.sim.port}::SOCKET",))
            self.assertEqual(self.rm.list_resources("ASRL?*"), ())
            info = self.rm.resource_info("siminstr")
            self.assertEqual((info.interface_type, info.interface_board_number, info.resource_class),
                             (c.InterfaceType.tcpip, 0, "INSTR"))
            self.assertEqual(info.resource_name, "TCPIP0::127.0.0.1::inst0::INSTR")
            self.assertEqual(info.alias, "siminstr")
            r = self.open("sim-socket", read_termination="\n", write_termination="\n")
            self.assertIn("VNASIM", r.query("*IDN?"))
            with self.assertRaises(VisaIOError) as e:
                self.rm.list_resources("TCPIP[")
            self.assertEqual(e.exception.error_code, c.StatusCode.error_invalid_expression)
        finally:
            del os.environ["S11VISA_RESOURCES"]
            os.unlink(f.name)

    def test_attributes_of_each_kind(self):
        r = self.open(self.sim.instr)
        self.assertEqual(r.resource_name, "TCPIP0::127.0.0.1::inst0::INSTR")
        self.assertEqual(r.get_visa_attribute(c.VI_ATTR_TCPIP_DEVICE_NAME), "inst0")
        self.assertEqual(r.get_visa_attribute(c.VI_ATTR_TCPIP_ADDR), "127.0.0.1")
        s = self.open(self.sim.socket)
        self.assertEqual(s.get_visa_attribute(c.VI_ATTR_TCPIP_PORT), self.sim.port)
        self.assertEqual(s.resource_class, "SOCKET")
        self.assertTrue(s.get_visa_attribute(c.VI_ATTR_TCPIP_NODELAY))
        s.set_visa_attribute(c.VI_ATTR_TCPIP_KEEPALIVE, 1)
        self.assertTrue(s.get_visa_attribute(c.VI_ATTR_TCPIP_KEEPALIVE))
        self.assertEqual(s.get_visa_attribute(c.VI_ATTR_RSRC_MANF_NAME), "s11sweep project")
        self.assertEqual(s.get_visa_attribute(c.VI_ATTR_RSRC_SPEC_VERSION), 0x00500800)
        for kind, r in (("INSTR", r), ("SOCKET", s)):
            with self.subTest(kind):
                with self.assertRaises(VisaIOError) as e:
                    r.set_visa_attribute(c.VI_ATTR_RSRC_NAME, 0)
                self.assertEqual(e.exception.error_code, c.StatusCode.error_attribute_read_only)
                with self.assertRaises(VisaIOError) as e:
                    r.get_visa_attribute(c.VI_ATTR_GPIB_PRIMARY_ADDR)
                self.assertEqual(e.exception.error_code, c.StatusCode.error_nonsupported_attribute)

    def test_names_of_every_interface_parse_and_those_not_driven_are_not_found(self):
        cases = [("gpib::7", c.InterfaceType.gpib, 0, "INSTR", "GPIB0::7::INSTR"),
                 ("GPIB1::INTFC", c.InterfaceType.gpib, 1, "INTFC", "GPIB1::INTFC"),
                 ("USB0::0x1234::0x5678::SN::INSTR", c.InterfaceType.usb, 0, "INSTR",
                  "USB0::0x1234::0x5678::SN::INSTR"),
                 ("ASRL1::INSTR", c.InterfaceType.asrl, 1, "INSTR", "ASRL1::INSTR"),
                 ("TCPIP::127.0.0.1::hislip0::INSTR", c.InterfaceType.tcpip, 0, "INSTR",
                  "TCPIP0::127.0.0.1::hislip0::INSTR"),
                 (" TCPIP::[fe80::1%lo]::INSTR\n", c.InterfaceType.tcpip, 0, "INSTR",
                  "TCPIP0::[fe80::1%lo]::inst0::INSTR")]
        for name, kind, board, cls, expanded in cases:
            with self.subTest(name):
                info = self.rm.resource_info(name)
                self.assertEqual((info.interface_type, info.interface_board_number, info.resource_class,
                                  info.resource_name), (kind, board, cls, expanded))
        for name in ("GPIB0::1::INSTR", "ASRL1::INSTR", "USB0::0x1234::0x5678::SN::INSTR"):
            with self.subTest(name):
                with self.assertRaises(VisaIOError) as e:
                    self.rm.open_resource(name)
                self.assertEqual(e.exception.error_code, c.StatusCode.error_resource_not_found)
        # HiSLIP is not spoken yet; vnasim's VXI-11 server is never asked for a device "hislip0".
        with self.assertRaises(VisaIOError) as e:
            self.rm.open_resource(self.sim.instr.replace("inst0", "hislip0"))
        self.assertEqual(e.exception.error_code, c.StatusCode.error_nonsupported_operation)

    def test_failures_are_named(self):
        with self.assertRaises(VisaIOError) as e:
            self.rm.open_resource("TCPIP::127.0.0.1::1::SOCKET")  # nothing listens there
        self.assertEqual(e.exception.error_code, c.StatusCode.error_resource_not_found)
        with self.assertRaises(VisaIOError) as e:
            self.rm.open_resource("TCPIP::127.0.0.1::no-such-device::INSTR")
        self.assertEqual(e.exception.error_code, c.StatusCode.error_resource_not_found)
        for bad in ("TCPIP::127.0.0.1::70000::SOCKET", "TCPIP::a b::INSTR", "TCPIP0::host::port::SOCKET::x::y"):
            with self.subTest(bad):
                with self.assertRaises(VisaIOError) as e:
                    self.rm.open_resource(bad)
                self.assertEqual(e.exception.error_code, c.StatusCode.error_invalid_resource_name)
        r = self.open(self.sim.socket)
        r.close()
        r.close()  # a second close is harmless
        self.opened.remove(r)


class TheWholeApi(WithVnasim):
    """Every function the ctypes backend binds is there, and what LAN cannot do is a VisaIOError."""

    def test_every_function_the_backend_binds_is_exported(self):
        lib = self.rm.visalib.lib
        self.assertEqual(getattr(lib, "_functions_failed", None), [])
        # Called by name outside its table of signatures, or part of the same families.
        for name in ("viMemAllocEx", "viMemFreeEx", "viSPrintf", "viVSPrintf", "viSScanf", "viVSScanf"):
            self.assertTrue(hasattr(lib, name), name)

    def test_operations_lan_cannot_do_raise_visa_io_errors(self):
        lib = self.rm.visalib
        calls = {
            "in_8": lambda v: lib.in_8(v, c.AddressSpace.a16, 0),
            "out_16": lambda v: lib.out_16(v, c.AddressSpace.a16, 0, 1),
            "move_in_32": lambda v: lib.move_in_32(v, c.AddressSpace.a24, 0, 4),
            "map_address": lambda v: lib.map_address(v, c.AddressSpace.a16, 0, 16),
            "memory_allocation": lambda v: lib.memory_allocation(v, 16),
            "gpib_send_ifc": lambda v: lib.gpib_send_ifc(v),
            "gpib_pass_control": lambda v: lib.gpib_pass_control(v, 1, 0),
            "vxi_command_query": lambda v: lib.vxi_command_query(v, 1, 0),
            "assert_utility_signal": lambda v: lib.assert_utility_signal(v, 1),
            "map_trigger": lambda v: lib.map_trigger(v, 0, 1, 0),
        }
        for kind, name in self.both():
            r = self.open(name, read_termination="\n", write_termination="\n")
            for call, f in calls.items():
                with self.subTest(kind=kind, call=call):
                    with self.assertRaises(VisaIOError) as e:
                        f(r.session)
                    self.assertEqual(e.exception.error_code, c.StatusCode.error_nonsupported_operation)
            with self.subTest(kind=kind, call="install_handler"):
                with self.assertRaises(VisaIOError) as e:
                    r.install_handler(c.EventType.service_request, lambda *args: None)
                self.assertEqual(e.exception.error_code, c.StatusCode.error_invalid_event)
            self.assertIn("VNASIM", r.query("*IDN?"))  # the session goes on
        stale = r.session
        r.close()
        self.opened.remove(r)
        with self.assertRaises(VisaIOError) as e:
            lib.gpib_send_ifc(stale)
        self.assertEqual(e.exception.error_code, c.StatusCode.error_invalid_object)

    def test_files_to_and_from_the_instrument(self):
        with tempfile.TemporaryDirectory() as folder:
            command, reply = os.path.join(folder, "command.txt"), os.path.join(folder, "reply.txt")
            with open(command, "wb") as f:
                f.write(b"*IDN?\n")
            lib = self.rm.visalib
            for kind, name in self.both():
                with self.subTest(kind):
                    r = self.open(name)
                    r.set_visa_attribute(c.VI_ATTR_TERMCHAR_EN, 1)
                    sent, status = lib.write_from_file(r.session, command, 100)
                    self.assertEqual((sent.value, status), (6, c.StatusCode.success))
                    got, status = lib.read_to_file(r.session, reply, 4096)
                    self.assertIn(status, (c.StatusCode.success, c.StatusCode.success_termination_character_read))
                    with open(reply, "rb") as f:
                        text = f.read()
                    self.assertEqual(len(text), got.value)
                    self.assertTrue(text.startswith(b"Simulated,VNASIM") and text.endswith(b"\n"), text)
                    with self.assertRaises(VisaIOError) as e:
                        lib.read_to_file(r.session, os.path.join(folder, "no", "such"), 10)
                    self.assertEqual(e.exception.error_code, c.StatusCode.error_file_access)


class CAbi(WithVnasim):
    """What a C program sees, through ctypes."""

    def setUp(self):
        super().setUp()
        self.lib = ctypes.CDLL(LIBRARY)
        self.lib.viStatusDesc.argtypes = [ctypes.c_uint32, ctypes.c_int32, ctypes.c_char_p]
        self.lib.viGetAttribute.argtypes = [ctypes.c_uint32, ctypes.c_uint32, ctypes.c_void_p]

    def test_every_attribute_is_written_at_its_own_width(self):
        r = self.open(self.sim.socket)
        widths = {c.VI_ATTR_TMO_VALUE: 4, c.VI_ATTR_TERMCHAR: 1, c.VI_ATTR_TERMCHAR_EN: 2, c.VI_ATTR_SEND_END_EN: 2,
                  c.VI_ATTR_SUPPRESS_END_EN: 2, c.VI_ATTR_IO_PROT: 2, c.VI_ATTR_INTF_TYPE: 2, c.VI_ATTR_INTF_NUM: 2,
                  c.VI_ATTR_RSRC_LOCK_STATE: 4, c.VI_ATTR_RSRC_IMPL_VERSION: 4, c.VI_ATTR_RSRC_SPEC_VERSION: 4,
                  c.VI_ATTR_TCPIP_PORT: 2, c.VI_ATTR_TCPIP_NODELAY: 2, c.VI_ATTR_TCPIP_KEEPALIVE: 2}
        for attr, width in widths.items():
            with self.subTest(hex(attr)):
                buf = (ctypes.c_ubyte * 16)(*([0xEE] * 16))
                self.assertEqual(self.lib.viGetAttribute(r.session, attr, buf), 0)
                self.assertEqual(list(buf[width:]), [0xEE] * (16 - width))

    def test_every_status_has_its_description(self):
        statuses = [v for k, v in vars(c).items() if k.startswith(("VI_ERROR_", "VI_SUCCESS", "VI_WARN_"))]
        ours = [c.VI_SUCCESS, c.VI_SUCCESS_TERM_CHAR, c.VI_SUCCESS_MAX_CNT, c.VI_SUCCESS_EVENT_DIS,
                c.VI_SUCCESS_QUEUE_EMPTY, c.VI_SUCCESS_NESTED_SHARED, c.VI_SUCCESS_NESTED_EXCLUSIVE,
                c.VI_WARN_NSUP_BUF, c.VI_ERROR_INV_OBJECT, c.VI_ERROR_RSRC_LOCKED, c.VI_ERROR_INV_EXPR,
                c.VI_ERROR_RSRC_NFOUND, c.VI_ERROR_INV_RSRC_NAME, c.VI_ERROR_INV_ACC_MODE, c.VI_ERROR_TMO,
                c.VI_ERROR_NSUP_ATTR, c.VI_ERROR_NSUP_ATTR_STATE, c.VI_ERROR_ATTR_READONLY,
                c.VI_ERROR_INV_LOCK_TYPE, c.VI_ERROR_INV_ACCESS_KEY, c.VI_ERROR_INV_EVENT, c.VI_ERROR_INV_MECH,
                c.VI_ERROR_NENABLED, c.VI_ERROR_ABORT, c.VI_ERROR_ALLOC, c.VI_ERROR_INV_MASK, c.VI_ERROR_IO,
                c.VI_ERROR_INV_FMT, c.VI_ERROR_NSUP_FMT, c.VI_ERROR_NSUP_OPER, c.VI_ERROR_USER_BUF,
                c.VI_ERROR_INV_PARAMETER, c.VI_ERROR_INV_PROT, c.VI_ERROR_SESN_NLOCKED, c.VI_ERROR_CONN_LOST,
                c.VI_ERROR_SYSTEM_ERROR]
        names = {v: k for k, v in vars(c).items() if k.startswith(("VI_ERROR_", "VI_SUCCESS", "VI_WARN_"))}
        self.assertTrue(set(ours) <= set(statuses))
        # Every status pyvisa knows, described under the name pyvisa gives its number.
        for status in statuses:
            with self.subTest(names[status]):
                text = ctypes.create_string_buffer(256)
                self.assertEqual(self.lib.viStatusDesc(self.rm.session, status, text), 0)
                self.assertTrue(text.value.decode().startswith(names[status] + ": "), text.value)
        text = ctypes.create_string_buffer(256)
        self.assertEqual(self.lib.viStatusDesc(self.rm.session, 0x3FFF0FFF, text), c.VI_WARN_UNKNOWN_STATUS)

    def test_events_answer_as_for_events_never_generated(self):
        r = self.open(self.sim.instr)
        lib = self.lib
        self.assertEqual(lib.viDisableEvent(r.session, c.VI_ALL_ENABLED_EVENTS, c.VI_ALL_MECH), c.VI_SUCCESS_EVENT_DIS)
        self.assertEqual(lib.viDiscardEvents(r.session, c.VI_ALL_ENABLED_EVENTS, c.VI_ALL_MECH), c.VI_SUCCESS_QUEUE_EMPTY)
        enable = ctypes.c_int32(lib.viEnableEvent(r.session, c.VI_EVENT_SERVICE_REQ, c.VI_QUEUE, 0)).value
        self.assertEqual(enable, c.VI_ERROR_INV_EVENT)
        out_type, out_event = ctypes.c_uint32(), ctypes.c_uint32()
        wait = ctypes.c_int32(lib.viWaitOnEvent(r.session, c.VI_ALL_ENABLED_EVENTS, 0, ctypes.byref(out_type),
                                                ctypes.byref(out_event))).value
        self.assertEqual(wait, c.VI_ERROR_NENABLED)
        closed = ctypes.c_int32(lib.viClose(0x12345678)).value
        self.assertEqual(closed, c.VI_ERROR_INV_OBJECT)


if __name__ == "__main__":
    warnings.simplefilter("ignore", DeprecationWarning)
    LIBRARY = os.path.abspath(sys.argv.pop(1))
    path = sys.argv.pop(1)
    start_programs_as_from_a_login_shell()
    VNASIM = ["wine", path] if path.endswith(".exe") else [path]
    unittest.main()
