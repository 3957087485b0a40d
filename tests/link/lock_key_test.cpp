// Which resource names share a lock: the key is the resource, not its spelling.
#include <gtest/gtest.h>

#include <string>

#include "lock_registry.h"
#include "resource_name.h"

namespace {

// A name that fails to parse is recorded as a non-fatal failure, and the key of whatever r then
// holds is still returned.
std::uint64_t keyOf(const std::string& name) {
  visa::Resource r;
  EXPECT_TRUE(visa::parseResource(name, r)) << name;
  return visa::resourceKey(r);
}

TEST(LockKey, SpellingsOfOneResourceShareItsKeyAndOtherResourcesDoNot) {
  const std::uint64_t socket = keyOf("TCPIP::localhost::8888::SOCKET");
  // Board number, letter case and the way the loopback host is written (name, IPv4, IPv6,
  // IPv4-mapped) must leave the key unchanged.
  for (const char* same :
       {"TCPIP0::127.0.0.1::8888::SOCKET", "tcpip3::LocalHost::8888::socket", "TCPIP::[::1]::8888::SOCKET",
        "TCPIP::127.0.0.2::8888::SOCKET", "TCPIP::[::ffff:127.0.0.1]::8888::SOCKET"})
    EXPECT_EQ(keyOf(same), socket) << same;
  // In turn another port, another class and another host.
  for (const char* other :
       {"TCPIP::localhost::8889::SOCKET", "TCPIP::localhost::inst0::INSTR", "TCPIP::192.0.2.1::8888::SOCKET"})
    EXPECT_NE(keyOf(other), socket) << other;
  EXPECT_EQ(keyOf("TCPIP::127.0.0.1::INST0::INSTR"), keyOf("TCPIP::localhost::inst0::INSTR"));
  // Board 1 against board 0, and the octet 000 counts as 0.
  EXPECT_EQ(keyOf("TCPIP::192.0.2.1::5025::SOCKET"), keyOf("TCPIP1::192.000.2.1::5025::SOCKET"));
}

}  // namespace
