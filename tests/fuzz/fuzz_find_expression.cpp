// viFindRsrc's expressions: the first line of the input is the expression, the rest names to match.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "find_expression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t cut = text.find('\n');
  std::string_view expression = text.substr(0, cut);
  auto e = visa::FindExpression::compile(expression);
  if (!e) return 0;
  std::string_view rest = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    e->matches(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // A literal expression (nothing special in it) matches itself.
  if (expression.find_first_of("?*+[]()|\\") == std::string_view::npos && !e->matches(expression)) __builtin_trap();
  return 0;
}
