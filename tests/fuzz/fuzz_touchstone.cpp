// vnasim's Touchstone reader on any file text; the first byte picks a 1- or 2-port file. A file
// it accepts must give a device whose replay is finite at every frequency, and written out again
// (as MMEMory exports a channel) it must read back into the same numbers.
#include <cmath>
#include <cstdint>
#include <string>

#include "devices/touchstone.h"
#include "devices/touchstone_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1 || size > 20000) return 0;
  const int ports = (data[0] & 1) ? 1 : 2;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  sim::Result<std::vector<sim::TouchstonePoint>> parsed = sim::parseTouchstone(text, ports);
  if (!parsed) {
    if (parsed.failure().detail.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  std::vector<sim::TouchstonePoint> points = std::move(*parsed);
  for (size_t i = 1; i < points.size(); ++i)
    if (!(points[i].frequencyHz > points[i - 1].frequencyHz)) __builtin_trap();
  const sim::Result<std::vector<sim::TouchstonePoint>> reread =
      sim::parseTouchstone(sim::writeTouchstone(points, ports, sim::kS11, "again"), ports);
  if (!reread || reread->size() != points.size()) __builtin_trap();
  const std::vector<sim::TouchstonePoint>& again = *reread;
  for (size_t i = 0; i < points.size(); ++i) {
    const bool same = again[i].frequencyHz == points[i].frequencyHz &&
                      (ports == 2 ? again[i].s == points[i].s : again[i].s[sim::kS11] == points[i].s[sim::kS11]);
    if (!same) __builtin_trap();
  }
  sim::TouchstoneDevice dut(std::move(points));
  for (double f : {0.0, 1e3, 1e6, 1e9, 5e9, 2e10}) {
    for (std::complex<double> s : dut.sParameters(f))
      if (std::isnan(s.real()) || std::isnan(s.imag())) __builtin_trap();
  }
  return 0;
}
