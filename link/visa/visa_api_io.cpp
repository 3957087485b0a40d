// The VISA entry points for I/O: raw reads and writes, the 488.2 functions, the formatted-I/O
// buffers and formatted reads and writes. Each holds its session for the whole operation and
// first checks that no other session's lock keeps it out.
#include <cstring>
#include <new>
#include <string>

#include "api_call.h"
#include "deadline.h"
#include "format_read.h"
#include "formatted_session.h"
#include "lock_registry.h"
#include "session_io.h"
#include "session_table.h"
#include "visa.h"

using namespace visa;

namespace {

// viGpibControlREN's modes run from VI_GPIB_REN_DEASSERT (0) to VI_GPIB_REN_ADDRESS_GTL (6).
constexpr ViUInt16 kLastRenMode = 6;

// The session held for one I/O operation, once it may do I/O.
class IoHold {
 public:
  // The handle is checked before the lock, so a handle that is no instrument gives
  // VI_ERROR_INV_OBJECT whatever locks exist.
  explicit IoHold(ViSession vi) : hold_(vi) {
    session_ = hold_.instrument();
    if (session_ == nullptr) {
      status_ = VI_ERROR_INV_OBJECT;
      return;
    }
    status_ = checkAccess(session_->lockKey, vi);
    // Clearing the pointer turns a refused lock check into the same signal as a bad handle; hold_
    // itself lasts until the IoHold goes.
    if (status_ != VI_SUCCESS) session_ = nullptr;
  }
  // Null exactly when status() is an error, so callers test this alone and then return status().
  // The pointer must not outlive the IoHold.
  Session* session() const { return session_; }
  ViStatus status() const { return status_; }

 private:
  SessionHold hold_;
  Session* session_ = nullptr;
  ViStatus status_ = VI_SUCCESS;
};

// Sends the write buffer's first n bytes; END with the last when end.
ViStatus flushWriteBuffer(Session& s, size_t n, bool end, const Deadline& deadline) {
  size_t sent = 0;
  ViStatus st = writeBytes(s, reinterpret_cast<const unsigned char*>(s.tx.data()), n, end, deadline, sent);
  // After a failure only the bytes that left are removed, so the next flush goes on where this one
  // stopped: with n = 10 and 4 sent, the other 6 stay at the front of tx.
  s.tx.erase(0, st == VI_SUCCESS ? n : sent);
  return st;
}

// A formatted operation on the held session, with its own copy of the caller's argument list.
template <typename Operation>
ViStatus formattedIo(ViSession vi, va_list params, Operation operation) {
  // Declared first, so the session stays held until the operation is over and the argument copy
  // has been ended.
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  va_list args;
  va_copy(args, params);
  // This is the answer left standing when the operation throws bad_alloc. Catching it here lets
  // va_end run and keeps the exception from passing further up.
  ViStatus st = VI_ERROR_ALLOC;
  try {
    st = operation(*s, &args);
  } catch (const std::bad_alloc&) {
  }
  va_end(args);
  return st;
}

// viSPrintf and viSScanf: formatting alone, no I/O, so no lock keeps them out.
template <typename Operation>
ViStatus formatOnly(ViSession vi, const void* buf, va_list params, Operation operation) {
  // The handle must still name an instrument session, although the operation is given only the
  // arguments and never the session.
  SessionHold hold(vi);
  if (hold.instrument() == nullptr) return VI_ERROR_INV_OBJECT;
  if (buf == nullptr) return VI_ERROR_USER_BUF;
  va_list args;
  va_copy(args, params);
  ViStatus st = VI_ERROR_ALLOC;
  try {
    st = operation(&args);
  } catch (const std::bad_alloc&) {
  }
  va_end(args);
  return st;
}

ViStatus readCommon(ViSession vi, ViPBuf buf, ViUInt32 count, ViPUInt32 retCount, bool direct) {
  // Zeroed before any check, so a call refused early reports 0 bytes and not whatever the caller's
  // variable held.
  if (retCount) *retCount = 0;
  IoHold io(vi);
  Session* s = io.session();
  if (s == nullptr) return io.status();
  // A null buffer is accepted when count is 0, since there is nothing to store.
  if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
  // The timeout starts once the session is held and access is granted, and it bounds the read as a
  // whole.
  Deadline deadline = Deadline::after(s->io.timeoutMs);
  size_t got = 0;
  ViStatus st = readBytes(*s, buf, count, deadline, got, direct);
  // Set on failure too, so a read that times out midway still tells the caller how many bytes of
  // buf were filled.
  if (retCount) *retCount = static_cast<ViUInt32>(got);
  return st;
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viRead(ViSession vi, ViPBuf buf, ViUInt32 count, ViPUInt32 retCount) {
  return apiCall(
      "viRead", [&]() -> ViStatus { return readCommon(vi, buf, count, retCount, true); }, vi,
      TracedBytes{buf, count, retCount}, count, retCount);
}

ViStatus _VI_FUNC viBufRead(ViSession vi, ViPBuf buf, ViUInt32 count, ViPUInt32 retCount) {
  return apiCall(
      "viBufRead", [&]() -> ViStatus { return readCommon(vi, buf, count, retCount, false); }, vi,
      TracedBytes{buf, count, retCount}, count, retCount);
}

ViStatus _VI_FUNC viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViPUInt32 retCount) {
  return apiCall(
      "viWrite",
      [&]() -> ViStatus {
        if (retCount) *retCount = 0;
        IoHold io(vi);
        Session* s = io.session();
        if (s == nullptr) return io.status();
        if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
        size_t sent = 0;
        // These bytes go straight out and do not pass through tx; what viBufWrite has left there
        // waits for its own flush.
        ViStatus st = writeBytes(*s, buf, count, s->io.sendEnd, Deadline::after(s->io.timeoutMs), sent);
        if (retCount) *retCount = static_cast<ViUInt32>(sent);
        return st;
      },
      vi, TracedBytes{buf, count}, count, retCount);
}

ViStatus _VI_FUNC viBufWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViPUInt32 retCount) {
  return apiCall(
      "viBufWrite",
      [&]() -> ViStatus {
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
        // With a limit of 4, 3 bytes waiting and 6 appended, tx holds 9: two rounds send 4 each
        // and 1 stays. An exactly full buffer is sent as well. A configured size of 0 counts as 1,
        // because with a limit of 0 this condition would hold even for an empty buffer and the
        // loop would not end.
        while (s->tx.size() >= limit) {
          ViStatus st = flushWriteBuffer(*s, limit, false, deadline);
          if (st != VI_SUCCESS) {
            size_t kept = s->tx.size() > before ? s->tx.size() - before : 0;
            if (retCount) *retCount = static_cast<ViUInt32>(count - (kept < count ? kept : count));
            return st;
          }
        }
        // Bytes still waiting in tx count as written; a failure to send them shows up only in a
        // later call that flushes.
        if (retCount) *retCount = count;
        return VI_SUCCESS;
      },
      vi, TracedBytes{buf, count}, count, retCount);
}

ViStatus _VI_FUNC viFlush(ViSession vi, ViUInt16 mask) {
  return apiCall(
      "viFlush",
      [&]() -> ViStatus {
        IoHold io(vi);
        Session* s = io.session();
        if (s == nullptr) return io.status();
        const ViUInt16 known =
            VI_READ_BUF | VI_WRITE_BUF | VI_READ_BUF_DISCARD | VI_WRITE_BUF_DISCARD | VI_IO_IN_BUF | VI_IO_OUT_BUF;
        // The whole mask is judged before anything is done, so a refused call changes nothing.
        // Sending and discarding the same buffer contradict each other and are refused together;
        // sending one buffer while discarding the other is allowed.
        if (mask == 0 || (mask & ~known) != 0 || ((mask & VI_READ_BUF) && (mask & VI_READ_BUF_DISCARD)) ||
            ((mask & VI_WRITE_BUF) && (mask & VI_WRITE_BUF_DISCARD)))
          return VI_ERROR_INV_MASK;
        ViStatus st = VI_SUCCESS;
        // This is where a message built up by viBufWrite gets its END, if the session sends END at
        // all. A failure here does not stop the steps for the other mask bits; it is kept in st
        // and returned after them.
        if (mask & VI_WRITE_BUF)
          st = flushWriteBuffer(*s, s->tx.size(), s->io.sendEnd, Deadline::after(s->io.timeoutMs));
        if (mask & VI_WRITE_BUF_DISCARD) s->tx.clear();
        if (mask & VI_READ_BUF) {
          ViStatus r = discardInput(*s, true);
          // The first failure wins: an error from the write buffer is not replaced by one from the
          // input.
          if (st == VI_SUCCESS) st = r;
        }
        // The result is dropped, so this bit cannot make viFlush fail.
        if (mask & VI_READ_BUF_DISCARD) discardInput(*s, false);
        // VI_IO_OUT_BUF is accepted in the mask but has no step of its own here.
        if (mask & VI_IO_IN_BUF) drainArrived(*s);
        return st;
      },
      vi, mask);
}

ViStatus _VI_FUNC viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
  return apiCall(
      "viSetBuf",
      [&]() -> ViStatus {
        // A plain hold without the access check: no I/O takes place, so the sizes can be set while
        // another session has the lock.
        SessionHold hold(vi);
        Session* s = hold.instrument();
        if (s == nullptr) return VI_ERROR_INV_OBJECT;
        // The discard bits that viFlush takes are unknown here and refuse the call.
        const ViUInt16 known = VI_READ_BUF | VI_WRITE_BUF | VI_IO_IN_BUF | VI_IO_OUT_BUF;
        if (mask == 0 || (mask & ~known) != 0) return VI_ERROR_INV_MASK;
        if (mask & VI_READ_BUF) s->io.readBufferSize = size;
        // Only the number changes. Bytes already in tx stay, and if they exceed a smaller size the
        // next viBufWrite sends them in pieces of the new size.
        if (mask & VI_WRITE_BUF) s->io.writeBufferSize = size;
        // The system's own socket buffers are left to the system.
        return (mask & (VI_IO_IN_BUF | VI_IO_OUT_BUF)) ? VI_WARN_NSUP_BUF : VI_SUCCESS;
      },
      vi, mask, size);
}

ViStatus _VI_FUNC viReadSTB(ViSession vi, ViPUInt16 status) {
  return apiCall(
      "viReadSTB",
      [&]() -> ViStatus {
        IoHold io(vi);
        Session* s = io.session();
        if (s == nullptr) return io.status();
        // Checked before the device is asked, so no status byte is fetched that could not be
        // handed over.
        if (status == nullptr) return VI_ERROR_USER_BUF;
        return readStatusByte(*s, *status);
      },
      vi, status);
}

ViStatus _VI_FUNC viClear(ViSession vi) {
  return apiCall(
      "viClear",
      [&]() -> ViStatus {
        IoHold io(vi);
        Session* s = io.session();
        if (s == nullptr) return io.status();
        return clearDevice(*s);
      },
      vi);
}

ViStatus _VI_FUNC viGpibControlREN(ViSession vi, ViUInt16 mode) {
  return apiCall(
      "viGpibControlREN",
      [&]() -> ViStatus {
        IoHold io(vi);
        Session* s = io.session();
        if (s == nullptr) return io.status();
        // The mode is unsigned, so the upper bound is enough: 6 passes and 7 is refused.
        if (mode > kLastRenMode) return VI_ERROR_INV_MODE;
        // The transport is called directly, so its VI_ERROR_NSUP_OPER, where it has no such
        // function, reaches the caller as it is.
        return s->transport->remoteLocal(mode, Deadline::after(s->io.timeoutMs));
      },
      vi, mode);
}

ViStatus _VI_FUNC viAssertTrigger(ViSession vi, ViUInt16 protocol) {
  return apiCall(
      "viAssertTrigger",
      [&]() -> ViStatus {
        IoHold io(vi);
        Session* s = io.session();
        if (s == nullptr) return io.status();
        if (protocol != VI_TRIG_PROT_DEFAULT) return VI_ERROR_INV_PROT;
        return triggerDevice(*s);
      },
      vi, protocol);
}

ViStatus _VI_FUNC viVPrintf(ViSession vi, ViConstString writeFmt, va_list params) {
  return apiCall(
      "viVPrintf",
      [&]() -> ViStatus {
        return formattedIo(vi, params, [&](Session& s, va_list* args) {
          // The wrapper is given a pointer to the copy made in formattedIo, so taking arguments
          // does not move the caller's own list.
          VaFormatArguments formatArgs(args);
          return printToSession(s, writeFmt, formatArgs, Deadline::after(s.io.timeoutMs));
        });
      },
      vi, writeFmt);
}

// The variadic forms only build the argument list. Holding the session, checking access and
// tracing happen once, in the va_list form, which works on a copy; the list started here is
// therefore still this function's to end.
ViStatus _VI_FUNCC viPrintf(ViSession vi, ViConstString writeFmt, ...) {
  va_list args;
  va_start(args, writeFmt);
  ViStatus st = viVPrintf(vi, writeFmt, args);
  va_end(args);
  return st;
}

ViStatus _VI_FUNC viVSPrintf(ViSession vi, ViPBuf buf, ViConstString writeFmt, va_list params) {
  return apiCall(
      "viVSPrintf",
      [&]() -> ViStatus {
        return formatOnly(vi, buf, params, [&](va_list* args) {
          VaFormatArguments formatArgs(args);
          std::string text;
          // The text is built in a string of its own first, so a format that fails leaves buf
          // untouched.
          ViStatus st = formatCommand(writeFmt, formatArgs, text);
          if (st != VI_SUCCESS) return st;
          // The size is not passed in, so the caller must provide room for the text and its NUL: a
          // result of 5 characters needs 6 bytes. Copying by length also keeps zero bytes inside
          // the text, where a string copy would stop.
          std::memcpy(buf, text.c_str(), text.size() + 1);
          return VI_SUCCESS;
        });
      },
      vi, buf, writeFmt);
}

ViStatus _VI_FUNCC viSPrintf(ViSession vi, ViPBuf buf, ViConstString writeFmt, ...) {
  va_list args;
  va_start(args, writeFmt);
  ViStatus st = viVSPrintf(vi, buf, writeFmt, args);
  va_end(args);
  return st;
}

ViStatus _VI_FUNC viVScanf(ViSession vi, ViConstString readFmt, va_list params) {
  return apiCall(
      "viVScanf",
      [&]() -> ViStatus {
        return formattedIo(vi, params, [&](Session& s, va_list* args) {
          // One deadline covers all the conversions of the format, however many pieces the reply
          // arrives in.
          return scanFromSession(s, readFmt, args, Deadline::after(s.io.timeoutMs));
        });
      },
      vi, readFmt);
}

ViStatus _VI_FUNCC viScanf(ViSession vi, ViConstString readFmt, ...) {
  va_list args;
  va_start(args, readFmt);
  ViStatus st = viVScanf(vi, readFmt, args);
  va_end(args);
  return st;
}

ViStatus _VI_FUNC viVSScanf(ViSession vi, ViConstBuf buf, ViConstString readFmt, va_list params) {
  return apiCall(
      "viVSScanf",
      [&]() -> ViStatus {
        return formatOnly(vi, buf, params, [&](va_list* args) {
          // The caller's memory takes the place of the instrument, so there is no deadline, and
          // input buffered in the session is neither used nor changed.
          StringBytes text(buf);
          return scanFormatted(text, readFmt, args);
        });
      },
      vi, buf, readFmt);
}

ViStatus _VI_FUNCC viSScanf(ViSession vi, ViConstBuf buf, ViConstString readFmt, ...) {
  va_list args;
  va_start(args, readFmt);
  ViStatus st = viVSScanf(vi, buf, readFmt, args);
  va_end(args);
  return st;
}

ViStatus _VI_FUNC viVQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, va_list params) {
  return apiCall(
      "viVQueryf",
      [&]() -> ViStatus {
        // One argument list: the write format takes its arguments first, the read format the rest. One
        // deadline: the query as a whole is bounded by the timeout.
        return formattedIo(vi, params, [&](Session& s, va_list* args) {
          const Deadline deadline = Deadline::after(s.io.timeoutMs);
          // Writing and reading go through the same args pointer, so the scan starts at the
          // argument after the last one the write took. With "%d" and "%lf" the write takes the
          // int and the scan finds the pointer to double next; a fresh copy for the scan would
          // hand it the int again.
          VaFormatArguments formatArgs(args);
          ViStatus st = printToSession(s, writeFmt, formatArgs, deadline);
          // A command that failed to go out is not followed by a read, which could otherwise wait
          // out the timeout for a reply nobody asked for. After a write that took 1500 ms of a
          // 2000 ms timeout, the read has about 500 ms left.
          return st == VI_SUCCESS ? scanFromSession(s, readFmt, args, deadline) : st;
        });
      },
      vi, writeFmt, readFmt);
}

ViStatus _VI_FUNCC viQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...) {
  va_list args;
  // The list starts after readFmt, the last named parameter, and so holds the arguments of both
  // formats in one row.
  va_start(args, readFmt);
  ViStatus st = viVQueryf(vi, writeFmt, readFmt, args);
  va_end(args);
  return st;
}

}  // extern "C"
