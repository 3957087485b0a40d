#pragma once
// Sessions live in slots that grow with use: as many as descriptors and memory allow. A handle
// is a slot's index and a generation count, so a closed handle never names the slot's next
// occupant. Each session serves one operation at a time; several sessions serve several threads
// at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "resource_name.h"
#include "transport.h"
#include "visa.h"

namespace visa {

constexpr size_t kReadBufferSize = 4096;
constexpr ViUInt32 kDefaultTimeoutMs = 2000;
constexpr ViUInt32 kDefaultWriteBufferSize = 4096;

enum class SessionKind : unsigned char { Manager, Instrument, FindList };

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
  bool inUse = false;
  SessionKind kind = SessionKind::Manager;
  ViSession handle = VI_NULL;
  ViSession manager = VI_NULL;  // the resource manager a session was opened from
  // One operation at a time on this session; taken after the table's guard is let go.
  std::mutex busy;
  Resource rsrc;
  std::uint64_t lockKey = 0;             // resourceKey(rsrc), made once
  std::unique_ptr<Transport> transport;  // instrument sessions
  IoSettings io{};
  size_t rxStart = 0;
  size_t rxEnd = 0;
  bool rxEndsMessage = false;  // the last buffered byte came with END
  // Bytes received but not yet handed to a read: formatted reads leave their rest here.
  std::unique_ptr<unsigned char[]> rx;
  std::string tx;                  // the formatted-I/O write buffer (viBufWrite, viPrintf)
  std::vector<std::string> found;  // a find list's names not yet handed out
  size_t buffered() const { return rxEnd - rxStart; }
};

// A free slot, its handle made and its fields set to their defaults, held (busy) for the caller;
// an instrument session has its read buffer. Null when memory or handles run out.
Session* allocateSession(SessionKind kind, ViSession manager = VI_NULL);
// The session of a handle, held (busy) until release(); null when the handle names none.
Session* acquire(ViObject handle);
void release(Session& s);
// Closes the session's transport, gives up its locks (lock_registry.h) and frees its slot; the
// caller holds it (busy).
void closeSession(Session& s);
// Ends the call in progress on an instrument session (its transport cancelled), without waiting
// for the session: a close from another thread calls it before it acquires the session.
void interruptSession(ViObject handle);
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
  Session* instrument() const { return s_ && s_->kind == SessionKind::Instrument ? s_ : nullptr; }
  void forget() { s_ = nullptr; }  // the session was closed and its slot let go

 private:
  Session* s_;
};

}  // namespace visa
