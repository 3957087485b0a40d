#pragma once
// The bytes of a session and the IEEE 488.2 functions, on whatever transport it has: the session
// keeps the read and write buffers and the attributes' settings, the transport moves the bytes.
// A 488.2 function the transport has no call for is a command string, when the session asks
// for that (VI_PROT_4882_STRS).
#include <cstddef>

#include "deadline.h"
#include "session_table.h"
#include "visa.h"

namespace visa {

// Makes the session's transport for its resource (rsrc set) and connects it, the device's own
// lock taken when lockDevice (waiting up to lockTimeoutMs).
ViStatus connectSession(Session& s, bool lockDevice, ViUInt32 lockTimeoutMs);

// Writes all bytes, END with the last when end is set (a socket has no END).
ViStatus writeBytes(Session& s, const unsigned char* data, size_t len, bool end, const Deadline& deadline,
                    size_t& sent);

// A read as viRead does it: buffered bytes first, then the transport, until END, the termination
// character (when enabled), the count or the deadline. got is what arrived, also on failure.
ViStatus readBytes(Session& s, unsigned char* buf, size_t count, Deadline& deadline, size_t& got, bool direct);

// Refills the session's read buffer with at least one byte (or an empty message's END).
ViStatus fillReadBuffer(Session& s, Deadline& deadline);

// Drops buffered input; with untilEnd, a message the transport marks with END is also read to
// its END and dropped, within the session's timeout.
ViStatus discardInput(Session& s, bool untilEnd);

// Drops what has already reached the transport and not been read (without waiting).
void drainArrived(Session& s);

ViStatus readStatusByte(Session& s, ViUInt16& stb);
// Discards what the session holds and what has arrived; then the device clear, a command string
// or nothing, as the transport and the session's protocol allow.
ViStatus clearDevice(Session& s);
ViStatus triggerDevice(Session& s);

}  // namespace visa
