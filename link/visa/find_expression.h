#pragma once
// The regular expressions of viFindRsrc: '?' any one character, '*' and '+' zero or more and one
// or more of what precedes (a '*' with nothing before it: any run), [list] and [^list] with
// ranges, (...) groups, '|' alternatives, '\' a literal character. Case-insensitive, matched
// against the whole name. Compiled to a state machine that is run over the name in one pass, so
// no expression can make a match slow.
#include <optional>
#include <string_view>
#include <vector>

namespace visa {

class FindExpression {
 public:
  // Empty when the text is not a valid expression.
  static std::optional<FindExpression> compile(std::string_view text);
  bool matches(std::string_view name) const;

  struct State {
    enum Kind : unsigned char { Char, Any, Class, Split, Match } kind;
    unsigned char c;
    bool negated;
    int out, out2;
    std::vector<bool> set;  // Class: the 256 bytes it takes
  };

 private:
  std::vector<State> states_;
  int start_ = 0;
  friend class ExpressionParser;
};

}  // namespace visa
