#include "session_table.h"


namespace visa {
namespace {

Session table[kMaxSessions];
unsigned char readBuffers[kMaxSessions][kReadBufferSize];
// Each slot's handles carry a generation so that a closed handle never names the slot's next
// occupant: handle = generation << 8 | (index + 1).
std::uint32_t generations[kMaxSessions];

}  // namespace

Session* allocateSession(bool isManager) {
  for (size_t i = 0; i < kMaxSessions; ++i) {
    Session& s = table[i];
    if (s.inUse) continue;
    generations[i] = (generations[i] + 1) & 0xFFFFFF;
    if (generations[i] == 0) generations[i] = 1;
    s.inUse = true;
    s.isManager = isManager;
    s.handle = static_cast<ViSession>(generations[i] << 8 | (i + 1));
    s.manager = VI_NULL;
    s.socket = net::kNoSocket;
    s.lock = kNoLock;
    s.timeoutMs = 2000;
    s.rxStart = s.rxEnd = 0;
    s.rx = readBuffers[i];
    return &s;
  }
  return nullptr;
}

Session* findSession(ViObject handle) {
  size_t index = (handle & 0xFF);
  if (index == 0 || index > kMaxSessions) return nullptr;
  Session& s = table[index - 1];
  return s.inUse && s.handle == handle ? &s : nullptr;
}

void releaseSession(Session& s) {
  net::closeSocket(s.socket);
  releaseResourceLock(s.lock);
  s.socket = net::kNoSocket;
  s.lock = kNoLock;
  s.inUse = false;
  s.handle = VI_NULL;
}

void releaseSessionsOf(ViSession manager) {
  for (Session& s : table)
    if (s.inUse && !s.isManager && s.manager == manager) releaseSession(s);
}

}  // namespace visa
