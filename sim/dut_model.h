#pragma once
// The device under test: a load at the end of a short lossy 50-ohm line. S11 follows from
// circuit theory, so |S11| <= 1 and the trace looks like a real one-port measurement.
#include <complex>
#include <cstdint>
#include <random>
#include <string_view>

namespace sim {

enum class LoadKind { SeriesRlc, ParallelRlc, Open, Short, Match };

bool parseLoadKind(std::string_view name, LoadKind& kind);

class DutModel {
 public:
  DutModel(LoadKind load, double noiseDb, std::uint64_t seed);
  std::complex<double> s11(double frequencyHz);  // with noise, if any

 private:
  std::complex<double> loadReflection(double frequencyHz) const;
  LoadKind load_;
  double noiseSigma_;  // per component; 0 without noise
  std::mt19937_64 rng_;
};

}  // namespace sim
