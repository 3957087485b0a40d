#pragma once
// What the simulated analyser measures: a two-port device's S-parameters at a frequency, without
// noise (the measurement adds it). A one-port device sits on port 1 with port 2 left open.
#include <array>
#include <complex>
#include <string_view>

namespace sim {

// The four S-parameters in the order Touchstone files write them: S11 S21 S12 S22.
enum SParameter { kS11, kS21, kS12, kS22 };
constexpr int kSParameterCount = 4;
using SMatrix = std::array<std::complex<double>, kSParameterCount>;

// "S11", "s21" ...: the parameter it names; false for anything else.
bool parseSParameter(std::string_view name, SParameter& out);
const char* sParameterName(SParameter p);

// The analyser's reference impedance: every S-parameter here is against it.
constexpr double kReferenceOhms = 50.0;

// A one-port device on port 1: no transmission, and port 2 open (an ideal open's reflection, +1,
// at its reference plane).
inline SMatrix onePort(std::complex<double> s11) { return {s11, 0.0, 0.0, 1.0}; }

class DeviceModel {
 public:
  virtual ~DeviceModel() = default;
  virtual SMatrix sParameters(double frequencyHz) const = 0;
};

}  // namespace sim
