// The cost of the error model per point: evaluating the analyser's 12 terms at a frequency, a raw
// reading through them, a full two-port correction, and a whole corrected sweep of a channel.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "analyser/state_file.h"
#include "calibration/error_model.h"
#include "instrument/instrument.h"
#include "scpi/block_encoding.h"
#include "storage/file_store.h"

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

// A state file as large as a file may be (a two-port calibration of about 26,000 points, each term
// needing all its digits): formatted, then written into a store in a directory (flushed to disk).
void stateFileAtTheLimit(benchmark::State& state) {
  sim::AnalyserState s = sim::AnalyserState::preset();
  sim::Calibration cal;
  cal.method = sim::CalMethod::TwoPort;
  cal.stimulus = {1e9, 2e9, static_cast<int>(state.range(0)), false};
  const sim::ErrorModel model(1);
  for (int i = 0; i < cal.stimulus.points; ++i) cal.terms.push_back(model.at(1e9 + i * 1e9 / cal.stimulus.points));
  cal.stimulus.points = static_cast<int>(cal.terms.size());
  s.channels[0].calibration = sim::CalibrationRef(std::move(cal));
  const std::string dir = "/tmp/vnasim-bench-" + std::to_string(::getpid());
  auto store = sim::FileStore::inDirectory(dir);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::optional<std::string> text = sim::writeStateFile(s, sim::kMaxFileBytes);
    if (!text) return state.SkipWithError("the state file passes the limit");
    bytes = text->size();
    if (!(*store)->write("at-limit.sta", *text)) return state.SkipWithError("not written");
  }
  if (!(*store)->remove("at-limit.sta")) state.SkipWithError("not removed");
  ::rmdir(dir.c_str());
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(stateFileAtTheLimit)->Arg(25'000)->Unit(benchmark::kMillisecond);

// A two-port calibration of 100,001 points (19.2 MB) stored as a calibration file and loaded back,
// through the commands, the store in memory: the time of each, one at a time.
void calibrationFileOfTheLargestSweep(benchmark::State& state) {
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  sim::Instrument inst(config);
  inst.execute("INIT:CONT OFF;:SENS:SWE:POIN 100001;:FORM REAL,64");
  std::vector<double> values;
  for (int i = 0; i < 100'001; ++i) values.insert(values.end(), {1e-3 * i / 100'001, 0.01});
  std::string block(values.size() * 8, '\0');
  std::memcpy(block.data(), values.data(), block.size());  // the default byte order is this machine's
  inst.execute("SENS:CORR:CDAT 'SRCMATCH',1,0," + sim::blockHeader(block.size()) + block);
  const bool store = state.range(0) == 0;
  if (!store) inst.execute("MMEM:STOR:CORR 1,'largest.cal'");
  for (auto _ : state) inst.execute(store ? "MMEM:STOR:CORR 1,'largest.cal'" : "MMEM:LOAD:CORR 1,'largest.cal'");
  if (inst.execute("SYST:ERR?") != "0,\"No error\"\n") state.SkipWithError("refused");
  state.SetLabel(store ? "store" : "load");
}
BENCHMARK(calibrationFileOfTheLargestSweep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
