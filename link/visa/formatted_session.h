#pragma once
// Formatted I/O on a session: the write format's message sent after what viBufWrite left, the
// read format applied to the session's read buffer and what the device sends next. The caller
// holds the session and passes the operation's one deadline (viQueryf shares it between both).
#include <cstdarg>

#include "deadline.h"
#include "format_write.h"
#include "session_table.h"
#include "visa.h"

namespace visa {

// A format that fails sends nothing.
ViStatus printToSession(Session& s, const char* fmt, FormatArguments& args, const Deadline& deadline);

ViStatus scanFromSession(Session& s, const char* fmt, va_list* args, const Deadline& deadline);

}  // namespace visa
