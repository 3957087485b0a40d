#pragma once
// viGetAttribute and viSetAttribute: each attribute with its own width and access.
#include "session_table.h"
#include "visa.h"

namespace visa {

// The library's own version as a ViVersion (major << 20 | minor << 8 | patch) and its maker.
ViVersion implementationVersion();
const char* manufacturerName();

// Writes exactly the attribute's width (a string: up to 256 bytes with the NUL).
ViStatus getAttribute(Session& s, ViAttr attr, void* value);
ViStatus setAttribute(Session& s, ViAttr attr, ViAttrState value);

}  // namespace visa
