#include "resource_lock.h"

#include <chrono>
#include <thread>

#include "ascii.h"
#include "deadline.h"

namespace visa {
namespace {

constexpr int kRetryMs = 10;

// One name per instrument address: host (case folded) and port. The board number does not
// change which instrument is reached, so it is left out.
std::uint64_t resourceKey(const SocketResource& rsrc) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  for (const char* p = rsrc.host; *p; ++p) mix(static_cast<unsigned char>(ascii::toLower(*p)));
  mix(':');
  mix(static_cast<unsigned char>(rsrc.port >> 8));
  mix(static_cast<unsigned char>(rsrc.port & 0xFF));
  return h;
}

}  // namespace

ViStatus acquireResourceLock(const SocketResource& rsrc, ViUInt32 timeoutMs, LockHandle& lock) {
  const std::uint64_t key = resourceKey(rsrc);
  Deadline deadline = Deadline::after(timeoutMs);
  for (;;) {
    ViStatus s = tryTakeLock(key, lock);
    if (s != VI_ERROR_RSRC_LOCKED || deadline.expired()) return s;
    int wait = deadline.remainingMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(wait < 0 || wait > kRetryMs ? kRetryMs : wait));
  }
}

void releaseResourceLock(LockHandle lock) {
  if (lock != kNoLock) dropLock(lock);
}

}  // namespace visa
