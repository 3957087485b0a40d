#pragma once
// A state file's tokens: one record a line, its fields separated by single spaces. The writer
// puts numbers, flags, enum words and escaped strings; the reader takes them back in order and
// checks each, keeping the first thing found wrong (a record is read through, then checked once).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/error_codes.h"
#include "scpi/result.h"

namespace sim {

// An enum in a state file: the word each value is written as, and every value in the order the
// enum had when files held numbers (versions 1 and 2), which is how such a file's number is read.
// That order is frozen: a value added later goes at the end, so that an old file keeps its
// meaning whatever the enum's own order becomes.
template <typename E>
struct EnumWords {
  const char* (*word)(E);
  std::span<const E> byOldNumber;
};

class StateWriter {
 public:
  // Stops growing once the text (and its last line end) would pass maxBytes: a file too large
  // for the store is never built whole.
  explicit StateWriter(size_t maxBytes = static_cast<size_t>(-1)) : max_(maxBytes) {}
  StateWriter& tag(const char* t);
  StateWriter& num(double v);
  StateWriter& whole(long long v) { return put(std::to_string(v)); }
  StateWriter& flag(bool v) { return put(v ? "1" : "0"); }
  template <typename E>
  StateWriter& word(const EnumWords<E>& words, E v) {
    return put(words.word(v));
  }
  // Strings in quotes, every byte but letters, digits and "-_." as %XX, so that no token has a
  // space in it.
  StateWriter& str(const std::string& s);
  std::string take() { return std::move(text_) + "\n"; }
  bool overflowed() const { return overflowed_; }

 private:
  StateWriter& put(const std::string& token);
  // Whether n more bytes fit; once one does not, nothing more is added.
  bool room(size_t n);
  std::string text_;
  size_t max_;
  bool overflowed_ = false;
};

// The tokens of one line, taken in order; each take checks what it reads. The first thing found
// wrong is kept, and every take after it gives a harmless value (the least in range), so that a
// record is read through and checked once.
class StateFields {
 public:
  explicit StateFields(std::string_view line);
  std::string_view tag() { return next("a record"); }
  double num(double min, double max);
  int whole(int min, int max);
  bool flag() { return whole(0, 1) == 1; }
  // An enum: its word, or in an older file its number.
  template <typename E>
  E word(const EnumWords<E>& words) {
    std::string_view t = next("a word");
    if (const auto n = oldNumber(t, words.byOldNumber.size())) return words.byOldNumber[*n];
    if (ok() && !isNumber(t)) {
      for (E v : words.byOldNumber)
        if (t == words.word(v)) return v;
      fail("unknown word: " + std::string(t));
    }
    return words.byOldNumber.front();
  }
  std::string str(size_t maxBytes);
  void end() {
    if (next_ != tokens_.size()) fail("more values than the record has");
  }
  // Something the record holds is wrong; the first thing said stands.
  void fail(std::string what);
  bool ok() const { return status_.ok(); }
  const std::string& failure() const { return status_.failure().detail; }

 private:
  std::string_view next(const char* what);
  static bool isNumber(std::string_view t);
  // A number below count, as older files write an enum; out of range fails.
  std::optional<size_t> oldNumber(std::string_view t, size_t count);
  std::vector<std::string_view> tokens_;
  size_t next_ = 0;
  Result<> status_;
};

}  // namespace sim
