#pragma once
// Sessions live in a fixed table: opening and using one allocates nothing.
#include <cstddef>
#include <cstdint>

#include "net.h"
#include "resource_lock.h"
#include "visa.h"

namespace visa {

constexpr size_t kMaxSessions = 64;
constexpr size_t kReadBufferSize = 4096;

// No member initializers: the table is plain zeroed memory, so starting a program that links
// this layer touches none of its pages. allocateSession sets every field of a slot it hands out.
struct Session {
  bool inUse;
  bool isManager;
  ViSession handle;
  ViSession manager;  // the resource manager an instrument session was opened from
  net::Socket socket;
  LockHandle lock;
  ViUInt32 timeoutMs;
  size_t rxStart;
  size_t rxEnd;
  // Bytes received but not yet handed to a read: formatted reads leave their rest here. The
  // buffers live apart from the slots, so that a scan of the slots reads one page, not 64.
  unsigned char* rx;
  size_t buffered() const { return rxEnd - rxStart; }
};

Session* allocateSession(bool isManager);
Session* findSession(ViObject handle);
void releaseSession(Session& s);  // closes its socket and lock
void releaseSessionsOf(ViSession manager);  // every instrument session opened from it

}  // namespace visa
