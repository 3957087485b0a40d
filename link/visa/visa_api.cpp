// The VISA entry points: argument checks and session bookkeeping; the work is done by the
// transport, lock and formatted-I/O units.
#include <cstring>
#include <string_view>

#include "deadline.h"
#include "format_read.h"
#include "format_write.h"
#include "resource_lock.h"
#include "resource_name.h"
#include "session_table.h"
#include "socket_session.h"
#include "socket_transport.h"
#include "status_text.h"
#include "visa.h"

using namespace visa;

namespace {

constexpr size_t kMaxCommandSize = 8192;

Session* instrument(ViSession vi) {
  Session* s = findSession(vi);
  return s && !s->isManager ? s : nullptr;
}

// Refills the session's read buffer with whatever has arrived (at least one byte).
ViStatus fillReadBuffer(Session& s, Deadline& deadline) {
  s.rxStart = s.rxEnd = 0;
  size_t got = 0;
  ViStatus st = receiveSome(s.socket, s.rx, kReadBufferSize, deadline, got);
  s.rxEnd = got;
  return st;
}

class SessionBytes final : public ByteSource {
 public:
  SessionBytes(Session& s, Deadline d) : s_(s), deadline_(d) {}
  ViStatus peek(unsigned char& byte) override {
    if (s_.buffered() == 0) {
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

// The formatted command leaves in one send; a format that fails sends nothing.
ViStatus writeFormatted(Session& s, const char* fmt, va_list* args) {
  char command[kMaxCommandSize];
  size_t len = 0;
  ViStatus st = formatCommand(fmt, args, command, sizeof command, len);
  if (st != VI_SUCCESS) return st;
  return sendAll(s.socket, command, len, Deadline::after(s.timeoutMs));
}

ViStatus readFormatted(Session& s, const char* fmt, va_list* args) {
  SessionBytes src(s, Deadline::after(s.timeoutMs));
  return scanFormatted(src, fmt, args);
}

}  // namespace

ViStatus visa::openSessionOnSocket(ViSession rm, net::Socket socket, ViSession* vi) {
  Session* manager = findSession(rm);
  if (manager == nullptr || !manager->isManager || vi == nullptr) return VI_ERROR_INV_OBJECT;
  Session* s = allocateSession(false);
  if (s == nullptr) return VI_ERROR_ALLOC;
  s->manager = rm;
  s->socket = socket;
  *vi = s->handle;
  return VI_SUCCESS;
}

extern "C" {

ViStatus viOpenDefaultRM(ViSession* rm) {
  if (rm == nullptr) return VI_ERROR_USER_BUF;
  *rm = VI_NULL;
  Session* s = allocateSession(true);
  if (s == nullptr) return VI_ERROR_ALLOC;
  *rm = s->handle;
  return VI_SUCCESS;
}

ViStatus viOpen(ViSession rm, ViConstRsrc rsrc, ViAccessMode mode, ViUInt32 openTimeout, ViSession* vi) {
  if (vi == nullptr) return VI_ERROR_USER_BUF;
  *vi = VI_NULL;
  Session* manager = findSession(rm);
  if (manager == nullptr || !manager->isManager) return VI_ERROR_INV_OBJECT;
  if (rsrc == nullptr) return VI_ERROR_INV_RSRC_NAME;
  SocketResource where;
  if (!parseSocketResource(std::string_view(rsrc), where)) return VI_ERROR_INV_RSRC_NAME;
  if (mode != VI_NO_LOCK && mode != VI_EXCLUSIVE_LOCK) return VI_ERROR_INV_ACC_MODE;

  Session* s = allocateSession(false);
  if (s == nullptr) return VI_ERROR_ALLOC;
  s->manager = rm;
  // The lock comes first: a session that may not use the instrument does not connect to it.
  ViStatus st = VI_SUCCESS;
  if (mode == VI_EXCLUSIVE_LOCK) st = acquireResourceLock(where, openTimeout, s->lock);
  if (st == VI_SUCCESS) st = connectSocket(where, s->socket);
  if (st != VI_SUCCESS) {
    releaseSession(*s);
    return st;
  }
  *vi = s->handle;
  return VI_SUCCESS;
}

ViStatus viClose(ViObject vi) {
  Session* s = findSession(vi);
  if (s == nullptr) return VI_ERROR_INV_OBJECT;
  if (s->isManager) releaseSessionsOf(s->handle);
  releaseSession(*s);
  return VI_SUCCESS;
}

ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
  Session* s = findSession(vi);
  if (s == nullptr) return VI_ERROR_INV_OBJECT;
  if (s->isManager) return VI_ERROR_NSUP_ATTR;
  switch (attr) {
    case VI_ATTR_TMO_VALUE:
      s->timeoutMs = static_cast<ViUInt32>(value);
      return VI_SUCCESS;
    case VI_ATTR_TCPIP_NODELAY:
      return setNoDelay(s->socket, value != 0);
    case VI_ATTR_TERMCHAR_EN:
      // Reads never stop at a termination character here; only the default can be set.
      return value == 0 ? VI_SUCCESS : VI_ERROR_NSUP_ATTR_STATE;
    default:
      return VI_ERROR_NSUP_ATTR;
  }
}

ViStatus viStatusDesc(ViObject, ViStatus status, ViChar desc[]) {
  // The text does not depend on the session, so even a failed resource manager open can
  // still have its status described.
  if (desc == nullptr) return VI_ERROR_USER_BUF;
  return describeStatus(status, desc);
}

ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 count, ViUInt32* retCount) {
  if (retCount) *retCount = 0;
  Session* s = instrument(vi);
  if (s == nullptr) return VI_ERROR_INV_OBJECT;
  if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
  Deadline deadline = Deadline::after(s->timeoutMs);
  size_t got = 0;
  ViStatus st = VI_SUCCESS;
  while (got < count) {
    if (s->buffered() == 0) {
      size_t want = count - got;
      if (want >= kReadBufferSize) {
        // Large reads go straight into the caller's buffer.
        size_t n = 0;
        st = receiveSome(s->socket, buf + got, want, deadline, n);
        got += n;
        if (st != VI_SUCCESS) break;
        continue;
      }
      // Small reads take whatever has arrived into the session buffer: one receive call
      // serves a block header and the data behind it.
      st = fillReadBuffer(*s, deadline);
      if (st != VI_SUCCESS) break;
    }
    size_t n = s->buffered() < count - got ? s->buffered() : count - got;
    std::memcpy(buf + got, s->rx + s->rxStart, n);
    s->rxStart += n;
    got += n;
  }
  if (retCount) *retCount = static_cast<ViUInt32>(got);
  return st == VI_SUCCESS ? VI_SUCCESS_MAX_CNT : st;
}

ViStatus viVPrintf(ViSession vi, ViConstString writeFmt, va_list params) {
  Session* s = instrument(vi);
  if (s == nullptr) return VI_ERROR_INV_OBJECT;
  va_list args;
  va_copy(args, params);
  ViStatus st = writeFormatted(*s, writeFmt, &args);
  va_end(args);
  return st;
}

ViStatus viPrintf(ViSession vi, ViConstString writeFmt, ...) {
  va_list args;
  va_start(args, writeFmt);
  ViStatus st = viVPrintf(vi, writeFmt, args);
  va_end(args);
  return st;
}

ViStatus viVScanf(ViSession vi, ViConstString readFmt, va_list params) {
  Session* s = instrument(vi);
  if (s == nullptr) return VI_ERROR_INV_OBJECT;
  va_list args;
  va_copy(args, params);
  ViStatus st = readFormatted(*s, readFmt, &args);
  va_end(args);
  return st;
}

ViStatus viScanf(ViSession vi, ViConstString readFmt, ...) {
  va_list args;
  va_start(args, readFmt);
  ViStatus st = viVScanf(vi, readFmt, args);
  va_end(args);
  return st;
}

ViStatus viQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...) {
  Session* s = instrument(vi);
  if (s == nullptr) return VI_ERROR_INV_OBJECT;
  // One argument list: the write format takes its arguments first, the read format the rest.
  va_list args;
  va_start(args, readFmt);
  ViStatus st = writeFormatted(*s, writeFmt, &args);
  if (st == VI_SUCCESS) st = readFormatted(*s, readFmt, &args);
  va_end(args);
  return st;
}

}  // extern "C"
