#pragma once
// One spelling per host, for keys that must not depend on how a caller wrote the host.
#include <string>

namespace visa {

// "loopback" for localhost and every loopback address (127.0.0.0/8, ::1, ::ffff:127.x.y.z);
// otherwise the host's numeric address, a name resolved through the system's resolver (its first
// address); a name that does not resolve stays itself, in lower case.
std::string canonicalHost(const char* host);

}  // namespace visa
