/*
 * Compiles a search expression into a state machine and runs names through it. ExpressionParser
 * descends from alternatives through sequence to atom, appending states to the vector that the
 * FindExpression owns and linking them by index. matches follows all possible paths at once
 * instead of backtracking, so its work is bounded by the name's length times the number of states.
 * It changes nothing in the compiled expression.
 */
#include "find_expression.h"

#include "ascii.h"

namespace visa {
namespace {

// Bounds that keep compiling cheap and its recursion shallow, far beyond any real expression.
constexpr std::size_t kMaxExpressionLength = 1024;
// The outermost level is 0, so 32 nested parentheses compile and 33 do not.
constexpr int kMaxNesting = 32;

// Applied to the expression and to the name alike, which is what makes matching ignore case.
unsigned char fold(unsigned char c) { return static_cast<unsigned char>(ascii::toLower(static_cast<char>(c))); }

}  // namespace

// Thompson's construction: each piece is a fragment with a start state and the list of exits
// still to be joined to what follows.
class ExpressionParser {
 public:
  ExpressionParser(std::string_view text, std::vector<FindExpression::State>& states) : text_(text), states_(states) {}

  bool parse(int& start) {
    Fragment f;
    // alternatives also stops at a ')', so text left over here means an unmatched one, as in "a)".
    if (!alternatives(f, 0) || at_ != text_.size()) return false;
    int match = add({FindExpression::State::Match, 0, false, -1, -1, {}});
    join(f, match);
    start = f.start;
    return true;
  }

 private:
  // An open end: the state and which of its two links is still to be set. It holds an index
  // because add may move the vector's elements.
  struct Exit {
    int state;
    bool second;
  };
  struct Fragment {
    int start = -1;
    std::vector<Exit> exits;
  };

  int add(FindExpression::State s) {
    states_.push_back(std::move(s));
    return static_cast<int>(states_.size()) - 1;
  }

  void join(Fragment& f, int target) {
    for (const Exit& e : f.exits) (e.second ? states_[e.state].out2 : states_[e.state].out) = target;
    f.exits.clear();
  }

  bool more() const { return at_ < text_.size(); }
  char peek() const { return text_[at_]; }

  // Each '|' puts a new split in front of what came before, so a|b|c becomes split(split(a, b),
  // c), and the exits of all branches stay open together. An empty branch, as in "a|", fails in
  // sequence.
  bool alternatives(Fragment& f, int depth) {
    if (depth > kMaxNesting) return false;
    if (!sequence(f, depth)) return false;
    while (more() && peek() == '|') {
      ++at_;
      Fragment right;
      if (!sequence(right, depth)) return false;
      int split = add({FindExpression::State::Split, 0, false, f.start, right.start, {}});
      Fragment both;
      both.start = split;
      both.exits = f.exits;
      both.exits.insert(both.exits.end(), right.exits.begin(), right.exits.end());
      f = both;
    }
    return true;
  }

  // One or more pieces; an empty sequence is not an expression.
  bool sequence(Fragment& f, int depth) {
    f = Fragment{};
    bool any = false;
    while (more() && peek() != '|' && peek() != ')') {
      Fragment piece;
      // Applies at the start of a group or branch too, not just of the whole text. A leading '+'
      // has no such meaning and is refused by atom.
      if (more() && peek() == '*' && !any) {
        // Nothing to repeat: any run of characters.
        ++at_;
        piece = star(single(FindExpression::State::Any, 0));
      } else {
        if (!atom(piece, depth)) return false;
        while (more() && (peek() == '*' || peek() == '+')) {
          const bool orNone = peek() == '*';
          ++at_;
          piece = orNone ? star(piece) : plus(piece);
        }
      }
      if (!any) {
        f = piece;
      } else {
        join(f, piece.start);
        f.exits = piece.exits;
      }
      any = true;
    }
    return any;
  }

  Fragment single(FindExpression::State::Kind kind, unsigned char c) {
    Fragment f;
    f.start = add({kind, c, false, -1, -1, {}});
    f.exits.push_back({f.start, false});
    return f;
  }

  // The split is the entry, so the inner piece may be skipped; its exits lead back to the split,
  // whose second link is the way out.
  Fragment star(Fragment inner) {
    int split = add({FindExpression::State::Split, 0, false, inner.start, -1, {}});
    join(inner, split);
    Fragment f;
    f.start = split;
    f.exits.push_back({split, true});
    return f;
  }

  // Same states as star, but entered at the inner piece, which therefore has to match once before
  // the split is reached.
  Fragment plus(Fragment inner) {
    int split = add({FindExpression::State::Split, 0, false, inner.start, -1, {}});
    join(inner, split);
    Fragment f;
    f.start = inner.start;
    f.exits.push_back({split, true});
    return f;
  }

  // Needs at least one character left, since peek does not check. '?' stands for exactly one
  // character here, not for an optional piece.
  bool atom(Fragment& f, int depth) {
    char c = peek();
    ++at_;
    switch (c) {
      case '(':
        if (!alternatives(f, depth + 1) || !more() || peek() != ')') return false;
        ++at_;
        return true;
      case '[': return characterClass(f);
      case '?': f = single(FindExpression::State::Any, 0); return true;
      case '\\':
        if (!more()) return false;
        f = single(FindExpression::State::Char, fold(static_cast<unsigned char>(text_[at_++])));
        return true;
      case '*':
      case '+':
      case ')':
      case ']': return false;
      default: f = single(FindExpression::State::Char, fold(static_cast<unsigned char>(c))); return true;
    }
  }

  // A ']' in first place, also after '^', is a member: "[]a]" holds ']' and 'a', while "[]" never
  // closes and is refused. A '-' just before the closing bracket is a plain character.
  bool characterClass(Fragment& f) {
    std::vector<bool> set(256, false);
    bool negated = more() && peek() == '^';
    if (negated) ++at_;
    bool any = false;
    while (more() && (peek() != ']' || !any)) {
      unsigned char lo = static_cast<unsigned char>(text_[at_++]);
      if (lo == '\\') {
        if (!more()) return false;
        lo = static_cast<unsigned char>(text_[at_++]);
      }
      unsigned char hi = lo;
      if (at_ + 1 < text_.size() && peek() == '-' && text_[at_ + 1] != ']') {
        hi = static_cast<unsigned char>(text_[at_ + 1]);
        at_ += 2;
        if (hi < lo) return false;
      }
      // The counter is wider than a byte so that a range ending at 255 terminates. Members are
      // folded one at a time, so [A-Z] sets the entries for a to z.
      for (unsigned v = lo; v <= hi; ++v) set[fold(static_cast<unsigned char>(v))] = true;
      any = true;
    }
    if (!more()) return false;
    ++at_;  // ']'
    f = single(FindExpression::State::Class, 0);
    states_[f.start].negated = negated;
    states_[f.start].set = std::move(set);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<FindExpression::State>& states_;
};

// A failed parse leaves its states in the local e, so a caller never gets a partly built machine.
std::optional<FindExpression> FindExpression::compile(std::string_view text) {
  if (text.empty() || text.size() > kMaxExpressionLength) return std::nullopt;
  FindExpression e;
  ExpressionParser parser(text, e.states_);
  if (!parser.parse(e.start_)) return std::nullopt;
  return e;
}

bool FindExpression::matches(std::string_view name) const {
  // The set of states the machine is in, advanced one character at a time.
  std::vector<int> current, next;
  // Holds the step in which each state was last added, which saves clearing it for every
  // character. Because it starts at 0, step must be raised before the first addState, or every
  // state would pass for already seen.
  std::vector<unsigned> seen(states_.size(), 0);
  unsigned step = 0;
  auto addState = [&](std::vector<int>& list, int first) {
    std::vector<int> stack{first};
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      // Also ends the loops of splits that an expression such as (a*)* creates.
      if (i < 0 || seen[i] == step) continue;
      seen[i] = step;
      if (states_[i].kind == State::Split) {
        stack.push_back(states_[i].out2);
        stack.push_back(states_[i].out);
      } else {
        list.push_back(i);
      }
    }
  };
  ++step;
  addState(current, start_);
  for (char raw : name) {
    const unsigned char c = fold(static_cast<unsigned char>(raw));
    ++step;
    next.clear();
    for (int i : current) {
      const State& s = states_[i];
      bool takes = s.kind == State::Any || (s.kind == State::Char && s.c == c) ||
                   (s.kind == State::Class && s.set[c] != s.negated);
      if (takes) addState(next, s.out);
    }
    current.swap(next);
    if (current.empty()) return false;
  }
  // The match state takes no character, so it counts only if reached at the very end of the name:
  // "TCPIP" does not match "TCPIP0".
  for (int i : current)
    if (states_[i].kind == State::Match) return true;
  return false;
}

}  // namespace visa
