/*
 * Checks how resource name strings are taken apart and written back in their expanded form. Tables
 * of accepted and refused spellings drive two parsers: parseSocketResource, which takes nothing
 * but TCPIP SOCKET names, and parseResource, which takes the forms of all the interfaces listed
 * here. Accepted names go on through canonicalName, and the result is parsed again to show that
 * expanding is stable. The tests share no mutable state, so a new spelling needs just a new row in
 * the matching table.
 */
#include "resource_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using visa::InterfaceType;
using visa::ResourceKind;

// A spelling for parseSocketResource with the fields it must yield; host, port and board are
// compared only when ok is true.
struct Case {
  const char* text;
  bool ok;
  const char* host;
  int port;
  unsigned board;
};

// The accepted rows show that case, surrounding white space, a trailing fifth field and a missing
// board number (taken as 0) do not matter, and that brackets are stripped from an IPv6 host while
// its zone stays. The refused rows include both neighbours of the port range 1 to 65535, a signed
// port, a zone that is empty or holds a blank, and brackets that are unbalanced or not followed by
// "::".
const Case kCases[] = {
    {"TCPIP::localhost::8888::SOCKET::VNA", true, "localhost", 8888, 0},
    {"TCPIP::localhost::8888::SOCKET", true, "localhost", 8888, 0},
    {"tcpip0::127.0.0.1::5025::socket", true, "127.0.0.1", 5025, 0},
    {"TcpIp3::analyser-7.lab.example::1::Socket::x", true, "analyser-7.lab.example", 1, 3},
    {"TCPIP::[::1]::65535::SOCKET", true, "::1", 65535, 0},
    {"TCPIP::[fe80::1%eth0]::8888::SOCKET", true, "fe80::1%eth0", 8888, 0},
    {"  TCPIP::localhost::8888::SOCKET\r\n", true, "localhost", 8888, 0},
    {"TCPIP::[fe80::1%]::8888::SOCKET", false, "", 0, 0},
    {"TCPIP::[fe80::1%a b]::8888::SOCKET", false, "", 0, 0},
    {"TCPIP::[fe80::zz]::8888::SOCKET", false, "", 0, 0},
    {"TCPIP::::1::8888::SOCKET", false, "", 0, 0},  // IPv6 needs brackets
    {"TCPIP::localhost::0::SOCKET", false, "", 0, 0},
    {"TCPIP::localhost::65536::SOCKET", false, "", 0, 0},
    {"TCPIP::localhost::+888::SOCKET", false, "", 0, 0},
    {"TCPIP::localhost::8888::INSTR", false, "", 0, 0},
    {"TCPIP::localhost::8888::SOCKET::", false, "", 0, 0},
    {"TCPIP::localhost::8888::SOCKET::VNA::more", false, "", 0, 0},
    {"TCPIP::local host::8888::SOCKET", false, "", 0, 0},
    {"TCPIP::::8888::SOCKET", false, "", 0, 0},
    {"TCPIPX::localhost::8888::SOCKET", false, "", 0, 0},
    {"GPIB::localhost::8888::SOCKET", false, "", 0, 0},
    {"TCPIP::localhost::8888", false, "", 0, 0},
    {"", false, "", 0, 0},
    {"TCPIP::[::1::8888::SOCKET", false, "", 0, 0},
    {"TCPIP::[::1]:8888::SOCKET", false, "", 0, 0},
    {"TCPIP::local\nhost::8888::SOCKET", false, "", 0, 0},
};

TEST(ResourceName, ParsesOnlyWellFormedSocketResources) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    visa::SocketResource r;
    // ASSERT ends the whole test at the first wrong verdict, since comparing the fields of a name
    // that was misjudged would say nothing.
    ASSERT_EQ(visa::parseSocketResource(c.text, r), c.ok);
    if (!c.ok) continue;
    EXPECT_STREQ(r.host, c.host);
    EXPECT_EQ(r.port, c.port);
    EXPECT_EQ(r.board, c.board);
  }
}

TEST(ResourceName, RejectsOverlongHostNames) {
  // 254 characters would make a canonical name of 8 + 254 + 14 = 276, well past the buffer; the
  // two names below probe the exact edge.
  std::string text = "TCPIP::" + std::string(254, 'a') + "::8888::SOCKET";
  visa::SocketResource r;
  EXPECT_FALSE(visa::parseSocketResource(text, r));
  // The canonical name ("TCPIP0::" host "::8888::SOCKET") must fit VISA's 256-byte buffers.
  text = "TCPIP::" + std::string(233, 'a') + "::8888::SOCKET";
  // "TCPIP0::" is 8 characters and "::8888::SOCKET" is 14, so 8 + 233 + 14 = 255, and the
  // terminating NUL makes 256.
  EXPECT_TRUE(visa::parseSocketResource(text, r));
  // One character more needs 257 bytes with the NUL, so the name must be refused rather than cut
  // short.
  text = "TCPIP::" + std::string(234, 'a') + "::8888::SOCKET";
  EXPECT_FALSE(visa::parseSocketResource(text, r));
}

// Every interface's forms: what a caller learns of a name through viParseRsrcEx, and the kind
// that decides how viOpen treats it.
struct Named {
  const char* text;
  const char* canonical;  // empty when the text does not parse
  // The class as resourceClass reports it, in capitals and filled in with INSTR where the text
  // leaves it out.
  const char* resourceClass;
  InterfaceType type;
  // Finer than the class: a VXI-11 device and a HiSLIP device are both INSTR but differ here, and
  // interfaces other than TCPIP are Other.
  ResourceKind kind;
};

constexpr InterfaceType kTcpip = InterfaceType::Tcpip;
constexpr ResourceKind kOther = ResourceKind::Other;

// Expanding writes the interface in capitals with its board number, adds defaults such as inst0
// and INSTR, and normalises numbers. In the second USB row 0xabc becomes 0x0ABC and the decimal
// 22136 becomes 0x5678, while the serial number keeps its case. Device names keep theirs too
// (HiSLIP2), but PXI's chassis and slot words are capitalised.
const Named kNames[] = {
    // TCPIP: VXI-11 devices, the device and the class optional.
    {"TCPIP::192.0.2.1::INSTR", "TCPIP0::192.0.2.1::inst0::INSTR", "INSTR", kTcpip, ResourceKind::Instr},
    {"TCPIP::192.0.2.1", "TCPIP0::192.0.2.1::inst0::INSTR", "INSTR", kTcpip, ResourceKind::Instr},
    {"TCPIP1::192.0.2.1::inst3", "TCPIP1::192.0.2.1::inst3::INSTR", "INSTR", kTcpip, ResourceKind::Instr},
    {"tcpip2::analyser.lab::gpib0,5::instr", "TCPIP2::analyser.lab::gpib0,5::INSTR", "INSTR", kTcpip,
     ResourceKind::Instr},
    {"TCPIP::[fe80::1]::inst1::INSTR", "TCPIP0::[fe80::1]::inst1::INSTR", "INSTR", kTcpip, ResourceKind::Instr},
    {"TCPIP::[fe80::1%eth0]::INSTR\n", "TCPIP0::[fe80::1%eth0]::inst0::INSTR", "INSTR", kTcpip, ResourceKind::Instr},
    {"TCPIP::localhost::8888::SOCKET::VNA", "TCPIP0::localhost::8888::SOCKET", "SOCKET", kTcpip, ResourceKind::Socket},
    // TCPIP: HiSLIP, the standard port left out of the canonical name.
    {"TCPIP::h::hislip0::INSTR", "TCPIP0::h::hislip0::INSTR", "INSTR", kTcpip, ResourceKind::Hislip},
    {"TCPIP::h::HiSLIP2", "TCPIP0::h::HiSLIP2::INSTR", "INSTR", kTcpip, ResourceKind::Hislip},
    {"TCPIP::h::hislip0,4880::INSTR", "TCPIP0::h::hislip0::INSTR", "INSTR", kTcpip, ResourceKind::Hislip},
    {"TCPIP::h::hislip0,4881::INSTR", "TCPIP0::h::hislip0,4881::INSTR", "INSTR", kTcpip, ResourceKind::Hislip},
    // GPIB: a secondary address only when given (secondary 0 is an address of its own).
    {"GPIB0::1::INSTR", "GPIB0::1::INSTR", "INSTR", InterfaceType::Gpib, kOther},
    {"gpib::01", "GPIB0::1::INSTR", "INSTR", InterfaceType::Gpib, kOther},
    {"GPIB2::30::0::INSTR", "GPIB2::30::0::INSTR", "INSTR", InterfaceType::Gpib, kOther},
    {"GPIB1::INTFC", "GPIB1::INTFC", "INTFC", InterfaceType::Gpib, kOther},
    {"GPIB-VXI1::8::INSTR", "GPIB-VXI1::8::INSTR", "INSTR", InterfaceType::GpibVxi, kOther},
    {"GPIB-VXI::MEMACC", "GPIB-VXI0::MEMACC", "MEMACC", InterfaceType::GpibVxi, kOther},
    // VXI.
    {"VXI::128", "VXI0::128::INSTR", "INSTR", InterfaceType::Vxi, kOther},
    {"VXI0::MEMACC", "VXI0::MEMACC", "MEMACC", InterfaceType::Vxi, kOther},
    {"VXI::BACKPLANE", "VXI0::BACKPLANE", "BACKPLANE", InterfaceType::Vxi, kOther},
    {"VXI1::2::BACKPLANE", "VXI1::2::BACKPLANE", "BACKPLANE", InterfaceType::Vxi, kOther},
    // Serial ports.
    {"ASRL1::INSTR", "ASRL1::INSTR", "INSTR", InterfaceType::Asrl, kOther},
    {" asrl ", "ASRL0::INSTR", "INSTR", InterfaceType::Asrl, kOther},
    // USB: ids written as four hex digits; the interface number only when given; RAW.
    {"USB0::0x1234::0x5678::SN::INSTR", "USB0::0x1234::0x5678::SN::INSTR", "INSTR", InterfaceType::Usb, kOther},
    {"usb::0xabc::22136::sn-01A::3", "USB0::0x0ABC::0x5678::sn-01A::3::INSTR", "INSTR", InterfaceType::Usb, kOther},
    {"USB1::0x1234::0x5678::SN::RAW", "USB1::0x1234::0x5678::SN::RAW", "RAW", InterfaceType::Usb, kOther},
    // PXI: bus and device, bus-device.function, chassis and slot; MEMACC, BACKPLANE.
    {"PXI::15::INSTR", "PXI0::15::INSTR", "INSTR", InterfaceType::Pxi, kOther},
    {"PXI3::15::2", "PXI3::15::2::INSTR", "INSTR", InterfaceType::Pxi, kOther},
    {"PXI0::2-12.1::INSTR", "PXI0::2-12.1::INSTR", "INSTR", InterfaceType::Pxi, kOther},
    {"PXI0::chassis1::slot4::INSTR", "PXI0::CHASSIS1::SLOT4::INSTR", "INSTR", InterfaceType::Pxi, kOther},
    {"PXI0::CHASSIS1::SLOT4::FUNC2", "PXI0::CHASSIS1::SLOT4::FUNC2::INSTR", "INSTR", InterfaceType::Pxi, kOther},
    {"PXI0::MEMACC", "PXI0::MEMACC", "MEMACC", InterfaceType::Pxi, kOther},
    {"PXI0::1::BACKPLANE", "PXI0::1::BACKPLANE", "BACKPLANE", InterfaceType::Pxi, kOther},
};

TEST(ResourceName, ParsesEveryInterfaceAndGivesExpandedNames) {
  for (const Named& n : kNames) {
    SCOPED_TRACE(n.text);
    visa::Resource r;
    ASSERT_TRUE(visa::parseResource(n.text, r));
    // Long enough for any name the parser accepts, as RejectsOverlongHostNames shows for sockets.
    char name[256];
    visa::canonicalName(r, name);
    EXPECT_STREQ(name, n.canonical);
    EXPECT_STREQ(visa::resourceClass(r), n.resourceClass);
    EXPECT_EQ(r.interfaceType, n.type);
    EXPECT_EQ(r.kind, n.kind);
    // The expanded name means the same resource.
    visa::Resource again;
    // A canonical name the parser refused would be useless to a caller who stores it and opens it
    // later.
    ASSERT_TRUE(visa::parseResource(name, again));
    char second[256];
    visa::canonicalName(again, second);
    // Expanding twice must change nothing: "gpib::01" gives "GPIB0::1::INSTR", and that gives
    // itself.
    EXPECT_STREQ(second, name);
  }
}

TEST(ResourceName, KeepsWhatOpeningAHislipServerNeeds) {
  visa::Resource r;
  ASSERT_TRUE(visa::parseResource("TCPIP::[fe80::1%eth0]::hislip1,5000::INSTR", r));
  // The brackets belong to the name's syntax and go; the zone after % is needed to reach a
  // link-local address and stays.
  EXPECT_STREQ(r.host, "fe80::1%eth0");
  // The device name is kept without its ",5000" suffix, which goes to hislipPort.
  EXPECT_STREQ(r.device, "hislip1");
  EXPECT_EQ(r.hislipPort, 5000);
  // The same r is parsed into again, so the 5000 left from the first name must be replaced by the
  // standard port 4880.
  ASSERT_TRUE(visa::parseResource("TCPIP::h::hislip0", r));
  EXPECT_EQ(r.hislipPort, 4880);
}

TEST(ResourceName, RefusesMalformedNamesOfEveryInterface) {
  // Many rows sit one past a limit: GPIB address 31 (30 is accepted in kNames), VXI address 256,
  // USB interface 256, PXI device 32 and PXI function 8. Others have a field too many or too few,
  // an empty field, or a class the interface does not offer, such as GPIB0::1::SOCKET.
  const char* const bad[] = {
      "TCPIP::host::inst 0::INSTR",
      "TCPIP::host::::INSTR",
      "TCPIP::host::inst0::INSTR::x",
      "TCPIP::host::a::b::INSTR",
      "TCPIP::host::",
      "TCPIP::",
      "TCPIP",
      "TCPIP::host::SOCKET",
      "TCPIP::host::inst0::INTFC",
      "TCPIP::host::hislip::INSTR",
      "TCPIP::host::hislipX::INSTR",
      "TCPIP::host::hislip0,0::INSTR",
      "TCPIP::host::hislip0,70000::INSTR",
      "TCPIP::host::hislip0,::INSTR",
      "TCPIP99999::host::INSTR",
      "GPIB",
      "GPIB0",
      "GPIB0::31::INSTR",
      "GPIB0::1::31::INSTR",
      "GPIB0::1::2::3::INSTR",
      "GPIB0::1::INTFC",
      "GPIB0::x::INSTR",
      "GPIB0::::INSTR",
      "GPIB0::1::SOCKET",
      "GPIB0::1::RAW",
      "GPIBX::1::INSTR",
      "GPIB-VXI::INTFC",
      "VXI0::256::INSTR",
      "VXI0::INSTR",
      "VXI0::1::MEMACC",
      "VXI::1::2::BACKPLANE",
      "ASRL1::2::INSTR",
      "ASRL::INTFC",
      "ASRL1::",
      "USB0::0x1234::0x5678::INSTR",
      "USB0::0x12345::0x5678::SN::INSTR",
      "USB0::0xG234::0x5678::SN::INSTR",
      "USB0::0x1234::0x5678::S N::INSTR",
      "USB0::0x1234::0x5678::SN::256::INSTR",
      "USB0::0x1234::0x5678::SN::1::2::INSTR",
      "USB0::0x1234::0x5678::SN::INTFC",
      "PXI0::32::INSTR",
      "PXI0::1::8::INSTR",
      "PXI0::2-32::INSTR",
      "PXI0::2-12.8::INSTR",
      "PXI0::CHASSIS1::INSTR",
      "PXI0::CHASSIS1::SLOT1::FUNC8::INSTR",
      "PXI0::BACKPLANE",
      "PXI::MEMACC::INSTR",
      "SERIAL0::INSTR",
      "GPIB0::1::INSTR junk",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // A fresh object for each name, so nothing parsed from an earlier row can influence the
    // verdict.
    visa::Resource r;
    EXPECT_FALSE(visa::parseResource(text, r));
  }
}

}  // namespace
