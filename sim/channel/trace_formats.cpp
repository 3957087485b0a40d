/*
 * Turns a trace's complex points into the numbers a display format shows, and maps formats to and
 * from their SCPI names. formatTrace takes one branch per format; unwrapped phase and group delay
 * share a helper that carries an offset along the trace, so those two depend on point order, while
 * the other formats treat each point alone. Nothing is kept between calls.
 */
#include "channel/trace_formats.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scpi/mnemonic.h"

namespace sim {
namespace {

struct FormatName {
  DisplayFormat format;
  const char* longForm;  // capitals: the short form
};

// Parsing goes through this table and answering through kShortNames, so a new format needs an
// entry in both, besides its branch in formatTrace.
constexpr FormatName kNames[] = {
    {DisplayFormat::LogMagnitude, "MLOGarithmic"},
    {DisplayFormat::LinearMagnitude, "MLINear"},
    {DisplayFormat::Phase, "PHASe"},
    {DisplayFormat::UnwrappedPhase, "UPHase"},
    {DisplayFormat::Real, "REAL"},
    {DisplayFormat::Imaginary, "IMAGinary"},
    {DisplayFormat::Swr, "SWR"},
    {DisplayFormat::Smith, "SMITh"},
    {DisplayFormat::Polar, "POLar"},
    {DisplayFormat::GroupDelay, "GDELay"},
};

// Indexed by the enumerator's numeric value: the entries must stand in the order of DisplayFormat.
constexpr const char* kShortNames[] = {"MLOG", "MLIN", "PHAS", "UPH", "REAL", "IMAG", "SWR", "SMIT", "POL", "GDEL"};

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// The smallest magnitude in dB: no trace point is exactly zero on an analyser.
constexpr double kFloorMagnitude = 1e-10;
// What SWR shows for a total reflection: SCPI's stand-in for infinity.
constexpr double kScpiInfinity = 9.9e37;

// Unwraps phases in radians as numpy does: a step beyond pi is taken the short way round.
std::vector<double> unwrapped(const std::vector<std::complex<double>>& trace) {
  std::vector<double> phase(trace.size());
  double offset = 0;
  for (size_t i = 0; i < trace.size(); ++i) {
    const double p = std::arg(trace[i]);
    if (i > 0) {
      const double step = p - (std::arg(trace[i - 1]));
      // From 170 to -170 degrees the step is -340 and its short way round +20, so the offset grows
      // by 360 and the second point reads 190.
      double shortest = step - 2 * std::numbers::pi * std::floor((step + std::numbers::pi) / (2 * std::numbers::pi));
      // The floor turns a step of exactly +pi into -pi; turning it back keeps a half turn upward
      // from adding a full turn to the offset.
      if (shortest == -std::numbers::pi && step > 0) shortest = std::numbers::pi;
      if (std::abs(step) >= std::numbers::pi) offset += shortest - step;
    }
    phase[i] = p + offset;
  }
  return phase;
}

}  // namespace

const char* formatShortName(DisplayFormat f) { return kShortNames[static_cast<int>(f)]; }

bool parseDisplayFormat(std::string_view word, DisplayFormat& out) {
  // out is written only on a match, so a caller's format survives an unknown word.
  for (const FormatName& n : kNames)
    if (matchesMnemonic(word, n.longForm)) {
      out = n.format;
      return true;
    }
  return false;
}

int valuesPerPoint(DisplayFormat f) { return f == DisplayFormat::Smith || f == DisplayFormat::Polar ? 2 : 1; }

std::vector<double> formatTrace(const std::vector<std::complex<double>>& trace, const std::vector<double>& frequencyHz,
                                DisplayFormat f) {
  std::vector<double> out;
  out.reserve(trace.size() * static_cast<size_t>(valuesPerPoint(f)));
  switch (f) {
    case DisplayFormat::LogMagnitude:
      // The floor keeps the logarithm finite: a zero point shows as -200 dB.
      for (auto s : trace) out.push_back(20 * std::log10(std::max(std::abs(s), kFloorMagnitude)));
      break;
    case DisplayFormat::LinearMagnitude:
      for (auto s : trace) out.push_back(std::abs(s));
      break;
    case DisplayFormat::Phase:
      for (auto s : trace) {
        const double deg = std::arg(s) * kDegreesPerRadian;
        out.push_back(deg <= -180 ? deg + 360 : deg);  // -180 is shown as +180
      }
      break;
    case DisplayFormat::UnwrappedPhase:
      for (double p : unwrapped(trace)) out.push_back(p * kDegreesPerRadian);
      break;
    case DisplayFormat::Real:
      for (auto s : trace) out.push_back(s.real());
      break;
    case DisplayFormat::Imaginary:
      for (auto s : trace) out.push_back(s.imag());
      break;
    case DisplayFormat::Swr:
      for (auto s : trace) {
        const double m = std::abs(s);
        // At |S| = 1 the quotient would divide by zero and beyond it turn negative. |S| = 0.5
        // gives 1.5 / 0.5 = 3.
        out.push_back(m >= 1 ? kScpiInfinity : (1 + m) / (1 - m));
      }
      break;
    case DisplayFormat::Smith:
    case DisplayFormat::Polar:
      for (auto s : trace) {
        out.push_back(s.real());
        out.push_back(s.imag());
      }
      break;
    case DisplayFormat::GroupDelay: {
      // Taken from the unwrapped phase, since a jump at +-180 degrees would otherwise show as a
      // spike of delay.
      const std::vector<double> phase = unwrapped(trace);
      const size_t n = phase.size();
      for (size_t i = 0; i < n; ++i) {
        const size_t lo = i == 0 ? 0 : i - 1, hi = i + 1 == n ? i : i + 1;
        const double dw = 2 * std::numbers::pi * (frequencyHz[hi] - frequencyHz[lo]);
        // A single point, or neighbours at one frequency (zero span), has no slope and reads 0. A
        // phase falling by 0.04 pi over 2 MHz gives 0.04 pi / (2 pi x 2e6) = 10 ns.
        out.push_back(n < 2 || dw == 0 ? 0.0 : -(phase[hi] - phase[lo]) / dw);
      }
      break;
    }
  }
  return out;
}

}  // namespace sim
