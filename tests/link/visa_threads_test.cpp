// The VISA library used from several threads at once, against vnasim: sessions of their own per
// thread, one session shared by threads (one operation at a time), locks taken and given back,
// sessions opened and closed meanwhile. Built with ThreadSanitizer by scripts/test-sanitized.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "simulator.h"
#include "visa.h"
#include "wait_until.h"

using testing_support::Simulator;
using testing_support::waitUntil;

namespace {

std::string socketOf(const Simulator& sim) { return "TCPIP::127.0.0.1::" + std::to_string(sim.port()) + "::SOCKET"; }

TEST(VisaThreads, SessionsServeSeveralThreadsAtOnce) {
  Simulator sim({"--sweep-time-scale", "0"});
  const std::string rsrc = socketOf(sim);
  // Locks are taken on another instrument: a lock keeps out every session of its resource, under
  // any spelling of its host, and the queries of this test are not to be kept out.
  Simulator lockSim({"--sweep-time-scale", "0"});
  const std::string lockRsrc = "TCPIP::localhost::" + std::to_string(lockSim.port()) + "::SOCKET";
  ViSession rm = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ViSession shared = VI_NULL;
  ASSERT_EQ(viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &shared), VI_SUCCESS);

  std::atomic<int> failures{0};
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  constexpr int kThreads = 6;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ViSession own = VI_NULL, locker = VI_NULL;
      if (viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &own) != VI_SUCCESS ||
          viOpen(rm, lockRsrc.c_str(), VI_NO_LOCK, 0, &locker) != VI_SUCCESS) {
        ++failures;
        return;
      }
      for (int i = 0; i < 40; ++i) {
        char reply[256] = {};
        ViSession vi = i % 2 ? own : shared;
        ViStatus st = viQueryf(vi, "*IDN?\n", "%255t", reply);
        if (st != VI_SUCCESS || std::string(reply).find("VNASIM") == std::string::npos) ++failures;
        if (t % 2 == 0 && i % 5 == 0) {
          // The exclusive lock is held by one session at a time, whichever thread asks.
          if (viLock(locker, VI_EXCLUSIVE_LOCK, 5000, VI_NULL, VI_NULL) != VI_SUCCESS) {
            ++failures;
            continue;
          }
          if (inside.fetch_add(1) != 0) overlapped = true;
          std::this_thread::yield();
          inside.fetch_sub(1);
          viUnlock(locker);
        }
      }
      ViSession brief = VI_NULL;
      if (viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &brief) != VI_SUCCESS || viClose(brief) != VI_SUCCESS) ++failures;
      viClose(own);
      viClose(locker);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
}

TEST(VisaThreads, ClosingTheManagerWhileSessionsWorkEndsThemCleanly) {
  Simulator sim({"--sweep-time-scale", "0"});
  const std::string rsrc = socketOf(sim);
  ViSession rm = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  std::vector<ViSession> sessions(4);
  for (ViSession& vi : sessions) ASSERT_EQ(viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  std::atomic<bool> stop{false};
  std::atomic<size_t> answered{0};  // sessions answered at least once
  std::vector<std::thread> threads;
  threads.reserve(sessions.size());
  for (ViSession vi : sessions)
    threads.emplace_back([&, vi] {
      for (bool first = true; !stop; first = false) {
        char reply[256];
        // Either answered, or the session is gone: never anything else.
        ViStatus st = viQueryf(vi, "*IDN?\n", "%255t", reply);
        if (st == VI_ERROR_INV_OBJECT) return;
        EXPECT_EQ(st, VI_SUCCESS);
        if (first) ++answered;
      }
    });
  EXPECT_TRUE(waitUntil("every session at work", [&] { return answered == sessions.size(); }));
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
  stop = true;
  for (std::thread& t : threads) t.join();
  for (ViSession vi : sessions) EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
}

TEST(VisaThreads, ClosingASessionEndsAReadBlockedOnASilentDevice) {
  Simulator sim({"--sweep-time-scale", "0"});
  ViSession rm = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  // A read with nothing asked waits in a poll; one right after a command waits inside the receive.
  for (const char* command : {"", "*CLS\n"}) {
    SCOPED_TRACE(std::string("after \"") + command + "\"");
    ViSession vi = VI_NULL;
    ASSERT_EQ(viOpen(rm, socketOf(sim).c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 20000), VI_SUCCESS);
    if (*command != '\0') {
      ASSERT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>(command), static_cast<ViUInt32>(strlen(command)), nullptr),
                VI_SUCCESS);
    }
    std::atomic<bool> reading{false};
    std::atomic<ViStatus> status{VI_SUCCESS};
    std::chrono::steady_clock::time_point ended;
    std::thread reader([&] {
      unsigned char buf[64];
      reading = true;
      // vnasim answers nothing it was not asked: the read waits for its timeout, or its close.
      status = viRead(vi, buf, sizeof buf, nullptr);
      ended = std::chrono::steady_clock::now();
    });
    ASSERT_TRUE(waitUntil("the read to start", [&] { return reading.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into its wait
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    reader.join();
    EXPECT_EQ(status.load(), VI_ERROR_ABORT);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - closing).count(), 1000);
    EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
  }
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
}

}  // namespace
