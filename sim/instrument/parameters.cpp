/*
 * Turns the text of a unit's parameters into checked values, and values back into reply text. The
 * readers return a Result and leave raising the error to the handler, except wholeNumberSetting,
 * which answers or raises on the Call itself. Quoted parameters pass through unquote first, and
 * the file name or length and control character checks then see the text without its quotes.
 */
#include "instrument/parameters.h"

#include <cmath>
#include <cstdio>

#include "scpi/mnemonic.h"
#include "scpi/name_text.h"
#include "scpi/not_a_number.h"

namespace sim {

bool sweepComplete(Call& c, const Channel& ch) {
  // No error is raised here: a false tells the handler to return without replying, with retryAt
  // holding the sweep's end.
  if (!ch.meas.running(c.now)) return true;
  c.retryAt = ch.meas.completesAt();
  return false;
}

bool rangeWord(std::string_view given, const NumericRange& r, double& v) {
  if (matchesMnemonic(given, "MINimum")) v = r.min;
  else if (matchesMnemonic(given, "MAXimum")) v = r.max;
  else if (matchesMnemonic(given, "DEFault")) v = r.def;
  else return false;
  return true;
}

Result<double> numberParam(const Call& c, size_t i, Unit unit) { return parseNumeric(c.params()[i], unit); }

Result<double> settingValue(const Call& c, Unit unit, const NumericRange& r) {
  double word;
  // word is set only when rangeWord returns true, and a value named by a word skips the range
  // check below.
  if (rangeWord(c.params()[0], r, word)) return word;
  Result<double> v = numberParam(c, 0, unit);
  if (v && (*v < r.min || *v > r.max)) return Failure{kDataOutOfRange, c.unit.text};
  return v;
}

void wholeNumberSetting(Call& c, const NumericRange& r, int& value) {
  if (c.unit.query) return c.reply(std::to_string(value));
  const Result<double> v = settingValue(c, Unit::None, r);
  if (!v) return c.error(v.failure());
  // The range is checked before rounding; halves round away from zero, so 2.5 is stored as 3.
  value = static_cast<int>(std::lround(*v));
}

namespace {

Result<std::string> unquote(const Call& c, size_t i) {
  const std::string& p = c.params()[i];
  if (p.size() < 2 || (p.front() != '"' && p.front() != '\'') || p.back() != p.front())
    return Failure{kDataTypeError, p};
  std::string out;
  for (size_t k = 1; k + 1 < p.size(); ++k) {
    out += p[k];
    // A quote inside the string is kept once and its twin skipped: 'it''s' gives it's.
    if (p[k] == p.front()) ++k;
  }
  return out;
}

}  // namespace

Result<std::string> fileNameParam(const Call& c, size_t i) {
  Result<std::string> name = unquote(c, i);
  if (!name) return name;
  if (const Result<> plain = checkFileName(*name); !plain) return plain.failure();
  return name;
}

Result<std::string> stringParam(const Call& c, size_t i) {
  Result<std::string> text = unquote(c, i);
  // The length is counted after unquoting, so a doubled quote counts as one.
  if (text && (text->empty() || text->size() > 64)) return Failure{kInvalidStringData, c.params()[i]};
  // A name shows in replies, catalogues and logs: a control byte there could end a reply early.
  if (text && hasControlByte(*text)) return Failure{kInvalidStringData, "control character in " + c.params()[i]};
  return text;
}

Result<bool> booleanParam(const Call& c) {
  const std::string& p = c.params()[0];
  if (p == "1" || matchesMnemonic(p, "ON")) return true;
  if (p == "0" || matchesMnemonic(p, "OFF")) return false;
  return Failure{kIllegalParameterValue, p};
}

Result<int> choiceParam(const Call& c, std::initializer_list<std::string_view> words, size_t i) {
  int index = 0;
  for (std::string_view w : words) {
    // Callers test the index, so the order of the words in their list matters.
    if (matchesMnemonic(c.params()[i], w)) return index;
    ++index;
  }
  return Failure{kIllegalParameterValue, c.params()[i]};
}

std::string number(double v) {
  char text[40];
  // Fifteen significant digits keep 0.1 printing as 0.1, where seventeen would show its binary
  // rounding error.
  std::snprintf(text, sizeof text, "%.15g", asciiStandIn(v));
  return text;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    // Doubling the quote is the reverse of what unquote does: a"b is sent as "a""b".
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

Result<std::string_view> blockParam(const Call& c, size_t i) {
  const std::string& p = c.params()[i];
  if (p.size() < 2 || p[0] != '#' || p[1] < '0' || p[1] > '9') return Failure{kDataTypeError, "not a block"};
  const size_t digits = static_cast<size_t>(p[1] - '0');
  if (digits == 0) return std::string_view(p).substr(2);
  // The line's parser has checked the header and that the length fits; white space may follow.
  const size_t length = std::stoull(p.substr(2, digits));
  // For #15hello one digit gives the length 5, and the data starts at index 3. The view points
  // into the call's own parameter, so it must not outlive that.
  return std::string_view(p).substr(2 + digits, length);
}

}  // namespace sim
