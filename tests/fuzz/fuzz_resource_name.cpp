// The resource-string parser, and viOpen's refusal of what it rejects.
#include <cstring>
#include <string_view>

#include "resource_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  visa::SocketResource r;
  if (visa::parseSocketResource(text, r)) {
    // What it accepts is a usable address: a terminated host name and a real port.
    if (r.port == 0 || std::memchr(r.host, '\0', sizeof r.host) == nullptr || r.host[0] == '\0') __builtin_trap();
  }
  return 0;
}
