/*
 * Reads Touchstone text into a list of S-matrices over frequency and interpolates between them.
 * loadTouchstone takes the port count from the file name and passes the text to parseTouchstone,
 * which applies the option line's unit and number format while it gathers numbers into points.
 * Failures return as a Result, with the line number added where they arise and the path added
 * last. The parser accepts only a non-empty list with strictly rising frequencies, and
 * TouchstoneDevice::sParameters relies on both.
 */
#include "devices/touchstone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "ascii.h"

namespace sim {
namespace {

// A file larger than this is no plausible measurement; refusing it keeps start-up bounded.
constexpr std::uintmax_t kMaxFileBytes = 256u * 1024 * 1024;

// What the two numbers of a pair mean; angles are in degrees.
enum class Pair { MagnitudeAngle, DecibelAngle, RealImaginary };

// Treats '\r' as a separator, so files with CRLF line ends parse alike. The results are views into
// the line and live only as long as its text.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == ',')) ++i;
    size_t start = i;
    while (i < line.size() && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == ',')) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole token must be a number: "1.5x" fails because strtod stops early, and "nan", "inf" or
// an overflowing 1e999 fail the finite test. The copy gives strtod the terminating null a view
// lacks. v may be changed even when this returns false.
bool toNumber(std::string_view token, double& v) {
  if (token.empty() || token.size() > 64) return false;
  std::string s(token);
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

// What is wrong with a file, at one of its lines.
Failure fail(size_t line, const std::string& what) { return {kMassStorageError, std::to_string(line) + ": " + what}; }

struct Options {
  double frequencyScale = 1e9;  // GHz unless the option line says otherwise
  Pair pair = Pair::MagnitudeAngle;
};

// The option line: "# [unit] [parameter] [format] [R n]", in any order and case.
Result<Options> parseOptionLine(std::string_view line, size_t lineNo) {
  Options o;
  // Drops the '#', which the caller guarantees is the first character.
  std::vector<std::string_view> t = tokens(line.substr(1));
  for (size_t i = 0; i < t.size(); ++i) {
    std::string w = ascii::upperCase(t[i]);
    if (w == "HZ") o.frequencyScale = 1;
    else if (w == "KHZ") o.frequencyScale = 1e3;
    else if (w == "MHZ") o.frequencyScale = 1e6;
    else if (w == "GHZ") o.frequencyScale = 1e9;
    else if (w == "MA") o.pair = Pair::MagnitudeAngle;
    else if (w == "DB") o.pair = Pair::DecibelAngle;
    else if (w == "RI") o.pair = Pair::RealImaginary;
    else if (w == "S") continue;
    else if (w == "Y" || w == "Z" || w == "H" || w == "G")
      return fail(lineNo, "the file holds " + w + "-parameters; only S-parameters can be replayed");
    else if (w == "R") {
      double r = 0;
      if (i + 1 >= t.size() || !toNumber(t[i + 1], r))
        return fail(lineNo, "R in the option line needs a reference impedance");
      // Compared as a number, so "50", "50.0" and "5e1" all pass. Nothing here converts to another
      // impedance, hence the refusal.
      if (r != kReferenceOhms)
        return fail(lineNo, "the reference impedance is " + std::string(t[i + 1]) +
                                " ohm; the simulated analyser measures against 50 ohm");
      // Steps over the impedance, which would otherwise be reported as an unknown word.
      ++i;
    } else {
      return fail(lineNo, "unknown word '" + std::string(t[i]) + "' in the option line");
    }
  }
  return o;
}

// For example, -20 and 90 in DB format give 10^(-20/20) = 0.1 at 90 degrees, or 0.1j; the divisor
// is 20 because S-parameters are wave amplitudes, not powers.
std::complex<double> toComplex(Pair pair, double a, double b) {
  const double rad = b * std::numbers::pi / 180.0;
  switch (pair) {
    case Pair::MagnitudeAngle: return std::polar(a, rad);
    case Pair::DecibelAngle: return std::polar(std::pow(10.0, a / 20.0), rad);
    case Pair::RealImaginary: return {a, b};
  }
  return {};
}

}  // namespace

Result<std::vector<TouchstonePoint>> parseTouchstone(std::string_view text, int ports) {
  if (ports != 1 && ports != 2) return Failure{kMassStorageError, "only 1- and 2-port files can be replayed"};
  std::vector<TouchstonePoint> out;
  // The frequency plus two numbers per S-parameter: 3 for one port, 9 for two.
  const size_t perPoint = 1 + 2 * static_cast<size_t>(ports * ports);
  Options options;
  bool sawOptions = false;
  std::vector<double> numbers;  // of the point being read
  size_t pointLine = 0;         // where that point began
  double pointHz = 0;           // and its frequency
  size_t lineNo = 0;
  bool noiseData = false;
  for (size_t at = 0; at < text.size() && !noiseData;) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    // Comments go before the split, so a line with only a comment yields no tokens and is skipped,
    // though it still counts in lineNo.
    if (size_t bang = line.find('!'); bang != std::string_view::npos) line = line.substr(0, bang);
    std::vector<std::string_view> t = tokens(line);
    if (t.empty()) continue;
    if (t[0].front() == '#') {
      // Unit and format are applied as the numbers are read, so a first option line after data
      // would come too late for the points before it.
      if (!sawOptions && (!out.empty() || !numbers.empty()))
        return fail(lineNo, "the option line must come before the data");
      if (!sawOptions) {
        Result<Options> parsed = parseOptionLine(line.substr(line.find('#')), lineNo);
        if (!parsed) return parsed.failure();
        options = *parsed;
      }
      sawOptions = true;  // only the first option line counts
      continue;
    }
    if (t[0].front() == '[') return fail(lineNo, "this is a Touchstone 2 keyword; only version 1 files are read");
    // Numbers are collected across line ends, so a 2-port point may be spread over several lines.
    for (std::string_view token : t) {
      double v = 0;
      if (!toNumber(token, v))
        return fail(lineNo, "expected a number, found '" + std::string(token.substr(0, 40)) + "'");
      // No numbers pending means this token is the frequency of a new point.
      if (numbers.empty()) {
        pointLine = lineNo;
        const double f = v * options.frequencyScale;
        pointHz = f;
        if (f < 0 || !std::isfinite(f)) return fail(lineNo, "the frequency must be a finite number >= 0");
        if (!out.empty() && f <= out.back().frequencyHz) {
          // In a 2-port file, a frequency that does not rise starts the noise parameters.
          if (ports == 2) {
            // Leaves before the number is stored, so numbers stays empty and the check for an
            // incomplete last point passes. With points up to 10 GHz, a line starting at 1 GHz
            // ends the reading here.
            noiseData = true;
            break;
          }
          return fail(lineNo, "frequencies must rise from point to point");
        }
      }
      numbers.push_back(v);
      if (numbers.size() == perPoint) {
        // Each pair in the file's order: S11, then S21 S12 S22 in a 2-port file.
        SMatrix point = onePort(0.0);
        // A 1-port file fills only S11; the other entries keep what onePort set.
        for (int k = 0; k < ports * ports; ++k) {
          point[k] = toComplex(options.pair, numbers[1 + 2 * k], numbers[2 + 2 * k]);
          // Finite input can still overflow: 10000 dB asks for 10^500, beyond a double.
          if (!std::isfinite(point[k].real()) || !std::isfinite(point[k].imag()))
            return fail(pointLine, std::string(sParameterName(static_cast<SParameter>(k))) +
                                       " of this point is beyond any finite number (its magnitude overflows)");
        }
        out.push_back({pointHz, point});
        numbers.clear();
      }
    }
    // A 1-port point must end on the line where it began, though one line may hold several whole
    // points.
    if (!numbers.empty() && ports == 1)
      return fail(pointLine,
                  "a 1-port point needs 3 numbers (frequency and one pair), found " + std::to_string(numbers.size()));
  }
  if (!numbers.empty())
    return fail(pointLine, "the last point has " + std::to_string(numbers.size()) + " of its " +
                               std::to_string(perPoint) + " numbers");
  if (out.empty()) return fail(std::max<size_t>(lineNo, 1), "the file holds no data points");
  return out;
}

Result<std::vector<TouchstonePoint>> loadTouchstone(const std::string& path) {
  std::string ext = ascii::upperCase(path.size() >= 4 ? std::string_view(path).substr(path.size() - 4) : "");
  int ports = ext == ".S1P" ? 1 : ext == ".S2P" ? 2 : 0;
  if (ports == 0) return Failure{kFileNameError, path + ": not a Touchstone file name (.s1p or .s2p)"};
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  // Must precede the size test: on an error file_size returns the largest uintmax_t, which would
  // be reported as a file too large.
  if (ec || !in) return Failure{kMassStorageError, path + ": cannot be read" + (ec ? " (" + ec.message() + ")" : "")};
  if (size > kMaxFileBytes) return Failure{kMassStorageError, path + ": larger than any plausible measurement"};
  std::ostringstream text;
  text << in.rdbuf();
  Result<std::vector<TouchstonePoint>> points = parseTouchstone(text.str(), ports);
  // The detail already starts with the line number, so the result reads PATH:LINE: and the reason.
  if (!points) return Failure{points.failure().code, path + ":" + points.failure().detail};
  return points;
}

SMatrix TouchstoneDevice::sParameters(double f) const {
  // The two range checks also cover a single-point file and keep the search below from returning
  // begin or end, so both hi and lo exist.
  if (f <= points_.front().frequencyHz) return points_.front().s;
  if (f >= points_.back().frequencyHz) return points_.back().s;
  auto hi = std::upper_bound(points_.begin(), points_.end(), f,
                             [](double v, const TouchstonePoint& p) { return v < p.frequencyHz; });
  auto lo = hi - 1;
  // Strictly rising frequencies keep the divisor above zero. Between points at 1 and 2 GHz, 1.25
  // GHz gives x = 0.25: three quarters of the lower point plus one quarter of the upper.
  const double x = (f - lo->frequencyHz) / (hi->frequencyHz - lo->frequencyHz);
  SMatrix s;
  // Weighted, not lo + x * (hi - lo): the difference of two large values could overflow.
  for (int k = 0; k < kSParameterCount; ++k) s[k] = (1 - x) * lo->s[k] + x * hi->s[k];
  return s;
}

}  // namespace sim
