#include "devices/touchstone_writer.h"

#include <charconv>

namespace sim {
namespace {

void put(std::string& out, double v) {
  char text[40];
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

}  // namespace sim
