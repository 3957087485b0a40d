#include "instrument/parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scpi/mnemonic.h"

namespace sim {

bool sweepComplete(Call& c, const Channel& ch) {
  if (!ch.meas.running(c.now)) return true;
  c.retryAt = ch.meas.completesAt();
  return false;
}

bool roomForReply(Call& c, size_t bytes) {
  switch (c.conv.claimReply(bytes)) {
    case Conversation::Room::Yes: c.conv.roomWaitSince = -1; return true;
    case Conversation::Room::Never: refuseForRoom(c); return false;
    case Conversation::Room::NotNow: break;
  }
  // Other clients' replies fill the budget (clients that ask and do not read, say): wait for
  // them to leave, but not for ever. The wait is the line's, so that the rest of a line that was
  // refused is refused at once rather than waiting again unit after unit.
  if (c.conv.roomWaitSince < 0) c.conv.roomWaitSince = c.now;
  if (c.now - c.conv.roomWaitSince >= kMaxRoomWaitSeconds) {
    c.error(kOutOfMemory, "output buffer full: replies to clients that do not read them fill it");
    return false;
  }
  constexpr double kRetrySeconds = 0.02;
  c.retryAt = std::min(c.now + kRetrySeconds, c.conv.roomWaitSince + kMaxRoomWaitSeconds);
  return false;
}

void refuseForRoom(Call& c) {
  c.error(kOutOfMemory, "the replies of one line would pass " + std::to_string(kMaxTotalOutputBytes) + " bytes");
}

bool rangeWord(std::string_view given, const NumericRange& r, double& v) {
  if (matchesMnemonic(given, "MINimum")) v = r.min;
  else if (matchesMnemonic(given, "MAXimum")) v = r.max;
  else if (matchesMnemonic(given, "DEFault")) v = r.def;
  else return false;
  return true;
}

bool numberParam(Call& c, size_t i, Unit unit, double& v) {
  switch (parseNumeric(c.params()[i], unit, v)) {
    case NumericResult::Ok: return true;
    case NumericResult::BadSuffix: c.error(kInvalidSuffix, c.params()[i]); return false;
    case NumericResult::NotANumber: c.error(kDataTypeError, c.params()[i]); return false;
  }
  return false;
}

bool settingValue(Call& c, Unit unit, const NumericRange& r, double& v) {
  if (rangeWord(c.params()[0], r, v)) return true;
  if (!numberParam(c, 0, unit, v)) return false;
  if (v < r.min || v > r.max) {
    c.error(kDataOutOfRange, c.unit.text);
    return false;
  }
  return true;
}

bool wholeNumberSetting(Call& c, const NumericRange& r, int& value) {
  if (c.unit.query) {
    c.reply(std::to_string(value));
    return false;
  }
  double v;
  if (!settingValue(c, Unit::None, r, v)) return false;
  value = static_cast<int>(std::lround(v));
  return true;
}

namespace {

bool unquote(Call& c, size_t i, std::string& out) {
  const std::string& p = c.params()[i];
  if (p.size() < 2 || (p.front() != '"' && p.front() != '\'') || p.back() != p.front()) {
    c.error(kDataTypeError, p);
    return false;
  }
  out.clear();
  for (size_t k = 1; k + 1 < p.size(); ++k) {
    out += p[k];
    if (p[k] == p.front()) ++k;
  }
  return true;
}

}  // namespace

bool fileNameParam(Call& c, size_t i, std::string& out) {
  if (!unquote(c, i, out)) return false;
  if (auto problem = fileNameProblem(out)) {
    c.error(kFileNameError, *problem);
    return false;
  }
  return true;
}

bool stringParam(Call& c, size_t i, std::string& out) {
  const std::string& p = c.params()[i];
  if (!unquote(c, i, out)) return false;
  if (out.empty() || out.size() > 64) {
    c.error(kInvalidStringData, p);
    return false;
  }
  return true;
}

bool booleanParam(Call& c, bool& v) {
  const std::string& p = c.params()[0];
  if (p == "1" || matchesMnemonic(p, "ON")) v = true;
  else if (p == "0" || matchesMnemonic(p, "OFF")) v = false;
  else {
    c.error(kIllegalParameterValue, p);
    return false;
  }
  return true;
}

bool choiceParam(Call& c, std::initializer_list<std::string_view> words, int& index, size_t i) {
  index = 0;
  for (std::string_view w : words) {
    if (matchesMnemonic(c.params()[i], w)) return true;
    ++index;
  }
  c.error(kIllegalParameterValue, c.params()[i]);
  return false;
}

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

bool blockParam(Call& c, size_t i, std::string_view& bytes) {
  const std::string& p = c.params()[i];
  if (p.size() < 2 || p[0] != '#' || p[1] < '0' || p[1] > '9') return c.error(kDataTypeError, "not a block"), false;
  const size_t digits = static_cast<size_t>(p[1] - '0');
  if (digits == 0) {
    bytes = std::string_view(p).substr(2);
    return true;
  }
  // The line's parser has checked the header and that the length fits; white space may follow.
  const size_t length = std::stoull(p.substr(2, digits));
  bytes = std::string_view(p).substr(2 + digits, length);
  return true;
}

}  // namespace sim
