// The lock is a name in Linux's abstract socket namespace, bound by the holder. It has no file:
// nothing to follow, swap or leave behind, and the kernel frees the name the moment the holding
// process dies, however it dies. The holder also listens on it, so that a look at the lock is a
// connect: refused when nobody holds it.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "resource_lock.h"

namespace visa {

namespace {

socklen_t lockName(std::uint64_t key, sockaddr_un& addr) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  // sun_path[0] stays NUL: that selects the abstract namespace.
  int n = std::snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1, "s11sweep-visa-lock/%016llx",
                        static_cast<unsigned long long>(key));
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

}  // namespace

ViStatus tryTakeLock(std::uint64_t key, LockHandle& lock) {
  sockaddr_un addr;
  socklen_t len = lockName(key, addr);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return VI_ERROR_ALLOC;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
    listen(fd, 1);
    lock = fd;
    return VI_SUCCESS;
  }
  int err = errno;
  close(fd);
  return err == EADDRINUSE ? VI_ERROR_RSRC_LOCKED : VI_ERROR_SYSTEM_ERROR;
}

void dropLock(LockHandle lock) { close(static_cast<int>(lock)); }

ViStatus probeLock(std::uint64_t key) {
  sockaddr_un addr;
  socklen_t len = lockName(key, addr);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return VI_SUCCESS;  // no look to be had: the I/O itself will tell
  int rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), len);
  int err = errno;
  close(fd);
  // Refused: bound by nobody. Accepted, or the holder's queue full: held.
  return rc != 0 && (err == ECONNREFUSED || err == ENOENT) ? VI_SUCCESS : VI_ERROR_RSRC_LOCKED;
}

}  // namespace visa
