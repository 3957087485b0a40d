#pragma once
// The bytes of a session and the IEEE 488.2 functions, on either kind of resource: a raw socket
// carries only bytes (a 488.2 function is a command string there, when the session asks for
// that); a VXI-11 link has END and the device calls.
#include <cstddef>

#include "deadline.h"
#include "session_table.h"
#include "visa.h"

namespace visa {

// Connects the session to its resource (rsrc set): a socket, or a VXI-11 link, the device's own
// lock taken when lockDevice (waiting up to lockTimeoutMs).
ViStatus connectSession(Session& s, bool lockDevice, ViUInt32 lockTimeoutMs);

// Writes all bytes, END with the last when end is set (a socket has no END).
ViStatus writeBytes(Session& s, const unsigned char* data, size_t len, bool end, const Deadline& deadline,
                    size_t& sent);

// A read as viRead does it: buffered bytes first, then the transport, until END, the termination
// character (when enabled) or the count. got is what arrived, also on failure.
ViStatus readBytes(Session& s, unsigned char* buf, size_t count, Deadline& deadline, size_t& got, bool direct);

// Refills the session's read buffer with at least one byte (or an empty message's END).
ViStatus fillReadBuffer(Session& s, Deadline& deadline);

// Drops buffered input; with untilEnd, a VXI-11 message is also read to its END and dropped.
ViStatus discardInput(Session& s, bool untilEnd);

// Drops what has already reached a socket and not been read (without waiting).
void drainSocket(Session& s);

ViStatus readStatusByte(Session& s, ViUInt16& stb);
ViStatus clearDevice(Session& s);
ViStatus triggerDevice(Session& s);

}  // namespace visa
