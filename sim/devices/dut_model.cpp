/*
 * Computes what a load reflects when seen through a short lossy line, and maps load names to
 * kinds. s11 takes the reflection at the far end from loadReflection and multiplies it by the loss
 * and phase of the round trip. The help text states the same constants as prose, so both must
 * change together.
 */
#include "devices/dut_model.h"

#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr double kZ0 = 50.0;
// The line: 25 mm of a dielectric with velocity factor 0.7 and skin-effect loss
// (0.5 Np/m at 1 GHz, growing with the square root of frequency).
constexpr double kLineLength = 0.025;
constexpr double kVelocity = 0.7 * 299792458.0;
// In Np/m: the round trip of 50 mm costs 0.025 Np at 1 GHz, leaving about 0.975 of the amplitude.
constexpr double kLossAt1GHz = 0.5;
// Series RLC resonating near 4.1 GHz; the parallel one likewise.
constexpr double kSeriesR = 30.0, kSeriesL = 3e-9, kSeriesC = 0.5e-12;
constexpr double kParallelR = 200.0, kParallelL = 1.5e-9, kParallelC = 1e-12;

}  // namespace

// Matches exact lower-case names and leaves kind untouched when it returns false.
bool parseLoadKind(std::string_view name, LoadKind& kind) {
  if (name == "series-rlc") kind = LoadKind::SeriesRlc;
  else if (name == "parallel-rlc") kind = LoadKind::ParallelRlc;
  else if (name == "open") kind = LoadKind::Open;
  else if (name == "short") kind = LoadKind::Short;
  else if (name == "match") kind = LoadKind::Match;
  else return false;
  return true;
}

const char* builtInModelsHelp() {
  return "  Each built-in device is a load behind 25 mm of lossy 50-ohm line (velocity factor 0.7,\n"
         "  skin-effect loss 0.5 Np/m at 1 GHz, growing with sqrt(f)): S11 = load reflection x e^(-2 gamma l),\n"
         "  so even open and short lose a little and turn in phase with frequency.\n"
         "    series-rlc    30 ohm, 3 nH, 0.5 pF in series (resonance near 4.1 GHz; the default)\n"
         "    parallel-rlc  200 ohm, 1.5 nH, 1 pF in parallel (resonance near 4.1 GHz)\n"
         "    open          an ideal open (reflection +1) at the end of the line\n"
         "    short         an ideal short (reflection -1) at the end of the line\n"
         "    match         a 50-ohm load: reflection 0 (the line adds nothing)\n"
         "    FILE.s1p      a measured device replayed from a Touchstone v1 file (.s2p: its S11),\n"
         "                  linear in real and imaginary part between the file's points and held at\n"
         "                  the first or last point outside its range; no line is added\n";
}

std::complex<double> LineTerminatedLoad::loadReflection(double f) const {
  using C = std::complex<double>;
  const double w = 2 * std::numbers::pi * f;
  switch (load_) {
    case LoadKind::Open: return 1.0;
    case LoadKind::Short: return -1.0;
    case LoadKind::Match: return 0.0;
    case LoadKind::SeriesRlc: {
      // At resonance the reactances cancel and 30 ohm remains, so the reflection is -20 / 80 =
      // -0.25.
      C z = C(kSeriesR, w * kSeriesL - 1.0 / (w * kSeriesC));
      return (z - kZ0) / (z + kZ0);
    }
    case LoadKind::ParallelRlc: {
      // Parallel branches add as admittances; at resonance only 1 / 200 remains, so z is 200 ohm
      // and the reflection 0.6.
      C y = C(1.0 / kParallelR, w * kParallelC - 1.0 / (w * kParallelL));
      C z = 1.0 / y;
      return (z - kZ0) / (z + kZ0);
    }
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return 0.0;
}

std::complex<double> LineTerminatedLoad::s11(double f) const {
  const double alpha = kLossAt1GHz * std::sqrt(f / 1e9);
  // About 29.9 rad/m at 1 GHz, so the round trip turns the reflection by 1.5 rad or 86 degrees.
  const double beta = 2 * std::numbers::pi * f / kVelocity;
  // The wave crosses the line twice: there and back.
  return loadReflection(f) * std::exp(std::complex<double>(-2 * alpha * kLineLength, -2 * beta * kLineLength));
}

}  // namespace sim
