/*
 * Turns values into the space-separated tokens of a record and back. On the writing side the typed
 * calls format a token and hand it to put(), which, like tag(), asks room() before it touches the
 * text. On the reading side the constructor cuts the line into views, the typed takes pull them in
 * order through next(), and errors end in fail(). The views point into the caller's line, so its
 * text must outlive the StateFields.
 */
#include "analyser/state_file_tokens.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace sim {

// With a limit of 10 and 5 bytes held, n = 4 just fits and n = 5 does not. The flag sticks,
// because a shorter token after a refused one might fit and would leave a gap inside the record.
bool StateWriter::room(size_t n) {
  // One byte more for the line end take() adds.
  if (!overflowed_ && text_.size() + n + 1 > max_) overflowed_ = true;
  return !overflowed_;
}

StateWriter& StateWriter::tag(const char* t) {
  if (!room(std::strlen(t) + 1)) return *this;
  if (!text_.empty()) text_ += '\n';
  text_ += t;
  return *this;
}

StateWriter& StateWriter::num(double v) {
  char buffer[40];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, at
  // most 24 characters, so the buffer suffices.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return put(std::string(buffer, r.ptr));
}

StateWriter& StateWriter::str(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out += static_cast<char>(c);
    else out += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return put(out + "\"");
}

StateWriter& StateWriter::put(const std::string& token) {
  if (!room(token.size() + 1)) return *this;
  text_ += ' ';
  text_ += token;
  return *this;
}

StateFields::StateFields(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && ok()) {
    const size_t space = line.find(' ', i);
    const size_t end = space == std::string_view::npos ? line.size() : space;
    if (end == i) {
      fail("two spaces in a row");
      break;
    }
    tokens_.push_back(line.substr(i, end - i));
    i = end + 1;
    // Stepping over the space has ended the loop, so a trailing one must be caught here; an empty
    // line just gives no tokens.
    if (space != std::string_view::npos && i == line.size()) fail("a space at the end of the line");
  }
}

double StateFields::num(double min, double max) {
  std::string_view t = next("a number");
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars takes "inf" and "nan" too, and a NaN would pass both range comparisons below, hence
  // the isfinite test.
  if (r.ec != std::errc{} || r.ptr != t.data() + t.size() || !std::isfinite(v)) fail("not a number: " + std::string(t));
  else if (v < min || v > max) fail("out of range: " + std::string(t));
  return ok() ? v : min;
}

int StateFields::whole(int min, int max) {
  std::string_view t = next("a whole number");
  int v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc{} || r.ptr != t.data() + t.size()) fail("not a whole number: " + std::string(t));
  else if (v < min || v > max) fail("out of range: " + std::string(t));
  return ok() ? v : min;
}

bool StateFields::isNumber(std::string_view t) {
  int n = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  return r.ec == std::errc{} && r.ptr == t.data() + t.size();
}

std::optional<size_t> StateFields::oldNumber(std::string_view t, size_t count) {
  if (!isNumber(t)) return std::nullopt;
  int n = 0;
  std::from_chars(t.data(), t.data() + t.size(), n);
  if (n >= 0 && static_cast<size_t>(n) < count) return static_cast<size_t>(n);
  fail("out of range: " + std::string(t));
  return std::nullopt;
}

std::string StateFields::str(size_t maxBytes) {
  std::string_view t = next("a string");
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') fail("not a string: " + std::string(t));
  std::string out;
  for (size_t i = 1; ok() && i + 1 < t.size(); ++i) {
    if (t[i] != '%') {
      out += t[i];
      continue;
    }
    // Both digits must stand before the closing quote: "%20" with its quotes has size 5 and passes
    // at i = 1, "%2" has size 4 and fails.
    if (i + 3 >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(t[i + 2]))) {
      fail("a bad escape in " + std::string(t));
      break;
    }
    out += static_cast<char>(std::stoi(std::string(t.substr(i + 1, 2)), nullptr, 16));
    i += 2;
  }
  if (out.size() > maxBytes) fail("a string too long");
  return ok() ? out : std::string();
}

void StateFields::fail(std::string what) {
  if (ok()) status_ = Failure{kMassStorageError, std::move(what)};
}

std::string_view StateFields::next(const char* what) {
  if (next_ < tokens_.size()) return tokens_[next_++];
  fail(std::string("missing ") + what);
  return {};
}

}  // namespace sim
