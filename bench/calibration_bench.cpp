// The cost of the error model per point: evaluating the analyser's 12 terms at a frequency, a raw
// reading through them, a full two-port correction, and a whole corrected sweep of a channel.
#include <benchmark/benchmark.h>

#include "calibration/error_model.h"
#include "instrument/instrument.h"

namespace {

void termsAtAFrequency(benchmark::State& state) {
  const sim::ErrorModel model(1);
  double f = 1e9;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model.at(f));
    f += 1e3;
  }
}
BENCHMARK(termsAtAFrequency);

void rawReadingAndCorrection(benchmark::State& state) {
  const sim::ErrorTerms e = sim::ErrorModel(1).at(5e9);
  using C = std::complex<double>;
  const sim::SMatrix device{C(0.3, 0.2), C(0.5, -0.1), C(0.5, -0.1), C(-0.2, 0.1)};
  for (auto _ : state) benchmark::DoNotOptimize(sim::correctTwoPort(e, sim::rawReading(e, device)));
}
BENCHMARK(rawReadingAndCorrection);

// One channel, four traces, a new sweep each time (noise on), read corrected: points per second.
void correctedSweep(benchmark::State& state) {
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  config.noiseDb = -60;
  sim::Instrument inst(config);
  inst.execute("INIT:CONT OFF;:FORM REAL,64;:SENS:SWE:POIN " + std::to_string(state.range(0)));
  inst.execute("CALC:PAR:SDEF 'b','S21';:CALC:PAR:SDEF 'c','S12';:CALC:PAR:SDEF 'd','S22'");
  for (auto _ : state) benchmark::DoNotOptimize(inst.execute("INIT;:CALC:DATA:CALL? SDAT"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(correctedSweep)->Arg(10001)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
