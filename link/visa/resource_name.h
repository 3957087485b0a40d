#pragma once
// Parser of LAN resource strings:
//   TCPIP[board]::host::port::SOCKET[::extra]    a raw TCP socket
//   TCPIP[board]::host[::device]::INSTR          a VXI-11 device (device "inst0" when none)
// Keywords are case-insensitive; hosts are names, IPv4 addresses or bracketed IPv6 addresses.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace visa {

enum class ResourceKind : unsigned char { Socket, Instr };

struct Resource {
  ResourceKind kind = ResourceKind::Socket;
  unsigned board = 0;
  char host[256] = {};  // without the brackets of an IPv6 literal
  bool ipv6Literal = false;
  std::uint16_t port = 0;  // SOCKET only
  char device[256] = {};   // INSTR only: the LAN device name
};

// The raw-socket resources that s11sweep opens are the same structure.
using SocketResource = Resource;

// True when text is a well-formed resource; out is filled then.
bool parseResource(std::string_view text, Resource& out);
// True when text is a well-formed SOCKET resource.
bool parseSocketResource(std::string_view text, SocketResource& out);

// The canonical name ("TCPIP0::host::5025::SOCKET", "TCPIP0::host::inst0::INSTR"), NUL-terminated,
// at most 256 bytes with the NUL (a parsed resource always fits).
void canonicalName(const Resource& r, char out[256]);
const char* resourceClass(const Resource& r);

}  // namespace visa
