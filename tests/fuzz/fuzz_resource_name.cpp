// The resource-string parser: what it accepts is a usable address with a canonical name that
// parses back to the same resource.
#include <cstring>
#include <string_view>

#include "resource_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  visa::Resource r;
  if (!visa::parseResource(text, r)) return 0;
  const bool tcpip = r.kind != visa::ResourceKind::Other;
  // Other is the one kind outside TCPIP, so kind and interfaceType must agree in both directions.
  if (tcpip != (r.interfaceType == visa::InterfaceType::Tcpip)) __builtin_trap();
  // memchr stays inside the array, so a host with no terminator is caught here rather than read
  // past its end as a C string.
  if (std::memchr(r.host, '\0', sizeof r.host) == nullptr || (tcpip && r.host[0] == '\0')) __builtin_trap();
  if (r.kind == visa::ResourceKind::Socket && r.port == 0) __builtin_trap();
  if (r.kind == visa::ResourceKind::Instr && r.device[0] == '\0') __builtin_trap();
  if (r.kind == visa::ResourceKind::Hislip && (r.hislipPort == 0 || r.device[0] == '\0')) __builtin_trap();
  char name[256];
  visa::canonicalName(r, name);
  visa::Resource again;
  if (!visa::parseResource(name, again) || again.kind != r.kind || again.interfaceType != r.interfaceType)
    __builtin_trap();
  // Beyond kind and interface type, fields are compared through their names: writing the reparsed
  // resource out must give the first name again.
  char second[256];
  visa::canonicalName(again, second);
  if (std::strcmp(name, second) != 0) __builtin_trap();
  return 0;
}
