// The VISA entry points for I/O: raw reads and writes, the 488.2 functions, the formatted-I/O
// buffers and formatted reads and writes. Each holds its session for the whole operation and
// first checks that no other session's lock keeps it out.
#include <cstring>

#include "deadline.h"
#include "format_read.h"
#include "format_write.h"
#include "lock_registry.h"
#include "session_io.h"
#include "session_table.h"
#include "visa.h"

using namespace visa;

// Declared in visa.h with the rest of the API once it is there; until then, here.
#ifndef VI_ERROR_INV_MODE
#define VI_ERROR_INV_MODE ((ViStatus)0xBFFF0091L)
extern "C" ViStatus _VI_FUNC viGpibControlREN(ViSession vi, ViUInt16 mode);
#endif

namespace {

constexpr size_t kMaxCommandSize = 8192;
// viGpibControlREN's modes run from VI_GPIB_REN_DEASSERT (0) to VI_GPIB_REN_ADDRESS_GTL (6).
constexpr ViUInt16 kLastRenMode = 6;

// The session held for one I/O operation, once it may do I/O.
class IoHold {
 public:
  explicit IoHold(ViSession vi) : hold_(vi) {
    session_ = hold_.instrument();
    if (session_ == nullptr) {
      status_ = VI_ERROR_INV_OBJECT;
      return;
    }
    status_ = checkAccess(session_->lockKey, vi);
    if (status_ != VI_SUCCESS) session_ = nullptr;
  }
  Session* session() const { return session_; }
  ViStatus status() const { return status_; }

 private:
  SessionHold hold_;
  Session* session_ = nullptr;
  ViStatus status_ = VI_SUCCESS;
};

class SessionBytes final : public ByteSource {
 public:
  SessionBytes(Session& s, Deadline d) : s_(s), deadline_(d) {}
  ViStatus peek(unsigned char& byte) override {
    while (s_.buffered() == 0) {
      ViStatus st = fillReadBuffer(s_, deadline_);
      if (st != VI_SUCCESS) return st;
    }
    byte = s_.rx[s_.rxStart];
    return VI_SUCCESS;
  }
  void take() override { ++s_.rxStart; }

 private:
  Session& s_;
  Deadline deadline_;
};

// Sends the write buffer's first n bytes; END with the last when end.
ViStatus flushWriteBuffer(Session& s, size_t n, bool end, const Deadline& deadline) {
  size_t sent = 0;
  ViStatus st = writeBytes(s, reinterpret_cast<const unsigned char*>(s.tx.data()), n, end, deadline, sent);
  s.tx.erase(0, st == VI_SUCCESS ? n : sent);
  return st;
}

// The formatted command leaves in one write, after what viBufWrite left in the buffer; a format
// that fails sends nothing.
ViStatus writeFormatted(Session& s, const char* fmt, va_list* args) {
  if (fmt == nullptr) return VI_ERROR_USER_BUF;
  char command[kMaxCommandSize];
  size_t len = 0;
  ViStatus st = formatCommand(fmt, args, command, sizeof command, len);
  if (st != VI_SUCCESS) return st;
  Deadline deadline = Deadline::after(s.io.timeoutMs);
  if (s.tx.empty()) {
    size_t sent = 0;
    return writeBytes(s, reinterpret_cast<const unsigned char*>(command), len, s.io.sendEnd, deadline, sent);
  }
  s.tx.append(command, len);
  return flushWriteBuffer(s, s.tx.size(), s.io.sendEnd, deadline);
}

ViStatus readFormatted(Session& s, const char* fmt, va_list* args) {
  if (fmt == nullptr) return VI_ERROR_USER_BUF;
  SessionBytes src(s, Deadline::after(s.io.timeoutMs));
  return scanFormatted(src, fmt, args);
}

// A formatted operation on the held session, with its own copy of the caller's argument list.
template <typename Operation>
ViStatus formattedIo(ViSession vi, va_list params, Operation operation) {
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  va_list args;
  va_copy(args, params);
  ViStatus st = operation(*s, &args);
  va_end(args);
  return st;
}

ViStatus readCommon(ViSession vi, ViPBuf buf, ViUInt32 count, ViPUInt32 retCount, bool direct) {
  if (retCount) *retCount = 0;
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
  Deadline deadline = Deadline::after(s->io.timeoutMs);
  size_t got = 0;
  ViStatus st = readBytes(*s, buf, count, deadline, got, direct);
  if (retCount) *retCount = static_cast<ViUInt32>(got);
  return st;
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viRead(ViSession vi, ViPBuf buf, ViUInt32 count, ViPUInt32 retCount) {
  return readCommon(vi, buf, count, retCount, true);
}

ViStatus _VI_FUNC viBufRead(ViSession vi, ViPBuf buf, ViUInt32 count, ViPUInt32 retCount) {
  return readCommon(vi, buf, count, retCount, false);
}

ViStatus _VI_FUNC viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViPUInt32 retCount) {
  if (retCount) *retCount = 0;
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
  size_t sent = 0;
  ViStatus st = writeBytes(*s, buf, count, s->io.sendEnd, Deadline::after(s->io.timeoutMs), sent);
  if (retCount) *retCount = static_cast<ViUInt32>(sent);
  return st;
}

ViStatus _VI_FUNC viBufWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViPUInt32 retCount) {
  if (retCount) *retCount = 0;
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
  Deadline deadline = Deadline::after(s->io.timeoutMs);
  const size_t before = s->tx.size();
  s->tx.append(reinterpret_cast<const char*>(buf), count);
  // A full buffer is written out, without END: the message goes on.
  const size_t limit = s->io.writeBufferSize > 0 ? s->io.writeBufferSize : 1;
  while (s->tx.size() >= limit) {
    ViStatus st = flushWriteBuffer(*s, limit, false, deadline);
    if (st != VI_SUCCESS) {
      size_t kept = s->tx.size() > before ? s->tx.size() - before : 0;
      if (retCount) *retCount = static_cast<ViUInt32>(count - (kept < count ? kept : count));
      return st;
    }
  }
  if (retCount) *retCount = count;
  return VI_SUCCESS;
}

ViStatus _VI_FUNC viFlush(ViSession vi, ViUInt16 mask) {
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  const ViUInt16 known =
      VI_READ_BUF | VI_WRITE_BUF | VI_READ_BUF_DISCARD | VI_WRITE_BUF_DISCARD | VI_IO_IN_BUF | VI_IO_OUT_BUF;
  if (mask == 0 || (mask & ~known) != 0 || ((mask & VI_READ_BUF) && (mask & VI_READ_BUF_DISCARD)) ||
      ((mask & VI_WRITE_BUF) && (mask & VI_WRITE_BUF_DISCARD)))
    return VI_ERROR_INV_MASK;
  ViStatus st = VI_SUCCESS;
  if (mask & VI_WRITE_BUF) st = flushWriteBuffer(*s, s->tx.size(), s->io.sendEnd, Deadline::after(s->io.timeoutMs));
  if (mask & VI_WRITE_BUF_DISCARD) s->tx.clear();
  if (mask & VI_READ_BUF) {
    ViStatus r = discardInput(*s, true);
    if (st == VI_SUCCESS) st = r;
  }
  if (mask & VI_READ_BUF_DISCARD) discardInput(*s, false);
  if (mask & VI_IO_IN_BUF) drainArrived(*s);
  return st;
}

ViStatus _VI_FUNC viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
  SessionHold hold(vi);
  Session* s = hold.instrument();
  if (s == nullptr) return VI_ERROR_INV_OBJECT;
  const ViUInt16 known = VI_READ_BUF | VI_WRITE_BUF | VI_IO_IN_BUF | VI_IO_OUT_BUF;
  if (mask == 0 || (mask & ~known) != 0) return VI_ERROR_INV_MASK;
  if (mask & VI_READ_BUF) s->io.readBufferSize = size;
  if (mask & VI_WRITE_BUF) s->io.writeBufferSize = size;
  // The system's own socket buffers are left to the system.
  return (mask & (VI_IO_IN_BUF | VI_IO_OUT_BUF)) ? VI_WARN_NSUP_BUF : VI_SUCCESS;
}

ViStatus _VI_FUNC viReadSTB(ViSession vi, ViPUInt16 status) {
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  if (status == nullptr) return VI_ERROR_USER_BUF;
  return readStatusByte(*s, *status);
}

ViStatus _VI_FUNC viClear(ViSession vi) {
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  return clearDevice(*s);
}

ViStatus _VI_FUNC viGpibControlREN(ViSession vi, ViUInt16 mode) {
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  if (mode > kLastRenMode) return VI_ERROR_INV_MODE;
  return s->transport->remoteLocal(mode, Deadline::after(s->io.timeoutMs));
}

ViStatus _VI_FUNC viAssertTrigger(ViSession vi, ViUInt16 protocol) {
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  if (protocol != VI_TRIG_PROT_DEFAULT) return VI_ERROR_INV_PROT;
  return triggerDevice(*s);
}

ViStatus _VI_FUNC viVPrintf(ViSession vi, ViConstString writeFmt, va_list params) {
  return formattedIo(vi, params, [&](Session& s, va_list* args) { return writeFormatted(s, writeFmt, args); });
}

ViStatus _VI_FUNCC viPrintf(ViSession vi, ViConstString writeFmt, ...) {
  va_list args;
  va_start(args, writeFmt);
  ViStatus st = viVPrintf(vi, writeFmt, args);
  va_end(args);
  return st;
}

ViStatus _VI_FUNC viVScanf(ViSession vi, ViConstString readFmt, va_list params) {
  return formattedIo(vi, params, [&](Session& s, va_list* args) { return readFormatted(s, readFmt, args); });
}

ViStatus _VI_FUNCC viScanf(ViSession vi, ViConstString readFmt, ...) {
  va_list args;
  va_start(args, readFmt);
  ViStatus st = viVScanf(vi, readFmt, args);
  va_end(args);
  return st;
}

ViStatus _VI_FUNC viVQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, va_list params) {
  // One argument list: the write format takes its arguments first, the read format the rest.
  return formattedIo(vi, params, [&](Session& s, va_list* args) {
    ViStatus st = writeFormatted(s, writeFmt, args);
    return st == VI_SUCCESS ? readFormatted(s, readFmt, args) : st;
  });
}

ViStatus _VI_FUNCC viQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...) {
  va_list args;
  va_start(args, readFmt);
  ViStatus st = viVQueryf(vi, writeFmt, readFmt, args);
  va_end(args);
  return st;
}

}  // extern "C"
