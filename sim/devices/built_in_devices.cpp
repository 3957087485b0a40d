/*
 * Turns a device name into a kind, a kind into a model that computes S-parameters, and supplies
 * the help text for the same devices. parseDeviceKind yields the kind that makeBuiltInDevice
 * switches on; the filter and the ideal standards come from their own classes, the line-based
 * devices are defined here. Those take the line from lineTransmission, so changing a line constant
 * moves the one-port loads and the through together. The models defined here hold no state that
 * changes after construction, so a result depends on the frequency and the chosen load alone.
 */
#include "devices/built_in_devices.h"

#include <cmath>
#include <numbers>

#include "devices/band_pass_filter.h"
#include "devices/calibration_standards.h"

namespace sim {
namespace {

using C = std::complex<double>;

// The line: 25 mm of a dielectric with velocity factor 0.7 and skin-effect loss
// (0.5 Np/m at 1 GHz, growing with the square root of frequency).
constexpr double kLineLength = 0.025;
// In m/s, about 2.1e8, so one pass along the 25 mm takes about 0.12 ns.
constexpr double kVelocity = 0.7 * 299792458.0;
// One pass at 1 GHz costs 0.5 * 0.025 = 0.0125 Np, leaving about 0.988 of the amplitude; at 4 GHz
// the loss per metre doubles and 0.975 is left.
constexpr double kLossAt1GHz = 0.5;
// Series RLC resonating near 4.1 GHz; the parallel one likewise.
constexpr double kSeriesR = 30.0, kSeriesL = 3e-9, kSeriesC = 0.5e-12;
// L * C is 1.5e-21 here as in the series circuit, which is why both resonate at the same 1 / (2 pi
// sqrt(LC)).
constexpr double kParallelR = 200.0, kParallelL = 1.5e-9, kParallelC = 1e-12;

// e^(-gamma l): what one pass along the line leaves of a wave.
C lineTransmission(double f) {
  const double alpha = kLossAt1GHz * std::sqrt(f / 1e9);
  // Phase in rad/m: about 29.9 at 1 GHz, so one pass turns the wave by 0.75 rad or 43 degrees.
  const double beta = 2 * std::numbers::pi * f / kVelocity;
  // The minus on the phase is a delay under the e^(+jwt) convention, the same one that makes an
  // inductor's reactance positive in the loads below.
  return std::exp(C(-alpha * kLineLength, -beta * kLineLength));
}

// For a load z at the end of the line: 30 ohm gives -20 / 80 = -0.25, 200 ohm gives 150 / 250 =
// 0.6, and 50 ohm gives 0.
C reflectionOf(C z) { return (z - kReferenceOhms) / (z + kReferenceOhms); }

class LineTerminatedLoad : public DeviceModel {
 public:
  explicit LineTerminatedLoad(DeviceKind load) : load_(load) {}
  SMatrix sParameters(double f) const override {
    const C t = lineTransmission(f);
    return onePort(loadReflection(f) * t * t);  // the wave crosses the line twice: there and back
  }

 private:
  C loadReflection(double f) const {
    const double w = 2 * std::numbers::pi * f;
    switch (load_) {
      case DeviceKind::Open: return 1.0;
      case DeviceKind::Short: return -1.0;
      // At resonance the two reactances cancel and leave 30 ohm; below it the capacitor dominates,
      // above it the inductor.
      case DeviceKind::SeriesRlc: return reflectionOf(C(kSeriesR, w * kSeriesL - 1.0 / (w * kSeriesC)));
      case DeviceKind::ParallelRlc:
        // Parallel branches add as admittances, so the sum is built in siemens and inverted once;
        // at resonance 1 / 200 is left, which is 200 ohm again.
        return reflectionOf(1.0 / C(1.0 / kParallelR, w * kParallelC - 1.0 / (w * kParallelL)));
      // Match ends here: 50 ohm against the 50-ohm reference reflects nothing.
      default: return 0.0;
    }
  }
  DeviceKind load_;
};

// The line between the two ports, matched at both ends: nothing reflects.
class ThroughLine : public DeviceModel {
 public:
  SMatrix sParameters(double f) const override {
    const C t = lineTransmission(f);
    // In SMatrix order S11, S21, S12, S22; the same t in both directions keeps the device
    // reciprocal.
    return {0.0, t, t, 0.0};
  }
};

struct Named {
  const char* name;
  DeviceKind kind;
};
// Names are compared exactly, so they are case-sensitive. A kind without a row here cannot be
// chosen by name.
constexpr Named kNames[] = {
    {"series-rlc", DeviceKind::SeriesRlc},
    {"parallel-rlc", DeviceKind::ParallelRlc},
    {"open", DeviceKind::Open},
    {"short", DeviceKind::Short},
    {"match", DeviceKind::Match},
    {"through", DeviceKind::Through},
    {"band-pass", DeviceKind::BandPass},
    {"std-open", DeviceKind::StdOpen},
    {"std-short", DeviceKind::StdShort},
    {"std-match", DeviceKind::StdMatch},
    {"std-through", DeviceKind::StdThrough},
};

}  // namespace

// Writes kind only on a match, so a caller's earlier value survives a false return.
bool parseDeviceKind(std::string_view name, DeviceKind& kind) {
  for (const Named& n : kNames)
    if (name == n.name) {
      kind = n.kind;
      return true;
    }
  return false;
}

std::shared_ptr<const DeviceModel> makeBuiltInDevice(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Through: return std::make_shared<ThroughLine>();
    case DeviceKind::BandPass: return std::make_shared<BandPassFilter>();
    case DeviceKind::StdOpen: return std::make_shared<StandardDevice>(Standard::Open);
    case DeviceKind::StdShort: return std::make_shared<StandardDevice>(Standard::Short);
    case DeviceKind::StdMatch: return std::make_shared<StandardDevice>(Standard::Match);
    case DeviceKind::StdThrough: return std::make_shared<StandardDevice>(Standard::Through);
    // Takes the five one-port loads. A new kind without its own case would also land here and
    // behave as a match, because loadReflection returns 0 for kinds it does not know.
    default: return std::make_shared<LineTerminatedLoad>(kind);
  }
}

namespace {

// These texts repeat the constants above as prose; nothing derives one from the other, so change
// both together.
constexpr DeviceHelpRow kOnePortHelp[] = {
    {"series-rlc", "30 ohm, 3 nH, 0.5 pF in series (resonance near 4.1 GHz; the default)"},
    {"parallel-rlc", "200 ohm, 1.5 nH, 1 pF in parallel (resonance near 4.1 GHz)"},
    {"open", "an ideal open (reflection +1) at the end of the line"},
    {"short", "an ideal short (reflection -1) at the end of the line"},
    {"match", "a 50-ohm load: reflection 0 (the line adds nothing)"},
};
constexpr DeviceHelpRow kTwoPortHelp[] = {
    {"through",
     "the same line between the ports, matched at both ends:\n"
     "S11 = S22 = 0, S21 = S12 = e^(-gamma l)"},
    {"band-pass",
     "a 5th-order Chebyshev band-pass filter (0.1 dB ripple, passband about\n"
     "9 to 11 GHz around 10 GHz) of lumped LC resonators with an unloaded Q of\n"
     "300, in 50 ohm: S21 about -0.5 dB at 10 GHz, -40.7 dB at 8 GHz and\n"
     "-30.5 dB at 12 GHz, below -90 dB an octave away; S11 = S22 (it is\n"
     "symmetric)"},
};
constexpr DeviceHelpRow kStandardsHelp[] = {
    {"std-open", "S11 = S22 = +1, S21 = S12 = 0 (an open on each port)"},
    {"std-short", "S11 = S22 = -1, S21 = S12 = 0"},
    {"std-match", "S11 = S22 = 0, S21 = S12 = 0"},
    {"std-through", "S21 = S12 = 1, S11 = S22 = 0 (the ports joined)"},
    {"FILE.s1p", "a measured one-port replayed from a Touchstone v1 file (port 2 open)"},
    {"FILE.s2p", "a measured two-port: S11 S21 S12 S22 as the file gives them"},
    {"",
     "Both are linear in real and imaginary part between the file's points,\n"
     "held at the first or last point outside its range; no line is added"},
};
// The groups hold spans over the row arrays above, which must therefore have static storage and be
// defined first.
constexpr DeviceHelpGroup kDevicesHelp[] = {
    {"One-port devices sit on port 1 behind 25 mm of lossy 50-ohm line (velocity factor 0.7,\n"
     "skin-effect loss 0.5 Np/m at 1 GHz, growing with sqrt(f)): S11 = load reflection x\n"
     "e^(-2 gamma l), so even open and short lose a little and turn in phase with frequency.\n"
     "Port 2 is left open: S21 = S12 = 0 and S22 = +1 (an open at its reference plane).",
     kOnePortHelp},
    {"Two-port devices, reciprocal (S21 = S12) and passive:", kTwoPortHelp},
    {"The calibration kit's standards, ideal and at the reference plane (no line):", kStandardsHelp},
};

}  // namespace

// The span views static data, so it stays valid for the whole run.
std::span<const DeviceHelpGroup> builtInDevicesHelp() { return kDevicesHelp; }

}  // namespace sim
