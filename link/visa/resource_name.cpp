#include "resource_name.h"

#include <cstdio>
#include <cstring>

#include "ascii.h"
#include "net_headers.h"

namespace visa {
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

// Takes the text up to the next "::" (or the end) off the front of rest.
std::string_view nextField(std::string_view& rest, bool& hadSeparator) {
  size_t at = rest.find("::");
  hadSeparator = at != std::string_view::npos;
  std::string_view field = rest.substr(0, hadSeparator ? at : rest.size());
  rest.remove_prefix(hadSeparator ? at + 2 : rest.size());
  return field;
}

void copyField(std::string_view from, char* to) {
  std::memcpy(to, from.data(), from.size());
  to[from.size()] = '\0';
}

bool parseHost(std::string_view& rest, Resource& out) {
  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    if (rest.substr(0, 2) != "::") return false;
    rest.remove_prefix(2);
    if (host.empty() || host.size() > 64) return false;
    copyField(host, out.host);
    out.ipv6Literal = true;
    unsigned char probe[16];
    return inet_pton(AF_INET6, out.host, probe) == 1;
  }
  bool sep = false;
  host = nextField(rest, sep);
  if (!sep || host.empty() || host.size() > 253) return false;
  for (char c : host)
    if (!isHostNameChar(c)) return false;
  copyField(host, out.host);
  return true;
}

bool parsePort(std::string_view text, std::uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (!isDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

bool parseDevice(std::string_view text, Resource& out) {
  if (text.empty() || text.size() >= sizeof out.device) return false;
  for (char c : text)
    if (!isDeviceNameChar(c)) return false;
  copyField(text, out.device);
  return true;
}

// What follows the host: "port::SOCKET[::extra]", "INSTR" or "device::INSTR".
bool parseTail(std::string_view rest, Resource& out) {
  bool sep = false;
  std::string_view first = nextField(rest, sep);
  if (!sep) {
    if (!equalsIgnoringCase(first, "INSTR")) return false;
    out.kind = ResourceKind::Instr;
    copyField("inst0", out.device);
    return true;
  }
  std::string_view second = nextField(rest, sep);
  if (equalsIgnoringCase(second, "INSTR")) {
    out.kind = ResourceKind::Instr;
    return !sep && parseDevice(first, out);
  }
  if (!equalsIgnoringCase(second, "SOCKET") || !parsePort(first, out.port)) return false;
  out.kind = ResourceKind::Socket;
  if (!sep) return true;
  // One trailing field after SOCKET is allowed (a name for the instrument); it must not be empty.
  std::string_view extra = nextField(rest, sep);
  if (sep || extra.empty()) return false;
  for (char c : extra)
    if (static_cast<unsigned char>(c) <= ' ' || c == ':' || c == 0x7F) return false;
  return true;
}

int formatName(const Resource& r, char* out, size_t size) {
  const char* open = r.ipv6Literal ? "[" : "";
  const char* close = r.ipv6Literal ? "]" : "";
  if (r.kind == ResourceKind::Socket)
    return std::snprintf(out, size, "TCPIP%u::%s%s%s::%u::SOCKET", r.board, open, r.host, close, r.port);
  return std::snprintf(out, size, "TCPIP%u::%s%s%s::%s::INSTR", r.board, open, r.host, close, r.device);
}

}  // namespace

bool parseResource(std::string_view text, Resource& out) {
  out = Resource{};
  if (text.size() < 5 || !equalsIgnoringCase(text.substr(0, 5), "TCPIP")) return false;
  std::string_view rest = text.substr(5);
  bool sep = false;
  std::string_view board = nextField(rest, sep);
  if (!sep || board.size() > 4) return false;
  for (char c : board) {
    if (!isDigit(c)) return false;
    out.board = out.board * 10 + static_cast<unsigned>(c - '0');
  }
  if (!parseHost(rest, out) || !parseTail(rest, out)) return false;
  // Its canonical name must fit the standard's 256-byte buffers.
  char name[600];
  return formatName(out, name, sizeof name) < 256;
}

bool parseSocketResource(std::string_view text, SocketResource& out) {
  return parseResource(text, out) && out.kind == ResourceKind::Socket;
}

void canonicalName(const Resource& r, char out[256]) {
  char name[600];
  int n = formatName(r, name, sizeof name);
  size_t len = n < 0 ? 0 : static_cast<size_t>(n) < 255 ? static_cast<size_t>(n) : 255;
  std::memcpy(out, name, len);
  out[len] = '\0';
}

const char* resourceClass(const Resource& r) { return r.kind == ResourceKind::Socket ? "SOCKET" : "INSTR"; }

}  // namespace visa
