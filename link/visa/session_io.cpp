#include "session_io.h"

#include <cstdlib>
#include <cstring>

#include "socket_transport.h"

namespace visa {
namespace {

// How long a VXI-11 link may take to be made: the portmapper, the connection and create_link.
constexpr ViUInt32 kLinkTimeoutMs = 5000;

bool isInstr(const Session& s) { return s.kind == SessionKind::Instr; }

int termCharFor(const Session& s) { return s.io.termCharEnabled ? s.io.termChar : -1; }

// A 488.2 function as a command string on a socket, when the session asks for that.
ViStatus sendFunction(Session& s, const char* command) {
  if (s.io.ioProtocol != VI_PROT_4882_STRS) return VI_ERROR_NSUP_OPER;
  size_t sent = 0;
  return writeBytes(s, reinterpret_cast<const unsigned char*>(command), std::strlen(command), true,
                    Deadline::after(s.io.timeoutMs), sent);
}

}  // namespace

void drainSocket(Session& s) {
  if (s.kind != SessionKind::Socket) return;
  unsigned char sink[kReadBufferSize];
  for (;;) {
    Deadline now = Deadline::after(0);
    size_t got = 0;
    if (receiveSome(s.socket, sink, sizeof sink, now, got) != VI_SUCCESS || got == 0) return;
  }
}

ViStatus connectSession(Session& s, bool lockDevice, ViUInt32 lockTimeoutMs) {
  if (!isInstr(s)) return connectSocket(s.rsrc, s.socket);
  ViUInt32 wait = lockDevice ? lockTimeoutMs : 0;
  Deadline deadline = Deadline::after(wait > 0xFFFFFFFFu - kLinkTimeoutMs ? 0xFFFFFFFFu : wait + kLinkTimeoutMs);
  return vxi11Open(s.rsrc, lockDevice, wait, deadline, s.link);
}

ViStatus writeBytes(Session& s, const unsigned char* data, size_t len, bool end, const Deadline& deadline,
                    size_t& sent) {
  if (isInstr(s)) return vxi11Write(s.link, data, len, end, deadline, sent);
  return sendAll(s.socket, data, len, deadline, &sent);
}

ViStatus fillReadBuffer(Session& s, Deadline& deadline) {
  s.rxStart = s.rxEnd = 0;
  s.rxEndsMessage = false;
  size_t room = s.io.readBufferSize < kReadBufferSize ? s.io.readBufferSize : kReadBufferSize;
  if (room == 0) room = 1;
  size_t got = 0;
  ViStatus st;
  if (isInstr(s)) {
    ReadEnd how;
    st = vxi11Read(s.link, s.rx, room, termCharFor(s), deadline, got, how);
    s.rxEndsMessage = how.end;
  } else {
    st = receiveSome(s.socket, s.rx, room, deadline, got);
  }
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
        const void* at = std::memchr(s.rx + s.rxStart, s.io.termChar, n);
        if (at) {
          n = static_cast<size_t>(static_cast<const unsigned char*>(at) - (s.rx + s.rxStart)) + 1;
          onTerm = true;
        }
      }
      std::memcpy(buf + got, s.rx + s.rxStart, n);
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
    if (isInstr(s) && direct) {
      // The device stops at the termination character itself: its bytes go straight to the caller.
      size_t n = 0;
      ReadEnd how;
      ViStatus st = vxi11Read(s.link, buf + got, want, termCharFor(s), deadline, n, how);
      got += n;
      if (st != VI_SUCCESS) return st;
      if (how.termChar && s.io.termCharEnabled) return VI_SUCCESS_TERM_CHAR;
      if (how.end && !s.io.suppressEnd) return VI_SUCCESS;
      continue;
    }
    if (!isInstr(s) && direct && !s.io.termCharEnabled && want >= kReadBufferSize) {
      // Large reads go straight into the caller's buffer.
      size_t n = 0;
      ViStatus st = receiveSome(s.socket, buf + got, want, deadline, n);
      got += n;
      if (st != VI_SUCCESS) return st;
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
  if (!untilEnd || !isInstr(s) || ended) return VI_SUCCESS;
  Deadline deadline = Deadline::after(s.io.timeoutMs);
  for (;;) {
    unsigned char sink[kReadBufferSize];
    size_t got = 0;
    ReadEnd how;
    ViStatus st = vxi11Read(s.link, sink, sizeof sink, -1, deadline, got, how);
    if (st != VI_SUCCESS) return st;
    if (how.end) return VI_SUCCESS;
  }
}

ViStatus readStatusByte(Session& s, ViUInt16& stb) {
  Deadline deadline = Deadline::after(s.io.timeoutMs);
  if (isInstr(s)) {
    std::uint8_t value = 0;
    ViStatus st = vxi11ReadStb(s.link, deadline, value);
    if (st == VI_SUCCESS) stb = value;
    return st;
  }
  ViStatus st = sendFunction(s, "*STB?\n");
  if (st != VI_SUCCESS) return st;
  // The reply line: a decimal number and its line feed.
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

ViStatus clearDevice(Session& s) {
  if (!isInstr(s)) {
    if (s.io.ioProtocol != VI_PROT_4882_STRS) return VI_ERROR_NSUP_OPER;
    // What the device sent before the clear is dropped, here and what has reached the socket.
    discardInput(s, false);
    drainSocket(s);
    s.tx.clear();
    return sendFunction(s, "*CLS\n");
  }
  discardInput(s, false);
  s.tx.clear();
  return vxi11Clear(s.link, Deadline::after(s.io.timeoutMs));
}

ViStatus triggerDevice(Session& s) {
  if (isInstr(s)) return vxi11Trigger(s.link, Deadline::after(s.io.timeoutMs));
  return sendFunction(s, "*TRG\n");
}

}  // namespace visa
