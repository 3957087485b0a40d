#pragma once
// Sessions live in a fixed table: opening and using one allocates nothing.
#include <cstddef>
#include <cstdint>

#include "visa.h"

namespace visa {

constexpr size_t kMaxSessions = 64;
constexpr size_t kReadBufferSize = 4096;

struct Session {
  bool inUse = false;
  bool isManager = false;
  ViSession handle = VI_NULL;
  ViSession manager = VI_NULL;  // the resource manager an instrument session was opened from
  int fd = -1;
  int lockFd = -1;
  ViUInt32 timeoutMs = 2000;
  // Bytes received but not yet handed to a read: formatted reads leave their rest here.
  unsigned char rx[kReadBufferSize];
  size_t rxStart = 0;
  size_t rxEnd = 0;
  size_t buffered() const { return rxEnd - rxStart; }
};

Session* allocateSession(bool isManager);
Session* findSession(ViObject handle);
void releaseSession(Session& s);  // closes its socket and lock
// Calls fn for every open instrument session of a resource manager.
template <typename Fn>
void forEachSessionOf(ViSession manager, Fn fn);

Session* sessionAt(size_t index);

template <typename Fn>
void forEachSessionOf(ViSession manager, Fn fn) {
  for (size_t i = 0; i < kMaxSessions; ++i) {
    Session* s = sessionAt(i);
    if (s->inUse && !s->isManager && s->manager == manager) fn(*s);
  }
}

}  // namespace visa
