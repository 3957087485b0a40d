#pragma once
// Binary blocks in a read format: %b and %B (either 488.2 form) and %y (raw).
#include "format_conversion.h"
#include "format_input.h"
#include "visa.h"

namespace visa {

// Reads one block into array (null: discards), at most cap.value elements; the rest of the
// block is read and dropped. cap.pointer, when set, receives the count stored.
ViStatus readBlock(FormatInput& in, const FormatDirective& directive, Capacity cap, void* array);

}  // namespace visa
