// The VISA layer against a real TCP peer on loopback.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "process.h"
#include "visa.h"

using namespace testing_support;
using namespace std::chrono;

namespace {

std::string resourceFor(int port, const char* host = "127.0.0.1") {
  return "TCPIP::" + std::string(host) + "::" + std::to_string(port) + "::SOCKET";
}

long long msSince(steady_clock::time_point t) {
  return duration_cast<milliseconds>(steady_clock::now() - t).count();
}

void pause(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// A resource manager and one instrument session, closed at the end of the test.
struct Open {
  ViSession rm = VI_NULL;
  ViSession vi = VI_NULL;
  ViStatus status;
  explicit Open(const std::string& rsrc, ViAccessMode mode = VI_NO_LOCK, ViUInt32 openTimeout = 0) {
    viOpenDefaultRM(&rm);
    status = viOpen(rm, rsrc.c_str(), mode, openTimeout, &vi);
  }
  ~Open() { viClose(rm); }
};

TEST(VisaSession, ReadsAReplySplitAcrossPackets) {
  LoopbackServer server([](int fd) {
    EXPECT_EQ(readLine(fd), "SYSTem:ERRor?\n");
    sendBytes(fd, "0,\"No");
    pause(50);
    sendBytes(fd, " error\"\n");
    readUntilClosed(fd);
  });
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  char reply[128] = {};
  EXPECT_EQ(viQueryf(s.vi, "SYSTem:ERRor?\n", "%127T", reply), VI_SUCCESS);
  EXPECT_STREQ(reply, "0,\"No error\"\n");
}

TEST(VisaSession, TextReplyAndBlockInOnePacketLoseNothing) {
  // A line feed inside the data must not end the read.
  LoopbackServer server([](int fd) {
    readLine(fd);
    sendBytes(fd, std::string("1\n#17ab\ncd\n\x00\n", 13));
    readUntilClosed(fd);
  });
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  char reply[128] = {};
  ASSERT_EQ(viQueryf(s.vi, "*OPC?\n", "%127T", reply), VI_SUCCESS);
  EXPECT_STREQ(reply, "1\n");
  unsigned char buf[16] = {};
  ViUInt32 got = 0;
  EXPECT_EQ(viRead(s.vi, buf, 2, &got), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "#1");
  EXPECT_EQ(viRead(s.vi, buf, 1, &got), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(buf[0], '7');
  EXPECT_EQ(viRead(s.vi, buf, 8, &got), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(got, 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), std::string("ab\ncd\n\x00\n", 8));
}

TEST(VisaSession, LargeReadsBypassTheBufferAndStillTakeBufferedBytesFirst) {
  std::string payload(20000, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  LoopbackServer server([&](int fd) {
    readLine(fd);
    sendBytes(fd, "OK\n" + payload);
    readUntilClosed(fd);
  });
  Open s(resourceFor(server.port()));
  char reply[8] = {};
  ASSERT_EQ(viQueryf(s.vi, "X?\n", "%7T", reply), VI_SUCCESS);
  std::string got(payload.size(), '\0');
  ViUInt32 n = 0;
  EXPECT_EQ(viRead(s.vi, reinterpret_cast<ViPBuf>(got.data()), static_cast<ViUInt32>(got.size()), &n),
            VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(n, payload.size());
  EXPECT_EQ(got, payload);
}

TEST(VisaSession, TimeoutReportsWhatArrived) {
  LoopbackServer server([](int fd) {
    sendBytes(fd, "0123456789");
    readUntilClosed(fd, 3000);
  });
  Open s(resourceFor(server.port()));
  viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 300);
  unsigned char buf[100];
  ViUInt32 got = 99;
  auto t0 = steady_clock::now();
  EXPECT_EQ(viRead(s.vi, buf, sizeof buf, &got), VI_ERROR_TMO);
  EXPECT_GE(msSince(t0), 290);
  EXPECT_EQ(got, 10u);
}

TEST(VisaSession, TimeoutBoundsTheWholeOperationNotEachReceive) {
  // One byte every 100 ms for 3 s: a per-receive timeout would never fire.
  LoopbackServer server([](int fd) {
    for (int i = 0; i < 30 && send(fd, "x", 1, MSG_NOSIGNAL) == 1; ++i) pause(100);
  });
  Open s(resourceFor(server.port()));
  viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 400);
  unsigned char buf[1000];
  ViUInt32 got = 0;
  auto t0 = steady_clock::now();
  EXPECT_EQ(viRead(s.vi, buf, sizeof buf, &got), VI_ERROR_TMO);
  EXPECT_LT(msSince(t0), 2500);
  EXPECT_GE(got, 2u);
  char line[64];
  t0 = steady_clock::now();
  EXPECT_EQ(viScanf(s.vi, "%63T", line), VI_ERROR_TMO);  // formatted reads too
  EXPECT_LT(msSince(t0), 2500);
}

TEST(VisaSession, InfiniteTimeoutWaitsForALateReply) {
  LoopbackServer server([](int fd) {
    readLine(fd);
    pause(300);
    sendBytes(fd, "late\n");
    readUntilClosed(fd);
  });
  Open s(resourceFor(server.port()));
  viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, VI_TMO_INFINITE);
  char reply[16] = {};
  EXPECT_EQ(viQueryf(s.vi, "Q?\n", "%15T", reply), VI_SUCCESS);
  EXPECT_STREQ(reply, "late\n");
}

TEST(VisaSession, PeerClosingMidReadIsConnectionLost) {
  LoopbackServer server([](int fd) { sendBytes(fd, "12345"); });
  Open s(resourceFor(server.port()));
  unsigned char buf[10];
  ViUInt32 got = 0;
  EXPECT_EQ(viRead(s.vi, buf, sizeof buf, &got), VI_ERROR_CONN_LOST);
  EXPECT_EQ(got, 5u);
}

TEST(VisaSession, WritingToAPeerThatHungUpFailsWithoutSigpipe) {
  signal(SIGPIPE, SIG_DFL);  // a raised SIGPIPE would end this test process
  LoopbackServer server([](int) {});
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  pause(100);
  ViStatus st = VI_SUCCESS;
  for (int i = 0; i < 50 && st == VI_SUCCESS; ++i) {
    st = viPrintf(s.vi, "*RST\r\n");
    pause(10);
  }
  EXPECT_TRUE(st == VI_ERROR_CONN_LOST || st == VI_ERROR_IO) << std::hex << st;
}

TEST(VisaSession, EachCommandLeavesWholeAndBadFormatsSendNothing) {
  std::string firstPacket;
  LoopbackServer server([&](int fd) {
    char buf[256];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    firstPacket.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
    readUntilClosed(fd, 300);
  });
  {
    Open s(resourceFor(server.port()));
    EXPECT_EQ(viPrintf(s.vi, "BAD %x\n", 1), VI_ERROR_NSUP_FMT);
    EXPECT_EQ(viPrintf(s.vi, "SENSe:FREQuency:STARt %lfMHz;STOP %lfMHz\n", 100.0, 12000.0), VI_SUCCESS);
    pause(100);
  }
  pause(400);
  EXPECT_EQ(firstPacket, "SENSe:FREQuency:STARt 100.000000MHz;STOP 12000.000000MHz\n");
}

TEST(VisaSession, RefusedPortAndBadNamesFailWithoutConnecting) {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
  int freePort = ntohs(a.sin_port);
  close(probe);

  auto t0 = steady_clock::now();
  EXPECT_EQ(Open(resourceFor(freePort, "localhost")).status, VI_ERROR_RSRC_NFOUND);
  EXPECT_LT(msSince(t0), 1500);
  EXPECT_EQ(Open("TCPIP::no-such-host.invalid::80::SOCKET").status, VI_ERROR_RSRC_NFOUND);

  LoopbackServer server([](int) {});
  EXPECT_EQ(Open("TCPIP::127.0.0.1::" + std::to_string(server.port()) + "::INSTR").status, VI_ERROR_INV_RSRC_NAME);
  EXPECT_EQ(Open(resourceFor(server.port()), 7).status, VI_ERROR_INV_ACC_MODE);
  pause(100);
  EXPECT_EQ(server.connections(), 0);
}

// localhost is the loopback interface whatever /etc/hosts says of it: both addresses are tried.
TEST(VisaSession, LocalhostReachesAServerOnEitherLoopbackAddress) {
  for (int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family == AF_INET ? "127.0.0.1" : "::1");
    std::unique_ptr<LoopbackServer> server;
    try {
      server = std::make_unique<LoopbackServer>([](int fd) { readUntilClosed(fd, 500); }, 0, family);
    } catch (const std::exception&) {
      GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    Open s(resourceFor(server->port(), "localhost"));
    EXPECT_EQ(s.status, VI_SUCCESS);
  }
}

TEST(VisaSession, ExclusiveLockHoldsWithinAProcess) {
  LoopbackServer server([](int fd) { readUntilClosed(fd, 2000); });
  std::string rsrc = resourceFor(server.port(), "127.0.0.1") + "::VNA";
  ViSession rm = VI_NULL, first = VI_NULL, second = VI_NULL;
  viOpenDefaultRM(&rm);
  ASSERT_EQ(viOpen(rm, rsrc.c_str(), VI_EXCLUSIVE_LOCK, 0, &first), VI_SUCCESS);
  EXPECT_EQ(viOpen(rm, rsrc.c_str(), VI_EXCLUSIVE_LOCK, 100, &second), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(second, static_cast<ViSession>(VI_NULL));
  viClose(first);
  EXPECT_EQ(viOpen(rm, rsrc.c_str(), VI_EXCLUSIVE_LOCK, 0, &second), VI_SUCCESS);
  viClose(rm);
}

TEST(VisaSession, ExclusiveLockHoldsAcrossProcessesAndDiesWithItsHolder) {
  LoopbackServer server([](int fd) { readUntilClosed(fd, 5000); });
  std::string rsrc = resourceFor(server.port());
  {
    Process holder(binaryPath("visa_lock_holder"), {rsrc, "60000"}, Process::Terminal::None);
    ASSERT_TRUE(holder.waitFor("locked\n", 5000)) << holder.output();

    auto t0 = steady_clock::now();
    EXPECT_EQ(Open(rsrc, VI_EXCLUSIVE_LOCK, 300).status, VI_ERROR_RSRC_LOCKED);
    EXPECT_GE(msSince(t0), 290);
    EXPECT_EQ(Open(rsrc, VI_NO_LOCK).status, VI_SUCCESS);  // no lock asked, none waited for

    holder.sendSignal(SIGKILL);  // a crashed holder must not lock the instrument out
    holder.wait(2000);
    EXPECT_EQ(Open(rsrc, VI_EXCLUSIVE_LOCK, 1000).status, VI_SUCCESS);
  }
  // A waiting open gets the lock as soon as the holder closes its session.
  Process holder(binaryPath("visa_lock_holder"), {rsrc, "300"}, Process::Terminal::None);
  ASSERT_TRUE(holder.waitFor("locked\n", 5000));
  EXPECT_EQ(Open(rsrc, VI_EXCLUSIVE_LOCK, 5000).status, VI_SUCCESS);
  EXPECT_TRUE(holder.waitFor("released\n", 1000));
}

TEST(VisaSession, HandlesAreCheckedAndTheManagerClosesItsSessions) {
  LoopbackServer server([](int fd) { readUntilClosed(fd, 1000); });
  ViSession rm = VI_NULL, vi = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, resourceFor(server.port()).c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR, '\n'), VI_ERROR_NSUP_ATTR);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, 1), VI_ERROR_NSUP_ATTR_STATE);
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
  EXPECT_EQ(viPrintf(vi, "*RST\r\n"), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(rm), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(0x12345678), VI_ERROR_INV_OBJECT);
  unsigned char b;
  EXPECT_EQ(viRead(rm, &b, 1, nullptr), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viOpen(rm, resourceFor(server.port()).c_str(), VI_NO_LOCK, 0, &vi), VI_ERROR_INV_OBJECT);
}

TEST(VisaStatusDesc, DescribesEveryStatusTheLayerReturns) {
  const ViStatus known[] = {VI_SUCCESS, VI_SUCCESS_MAX_CNT, VI_WARN_UNKNOWN_STATUS, VI_ERROR_SYSTEM_ERROR,
                            VI_ERROR_INV_OBJECT, VI_ERROR_RSRC_LOCKED, VI_ERROR_RSRC_NFOUND,
                            VI_ERROR_INV_RSRC_NAME, VI_ERROR_INV_ACC_MODE, VI_ERROR_TMO, VI_ERROR_NSUP_ATTR,
                            VI_ERROR_NSUP_ATTR_STATE, VI_ERROR_ALLOC, VI_ERROR_IO, VI_ERROR_INV_FMT,
                            VI_ERROR_NSUP_FMT, VI_ERROR_USER_BUF, VI_ERROR_CONN_LOST};
  for (ViStatus st : known) {
    char desc[256];
    std::memset(desc, 'x', sizeof desc);
    EXPECT_EQ(viStatusDesc(VI_NULL, st, desc), VI_SUCCESS);
    size_t len = strnlen(desc, sizeof desc);
    ASSERT_LT(len, sizeof desc);
    EXPECT_TRUE(std::strncmp(desc, "VI_", 3) == 0 && std::strstr(desc, ": ")) << desc;
  }
  char desc[256];
  EXPECT_EQ(viStatusDesc(VI_NULL, static_cast<ViStatus>(0xBFFF1234), desc), VI_WARN_UNKNOWN_STATUS);
  EXPECT_NE(std::strstr(desc, "0xBFFF1234"), nullptr) << desc;
}

}  // namespace
