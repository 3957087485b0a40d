// The lock is a name in Linux's abstract socket namespace, bound by the holder. It has no file:
// nothing to follow, swap or leave behind, and the kernel frees the name the moment the holding
// process dies, however it dies. The holder also listens on it, so that a look at the lock is a
// connect: refused when nobody holds it. Looks are made before every operation of a session that
// holds no lock, so the holder also lists itself in the shared lock table (lock_table.h), and a
// look asks the lock itself only when the table lists a holder of the resource.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "lock_table.h"
#include "resource_lock.h"

namespace visa {

// The handle carries the descriptor in its low half and the table's listing in its high half.
static_assert(sizeof(LockHandle) == 8, "a lock handle holds a descriptor and a listing");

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
    lock = static_cast<LockHandle>(fd) | static_cast<LockHandle>(lock_table::list(key)) << 32;
    return VI_SUCCESS;
  }
  int err = errno;
  close(fd);
  return err == EADDRINUSE ? VI_ERROR_RSRC_LOCKED : VI_ERROR_SYSTEM_ERROR;
}

void dropLock(LockHandle lock) {
  lock_table::strike(static_cast<lock_table::Listing>(static_cast<std::uint64_t>(lock) >> 32));
  close(static_cast<int>(lock & 0xFFFFFFFF));
}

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

// refused tells whether the lock was seen free, not just let pass for want of a look.
ViStatus askLock(std::uint64_t key, bool& refused) {
  thread_local ProbeSocket probe;
  refused = false;
  sockaddr_un addr;
  socklen_t len = lockName(key, addr);
  int fd = probe.get();
  if (fd < 0) return VI_SUCCESS;  // no look to be had: the I/O itself will tell
  int rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), len);
  int err = errno;
  // Refused: bound by nobody. Accepted, or the holder's queue full: held.
  refused = rc != 0 && (err == ECONNREFUSED || err == ENOENT);
  if (refused) return VI_SUCCESS;
  probe.reset();  // connected, or in some other state: a fresh one next time
  return VI_ERROR_RSRC_LOCKED;
}

}  // namespace

ViStatus probeLock(std::uint64_t key) {
  lock_table::Seen seen;
  const lock_table::Look look = lock_table::look(key, seen);
  if (look == lock_table::Look::Free) return VI_SUCCESS;
  bool refused = false;
  const ViStatus st = askLock(key, refused);
  if (refused && look == lock_table::Look::Listed) lock_table::strikeStale(seen);  // its holder died
  return st;
}

}  // namespace visa
