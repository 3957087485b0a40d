// Another process's lock keeps this process's sessions from I/O, and a holder that died keeps
// nobody out: the lock table that spares the look its system call (lock_table.h) lists holders,
// and a listing is only believed while the lock behind it is held.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "loopback_server.h"
#include "visa.h"
#include "visa_open.h"

using namespace testing_support;
using namespace visa_tests;

namespace {

ViStatus write(ViSession vi) {
  ViUInt32 count = 0;
  return viWrite(vi, reinterpret_cast<ViConstBuf>("*CLS\n"), 5, &count);
}

TEST(VisaLockIo, AnotherProcesssLockKeepsIoOutUntilItsHolderEndsHoweverItEnds) {
  LoopbackServer server([](Fd fd) { readUntilClosed(fd, 10000); });
  const std::string rsrc = resourceFor(server.port());
  Open open(rsrc);  // before the holder: opening without a lock is not held back
  ASSERT_EQ(open.status, VI_SUCCESS);
  for (const int signal : {SIGKILL, 0}) {  // killed; or left to close its session and end
    SCOPED_TRACE(signal);
    Process holder(binaryPath("visa_lock_holder"), {rsrc, signal ? "60000" : "500"}, Process::Terminal::None);
    ASSERT_TRUE(holder.waitFor("locked\n", 5000)) << holder.output();
    EXPECT_EQ(write(open.vi), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(write(open.vi), VI_ERROR_RSRC_LOCKED);
    if (signal) holder.sendSignal(signal);
    holder.wait(5000);
    // Its listing may outlive it: the look finds the lock free, and I/O goes on, again and again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(write(open.vi), VI_SUCCESS);
  }
}

}  // namespace
