// A calibration file from outside (MMEMory:LOAD:CORRection reads what a client uploaded): the
// reader takes any bytes without crashing, what it accepts writes back as the same bytes, and a
// file loaded into a channel either becomes its calibration whole or leaves it as it was.
#include <cstdint>
#include <string>

#include "calibration/calibration_file.h"
#include "instrument/instrument.h"
#include "scpi/block_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const sim::Result<sim::Calibration> cal = sim::readCalibrationFile(input);
  if (cal && sim::writeCalibrationFile(*cal) != input) __builtin_trap();

  sim::SimConfig config;
  config.sweepTimeScale = 0;
  sim::Instrument inst(config);
  inst.execute("INIT:CONT OFF;:SENS:SWE:POIN 3;:FORM REAL,64");
  inst.execute("MMEM:DATA 'f.cal'," + sim::blockHeader(input.size()) + input + ";:MMEM:LOAD:CORR 1,'f.cal'");
  const std::string error = inst.execute("SYST:ERR?");
  const bool loaded = error == "0,\"No error\"\n";
  // Loaded: the channel's calibration is the file's, and stores back as the same bytes.
  if (loaded != (cal && cal->stimulus == sim::Stimulus{1e5, 2e10, 3, false})) __builtin_trap();
  if (loaded) {
    inst.execute("MMEM:STOR:CORR 1,'g.cal'");
    if (inst.execute("MMEM:DATA? 'g.cal'") != sim::blockHeader(input.size()) + input + "\n") __builtin_trap();
  }
  return 0;
}
