#pragma once
#include "visa.h"

namespace visa {

// Writes "NAME: sentence" (at most 256 bytes with the NUL). Unknown codes get a text naming
// the number, and the result is VI_WARN_UNKNOWN_STATUS.
ViStatus describeStatus(ViStatus status, ViChar desc[256]);

}  // namespace visa
