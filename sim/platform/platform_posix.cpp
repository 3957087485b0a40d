#include <malloc.h>
#include <signal.h>

#include <atomic>

#include "platform/platform.h"

namespace sim {
namespace {

std::atomic<bool> gStop{false};  // lock-free, so the signal handler may set it

void requestStop(int) { gStop = true; }

}  // namespace

void installStopRequest() {
  signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) then fails the write (EFBIG), which the store reports and
  // cleans up after, instead of ending the process.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction act {};
  act.sa_handler = requestStop;
  sigemptyset(&act.sa_mask);
  sigaction(SIGINT, &act, nullptr);
  sigaction(SIGTERM, &act, nullptr);
  // SIGINT and SIGTERM stay blocked except while the server waits for its sockets (the wait
  // unblocks them), so a stop request is never lost between checking for it and going to sleep.
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, nullptr);
}

bool stopRequested() { return gStop; }

void stopCompleted() {}

std::tm localTime(std::time_t t) {
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

void tuneMemory() {
  // Kept out of the heap (malloc would otherwise raise its threshold after the first large free
  // and keep them there), large blocks go back to the system when freed instead of leaving the
  // heap at its high-water mark.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

}  // namespace sim
