#include "resource_lock.h"

// The lock is a name in Linux's abstract socket namespace, bound by the holder. It has no file:
// nothing to follow, swap or leave behind, and the kernel frees the name the moment the holding
// process dies, however it dies.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
  for (const char* p = rsrc.host; *p; ++p) mix(static_cast<unsigned char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p));
  mix(':');
  mix(static_cast<unsigned char>(rsrc.port >> 8));
  mix(static_cast<unsigned char>(rsrc.port & 0xFF));
  return h;
}

ViStatus tryBind(const sockaddr_un& addr, socklen_t len, int& lockFd) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return VI_ERROR_ALLOC;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
    lockFd = fd;
    return VI_SUCCESS;
  }
  int err = errno;
  close(fd);
  return err == EADDRINUSE ? VI_ERROR_RSRC_LOCKED : VI_ERROR_SYSTEM_ERROR;
}

}  // namespace

ViStatus acquireResourceLock(const SocketResource& rsrc, ViUInt32 timeoutMs, int& lockFd) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path[0] stays NUL: that selects the abstract namespace.
  int n = std::snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1, "s11sweep-visa-lock/%016llx",
                        static_cast<unsigned long long>(resourceKey(rsrc)));
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);

  Deadline deadline = Deadline::after(timeoutMs);
  for (;;) {
    ViStatus s = tryBind(addr, len, lockFd);
    if (s != VI_ERROR_RSRC_LOCKED || deadline.expired()) return s;
    int wait = deadline.remainingMs();
    poll(nullptr, 0, wait < 0 || wait > kRetryMs ? kRetryMs : wait);
  }
}

void releaseResourceLock(int lockFd) {
  if (lockFd >= 0) close(lockFd);
}

}  // namespace visa
