/*
 * Turns measured points into Touchstone text in memory: a comment line, an option line, then one
 * line per point. With ports = 1 a point contributes one chosen parameter, otherwise all four.
 * firstNonFiniteValue walks the same values under the same selection, so it can be asked before
 * writeTouchstone, which formats whatever it is given.
 */
#include "devices/touchstone_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {

void put(std::string& out, double v) {
  char text[40];
  // The shortest exact form of a double takes at most 24 characters, so the buffer always suffices
  // and r.ec needs no look. to_chars writes no terminating null; r.ptr marks the end.
  const auto r = std::to_chars(text, text + sizeof text, v);
  out += ' ';
  out.append(text, r.ptr);
}

}  // namespace

std::string writeTouchstone(const std::vector<TouchstonePoint>& points, int ports, SParameter onePortParameter,
                            std::string_view comment) {
  std::string out = "! " + std::string(comment) + "\n# HZ S RI R 50\n";
  for (const TouchstonePoint& p : points) {
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, p.frequencyHz);
    out.append(text, r.ptr);
    if (ports == 1) {
      put(out, p.s[onePortParameter].real());
      put(out, p.s[onePortParameter].imag());
    } else {
      for (const std::complex<double>& v : p.s) {  // S11 S21 S12 S22, the order of a .s2p line
        put(out, v.real());
        put(out, v.imag());
      }
    }
    out += '\n';
  }
  return out;
}

std::optional<std::string> firstNonFiniteValue(const std::vector<TouchstonePoint>& points, int ports,
                                               SParameter onePortParameter) {
  static constexpr const char* kNames[] = {"S11", "S21", "S12", "S22"};
  for (size_t i = 0; i < points.size(); ++i) {
    for (int k = 0; k < kSParameterCount; ++k) {
      if (ports == 1 && k != onePortParameter) continue;
      const std::complex<double> v = points[i].s[static_cast<size_t>(k)];
      if (std::isfinite(v.real()) && std::isfinite(v.imag())) continue;
      char text[80];
      std::snprintf(text, sizeof text, "point %zu (%g Hz), %s", i + 1, points[i].frequencyHz, kNames[k]);
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace sim
