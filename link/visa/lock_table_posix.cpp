// The table is a POSIX shared memory object named after the network namespace: the locks it lists
// are abstract socket names, which belong to one network namespace, so a process of another
// namespace (another container, a test's private network) neither sees nor strikes off listings
// it cannot verify. It is readable and writable by every user, as the abstract names are: a lock
// keeps out every user's sessions. Every process maps it whole; its words are atomics, kept
// little-endian so that an emulated process of the other byte order (qemu-user) reads them too.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>

#include "lock_table.h"

namespace visa::lock_table {
namespace {

constexpr std::uint32_t kSlots = 1024;
// A slot's state: free, being filled by a holder, or a generation (a listing made once only).
constexpr std::uint64_t kFree = 0;
constexpr std::uint64_t kFilling = 1;
constexpr std::uint64_t kFirstGeneration = 2;
// A Listing that is no slot: the holder was counted in `unlisted` instead.
constexpr Listing kNoRoom = 0xFFFFFFFFu;

struct Table {
  std::uint64_t slotsUsed;   // one past the highest slot ever filled: looks scan no further
  std::uint64_t unlisted;    // holders the table had no room for: while any, every look asks
  std::uint64_t generation;  // the last generation given
  std::uint64_t reserved;
  struct Slot {
    std::uint64_t state;
    std::uint64_t key;
  } slots[kSlots];
};

// One word of the table, in its byte order.
class Word {
 public:
  explicit Word(std::uint64_t& w) : ref_(w) {}
  std::uint64_t load() const { return order(ref_.load()); }
  void store(std::uint64_t v) { ref_.store(order(v)); }
  bool replace(std::uint64_t from, std::uint64_t to) {
    std::uint64_t expected = order(from);
    return ref_.compare_exchange_strong(expected, order(to));
  }
  // Adds delta; the new value.
  std::uint64_t add(std::uint64_t delta) {
    std::uint64_t seen = ref_.load();
    while (!ref_.compare_exchange_weak(seen, order(order(seen) + delta))) {
    }
    return order(seen) + delta;
  }

 private:
  static std::uint64_t order(std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(v);
    return v;
  }
  std::atomic_ref<std::uint64_t> ref_;
};

Table* mapTable() {
  char ns[64];
  const ssize_t n = readlink("/proc/self/ns/net", ns, sizeof ns - 1);
  if (n <= 0) return nullptr;
  ns[n] = '\0';
  unsigned long long id = 0;
  if (std::sscanf(ns, "net:[%llu]", &id) != 1) return nullptr;
  char name[64];
  std::snprintf(name, sizeof name, "/s11sweep-visa-locks-1-%llu", id);
  int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) fchmod(fd, 0666);  // whatever the umask: every user's holders list themselves here
  else if (errno == EEXIST) fd = shm_open(name, O_RDWR, 0);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Made a moment ago by another process, it may not have its size yet; anything else that is not
  // this table is left alone.
  bool fits = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              (st.st_size == sizeof(Table) || (st.st_size == 0 && ftruncate(fd, sizeof(Table)) == 0));
  void* p = fits ? mmap(nullptr, sizeof(Table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  return p == MAP_FAILED ? nullptr : static_cast<Table*>(p);
}

Table* table() {
  static Table* const mapped = mapTable();
  return mapped;
}

}  // namespace

Listing list(std::uint64_t key) {
  Table* t = table();
  if (t == nullptr) return 0;
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    Word state(t->slots[i].state);
    if (state.load() != kFree || !state.replace(kFree, kFilling)) continue;
    Word(t->slots[i].key).store(key);
    Word used(t->slotsUsed);
    for (std::uint64_t u = used.load(); u < i + 1 && !used.replace(u, i + 1); u = used.load()) {
    }
    state.store(kFirstGeneration + Word(t->generation).add(1));
    return i + 1;
  }
  Word(t->unlisted).add(1);
  return kNoRoom;
}

void strike(Listing listing) {
  Table* t = table();
  if (t == nullptr || listing == 0) return;
  if (listing == kNoRoom) {
    Word(t->unlisted).add(~std::uint64_t{0});  // minus one
    return;
  }
  Word state(t->slots[listing - 1].state);
  const std::uint64_t mine = state.load();
  if (mine >= kFirstGeneration) state.replace(mine, kFree);
}

Look look(std::uint64_t key, Seen& seen) {
  Table* t = table();
  if (t == nullptr || Word(t->unlisted).load() != 0) return Look::Ask;
  const std::uint64_t used = std::min<std::uint64_t>(Word(t->slotsUsed).load(), kSlots);
  for (std::uint32_t i = 0; i < used; ++i) {
    Word state(t->slots[i].state);
    const std::uint64_t generation = state.load();
    if (generation < kFirstGeneration || Word(t->slots[i].key).load() != key) continue;
    if (state.load() != generation) continue;  // refilled while read: a listing made after this look
    seen = Seen{i, generation};
    return Look::Listed;
  }
  return Look::Free;
}

void strikeStale(const Seen& seen) {
  Table* t = table();
  if (t != nullptr && seen.slot < kSlots) Word(t->slots[seen.slot].state).replace(seen.generation, kFree);
}

}  // namespace visa::lock_table
