#pragma once
// The write side of formatted I/O: a VISA write format with its arguments becomes one command.
#include <cstdarg>
#include <cstddef>

#include "visa.h"

namespace visa {

// Formats into out (capacity cap, always NUL-terminated) and sets len. Supports %d %i (with l),
// %f %e %g %E %G (with l), %s, %c and %%, with C's flags, width and precision (* included).
// Any other conversion: VI_ERROR_NSUP_FMT; a text that does not fit: VI_ERROR_ALLOC.
// args is a pointer so that viQueryf can go on with the same list for its read format.
ViStatus formatCommand(const char* fmt, va_list* args, char* out, size_t cap, size_t& len);

}  // namespace visa
