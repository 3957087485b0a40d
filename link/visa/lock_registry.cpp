/*
 * Keeps this process's table of which sessions hold exclusive and shared locks on each resource,
 * and ties each entry to the system-wide lock. tryLock takes that lock before it adds an entry,
 * and forgetIfFree releases it when the last holder goes, so an entry means this process owns the
 * resource. Functions that touch the table hold guard; lockResource lets go of it between
 * attempts. The key passed in has to be the same for every call about one resource.
 */
#include "lock_registry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ascii.h"
#include "canonical_host.h"
#include "deadline.h"
#include "resource_lock.h"

namespace visa {
namespace {

constexpr int kRetryMs = 10;
constexpr std::size_t kMaxKeyLength = 255;

// Nesting counts of one session, which may hold both kinds at once. With both at zero it is no
// holder, and forgetIfFree removes it.
struct Holder {
  ViSession session;
  unsigned exclusive;
  unsigned shared;
};

struct ResourceLocks {
  std::uint64_t key;
  std::vector<Holder> holders;
  // Meaningful only while some holder has a shared count; the next first shared lock overwrites
  // it.
  std::string sharedKey;
  LockHandle systemLock;
};

std::mutex guard;
std::vector<ResourceLocks> books;
std::atomic<unsigned> keyCounter{0};

// The pointer is good only under guard and until books gains or loses an entry.
ResourceLocks* find(std::uint64_t key) {
  for (ResourceLocks& r : books)
    if (r.key == key) return &r;
  return nullptr;
}

Holder* holderOf(ResourceLocks& r, ViSession who) {
  for (Holder& h : r.holders)
    if (h.session == who) return &h;
  return nullptr;
}

// Also ends the life of Holder pointers into this entry, so callers finish with them first.
void forgetIfFree(std::uint64_t key) {
  for (auto it = books.begin(); it != books.end(); ++it) {
    if (it->key != key) continue;
    it->holders.erase(std::remove_if(it->holders.begin(), it->holders.end(),
                                     [](const Holder& h) { return h.exclusive == 0 && h.shared == 0; }),
                      it->holders.end());
    if (it->holders.empty()) {
      releaseResourceLock(it->systemLock);
      books.erase(it);
    }
    return;
  }
}

// The counter keeps keys from one session distinct: session 0x1f making the first key gets
// "s11visa-0000001f-1".
std::string makeKey(ViSession who) {
  char key[64];
  std::snprintf(key, sizeof key, "s11visa-%08x-%u", static_cast<unsigned>(who), ++keyCounter);
  return key;
}

enum class Outcome { Granted, Busy, BadKey, Failed };

// One attempt, under the guard.
Outcome tryLock(std::uint64_t key, ViSession who, ViAccessMode type, const std::string& wanted, ViStatus& st,
                std::string& keyOut) {
  ResourceLocks* r = find(key);
  if (r == nullptr) {
    // No entry here, so another process may hold the resource; that is Busy and worth retrying,
    // while other errors end the wait.
    LockHandle system = kNoLock;
    st = tryTakeLock(key, system);
    if (st == VI_ERROR_RSRC_LOCKED) return Outcome::Busy;
    if (st != VI_SUCCESS) return Outcome::Failed;
    books.push_back(ResourceLocks{key, {}, {}, system});
    r = &books.back();
  }
  Holder* mine = holderOf(*r, who);
  bool othersHold = false, othersExclusive = false;
  for (const Holder& h : r->holders) {
    if (h.session == who) continue;
    othersHold = othersHold || h.exclusive > 0 || h.shared > 0;
    othersExclusive = othersExclusive || h.exclusive > 0;
  }
  if (type == VI_EXCLUSIVE_LOCK) {
    // Only other sessions stand in the way: one that holds the sole shared lock can add an
    // exclusive lock to it.
    if (othersHold) return Outcome::Busy;
    if (mine == nullptr) {
      r->holders.push_back(Holder{who, 0, 0});
      mine = &r->holders.back();
    }
    st = mine->exclusive > 0 ? VI_SUCCESS_NESTED_EXCLUSIVE : VI_SUCCESS;
    ++mine->exclusive;
    return Outcome::Granted;
  }
  // Needs no check for others' exclusive locks, since none can be granted while this session holds
  // a shared one.
  if (mine != nullptr && mine->shared > 0) {
    if (!wanted.empty() && wanted != r->sharedKey) return Outcome::BadKey;
    ++mine->shared;
    keyOut = r->sharedKey;
    st = VI_SUCCESS_NESTED_SHARED;
    return Outcome::Granted;
  }
  if (othersExclusive) return Outcome::Busy;
  bool sharedHeld = std::any_of(r->holders.begin(), r->holders.end(), [](const Holder& h) { return h.shared > 0; });
  // A request without a key also waits here, because an empty string never equals the key in use.
  if (sharedHeld && wanted != r->sharedKey) return Outcome::Busy;
  if (!sharedHeld) r->sharedKey = wanted.empty() ? makeKey(who) : wanted;
  if (mine == nullptr) {
    r->holders.push_back(Holder{who, 0, 0});
    mine = &r->holders.back();
  }
  ++mine->shared;
  keyOut = r->sharedKey;
  st = VI_SUCCESS;
  return Outcome::Granted;
}

}  // namespace

std::uint64_t resourceKey(const Resource& rsrc) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  const std::string host = canonicalHost(rsrc.host);
  for (char c : host) mix(static_cast<unsigned char>(c));
  mix(':');
  if (rsrc.kind == ResourceKind::Socket) {
    // Both port bytes go in, high one first: 5025 is 0x13A1, mixed as 0x13 then 0xA1.
    mix(static_cast<unsigned char>(rsrc.port >> 8));
    mix(static_cast<unsigned char>(rsrc.port & 0xFF));
  } else {
    mix(':');
    for (const char* p = rsrc.device; *p; ++p) mix(static_cast<unsigned char>(ascii::toLower(*p)));
  }
  return h;
}

ViStatus lockResource(std::uint64_t key, ViSession who, ViAccessMode type, const char* requestedKey,
                      std::uint32_t timeoutMs, char* accessKey) {
  if (type != VI_EXCLUSIVE_LOCK && type != VI_SHARED_LOCK) return VI_ERROR_INV_LOCK_TYPE;
  std::string wanted;
  // A key given with an exclusive request is ignored.
  if (type == VI_SHARED_LOCK && requestedKey != nullptr) {
    wanted = requestedKey;
    if (wanted.size() > kMaxKeyLength) return VI_ERROR_INV_ACCESS_KEY;
  }
  Deadline deadline = Deadline::after(timeoutMs);
  for (;;) {
    ViStatus st = VI_SUCCESS;
    std::string granted;
    Outcome o;
    {
      std::lock_guard<std::mutex> lock(guard);
      o = tryLock(key, who, type, wanted, st, granted);
      if (o != Outcome::Granted) forgetIfFree(key);
    }
    if (o == Outcome::Granted) {
      if (accessKey != nullptr) std::snprintf(accessKey, 256, "%s", type == VI_SHARED_LOCK ? granted.c_str() : "");
      return st;
    }
    if (o == Outcome::BadKey) return VI_ERROR_INV_ACCESS_KEY;
    if (o == Outcome::Failed) return st;
    // Tested after the attempt, so even a deadline already past gets one try.
    if (deadline.expired()) return VI_ERROR_RSRC_LOCKED;
    int wait = deadline.remainingMs();
    // Sleeps at most kRetryMs and no longer than the time left: with 3 ms remaining it sleeps 3,
    // with 500 it sleeps 10.
    std::this_thread::sleep_for(std::chrono::milliseconds(wait < 0 || wait > kRetryMs ? kRetryMs : wait));
  }
}

ViStatus unlockResource(std::uint64_t key, ViSession who, bool& lastExclusive) {
  std::lock_guard<std::mutex> lock(guard);
  ResourceLocks* r = find(key);
  Holder* mine = r ? holderOf(*r, who) : nullptr;
  if (mine == nullptr || (mine->exclusive == 0 && mine->shared == 0)) return VI_ERROR_SESN_NLOCKED;
  // Read before the count drops, and left untouched when the session holds nothing. With two
  // exclusive locks and one shared, three calls set false, true, false and return nested
  // exclusive, nested shared, success.
  lastExclusive = mine->exclusive == 1;
  if (mine->exclusive > 0) --mine->exclusive;
  else --mine->shared;
  ViStatus st = mine->exclusive > 0 ? VI_SUCCESS_NESTED_EXCLUSIVE
                : mine->shared > 0  ? VI_SUCCESS_NESTED_SHARED
                                    : VI_SUCCESS;
  // Comes after the status is worked out, because it may erase the holder that mine points to.
  forgetIfFree(key);
  return st;
}

// Clears every nesting level at once; a session without locks is left as it is.
void dropLocks(std::uint64_t key, ViSession who) {
  std::lock_guard<std::mutex> lock(guard);
  ResourceLocks* r = find(key);
  Holder* mine = r ? holderOf(*r, who) : nullptr;
  if (mine == nullptr) return;
  mine->exclusive = mine->shared = 0;
  forgetIfFree(key);
}

ViStatus checkAccess(std::uint64_t key, ViSession who) {
  std::lock_guard<std::mutex> lock(guard);
  ResourceLocks* r = find(key);
  // An entry settles the answer without asking the system-wide lock, which this process itself
  // holds.
  if (r != nullptr) {
    // Sharing a lock takes presenting its key (viLock); a session that did not is kept out.
    Holder* mine = holderOf(*r, who);
    return mine != nullptr && (mine->exclusive > 0 || mine->shared > 0) ? VI_SUCCESS : VI_ERROR_RSRC_LOCKED;
  }
  // Nothing here: is another process holding the resource? A look at its system-wide lock.
  return probeLock(key);
}

// Exclusive wins when both kinds are held. A lock held by another process has no entry here and
// reads as VI_NO_LOCK.
ViAccessMode lockState(std::uint64_t key) {
  std::lock_guard<std::mutex> lock(guard);
  ResourceLocks* r = find(key);
  if (r == nullptr) return VI_NO_LOCK;
  for (const Holder& h : r->holders)
    if (h.exclusive > 0) return VI_EXCLUSIVE_LOCK;
  return r->holders.empty() ? VI_NO_LOCK : VI_SHARED_LOCK;
}

}  // namespace visa
