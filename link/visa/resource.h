#pragma once
// A resource as its name describes it: which interface, which instrument, and what opening it
// takes. Parsed and written by resource_name.h.
#include <cstdint>

#include "visa.h"

namespace visa {

// What opening the resource takes: a socket, a VXI-11 link, a HiSLIP connection (not offered
// yet), or an interface this library does not drive.
enum class ResourceKind : unsigned char { Socket, Instr, Hislip, Other };
enum class InterfaceType : std::uint16_t {
  Gpib = VI_INTF_GPIB,
  Vxi = VI_INTF_VXI,
  GpibVxi = VI_INTF_GPIB_VXI,
  Asrl = VI_INTF_ASRL,
  Pxi = VI_INTF_PXI,
  Tcpip = VI_INTF_TCPIP,
  Usb = VI_INTF_USB,
};
enum class ResourceClass : unsigned char { Instr, Socket, Intfc, Backplane, Memacc, Raw };

struct Resource {
  ResourceKind kind = ResourceKind::Socket;
  unsigned board = 0;
  char host[256] = {};  // without the brackets of an IPv6 literal, with its zone if any
  bool ipv6Literal = false;
  std::uint16_t port = 0;  // SOCKET only
  char device[256] = {};   // INSTR only: the LAN device name ("inst0", "hislip0")
  InterfaceType interfaceType = InterfaceType::Tcpip;
  ResourceClass rsrcClass = ResourceClass::Socket;
  std::uint16_t hislipPort = 0;  // Hislip only: the server's TCP port
  // Other only: the fields between board and class as the expanded name writes them ("1::0").
  char address[128] = {};
};

// The raw-socket resources that s11sweep opens are the same structure.
using SocketResource = Resource;

}  // namespace visa
