#include "session_table.h"

#include "lock_registry.h"

namespace visa {
namespace {

// Guards the slots' inUse and handle fields; an operation holds only its session's busy mutex.
std::mutex tableGuard;
Session table[kMaxSessions];
unsigned char readBuffers[kMaxSessions][kReadBufferSize];
// Each slot's handles carry a generation so that a closed handle never names the slot's next
// occupant: handle = generation << 8 | (index + 1).
std::uint32_t generations[kMaxSessions];

void setDefaults(Session& s, size_t index) {
  s.manager = VI_NULL;
  s.rsrc = Resource{};
  s.socket = net::kNoSocket;
  s.link = Vxi11Link{};
  s.io = IoSettings{kDefaultTimeoutMs,      '\n', false, true, false, false, true, VI_PROT_NORMAL, kReadBufferSize,
                    kDefaultWriteBufferSize};
  s.rxStart = s.rxEnd = 0;
  s.rxEndsMessage = false;
  s.rx = readBuffers[index];
  s.tx.clear();
  s.found.clear();
}

}  // namespace

Session* allocateSession(SessionKind kind) {
  std::lock_guard<std::mutex> guard(tableGuard);
  for (size_t i = 0; i < kMaxSessions; ++i) {
    Session& s = table[i];
    if (s.inUse) continue;
    // A free slot is held only for a moment, by a call that found its handle stale and lets go;
    // such a slot is passed over rather than waited for (that call takes the guard next).
    if (!s.busy.try_lock()) continue;
    generations[i] = (generations[i] + 1) & 0xFFFFFF;
    if (generations[i] == 0) generations[i] = 1;
    s.inUse = true;
    s.kind = kind;
    s.handle = static_cast<ViSession>(generations[i] << 8 | (i + 1));
    setDefaults(s, i);
    return &s;
  }
  return nullptr;
}

Session* acquire(ViObject handle) {
  size_t index = (handle & 0xFF);
  if (index == 0 || index > kMaxSessions) return nullptr;
  Session& s = table[index - 1];
  {
    std::lock_guard<std::mutex> guard(tableGuard);
    if (!s.inUse || s.handle != handle) return nullptr;
  }
  s.busy.lock();
  // Closed (and maybe reopened) while this call waited for it.
  bool same;
  {
    std::lock_guard<std::mutex> guard(tableGuard);
    same = s.inUse && s.handle == handle;
  }
  if (!same) {
    s.busy.unlock();
    return nullptr;
  }
  return &s;
}

void release(Session& s) { s.busy.unlock(); }

void closeSession(Session& s) {
  if (s.kind == SessionKind::Socket || s.kind == SessionKind::Instr) dropLocks(s.rsrc, s.handle);
  if (s.kind == SessionKind::Instr) vxi11Close(s.link);
  net::closeSocket(s.socket);
  s.socket = net::kNoSocket;
  s.tx = std::string();
  s.found = std::vector<std::string>();
  {
    std::lock_guard<std::mutex> guard(tableGuard);
    s.inUse = false;
    s.handle = VI_NULL;
  }
  s.busy.unlock();
}

void closeSessionsOf(ViSession manager) {
  std::vector<ViSession> handles;
  {
    std::lock_guard<std::mutex> guard(tableGuard);
    for (Session& s : table)
      if (s.inUse && s.kind != SessionKind::Manager && s.manager == manager) handles.push_back(s.handle);
  }
  for (ViSession h : handles) {
    Session* s = acquire(h);
    if (s) closeSession(*s);
  }
}

}  // namespace visa
