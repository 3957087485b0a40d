#include "calibration/error_model.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace sim {
namespace {

// Directivity -35 to -25 dB with its ripple; source and load match about -20 dB; tracking a dB or
// so below 0 at low frequencies, falling slowly, behind a short cable (one to two nanoseconds
// there and back); leakage near -100 dB at low frequencies, growing with frequency.
constexpr TermRanges kTermRanges[] = {
    {"directivity", {{-31.5, -28.5}, {0, 0}, {0.1, 0.3}, {1.5, 4}, {0.1, 0.4}}},
    {"source match", {{-23, -19}, {0, 0}, {0.05, 0.2}, {2, 6}, {0.2, 0.8}}},
    {"reflection tracking", {{-1, -0.2}, {-0.12, -0.05}, {0, 0.02}, {3, 8}, {1, 2}}},
    {"load match", {{-22, -17}, {0, 0}, {0.05, 0.2}, {2, 6}, {0.2, 0.8}}},
    {"transmission tracking", {{-1.5, -0.5}, {-0.15, -0.08}, {0, 0.02}, {3, 8}, {1, 2}}},
    {"isolation", {{-105, -95}, {0.5, 1}, {0.1, 0.3}, {2, 5}, {0, 1}}},
};

class Draws {
 public:
  explicit Draws(std::uint64_t seed) : rng_(seed ^ 0xC0FFEE5EEDULL) {}
  // Uniform in [lo, hi): 53 bits of one output.
  double in(DrawRange r) { return r.lo + (r.hi - r.lo) * static_cast<double>(rng_() >> 11) * 0x1p-53; }
  TermShape shape(const ShapeRanges& r) {
    TermShape t;
    t.levelDb = in(r.level);
    t.slopeDbPerGHz = in(r.slope);
    t.rippleDepth = in(r.ripple);
    t.ripplePeriodGHz = in(r.period);
    t.ripplePhase = in({-std::numbers::pi, std::numbers::pi});
    t.phase = in({-std::numbers::pi, std::numbers::pi});
    t.delayS = in(r.delayNs) * 1e-9;
    return t;
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace

constexpr double kNepersPerDb = std::numbers::ln10 / 20;  // 10^(dB/20) = e^(dB * ln 10 / 20)

Complex TermShape::at(double f) const {
  const double ghz = f / 1e9;
  const double ripple = 1 + rippleDepth * std::sin(2 * std::numbers::pi * ghz / ripplePeriodGHz + ripplePhase);
  const double gain = std::exp((levelDb + slopeDbPerGHz * ghz) * kNepersPerDb);
  return std::polar(gain * ripple, phase - 2 * std::numbers::pi * f * delayS);
}

ErrorModel::ErrorModel(std::uint64_t seed) {
  Draws d(seed);
  // Drawn port 1's six terms, then port 2's: the order the model has always been drawn in.
  for (int p = 0; p < 2; ++p)
    for (int kind = 0; kind < 6; ++kind) shapes_[2 * kind + p] = d.shape(kTermRanges[kind].ranges);
}

ErrorTerms ErrorModel::at(double f) const {
  ErrorTerms e;
  forEachTerm(e, [&](int k, Complex& v) { v = shapes_[k].at(f); });
  return e;
}

SweepTerms::SweepTerms(const ErrorModel& model, const std::vector<double>& frequencies, bool evenlySpaced)
    : model_(model), frequencies_(frequencies), even_(evenlySpaced && frequencies.size() > 1) {
  if (even_) stepHz_ = (frequencies.back() - frequencies.front()) / static_cast<double>(frequencies.size() - 1);
}

void SweepTerms::anchor(size_t i) {
  const double f = frequencies_[i];
  for (int k = 0; k < ErrorModel::kTerms; ++k) {
    const TermShape& t = model_.shape(k);
    Walker& w = walkers_[k];
    const double turn = 2 * std::numbers::pi / (t.ripplePeriodGHz * 1e9);
    w.ripple = std::polar(1.0, turn * f + t.ripplePhase);
    w.rippleStep = std::polar(1.0, turn * stepHz_);
    w.cable = std::polar(1.0, t.phase - 2 * std::numbers::pi * f * t.delayS);
    w.cableStep = std::polar(1.0, -2 * std::numbers::pi * stepHz_ * t.delayS);
    w.gain = std::exp((t.levelDb + t.slopeDbPerGHz * f / 1e9) * kNepersPerDb);
    w.gainStep = std::exp(t.slopeDbPerGHz * stepHz_ / 1e9 * kNepersPerDb);
    w.depth = t.rippleDepth;
  }
}

ErrorTerms SweepTerms::operator()(size_t i) {
  if (!even_) return model_.at(frequencies_[i]);
  if (i != next_ || i % 256 == 0) anchor(i);
  next_ = i + 1;
  ErrorTerms e;
  forEachTerm(e, [&](int k, Complex& v) {
    Walker& w = walkers_[k];
    v = w.gain * (1 + w.depth * w.ripple.imag()) * w.cable;
    w.ripple *= w.rippleStep;
    w.cable *= w.cableStep;
    w.gain *= w.gainStep;
  });
  return e;
}

std::span<const TermRanges> errorTermRanges() { return kTermRanges; }

}  // namespace sim
