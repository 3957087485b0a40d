// The exclusive lock between processes, with a helper process that holds it (Linux: the Windows
// build's lock between processes is tested with two Windows clients under wine).
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "child_process.h"
#include "loopback_server.h"
#include "visa.h"
#include "visa_open.h"

using namespace testing_support;
using namespace visa_tests;
using namespace std::chrono;

namespace {

TEST(VisaSession, ExclusiveLockHoldsAcrossProcessesAndDiesWithItsHolder) {
  LoopbackServer server([](Fd fd) { readUntilClosed(fd, 5000); });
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

}  // namespace
