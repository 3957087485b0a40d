/*
 * Keeps a store of regular files in one directory, reached through a descriptor that open() takes
 * once and the destructor closes. write() fills a temporary file and renames it over the wanted
 * name, so a reader meets the old content or the new, not a part. The temporary's name carries the
 * writer's process id, by which a later open() finds and deletes the leftovers of processes that
 * are gone.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/store_directory.h"

namespace sim {

struct StoreDirectory::Impl {
  int fd = -1;
};

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so what it took is cut from the front and the rest is
    // offered again.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Whether the process of that id is gone (a process of another user still runs: EPERM).
bool processGone(unsigned long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// st is of use to the caller only when this returns true. A symbolic link is judged as itself, so
// it is not regular.
bool isRegular(int dirFd, const std::string& name, struct stat& st) {
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

template <typename OnName>
void forEachName(int dirFd, OnName&& onName) {
  // closedir closes the descriptor it works on, so it gets a duplicate. That shares its read
  // position with dirFd, and without the rewind a second walk would begin where the last one
  // ended.
  const int fd = ::dup(dirFd);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) onName(std::string(e->d_name));
  ::closedir(dir);
}

}  // namespace

StoreDirectory::StoreDirectory(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

StoreDirectory::~StoreDirectory() {
  if (impl_ && impl_->fd >= 0) ::close(impl_->fd);
}

Result<std::unique_ptr<StoreDirectory>> StoreDirectory::open(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    return Failure{kMassStorageError, path + ": " + std::strerror(errno)};
  auto impl = std::make_unique<Impl>();
  // mkdir reports EEXIST for a plain file of that name too; O_DIRECTORY then makes this open fail.
  impl->fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (impl->fd < 0) return Failure{kMassStorageError, path + ": " + std::strerror(errno)};
  auto dir = std::unique_ptr<StoreDirectory>(new StoreDirectory(std::move(impl)));
  dir->removeStaleTemporaries();
  return dir;
}

void StoreDirectory::removeStaleTemporaries() {
  std::vector<std::string> stale;
  forEachName(impl_->fd, [&](const std::string& name) {
    const unsigned long pid = temporaryWriter(name);
    struct stat st;
    // An id of zero must not reach kill, where it means the caller's own process group.
    if (pid != 0 && processGone(pid) && isRegular(impl_->fd, name, st)) stale.push_back(name);
  });
  for (const std::string& name : stale) ::unlinkat(impl_->fd, name.c_str(), 0);
}

std::vector<StoreDirectory::Entry> StoreDirectory::list() const {
  std::vector<Entry> entries;
  forEachName(impl_->fd, [&](const std::string& name) {
    struct stat st;
    if (name.starts_with(kTemporaryPrefix) || !isRegular(impl_->fd, name, st)) return;
    entries.push_back({name, static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_nlink)});
  });
  return entries;
}

StoreDirectory::Outcome StoreDirectory::read(const std::string& name, std::size_t maxBytes, std::string& out) const {
  // O_NONBLOCK: a FIFO put there must not hold the open; it is then refused as not regular.
  const int fd = ::openat(impl_->fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? Outcome::Missing : Outcome::Failed;
  struct stat st;
  Outcome r = Outcome::Ok;
  // The checks use the opened descriptor, so they concern the very file that is read below, even
  // if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) r = Outcome::Failed;
  else if (!S_ISREG(st.st_mode)) r = Outcome::Missing;
  else if (st.st_nlink > 1) r = Outcome::Linked;
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) r = Outcome::TooLarge;
  out.clear();
  char buffer[65536];
  while (r == Outcome::Ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) r = Outcome::Failed;
    if (n <= 0) break;
    // The file may grow after fstat. With maxBytes 100000 and two full reads of 65536, the second
    // would make 131072, so it is refused and out keeps the first 65536 bytes.
    if (out.size() + static_cast<size_t>(n) > maxBytes) r = Outcome::TooLarge;
    else out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return r;
}

Result<> StoreDirectory::write(const std::string& name, std::string_view bytes) {
  // Shared by all stores of the process, so writes running at once get different temporaries.
  static std::atomic<unsigned> counter{0};
  const std::string temporary =
      std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::openat(impl_->fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Failure{kMassStorageError, std::strerror(errno)};
  int error = 0;  // the first thing that failed
  // Data is forced to disk before the rename gives it the final name. errno is taken here because
  // close may change it.
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // rename replaces a link of that name, never what it points to.
  if (error == 0 && ::renameat(impl_->fd, temporary.c_str(), impl_->fd, name.c_str()) != 0) error = errno;
  if (error == 0) return {};
  ::unlinkat(impl_->fd, temporary.c_str(), 0);
  if (error == ENOSPC || error == EDQUOT)
    return Failure{kDirectoryFull, std::string("store full: ") + std::strerror(error)};
  return Failure{kMassStorageError, std::strerror(error)};
}

std::optional<std::uint64_t> StoreDirectory::freeBytes() const {
  struct statvfs st;
  if (::fstatvfs(impl_->fd, &st) != 0) return std::nullopt;
  // f_bavail counts blocks open to unprivileged users, in units of f_frsize: 1000 blocks of 4096
  // give 4096000 bytes.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

StoreDirectory::Outcome StoreDirectory::remove(const std::string& name) {
  struct stat st;
  if (!isRegular(impl_->fd, name, st)) return Outcome::Missing;
  if (st.st_nlink > 1) return Outcome::Linked;
  return ::unlinkat(impl_->fd, name.c_str(), 0) == 0 ? Outcome::Ok : Outcome::Failed;
}

}  // namespace sim
