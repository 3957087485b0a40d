// The VISA layer against a real TCP peer on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "visa.h"
#include "visa_open.h"
#include "wait_until.h"

using namespace testing_support;
using namespace visa_tests;
using namespace std::chrono;

namespace {

// A scripted peer's pause: replies that come in pieces, slowly or late are what those tests are
// about.
void pause(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// The peer sends the reply in two parts 50 ms apart, so a first receive can end at `0,"No`, and
// %127T has to read on until the line feed. The line feed stays in the reply, and a width of 127
// leaves the last of the 128 bytes for the terminating NUL.
TEST(VisaSession, ReadsAReplySplitAcrossPackets) {
  LoopbackServer server([](Fd fd) {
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
  LoopbackServer server([](Fd fd) {
    readLine(fd);
    // The length is given because the data holds a NUL. The 13 bytes are the 2 of the text reply,
    // the header #17 (one digit follows, and it says 7 bytes), the 7 data bytes and a closing line
    // feed.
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
  // Reads of 2, 1 and 8 bytes take the start of the header, its length digit, then the 7 data
  // bytes with the closing line feed. This session has not enabled the termination character, so
  // the count ends each read and the status is VI_SUCCESS_MAX_CNT.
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
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, line feeds
  // included: i = 38 gives 266, which is 10 as a byte. Bytes lost, repeated or out of order show
  // up in the comparison below.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  LoopbackServer server([&](Fd fd) {
    readLine(fd);
    // Text and payload go out in one send, so the query's read may already have buffered the start
    // of the payload. The large read must deliver those bytes first and then the rest from the
    // socket.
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
  LoopbackServer server([](Fd fd) {
    // Ten bytes and no more, on a connection that stays open: the read of 100 can end neither by
    // its count nor by a hang-up, which leaves the timeout.
    sendBytes(fd, "0123456789");
    readUntilClosed(fd, 3000);
  });
  Open s(resourceFor(server.port()));
  viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 300);
  unsigned char buf[100];
  // Starts at a value the read cannot produce here, so a count left unwritten on timeout would be
  // noticed.
  ViUInt32 got = 99;
  auto t0 = steady_clock::now();
  EXPECT_EQ(viRead(s.vi, buf, sizeof buf, &got), VI_ERROR_TMO);
  EXPECT_GE(msSince(t0), 290);
  EXPECT_EQ(got, 10u);
}

TEST(VisaSession, TimeoutBoundsTheWholeOperationNotEachReceive) {
  // One byte every 100 ms for 3 s: a per-receive timeout would never fire.
  LoopbackServer server([](Fd fd) {
    for (int i = 0; i < 30 && sendBytes(fd, "x"); ++i) pause(100);
  });
  Open s(resourceFor(server.port()));
  viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 400);
  unsigned char buf[1000];
  ViUInt32 got = 0;
  auto t0 = steady_clock::now();
  EXPECT_EQ(viRead(s.vi, buf, sizeof buf, &got), VI_ERROR_TMO);
  // The bound lies below the 3 s the peer goes on sending, so a read that lasted until the peer
  // stopped would fail here. In 400 ms about four bytes arrive; asking for two leaves room for a
  // slow machine.
  EXPECT_LT(msSince(t0), 2500);
  EXPECT_GE(got, 2u);
  char line[64];
  t0 = steady_clock::now();
  EXPECT_EQ(viScanf(s.vi, "%63T", line), VI_ERROR_TMO);  // formatted reads too
  EXPECT_LT(msSince(t0), 2500);
}

TEST(VisaSession, TimeoutEndsAReadWhileBytesKeepComing) {
  // A peer that sends as fast as it can and never ends its line keeps the socket readable with no
  // time left: the deadline alone must end the read.
  LoopbackServer server([](Fd fd) {
    const auto t0 = steady_clock::now();
    // The 5 s limit ends the peer's loop even if its sends keep succeeding.
    while (msSince(t0) < 5000 && sendBytes(fd, std::string(1 << 16, 'y'))) {
    }
  });
  Open s(resourceFor(server.port()));
  viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 300);
  auto t0 = steady_clock::now();
  // The * stores nothing, so no argument is passed, and without a width no full buffer can end the
  // read early.
  EXPECT_EQ(viScanf(s.vi, "%*T"), VI_ERROR_TMO);
  EXPECT_LT(msSince(t0), 2500);
}

TEST(VisaSession, ZeroTimeoutTakesWhatHasArrived) {
  LoopbackServer server([](Fd fd) {
    sendBytes(fd, "ready\n");
    // The connection has to stay open past the second viScanf: after a hang-up the status could be
    // a lost connection instead of VI_ERROR_TMO.
    readUntilClosed(fd, 3000);
  });
  Open s(resourceFor(server.port()));
  viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, VI_TMO_IMMEDIATE);
  char line[16] = {};
  // Nothing tells the test when the line has arrived; once it has, a read without waiting takes it.
  ASSERT_TRUE(
      waitUntil("the peer's line, read without waiting", [&] { return viScanf(s.vi, "%15T", line) == VI_SUCCESS; }));
  EXPECT_STREQ(line, "ready\n");
  EXPECT_EQ(viScanf(s.vi, "%15T", line), VI_ERROR_TMO);  // nothing more: no wait
}

TEST(VisaSession, InfiniteTimeoutWaitsForALateReply) {
  LoopbackServer server([](Fd fd) {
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
  // The handler returns after five bytes, which ends the connection. The read of ten then fails
  // but still reports the five that came.
  LoopbackServer server([](Fd fd) { sendBytes(fd, "12345"); });
  Open s(resourceFor(server.port()));
  unsigned char buf[10];
  ViUInt32 got = 0;
  EXPECT_EQ(viRead(s.vi, buf, sizeof buf, &got), VI_ERROR_CONN_LOST);
  EXPECT_EQ(got, 5u);
}

TEST(VisaSession, WritingToAPeerThatHungUpFailsWithoutSigpipe) {
#ifdef SIGPIPE
  // An ignored SIGPIPE is inherited from the process that started this one and would hide a raised
  // signal, so the default action is set explicitly.
  std::signal(SIGPIPE, SIG_DFL);  // a raised SIGPIPE would end this test process
#endif
  LoopbackServer server([](Fd) {});
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  ASSERT_TRUE(waitUntil("the peer to hang up", [&] { return server.finished() == 1; }));
  // The first write after the hang-up may still be taken by the local stack; the peer's reset
  // then fails a later one.
  ViStatus st = VI_SUCCESS;
  EXPECT_TRUE(waitUntil("a write to fail", [&] { return (st = viPrintf(s.vi, "*RST\r\n")) != VI_SUCCESS; }));
  EXPECT_TRUE(st == VI_ERROR_CONN_LOST || st == VI_ERROR_IO) << std::hex << st;
}

TEST(VisaSession, EachCommandLeavesWholeAndBadFormatsSendNothing) {
  // Both variables are declared before the server, so they outlive the handler that refers to
  // them. The handler fills firstPacket before it sets the atomic flag, and the test reads the
  // string after seeing the flag, so the two threads do not race on it.
  std::string firstPacket;
  std::atomic<bool> received{false};
  LoopbackServer server([&](Fd fd) {
    firstPacket = readSome(fd, 3000);
    received = true;
    readUntilClosed(fd, 300);
  });
  {
    Open s(resourceFor(server.port()));
    // The text before %k is valid. Had it been sent before the format was rejected, firstPacket
    // would start with "BAD ".
    EXPECT_EQ(viPrintf(s.vi, "BAD %k\n", 1), VI_ERROR_NSUP_FMT);
    EXPECT_EQ(viPrintf(s.vi, "SENSe:FREQuency:STARt %lfMHz;STOP %lfMHz\n", 100.0, 12000.0), VI_SUCCESS);
    ASSERT_TRUE(waitUntil("the peer to receive the first packet", [&] { return received.load(); }));
  }
  EXPECT_EQ(firstPacket, "SENSe:FREQuency:STARt 100.000000MHz;STOP 12000.000000MHz\n");
}

TEST(VisaSession, RefusedPortAndBadNamesFailWithoutConnecting) {
  auto t0 = steady_clock::now();
  EXPECT_EQ(Open(resourceFor(freePort(), "localhost")).status, VI_ERROR_RSRC_NFOUND);
  EXPECT_LT(msSince(t0), 1500);
  // The top-level name .invalid is reserved and never resolves, so this does not depend on the
  // network the test runs in.
  EXPECT_EQ(Open("TCPIP::no-such-host.invalid::80::SOCKET").status, VI_ERROR_RSRC_NFOUND);

  LoopbackServer server([](Fd) {});
  // The remaining bad opens name a listening port, so that a connection made before the arguments
  // were checked would be counted below.
  EXPECT_EQ(Open("TCPIP::127.0.0.1::" + std::to_string(server.port()) + "::SOCKET::a::b").status,
            VI_ERROR_INV_RSRC_NAME);
  EXPECT_EQ(Open(resourceFor(server.port()), 7).status, VI_ERROR_INV_ACC_MODE);
  // A sleep: nothing is to come, so there is no state to wait for, only a time for a stray
  // connection to show.
  pause(100);
  EXPECT_EQ(server.connections(), 0);
}

// localhost is the loopback interface whatever /etc/hosts says of it: both addresses are tried.
TEST(VisaSession, LocalhostReachesAServerOnEitherLoopbackAddress) {
  for (int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family == AF_INET ? "127.0.0.1" : "::1");
    // Held by pointer because it is built inside the try block but has to live on through the open
    // after it.
    std::unique_ptr<LoopbackServer> server;
    try {
      server = std::make_unique<LoopbackServer>([](Fd fd) { readUntilClosed(fd, 500); }, 0, family);
    } catch (const std::exception&) {
      GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    Open s(resourceFor(server->port(), "localhost"));
    EXPECT_EQ(s.status, VI_SUCCESS);
  }
}

TEST(VisaSession, ExclusiveLockHoldsWithinAProcess) {
  LoopbackServer server([](Fd fd) { readUntilClosed(fd, 2000); });
  std::string rsrc = resourceFor(server.port(), "127.0.0.1") + "::VNA";
  ViSession rm = VI_NULL, first = VI_NULL, second = VI_NULL;
  viOpenDefaultRM(&rm);
  ASSERT_EQ(viOpen(rm, rsrc.c_str(), VI_EXCLUSIVE_LOCK, 0, &first), VI_SUCCESS);
  // Waits up to 100 ms for the lock, then fails and leaves the handle null.
  EXPECT_EQ(viOpen(rm, rsrc.c_str(), VI_EXCLUSIVE_LOCK, 100, &second), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(second, static_cast<ViSession>(VI_NULL));
  viClose(first);
  // With a timeout of 0 this succeeds only if closing the first session has already given the lock
  // back.
  EXPECT_EQ(viOpen(rm, rsrc.c_str(), VI_EXCLUSIVE_LOCK, 0, &second), VI_SUCCESS);
  viClose(rm);
}

TEST(VisaSession, HandlesAreCheckedAndTheManagerClosesItsSessions) {
  LoopbackServer server([](Fd fd) { readUntilClosed(fd, 1000); });
  ViSession rm = VI_NULL, vi = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, resourceFor(server.port()).c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, 0x3FFF0FFF, 1), VI_ERROR_NSUP_ATTR);
  // The attribute is known but takes a boolean, so 2 is a bad state rather than an unsupported
  // attribute.
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, 2), VI_ERROR_NSUP_ATTR_STATE);
  // Closing the manager closes vi as well, so from here on both handles are invalid, even for
  // viClose.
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
  const ViStatus known[] = {VI_SUCCESS,
                            VI_SUCCESS_MAX_CNT,
                            VI_WARN_UNKNOWN_STATUS,
                            VI_ERROR_SYSTEM_ERROR,
                            VI_ERROR_INV_OBJECT,
                            VI_ERROR_RSRC_LOCKED,
                            VI_ERROR_RSRC_NFOUND,
                            VI_ERROR_INV_RSRC_NAME,
                            VI_ERROR_INV_ACC_MODE,
                            VI_ERROR_TMO,
                            VI_ERROR_NSUP_ATTR,
                            VI_ERROR_NSUP_ATTR_STATE,
                            VI_ERROR_ALLOC,
                            VI_ERROR_IO,
                            VI_ERROR_INV_FMT,
                            VI_ERROR_NSUP_FMT,
                            VI_ERROR_USER_BUF,
                            VI_ERROR_CONN_LOST};
  for (ViStatus st : known) {
    char desc[256];
    // Filled with non-NUL bytes, so a description without its terminator gives a strnlen of 256;
    // the assertion then stops the test before strstr could run past the array.
    std::memset(desc, 'x', sizeof desc);
    EXPECT_EQ(viStatusDesc(VI_NULL, st, desc), VI_SUCCESS);
    size_t len = strnlen(desc, sizeof desc);
    ASSERT_LT(len, sizeof desc);
    EXPECT_TRUE(std::strncmp(desc, "VI_", 3) == 0 && std::strstr(desc, ": ")) << desc;
  }
  char desc[256];
  // An unknown status gets a warning, yet the buffer is still filled with a text that shows the
  // code in hexadecimal.
  EXPECT_EQ(viStatusDesc(VI_NULL, static_cast<ViStatus>(0xBFFF1234), desc), VI_WARN_UNKNOWN_STATUS);
  EXPECT_NE(std::strstr(desc, "0xBFFF1234"), nullptr) << desc;
}

}  // namespace
