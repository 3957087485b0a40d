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

namespace {

// A look is made before every operation of a session that holds no lock, so it is kept cheap:
// each thread keeps one socket for its looks, which a refused connect leaves as it was.
class ProbeSocket {
 public:
  ~ProbeSocket() { reset(); }
  int get() {
    if (fd_ < 0) fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    return fd_;
  }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

ViStatus probeLock(std::uint64_t key) {
  thread_local ProbeSocket probe;
  sockaddr_un addr;
  socklen_t len = lockName(key, addr);
  int fd = probe.get();
  if (fd < 0) return VI_SUCCESS;  // no look to be had: the I/O itself will tell
  int rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), len);
  int err = errno;
  // Refused: bound by nobody. Accepted, or the holder's queue full: held.
  if (rc != 0 && (err == ECONNREFUSED || err == ENOENT)) return VI_SUCCESS;
  probe.reset();  // connected, or in some other state: a fresh one next time
  return VI_ERROR_RSRC_LOCKED;
}

}  // namespace visa
