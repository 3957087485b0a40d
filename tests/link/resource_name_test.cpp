#include "resource_name.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* text;
  bool ok;
  const char* host;
  int port;
  unsigned board;
};

const Case kCases[] = {
    {"TCPIP::localhost::8888::SOCKET::VNA", true, "localhost", 8888, 0},
    {"TCPIP::localhost::8888::SOCKET", true, "localhost", 8888, 0},
    {"tcpip0::127.0.0.1::5025::socket", true, "127.0.0.1", 5025, 0},
    {"TcpIp3::analyser-7.lab.example::1::Socket::x", true, "analyser-7.lab.example", 1, 3},
    {"TCPIP::[::1]::65535::SOCKET", true, "::1", 65535, 0},
    {"TCPIP::[fe80::1%eth0]::8888::SOCKET", false, "", 0, 0},  // scope ids are not IPv6 literals
    {"TCPIP::::1::8888::SOCKET", false, "", 0, 0},             // IPv6 needs brackets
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
};

TEST(ResourceName, ParsesOnlyWellFormedSocketResources) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    visa::SocketResource r;
    ASSERT_EQ(visa::parseSocketResource(c.text, r), c.ok);
    if (!c.ok) continue;
    EXPECT_STREQ(r.host, c.host);
    EXPECT_EQ(r.port, c.port);
    EXPECT_EQ(r.board, c.board);
  }
}

TEST(ResourceName, RejectsOverlongHostNames) {
  std::string text = "TCPIP::" + std::string(254, 'a') + "::8888::SOCKET";
  visa::SocketResource r;
  EXPECT_FALSE(visa::parseSocketResource(text, r));
  // The canonical name ("TCPIP0::" host "::8888::SOCKET") must fit VISA's 256-byte buffers.
  text = "TCPIP::" + std::string(233, 'a') + "::8888::SOCKET";
  EXPECT_TRUE(visa::parseSocketResource(text, r));
  text = "TCPIP::" + std::string(234, 'a') + "::8888::SOCKET";
  EXPECT_FALSE(visa::parseSocketResource(text, r));
}

struct Named {
  const char* text;
  const char* canonical;  // empty when the text does not parse
  const char* resourceClass;
};

const Named kNames[] = {
    {"TCPIP::192.0.2.1::INSTR", "TCPIP0::192.0.2.1::inst0::INSTR", "INSTR"},
    {"tcpip2::analyser.lab::gpib0,5::instr", "TCPIP2::analyser.lab::gpib0,5::INSTR", "INSTR"},
    {"TCPIP::[fe80::1]::inst1::INSTR", "TCPIP0::[fe80::1]::inst1::INSTR", "INSTR"},
    {"TCPIP::localhost::8888::SOCKET::VNA", "TCPIP0::localhost::8888::SOCKET", "SOCKET"},
    {"TCPIP::host::inst 0::INSTR", "", ""},
    {"TCPIP::host::::INSTR", "", ""},
    {"TCPIP::host::inst0::INSTR::x", "", ""},
    {"TCPIP::host::a::b::INSTR", "", ""},
    {"TCPIP::host", "", ""},
};

TEST(ResourceName, ParsesInstrumentsAndGivesCanonicalNames) {
  for (const Named& n : kNames) {
    SCOPED_TRACE(n.text);
    visa::Resource r;
    ASSERT_EQ(visa::parseResource(n.text, r), n.canonical[0] != '\0');
    if (n.canonical[0] == '\0') continue;
    char name[256];
    visa::canonicalName(r, name);
    EXPECT_STREQ(name, n.canonical);
    EXPECT_STREQ(visa::resourceClass(r), n.resourceClass);
  }
}

}  // namespace
