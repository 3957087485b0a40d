#include "session_table.h"

#include <deque>
#include <new>

#include "lock_registry.h"

namespace visa {
namespace {

// handle = generation << kIndexBits | (index + 1): a million sessions at once, and a slot's
// handle repeats only after 4095 reopenings of that slot. Freed slots are reused oldest first,
// so a closed handle stays stale as long as possible.
constexpr unsigned kIndexBits = 20;
constexpr std::uint32_t kMaxSlots = (1u << kIndexBits) - 1;
constexpr std::uint32_t kGenerations = 1u << (32 - kIndexBits);

struct Slot {
  Session session;
  std::uint32_t generation = 0;
};

// Guards the slot list, the free list and the slots' inUse and handle fields; an operation holds
// only its session's busy mutex. Slots are never freed, so a Session* stays valid.
std::mutex tableGuard;
std::vector<std::unique_ptr<Slot>> slots;
std::deque<std::uint32_t> freeSlots;

void setDefaults(Session& s) {
  s.manager = VI_NULL;
  s.rsrc = Resource{};
  s.lockKey = 0;
  s.transport.reset();
  s.io = IoSettings{kDefaultTimeoutMs,      '\n', false, true, false, false, true, VI_PROT_NORMAL, kReadBufferSize,
                    kDefaultWriteBufferSize};
  s.rxStart = s.rxEnd = 0;
  s.rxEndsMessage = false;
  s.tx.clear();
  s.found.clear();
}

// A slot held (busy) for a new session, under the guard; null when none can be had.
Slot* takeSlot(std::uint32_t& index) {
  // A free slot is held only for a moment, by a call that found its handle stale and lets go (or
  // by a close finishing); such a slot is passed over rather than waited for.
  for (std::size_t tries = freeSlots.size(); tries > 0; --tries) {
    index = freeSlots.front();
    freeSlots.pop_front();
    Slot& slot = *slots[index];
    if (slot.session.busy.try_lock()) return &slot;
    freeSlots.push_back(index);
  }
  if (slots.size() >= kMaxSlots) return nullptr;
  std::unique_ptr<Slot> fresh(new (std::nothrow) Slot);
  if (!fresh) return nullptr;
  try {
    slots.push_back(std::move(fresh));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  index = static_cast<std::uint32_t>(slots.size() - 1);
  // A new slot's mutex is free: try_lock takes it, and never waits under the guard.
  if (!slots.back()->session.busy.try_lock()) return nullptr;
  return slots.back().get();
}

Session* find(ViObject handle) {
  std::uint32_t index = (handle & kMaxSlots);
  if (index == 0 || index > slots.size()) return nullptr;
  Session& s = slots[index - 1]->session;
  return s.inUse && s.handle == handle ? &s : nullptr;
}

}  // namespace

Session* allocateSession(SessionKind kind, ViSession manager) {
  std::lock_guard<std::mutex> guard(tableGuard);
  std::uint32_t index = 0;
  Slot* slot = takeSlot(index);
  if (slot == nullptr) return nullptr;
  Session& s = slot->session;
  if (kind == SessionKind::Instrument && !s.rx) {
    s.rx.reset(new (std::nothrow) unsigned char[kReadBufferSize]);
    if (!s.rx) {
      freeSlots.push_back(index);
      s.busy.unlock();
      return nullptr;
    }
  }
  slot->generation = (slot->generation + 1) % kGenerations;
  if (slot->generation == 0) slot->generation = 1;
  s.inUse = true;
  s.kind = kind;
  s.handle = static_cast<ViSession>(slot->generation << kIndexBits | (index + 1));
  setDefaults(s);
  s.manager = manager;
  return &s;
}

Session* acquire(ViObject handle) {
  Session* s;
  {
    std::lock_guard<std::mutex> guard(tableGuard);
    s = find(handle);
  }
  if (s == nullptr) return nullptr;
  s->busy.lock();
  // Closed (and maybe reopened) while this call waited for it.
  bool same;
  {
    std::lock_guard<std::mutex> guard(tableGuard);
    same = s->inUse && s->handle == handle;
  }
  if (!same) {
    s->busy.unlock();
    return nullptr;
  }
  return s;
}

void release(Session& s) { s.busy.unlock(); }

void interruptSession(ViObject handle) {
  // Under the guard: a close marks its slot free under it before the transport goes, so the
  // transport lives as long as this call sees the session.
  std::lock_guard<std::mutex> guard(tableGuard);
  Session* s = find(handle);
  if (s != nullptr && s->transport) s->transport->cancel();
}

void closeSession(Session& s) {
  if (s.kind == SessionKind::Instrument) dropLocks(s.lockKey, s.handle);
  std::uint32_t index = s.handle & kMaxSlots;
  {
    std::lock_guard<std::mutex> guard(tableGuard);
    s.inUse = false;
    s.handle = VI_NULL;
  }
  s.transport.reset();
  s.tx = std::string();
  s.found = std::vector<std::string>();
  {
    std::lock_guard<std::mutex> guard(tableGuard);
    if (index != 0) freeSlots.push_back(index - 1);
  }
  s.busy.unlock();
}

void closeSessionsOf(ViSession manager) {
  std::vector<ViSession> handles;
  {
    std::lock_guard<std::mutex> guard(tableGuard);
    for (const std::unique_ptr<Slot>& slot : slots) {
      const Session& s = slot->session;
      if (s.inUse && s.kind != SessionKind::Manager && s.manager == manager) handles.push_back(s.handle);
    }
  }
  for (ViSession h : handles) {
    Session* s = acquire(h);
    if (s) closeSession(*s);
  }
}

}  // namespace visa
