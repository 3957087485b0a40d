// vnasim's VXI-11 side as a program: RPC records over real sockets, what bad records do to the
// connection that carried them (and to nothing else), and the portmapper option.
#include <gtest/gtest.h>

#include <string>

#include "loopback_server.h"
#include "rpc/record_marking.h"
#include "rpc/xdr.h"
#include "simulator.h"

using namespace testing_support;

namespace {

constexpr std::uint32_t kCoreProgram = 0x0607AF;

std::string words(std::initializer_list<std::uint32_t> ws) {
  rpc::XdrWriter w;
  for (std::uint32_t v : ws) w.u32(v);
  return w.take();
}

std::string coreCall(std::uint32_t procedure, const std::string& args) {
  return rpc::frameRecord(words({1, 0, 2, kCoreProgram, 1, procedure, 0, 0, 0, 0}) + args);
}

std::string opaque(const std::string& bytes) {
  rpc::XdrWriter w;
  w.opaque(bytes);
  return w.take();
}

// One reply record, unframed; "" when the connection closed (or nothing came).
std::string readReply(Fd fd) {
  const std::string header = readBytes(fd, 4, 3000);
  if (header.size() < 4) return "";
  const auto len = (static_cast<unsigned char>(header[0]) & 0x7Fu) << 24 | static_cast<unsigned char>(header[1]) << 16 |
                   static_cast<unsigned char>(header[2]) << 8 | static_cast<unsigned char>(header[3]);
  return readBytes(fd, len, 3000);
}

// The VXI-11 error of a reply, and the word after it (a link id, a reason).
std::pair<std::int32_t, std::int32_t> errorOf(const std::string& reply) {
  rpc::XdrReader r(reply);
  for (int i = 0; i < 6; ++i) r.u32();  // xid, REPLY, accepted, verifier, SUCCESS
  const std::int32_t error = r.i32();
  return {error, r.i32()};
}

struct Vxi11Sim {
  Simulator sim{{"--vxi11-port", "0", "--portmapper-port", "0"}};
  int corePort() { return sim.corePort(); }
  // A link on a fresh connection that says *IDN? and reads the reply: VXI-11 still serves.
  std::string idn() {
    Fd fd = connectLoopback(corePort());
    sendBytes(fd, coreCall(10, words({1, 0, 0}) + opaque("inst0")));
    const std::int32_t lid = errorOf(readReply(fd)).second;
    sendBytes(fd, coreCall(11, words({static_cast<std::uint32_t>(lid), 1000, 0, 8}) + opaque("*IDN?\n")));
    readReply(fd);
    sendBytes(fd, coreCall(12, words({static_cast<std::uint32_t>(lid), 1000, 1000, 0, 0, 0})));
    const std::string reply = readReply(fd);
    rpc::XdrReader r(reply);
    for (int i = 0; i < 8; ++i) r.u32();  // up to the data
    closeFd(fd);
    return r.opaque(1000);
  }
};

TEST(SimVxi11, ABadRecordClosesItsConnectionAndNothingElse) {
  Vxi11Sim v;
  ASSERT_EQ(v.idn().rfind("Simulated,VNASIM", 0), 0u);
  Fd raw = connectLoopback(v.sim.port());
  Fd holder = connectLoopback(v.corePort());  // a link with a lock that must survive the others
  sendBytes(holder, coreCall(10, words({1, 1, 0}) + opaque("inst0")));
  const std::int32_t held = errorOf(readReply(holder)).second;
  ASSERT_GT(held, 0);

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"a record header announcing 2 GiB", words({0xFFFFFFFF})},
      {"fragments that add up past the bound", words({0x00010000}) + std::string(0x10000, 'x') + words({0x80001000})},
      {"a reply where a call belongs", rpc::frameRecord(words({1, 1, 0, 0, 0, 0}))},
      {"a call cut inside its header", rpc::frameRecord(words({1, 0, 2, kCoreProgram}))},
      {"device_write whose data is cut short", coreCall(11, words({1, 0, 0, 8, 100}) + "abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fd fd = connectLoopback(v.corePort());
    sendBytes(fd, c.bytes);
    EXPECT_TRUE(closedUnanswered(fd, 3000));
    closeFd(fd);
  }
  Fd cut = connectLoopback(v.corePort());  // a record the peer never finishes
  sendBytes(cut, words({0x80000100}) + "abc");
  closeFd(cut);

  sendBytes(holder, coreCall(19, words({static_cast<std::uint32_t>(held)})));  // device_unlock
  EXPECT_EQ(errorOf(readReply(holder)).first, 0);
  EXPECT_EQ(v.idn().rfind("Simulated,VNASIM", 0), 0u);
  sendBytes(raw, "*IDN?\n");
  EXPECT_EQ(readLine(raw, 3000).rfind("Simulated,VNASIM", 0), 0u);
  closeFd(raw);
  closeFd(holder);
}

TEST(SimVxi11, APortmapperThatCannotBindIsReportedAndTheRestServes) {
  // Two on one portmapper port: the second says so in one line and serves its raw socket and
  // core channel.
  Simulator first({"--vxi11-port", "0", "--portmapper-port", std::to_string(freePort())});
  const std::string& out = first.process().output();
  const int port = first.portmapperPort();
  ASSERT_GT(port, 0) << out;
  Simulator second({"--vxi11-port", "0", "--portmapper-port", std::to_string(port)});
  second.process().drain(300);
  EXPECT_NE(second.process().errors().find("vnasim: no portmapper: cannot listen on 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << second.process().errors();
  EXPECT_EQ(second.process().output().find("portmapper on port"), std::string::npos);
  Fd fd = connectLoopback(second.port());
  sendBytes(fd, "*IDN?\n");
  EXPECT_EQ(readLine(fd, 3000).rfind("Simulated,VNASIM", 0), 0u);
  closeFd(fd);
}

}  // namespace

namespace {

TEST(SimVxi11, OverUdpThePortmapperAnswersOnlyGetportAndNeverWithMoreThanCame) {
  // A datagram's source can be forged: a larger reply aimed at it would make vnasim an amplifier.
  Simulator sim({"--vxi11-port", "0", "--portmapper-port", std::to_string(freePort())});
  const std::string& out = sim.process().output();
  const int port = sim.portmapperPort();
  ASSERT_GT(port, 0) << out;
  net::Socket udp = net::openDatagram(AF_INET);
  sockaddr_storage to{};
  auto& in = reinterpret_cast<sockaddr_in&>(to);
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  in.sin_port = htons(static_cast<std::uint16_t>(port));
  auto askUdp = [&](std::uint32_t procedure, const std::string& args) {
    const std::string call = words({9, 0, 2, 100000, 2, procedure, 0, 0, 0, 0}) + args;
    net::sendDatagram(udp, call.data(), call.size(), to, sizeof(sockaddr_in));
    char buf[1024];
    size_t got = 0;
    sockaddr_storage from{};
    int fromLen = 0;
    if (net::waitFor(udp, false, 500) <= 0) return std::pair<size_t, std::string>{call.size(), ""};
    net::receiveDatagram(udp, buf, sizeof buf, got, from, fromLen);
    return std::pair<size_t, std::string>{call.size(), std::string(buf, got)};
  };
  const auto getport = askUdp(3, words({kCoreProgram, 1, 6, 0}));
  ASSERT_FALSE(getport.second.empty());
  EXPECT_LE(getport.second.size(), getport.first);
  EXPECT_EQ(getport.second.substr(getport.second.size() - 4), words({static_cast<std::uint32_t>(sim.corePort())}));
  const auto null = askUdp(0, "");
  EXPECT_FALSE(null.second.empty());
  EXPECT_LE(null.second.size(), null.first);
  EXPECT_EQ(askUdp(4, "").second, "");                    // DUMP: a larger reply than the call
  EXPECT_EQ(askUdp(1, words({1, 1, 6, 99})).second, "");  // SET: not over UDP
  net::closeSocket(udp);
}

TEST(SimVxi11, CallsWithACredentialFlavourItDoesNotTakeAreDenied) {
  Vxi11Sim v;
  Fd fd = connectLoopback(v.corePort());
  for (const std::uint32_t flavour : {6u, 3u, 400u}) {  // RPCSEC_GSS, AUTH_DH, unknown
    SCOPED_TRACE(flavour);
    sendBytes(fd, rpc::frameRecord(words({5, 0, 2, kCoreProgram, 1, 10, flavour, 0, 0, 0, 1, 0, 0}) + opaque("inst0")));
    // MSG_DENIED, AUTH_ERROR, AUTH_REJECTEDCRED: and the connection serves on.
    EXPECT_EQ(readReply(fd), words({5, 1, 1, 1, 2}));
  }
  sendBytes(fd, rpc::frameRecord(words({6, 0, 2, kCoreProgram, 1, 10, 1, 0, 0, 0, 1, 0, 0}) + opaque("inst0")));
  EXPECT_EQ(errorOf(readReply(fd)).first, 0);  // AUTH_SYS, with an empty body, is taken
  closeFd(fd);
}

TEST(SimVxi11, VerboseLogShowsVxi11TrafficAsRawTraffic) {
  Simulator sim{{"--vxi11-port", "0", "--portmapper-port", "0", "-v"}};
  Fd fd = connectLoopback(sim.corePort());
  sendBytes(fd, coreCall(10, words({1, 0, 0}) + opaque("inst0")));
  const auto lid = static_cast<std::uint32_t>(errorOf(readReply(fd)).second);
  sendBytes(fd, coreCall(11, words({lid, 1000, 0, 8}) + opaque("*IDN?;\x1b[2J\n")));
  readReply(fd);
  sendBytes(fd, coreCall(12, words({lid, 1000, 1000, 0, 0, 0})));
  readReply(fd);
  closeFd(fd);
  const std::string log = sim.stopAndTakeLog();
  EXPECT_NE(log.find("#-1 < *IDN?;\\x1B[2J\n"), std::string::npos) << log;
  EXPECT_NE(log.find("#-1 > Simulated,VNASIM"), std::string::npos) << log;
}

}  // namespace

namespace {

TEST(SimVxi11, RemoteAndLocalAreOneStateOfTheInstrumentThatResetLeavesAlone) {
  Simulator sim{{"--vxi11-port", "0", "--portmapper-port", "0", "-v"}};
  auto link = [&](Fd fd) {
    sendBytes(fd, coreCall(10, words({1, 0, 0}) + opaque("inst0")));
    return static_cast<std::uint32_t>(errorOf(readReply(fd)).second);
  };
  // device_remote (16) and device_local (17): Device_GenericParms, and an error alone back.
  auto generic = [&](Fd fd, std::uint32_t procedure, std::uint32_t lid) {
    sendBytes(fd, coreCall(procedure, words({lid, 0, 0, 1000})));
    return errorOf(readReply(fd)).first;
  };
  Fd a = connectLoopback(sim.corePort());
  Fd b = connectLoopback(sim.corePort());
  const std::uint32_t first = link(a), second = link(b);
  EXPECT_EQ(generic(a, 16, first), 0);
  // *RST on the other link, run to its end before the state is looked at again.
  sendBytes(b, coreCall(11, words({second, 1000, 0, 8}) + opaque("*RST;*OPC?\n")));
  readReply(b);
  sendBytes(b, coreCall(12, words({second, 1000, 1000, 0, 0, 0})));
  readReply(b);
  EXPECT_EQ(generic(b, 16, second), 0);
  EXPECT_EQ(generic(b, 17, second), 0);
  EXPECT_EQ(generic(a, 17, first), 0);
  closeFd(a);
  closeFd(b);
  const std::string log = sim.stopAndTakeLog();
  const std::string lines[] = {"#-1 -- remote (was local)\n", "#-2 < *RST;*OPC?\n", "#-2 -- remote (already)\n",
                               "#-2 -- local (was remote)\n", "#-1 -- local (already)\n"};
  size_t at = 0;
  for (const std::string& line : lines) {
    at = log.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " in\n" << log;
    if (at == std::string::npos) break;
  }
}

}  // namespace
