#pragma once
// What a name a client gives (a file's, a trace's, a channel's) may hold, so that it shows the
// same in every reply and log and decodes in every client: no control characters, and for a
// file name, valid UTF-8.
#include <string_view>

namespace sim {

// A C0 control character (below 0x20) or DEL.
bool hasControlByte(std::string_view text);
// Valid UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF) holding no control
// character: neither C0, DEL, nor C1 (U+0080 to U+009F).
bool isUtf8WithoutControls(std::string_view text);

}  // namespace sim
