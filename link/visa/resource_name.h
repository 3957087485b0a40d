#pragma once
// Parser of VISA resource strings, for every interface type the standard names, though the library
// drives only TCPIP ones:
//   TCPIP[board]::host::port::SOCKET[::extra]          a raw TCP socket
//   TCPIP[board]::host[::device][::INSTR]              a VXI-11 device (device "inst0" when none)
//   TCPIP[board]::host::hislip<n>[,port][::INSTR]      a HiSLIP server (port 4880 when none)
//   GPIB, GPIB-VXI, VXI, ASRL, USB and PXI names       parsed, kept as ResourceKind::Other
// Keywords are case-insensitive; the board number may be left off (0); blanks around the name and
// a trailing line feed are ignored. Hosts are names, IPv4 addresses or bracketed IPv6 addresses,
// these with an optional zone ("[fe80::1%eth0]").
#include <string_view>

#include "resource.h"

namespace visa {

// True when text is a well-formed resource; out is filled then.
bool parseResource(std::string_view text, Resource& out);
// True when text is a well-formed SOCKET resource.
bool parseSocketResource(std::string_view text, SocketResource& out);

// The canonical (expanded) name, NUL-terminated, at most 256 bytes with the NUL (a parsed resource
// always fits): the board number written, the class written, defaults written where the standard
// writes them ("TCPIP0::host::inst0::INSTR", "GPIB0::1::INSTR", "ASRL1::INSTR").
void canonicalName(const Resource& r, char out[256]);
const char* resourceClass(const Resource& r);

}  // namespace visa
