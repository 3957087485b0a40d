#pragma once
// Parser for raw-socket resource strings: TCPIP[board]::host::port::SOCKET[::extra].
#include <cstdint>
#include <string_view>

namespace visa {

struct SocketResource {
  unsigned board = 0;
  char host[256] = {};  // without the brackets of an IPv6 literal
  std::uint16_t port = 0;
};

// True when text is a well-formed raw-socket resource; out is filled then.
bool parseSocketResource(std::string_view text, SocketResource& out);

}  // namespace visa
