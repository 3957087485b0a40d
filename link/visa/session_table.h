#pragma once
// Sessions live in a fixed table: opening and using one allocates nothing beyond its link. Each
// session serves one operation at a time; several sessions serve several threads at once.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "net.h"
#include "resource_name.h"
#include "visa.h"
#include "vxi11_client.h"

namespace visa {

constexpr size_t kMaxSessions = 64;
constexpr size_t kReadBufferSize = 4096;
constexpr ViUInt32 kDefaultTimeoutMs = 2000;
constexpr ViUInt32 kDefaultWriteBufferSize = 4096;

enum class SessionKind : unsigned char { Manager, Socket, Instr, FindList };

// The settings a caller reads and writes through attributes.
struct IoSettings {
  ViUInt32 timeoutMs;
  ViUInt8 termChar;
  bool termCharEnabled;
  bool sendEnd;
  bool suppressEnd;
  bool keepAlive;
  bool noDelay;
  ViUInt16 ioProtocol;
  ViUInt32 readBufferSize;
  ViUInt32 writeBufferSize;
};

struct Session {
  bool inUse;
  SessionKind kind;
  ViSession handle;
  ViSession manager;  // the resource manager a session was opened from
  // One operation at a time on this session; taken after the table's guard is let go.
  std::mutex busy;
  Resource rsrc;
  net::Socket socket;  // SOCKET sessions
  Vxi11Link link;      // INSTR sessions
  IoSettings io;
  size_t rxStart;
  size_t rxEnd;
  bool rxEndsMessage;  // the last buffered byte came with END
  // Bytes received but not yet handed to a read: formatted reads leave their rest here. The
  // buffers live apart from the slots, so that a scan of the slots reads one page, not 64.
  unsigned char* rx;
  std::string tx;                  // the formatted-I/O write buffer (viBufWrite, viPrintf)
  std::vector<std::string> found;  // a find list's names not yet handed out
  size_t buffered() const { return rxEnd - rxStart; }
};

// A free slot, its handle made and its fields set to their defaults, held (busy) for the caller.
Session* allocateSession(SessionKind kind);
// The session of a handle, held (busy) until release(); null when the handle names none.
Session* acquire(ViObject handle);
void release(Session& s);
// Closes the session's socket or link, gives up its locks (lock_registry.h) and frees its slot;
// the caller holds it (busy).
void closeSession(Session& s);
// Every session opened from this resource manager, and its find lists.
void closeSessionsOf(ViSession manager);

// Holds a session for one operation.
class SessionHold {
 public:
  explicit SessionHold(ViObject handle) : s_(acquire(handle)) {}
  ~SessionHold() {
    if (s_) release(*s_);
  }
  SessionHold(const SessionHold&) = delete;
  SessionHold& operator=(const SessionHold&) = delete;
  Session* get() const { return s_; }
  Session* instrument() const {
    return s_ && (s_->kind == SessionKind::Socket || s_->kind == SessionKind::Instr) ? s_ : nullptr;
  }
  void forget() { s_ = nullptr; }  // the session was closed and its slot let go

 private:
  Session* s_;
};

}  // namespace visa
