#include "session_io.h"

#include <cstdlib>
#include <cstring>

#include "transports.h"

namespace visa {
namespace {

int termCharFor(const Session& s) { return s.io.termCharEnabled ? s.io.termChar : -1; }

// A 488.2 function as a command string, when the session asks for that.
ViStatus sendFunction(Session& s, const char* command, const Deadline& deadline) {
  if (s.io.ioProtocol != VI_PROT_4882_STRS) return VI_ERROR_NSUP_OPER;
  size_t sent = 0;
  return writeBytes(s, reinterpret_cast<const unsigned char*>(command), std::strlen(command), true, deadline, sent);
}

// "*STB?" answered by a line: a decimal number and its line feed.
ViStatus statusByteByCommand(Session& s, Deadline& deadline, ViUInt16& stb) {
  ViStatus st = sendFunction(s, "*STB?\n", deadline);
  if (st != VI_SUCCESS) return st;
  char line[32];
  size_t n = 0;
  for (;;) {
    if (s.buffered() == 0) {
      st = fillReadBuffer(s, deadline);
      if (st != VI_SUCCESS) return st;
      continue;
    }
    char c = static_cast<char>(s.rx[s.rxStart++]);
    if (c == '\n') break;
    if (n + 1 >= sizeof line) return VI_ERROR_IO;
    line[n++] = c;
  }
  line[n] = '\0';
  char* end = nullptr;
  long value = std::strtol(line, &end, 10);
  while (*end == ' ' || *end == '\r') ++end;
  if (end == line || *end != '\0' || value < 0 || value > 255) return VI_ERROR_IO;
  stb = static_cast<ViUInt16>(value);
  return VI_SUCCESS;
}

}  // namespace

void drainArrived(Session& s) { s.transport->discardArrived(); }

ViStatus connectSession(Session& s, bool lockDevice, ViUInt32 lockTimeoutMs) {
  ViStatus st = makeTransport(s.rsrc, s.transport);
  if (st != VI_SUCCESS) return st;
  return s.transport->connect(s.rsrc, lockDevice, lockTimeoutMs);
}

ViStatus writeBytes(Session& s, const unsigned char* data, size_t len, bool end, const Deadline& deadline,
                    size_t& sent) {
  return s.transport->write(data, len, end, deadline, sent);
}

ViStatus fillReadBuffer(Session& s, Deadline& deadline) {
  s.rxStart = s.rxEnd = 0;
  s.rxEndsMessage = false;
  size_t room = s.io.readBufferSize < kReadBufferSize ? s.io.readBufferSize : kReadBufferSize;
  if (room == 0) room = 1;
  size_t got = 0;
  ReadEnd how;
  ViStatus st = s.transport->read(s.rx.get(), room, termCharFor(s), deadline, got, how);
  s.rxEndsMessage = how.end;
  s.rxEnd = got;
  return st;
}

ViStatus readBytes(Session& s, unsigned char* buf, size_t count, Deadline& deadline, size_t& got, bool direct) {
  got = 0;
  for (;;) {
    if (s.buffered() > 0) {
      size_t n = s.buffered() < count - got ? s.buffered() : count - got;
      bool onTerm = false;
      if (s.io.termCharEnabled) {
        const void* at = std::memchr(s.rx.get() + s.rxStart, s.io.termChar, n);
        if (at) {
          n = static_cast<size_t>(static_cast<const unsigned char*>(at) - (s.rx.get() + s.rxStart)) + 1;
          onTerm = true;
        }
      }
      std::memcpy(buf + got, s.rx.get() + s.rxStart, n);
      s.rxStart += n;
      got += n;
      if (onTerm) return VI_SUCCESS_TERM_CHAR;
      if (s.buffered() == 0 && s.rxEndsMessage) {
        s.rxEndsMessage = false;
        if (!s.io.suppressEnd) return VI_SUCCESS;
      }
    }
    if (got == count) return VI_SUCCESS_MAX_CNT;
    const size_t want = count - got;
    // Straight into the caller's buffer when nothing past the message can arrive (the peer stops
    // at END and the termination character itself), or for a large read without a termination
    // character to look for.
    if (direct && (s.transport->endsReadsItself() || (!s.io.termCharEnabled && want >= kReadBufferSize))) {
      size_t n = 0;
      ReadEnd how;
      ViStatus st = s.transport->read(buf + got, want, termCharFor(s), deadline, n, how);
      got += n;
      if (st != VI_SUCCESS) return st;
      if (how.termChar && s.io.termCharEnabled) return VI_SUCCESS_TERM_CHAR;
      if (how.end && !s.io.suppressEnd) return VI_SUCCESS;
      continue;
    }
    // Small reads, and reads that stop at a termination character, take whatever has arrived
    // into the session buffer: one receive serves a block header and the data behind it, and
    // what follows the termination character stays for the next read.
    ViStatus st = fillReadBuffer(s, deadline);
    if (st != VI_SUCCESS) return st;
  }
}

ViStatus discardInput(Session& s, bool untilEnd) {
  const bool ended = s.rxEndsMessage || s.buffered() == 0;
  s.rxStart = s.rxEnd = 0;
  s.rxEndsMessage = false;
  // Only a transport that marks END can say where the message ends.
  if (!untilEnd || !s.transport->endsReadsItself() || ended) return VI_SUCCESS;
  Deadline deadline = Deadline::after(s.io.timeoutMs);
  for (;;) {
    unsigned char sink[kReadBufferSize];
    size_t got = 0;
    ReadEnd how;
    ViStatus st = s.transport->read(sink, sizeof sink, -1, deadline, got, how);
    if (st != VI_SUCCESS) return st;
    if (how.end) return VI_SUCCESS;
  }
}

ViStatus readStatusByte(Session& s, ViUInt16& stb) {
  Deadline deadline = Deadline::after(s.io.timeoutMs);
  ViStatus st = s.transport->readStatusByte(deadline, stb);
  if (st != VI_ERROR_NSUP_OPER) return st;
  return statusByteByCommand(s, deadline, stb);
}

ViStatus clearDevice(Session& s) {
  // What the device sent before the clear is dropped, here and what has reached this end.
  discardInput(s, false);
  drainArrived(s);
  s.tx.clear();
  Deadline deadline = Deadline::after(s.io.timeoutMs);
  ViStatus st = s.transport->clear(deadline);
  if (st != VI_ERROR_NSUP_OPER) return st;
  // No device clear on this transport: the discarding is the clear, and the command string goes
  // too when the session asks for 488.2 strings.
  return s.io.ioProtocol == VI_PROT_4882_STRS ? sendFunction(s, "*CLS\n", deadline) : VI_SUCCESS;
}

ViStatus triggerDevice(Session& s) {
  Deadline deadline = Deadline::after(s.io.timeoutMs);
  ViStatus st = s.transport->trigger(deadline);
  if (st != VI_ERROR_NSUP_OPER) return st;
  return sendFunction(s, "*TRG\n", deadline);
}

}  // namespace visa
