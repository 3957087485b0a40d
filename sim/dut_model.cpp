#include "dut_model.h"

#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr double kZ0 = 50.0;
// The line: 25 mm of a dielectric with velocity factor 0.7 and skin-effect loss
// (0.5 Np/m at 1 GHz, growing with the square root of frequency).
constexpr double kLineLength = 0.025;
constexpr double kVelocity = 0.7 * 299792458.0;
constexpr double kLossAt1GHz = 0.5;
// Series RLC resonating near 4.1 GHz; the parallel one likewise.
constexpr double kSeriesR = 30.0, kSeriesL = 3e-9, kSeriesC = 0.5e-12;
constexpr double kParallelR = 200.0, kParallelL = 1.5e-9, kParallelC = 1e-12;

}  // namespace

bool parseLoadKind(std::string_view name, LoadKind& kind) {
  if (name == "series-rlc") kind = LoadKind::SeriesRlc;
  else if (name == "parallel-rlc") kind = LoadKind::ParallelRlc;
  else if (name == "open") kind = LoadKind::Open;
  else if (name == "short") kind = LoadKind::Short;
  else if (name == "match") kind = LoadKind::Match;
  else return false;
  return true;
}

DutModel::DutModel(LoadKind load, double noiseDb, std::uint64_t seed)
    : load_(load), noiseSigma_(noiseDb == 0 ? 0.0 : std::pow(10.0, noiseDb / 20.0) / std::sqrt(2.0)), rng_(seed) {}

std::complex<double> DutModel::loadReflection(double f) const {
  using C = std::complex<double>;
  const double w = 2 * std::numbers::pi * f;
  switch (load_) {
    case LoadKind::Open: return 1.0;
    case LoadKind::Short: return -1.0;
    case LoadKind::Match: return 0.0;
    case LoadKind::SeriesRlc: {
      C z = C(kSeriesR, w * kSeriesL - 1.0 / (w * kSeriesC));
      return (z - kZ0) / (z + kZ0);
    }
    case LoadKind::ParallelRlc: {
      C y = C(1.0 / kParallelR, w * kParallelC - 1.0 / (w * kParallelL));
      C z = 1.0 / y;
      return (z - kZ0) / (z + kZ0);
    }
  }
  return 0.0;
}

std::complex<double> DutModel::s11(double f) {
  const double alpha = kLossAt1GHz * std::sqrt(f / 1e9);
  const double beta = 2 * std::numbers::pi * f / kVelocity;
  // The wave crosses the line twice: there and back.
  std::complex<double> s = loadReflection(f) * std::exp(std::complex<double>(-2 * alpha * kLineLength, -2 * beta * kLineLength));
  if (noiseSigma_ > 0) {
    std::normal_distribution<double> n(0.0, noiseSigma_);
    double re = n(rng_);
    double im = n(rng_);
    s += std::complex<double>(re, im);
    if (std::abs(s) > 1.0) s /= std::abs(s);  // a passive load never reflects more than it gets
  }
  return s;
}

}  // namespace sim
