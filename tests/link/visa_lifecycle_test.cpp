// Sessions over their lifetime against scripted TCP peers on loopback: how many there may be,
// what a closed handle names, clear on a raw socket, a connection seen lost, and a lock whatever
// the spelling of its host.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "loopback_server.h"
#include "net.h"
#include "visa.h"
#include "visa_open.h"
#include "wait_until.h"

using namespace testing_support;
using namespace visa_tests;

namespace {

// A listener that never accepts: the system completes up to its backlog of connections, which is
// all a session needs to open.
class SilentListener {
 public:
  explicit SilentListener(int backlog) {
    s_ = net::openStream(AF_INET);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s_ == net::kNoSocket || !net::listenOn(s_, reinterpret_cast<sockaddr*>(&a), sizeof a, backlog))
      throw std::runtime_error("cannot listen");
    port_ = net::localPort(s_);
  }
  ~SilentListener() { net::closeSocket(s_); }
  int port() const { return port_; }

 private:
  net::Socket s_;
  int port_;
};

TEST(VisaLifecycle, AThousandSessionsAtOnceAndAClosedHandleNamesNoneOfThem) {
#ifndef _WIN32
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  const rlimit before = limit;
  if (limit.rlim_cur < 1200 && limit.rlim_max >= 1200) limit.rlim_cur = 1200;
  setrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 1200) GTEST_SKIP() << "fewer than 1200 descriptors allowed";
#endif
  SilentListener listener(1100);
  const std::string rsrc = resourceFor(listener.port());
  ViSession rm = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ViSession closed = VI_NULL;
  ASSERT_EQ(viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &closed), VI_SUCCESS);
  ASSERT_EQ(viClose(closed), VI_SUCCESS);
  std::set<ViSession> open;
  for (int i = 0; i < 1000; ++i) {
    ViSession vi = VI_NULL;
    ASSERT_EQ(viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS) << "session " << i;
    open.insert(vi);
  }
  EXPECT_EQ(open.size(), 1000u);
  EXPECT_EQ(open.count(closed), 0u);
  ViUInt32 timeout = 0;
  EXPECT_EQ(viGetAttribute(closed, VI_ATTR_TMO_VALUE, &timeout), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viGetAttribute(*open.rbegin(), VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
#ifndef _WIN32
  // Out of descriptors: the open says the system ran short, and the sessions it has still work.
  rlimit tight = limit;
  tight.rlim_cur = 1000;
  setrlimit(RLIMIT_NOFILE, &tight);
  ViSession vi = VI_NULL;
  EXPECT_EQ(viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &vi), VI_ERROR_ALLOC);
  EXPECT_EQ(viGetAttribute(*open.begin(), VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
#endif
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
#ifndef _WIN32
  setrlimit(RLIMIT_NOFILE, &before);
#endif
}

TEST(VisaLifecycle, ClearOnASocketDropsWhatArrivedAndSendsTheClearStringOnlyWhenAsked) {
  for (ViUInt16 protocol : {VI_PROT_NORMAL, VI_PROT_4882_STRS}) {
    SCOPED_TRACE(protocol);
    std::atomic<bool> staleSent{false};
    std::string heard;
    LoopbackServer server([&](Fd fd) {
      sendBytes(fd, "stale reply\n");
      staleSent = true;
      for (std::string line; !(line = readLine(fd)).empty();) {
        heard += line;
        if (line == "Q?\n") sendBytes(fd, "fresh\n");
      }
    });
    Open s(resourceFor(server.port()));
    ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_IO_PROT, protocol), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_TRUE(waitUntil("the stale reply to be sent", [&] { return staleSent.load(); }));
    // One byte read: the rest of the stale reply is buffered, and maybe some still in the socket.
    unsigned char first = 0;
    ASSERT_EQ(viRead(s.vi, &first, 1, nullptr), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(viClear(s.vi), VI_SUCCESS);
    ASSERT_EQ(viPrintf(s.vi, "Q?\n"), VI_SUCCESS);
    char reply[32] = {};
    ViUInt32 got = 0;
    EXPECT_EQ(viRead(s.vi, reinterpret_cast<ViBuf>(reply), sizeof reply, &got), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(std::string(reply, got), "fresh\n");
    viClose(s.vi);
    ASSERT_TRUE(waitUntil("the peer to finish", [&] { return server.finished() == 1; }));
    EXPECT_EQ(heard, protocol == VI_PROT_4882_STRS ? "*CLS\nQ?\n" : "Q?\n");
  }
}

TEST(VisaLifecycle, AWriteAfterTheLossWasSeenIsConnectionLost) {
  LoopbackServer server([](Fd) {});
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  unsigned char b = 0;
  EXPECT_EQ(viRead(s.vi, &b, 1, nullptr), VI_ERROR_CONN_LOST);
  // The local stack would still take these bytes; the library knows better.
  ViUInt32 sent = 99;
  EXPECT_EQ(viWrite(s.vi, reinterpret_cast<ViConstBuf>("*RST\n"), 5, &sent), VI_ERROR_CONN_LOST);
  EXPECT_EQ(sent, 0u);
}

TEST(VisaLifecycle, StatusesOfCallsThatDoNotApply) {
  EXPECT_EQ(viClose(VI_NULL), VI_WARN_NULL_OBJECT);
  LoopbackServer server([](Fd fd) { readUntilClosed(fd, 2000); });
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  EXPECT_EQ(viGpibControlREN(s.vi, 1), VI_ERROR_NSUP_OPER);  // a raw socket has no remote/local
}

TEST(VisaLifecycle, ALockHoldsWhateverTheSpellingOfItsHost) {
  LoopbackServer server([](Fd fd) { readUntilClosed(fd, 2000); });
  const std::string port = std::to_string(server.port());
  Open holder("TCPIP::localhost::" + port + "::SOCKET", VI_EXCLUSIVE_LOCK);
  ASSERT_EQ(holder.status, VI_SUCCESS);
  ViSession other = VI_NULL;
  ASSERT_EQ(viOpen(holder.rm, ("TCPIP0::127.0.0.1::" + port + "::SOCKET").c_str(), VI_NO_LOCK, 0, &other), VI_SUCCESS);
  EXPECT_EQ(viPrintf(other, "*RST\n"), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viLock(other, VI_EXCLUSIVE_LOCK, 50, VI_NULL, VI_NULL), VI_ERROR_RSRC_LOCKED);
  ViAccessMode state = VI_NO_LOCK;
  EXPECT_EQ(viGetAttribute(other, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
  EXPECT_EQ(state, static_cast<ViAccessMode>(VI_EXCLUSIVE_LOCK));
  viClose(holder.vi);
  EXPECT_EQ(viPrintf(other, "*RST\n"), VI_SUCCESS);
}

}  // namespace
