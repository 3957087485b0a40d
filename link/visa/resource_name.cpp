#include "resource_name.h"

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

// Takes the text up to the next "::" (or the end) off the front of rest.
std::string_view nextField(std::string_view& rest, bool& hadSeparator) {
  size_t at = rest.find("::");
  hadSeparator = at != std::string_view::npos;
  std::string_view field = rest.substr(0, hadSeparator ? at : rest.size());
  rest.remove_prefix(hadSeparator ? at + 2 : rest.size());
  return field;
}

bool parseHost(std::string_view& rest, SocketResource& out) {
  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    if (rest.substr(0, 2) != "::") return false;
    rest.remove_prefix(2);
    if (host.empty() || host.size() >= sizeof out.host) return false;
    std::memcpy(out.host, host.data(), host.size());
    out.host[host.size()] = '\0';
    unsigned char probe[16];
    return inet_pton(AF_INET6, out.host, probe) == 1;
  }
  bool sep = false;
  host = nextField(rest, sep);
  if (!sep || host.empty() || host.size() > 253) return false;
  for (char c : host)
    if (!isHostNameChar(c)) return false;
  std::memcpy(out.host, host.data(), host.size());
  out.host[host.size()] = '\0';
  return true;
}

}  // namespace

bool parseSocketResource(std::string_view text, SocketResource& out) {
  out = SocketResource{};
  if (text.size() < 5 || !equalsIgnoringCase(text.substr(0, 5), "TCPIP")) return false;
  std::string_view rest = text.substr(5);
  bool sep = false;
  std::string_view board = nextField(rest, sep);
  if (!sep || board.size() > 4) return false;
  for (char c : board) {
    if (!isDigit(c)) return false;
    out.board = out.board * 10 + static_cast<unsigned>(c - '0');
  }
  if (!parseHost(rest, out)) return false;

  std::string_view port = nextField(rest, sep);
  if (!sep || port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (!isDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 65535) return false;
  out.port = static_cast<std::uint16_t>(value);

  std::string_view kind = nextField(rest, sep);
  if (!equalsIgnoringCase(kind, "SOCKET")) return false;
  if (!sep) return true;
  // One trailing field after SOCKET is allowed (a name for the instrument); it must not be empty.
  std::string_view extra = nextField(rest, sep);
  if (sep || extra.empty()) return false;
  for (char c : extra)
    if (static_cast<unsigned char>(c) <= ' ' || c == ':' || c == 0x7F) return false;
  return true;
}

}  // namespace visa
