// TCPIP names: the host, then a SOCKET's port or an INSTR's LAN device name, VXI-11's or HiSLIP's.
#include "ascii.h"
#include "net_headers.h"
#include "resource_name_fields.h"

namespace visa::rname {
namespace {

using ascii::equalsIgnoringCase;
using ascii::isDigit;

bool isHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '.' || c == '_';
}

// A LAN device name: printable, no blank and no colon (it sits between "::" separators).
bool isDeviceNameChar(char c) {
  return static_cast<unsigned char>(c) > ' ' && c != ':' && c != 0x7F && static_cast<unsigned char>(c) < 0x80;
}

// "[address%zone]": an IPv6 literal, its zone (an interface name or number) optional.
bool parseIpv6(std::string_view host, Resource& out) {
  size_t percent = host.find('%');
  std::string_view address = host.substr(0, percent);
  if (address.empty() || address.size() > 45) return false;
  if (percent != std::string_view::npos) {
    std::string_view zone = host.substr(percent + 1);
    if (zone.empty() || zone.size() > 32) return false;
    for (char c : zone)
      if (!isHostNameChar(c)) return false;
  }
  char text[46];
  copyField(address, text);
  unsigned char probe[16];
  if (inet_pton(AF_INET6, text, probe) != 1) return false;
  copyField(host, out.host);
  out.ipv6Literal = true;
  return true;
}

// Takes the host off the front of rest, with the "::" after it if any.
bool parseHost(std::string_view& rest, Resource& out) {
  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string_view::npos || !parseIpv6(rest.substr(1, close - 1), out)) return false;
    rest.remove_prefix(close + 1);
  } else {
    size_t at = rest.find("::");
    host = rest.substr(0, at);
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
      if (!isHostNameChar(c)) return false;
    copyField(host, out.host);
    rest.remove_prefix(host.size());
  }
  if (rest.empty()) return true;
  if (rest.substr(0, 2) != "::" || rest.size() == 2) return false;
  rest.remove_prefix(2);
  return true;
}

bool parsePort(std::string_view text, std::uint16_t& port) {
  unsigned value = 0;
  if (!parseNumber(text, 65535, value) || value == 0) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// "hislip<n>[,port]", the keyword in any case.
bool parseHislip(std::string_view text, Resource& out) {
  std::string_view keyword = text.substr(0, 6);
  size_t comma = text.find(',');
  std::string_view number = text.substr(6, comma == std::string_view::npos ? std::string_view::npos : comma - 6);
  unsigned n = 0;
  if (!parseNumber(number, 0xFFFF, n)) return false;
  out.hislipPort = kHislipPort;
  if (comma != std::string_view::npos && !parsePort(text.substr(comma + 1), out.hislipPort)) return false;
  copyField(keyword, out.device);
  copyField(number, out.device + keyword.size());
  out.kind = ResourceKind::Hislip;
  return true;
}

// A LAN device name; one that starts with "hislip" is a HiSLIP server's, never a VXI-11 device's.
bool parseDevice(std::string_view text, Resource& out) {
  if (text.size() >= sizeof out.device) return false;
  if (text.size() >= 6 && equalsIgnoringCase(text.substr(0, 6), "hislip")) return parseHislip(text, out);
  for (char c : text)
    if (!isDeviceNameChar(c)) return false;
  copyField(text, out.device);
  out.kind = ResourceKind::Instr;
  return true;
}

bool isSocketExtra(std::string_view extra) {
  for (char c : extra)
    if (static_cast<unsigned char>(c) <= ' ' || c == ':' || c == 0x7F) return false;
  return true;
}

}  // namespace

bool parseTcpip(std::string_view rest, Resource& out) {
  if (!parseHost(rest, out)) return false;
  Fields f;
  if (!f.split(rest)) return false;
  // "port::SOCKET", with one more field allowed after it (a name for the instrument).
  if (f.count >= 2 && equalsIgnoringCase(f.item[1], "SOCKET")) {
    if (f.count > 3 || (f.count == 3 && !isSocketExtra(f.item[2]))) return false;
    out.kind = ResourceKind::Socket;
    out.rsrcClass = ResourceClass::Socket;
    return parsePort(f.item[0], out.port);
  }
  ResourceClass cls = ResourceClass::Instr;
  if (f.takeClass(cls) && cls != ResourceClass::Instr) return false;
  out.rsrcClass = ResourceClass::Instr;
  if (f.count > 1) return false;
  if (f.count == 0) {
    out.kind = ResourceKind::Instr;
    copyField("inst0", out.device);
    return true;
  }
  return parseDevice(f.item[0], out);
}

}  // namespace visa::rname
