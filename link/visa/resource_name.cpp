/*
 * Turns resource strings into Resource structures and back. parseResource strips the interface
 * keyword and board number, then hands the rest to the TCPIP parser or to the one for the other
 * interfaces. formatName writes a Resource out again, both to check its length after parsing and
 * to give canonicalName its text. Parsing fills out as it goes, so after a false return its
 * contents are not to be used.
 */
#include "resource_name.h"

#include <cstdio>
#include <cstring>

#include "ascii.h"
#include "resource_name_fields.h"

namespace visa {
namespace {

using ascii::equalsIgnoringCase;
using ascii::isDigit;

struct Prefix {
  const char* text;
  InterfaceType type;
};

// GPIB-VXI before GPIB, so that the longer keyword wins.
constexpr Prefix kPrefixes[] = {
    {"GPIB-VXI", InterfaceType::GpibVxi}, {"GPIB", InterfaceType::Gpib}, {"VXI", InterfaceType::Vxi},
    {"ASRL", InterfaceType::Asrl},        {"USB", InterfaceType::Usb},   {"PXI", InterfaceType::Pxi},
    {"TCPIP", InterfaceType::Tcpip},
};

const char* prefixOf(InterfaceType type) {
  for (const Prefix& p : kPrefixes)
    if (p.type == type) return p.text;
  return "?";
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

int formatName(const Resource& r, char* out, size_t size) {
  const char* open = r.ipv6Literal ? "[" : "";
  const char* close = r.ipv6Literal ? "]" : "";
  switch (r.kind) {
    case ResourceKind::Socket:
      return std::snprintf(out, size, "TCPIP%u::%s%s%s::%u::SOCKET", r.board, open, r.host, close, r.port);
    case ResourceKind::Instr:
      return std::snprintf(out, size, "TCPIP%u::%s%s%s::%s::INSTR", r.board, open, r.host, close, r.device);
    case ResourceKind::Hislip: {
      // The standard port is left out, so that both spellings name one resource.
      char port[8] = "";
      // "hislip0" and "hislip0,4880" both come out as "hislip0"; with port 5000 it is
      // "hislip0,5000".
      if (r.hislipPort != rname::kHislipPort) std::snprintf(port, sizeof port, ",%u", r.hislipPort);
      return std::snprintf(out, size, "TCPIP%u::%s%s%s::%s%s::INSTR", r.board, open, r.host, close, r.device, port);
    }
    case ResourceKind::Other: break;
  }
  // An interface with no address fields gets no extra separator: "ASRL1::INSTR".
  return std::snprintf(out, size, "%s%u%s%s::%s", prefixOf(r.interfaceType), r.board, r.address[0] ? "::" : "",
                       r.address, resourceClass(r));
}

}  // namespace

bool parseResource(std::string_view text, Resource& out) {
  out = Resource{};
  text = trimmed(text);
  const Prefix* prefix = nullptr;
  for (const Prefix& p : kPrefixes) {
    size_t n = std::strlen(p.text);
    if (text.size() >= n && equalsIgnoringCase(text.substr(0, n), p.text)) {
      prefix = &p;
      text.remove_prefix(n);
      break;
    }
  }
  if (prefix == nullptr) return false;
  out.interfaceType = prefix->type;
  // For "GPIB0::5::INSTR" board becomes "0" and rest "5::INSTR"; "ASRL1" has no separator, so
  // board is "1" and rest is empty. An empty board keeps the 0 set by the reset above.
  size_t at = text.find("::");
  std::string_view board = text.substr(0, at);
  std::string_view rest = at == std::string_view::npos ? std::string_view() : text.substr(at + 2);
  if (!board.empty() && !rname::parseNumber(board, 0xFFFF, out.board)) return false;
  // A separator must be followed by something: "ASRL1" passes, "ASRL1::" does not.
  if (at != std::string_view::npos && rest.empty()) return false;
  bool ok = prefix->type == InterfaceType::Tcpip ? rname::parseTcpip(rest, out) : rname::parseOtherInterface(rest, out);
  if (!ok) return false;
  // Its canonical name must fit the standard's 256-byte buffers.
  char name[800];
  // snprintf returns the length without the NUL, so 255 characters is the longest name accepted.
  return formatName(out, name, sizeof name) < 256;
}

bool parseSocketResource(std::string_view text, SocketResource& out) {
  return parseResource(text, out) && out.kind == ResourceKind::Socket;
}

void canonicalName(const Resource& r, char out[256]) {
  char name[800];
  int n = formatName(r, name, sizeof name);
  // A Resource that did not come from parseResource may be too long: its name is cut to 255
  // characters to leave room for the NUL. A formatting error gives an empty name.
  size_t len = n < 0 ? 0 : static_cast<size_t>(n) < 255 ? static_cast<size_t>(n) : 255;
  std::memcpy(out, name, len);
  out[len] = '\0';
}

const char* resourceClass(const Resource& r) { return rname::className(r.rsrcClass); }

}  // namespace visa
