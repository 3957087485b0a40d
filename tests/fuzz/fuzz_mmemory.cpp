// vnasim's file store and what it reads from it. The first byte picks what the rest is:
//   0: a state file, read, written back and read again (it must read back the same), then loaded
//      into an instrument through MMEMory and measured;
//   1: a file name, which the store must either refuse or keep as a plain name;
//   2: an MMEMory:DATA line's parameters (name and block), then the catalogue and a download.
#include <cstdint>
#include <string>

#include "analyser/state_file.h"
#include "instrument/instrument.h"
#include "storage/file_store.h"

namespace {

std::string block(const std::string& bytes) {
  const std::string length = std::to_string(bytes.size());
  return "#" + std::to_string(length.size()) + length + bytes;
}

void stateFile(const std::string& text) {
  const sim::Result<sim::AnalyserState> read = sim::readStateFile(text);
  if (!read) {
    if (read.failure().detail.empty()) __builtin_trap();  // a refusal always says why
    return;
  }
  const sim::AnalyserState& state = *read;
  const sim::Result<sim::AnalyserState> again = sim::readStateFile(sim::writeStateFile(state));
  if (!again || !(*again == state)) __builtin_trap();
  size_t work = 0;
  for (const sim::ChannelSettings& ch : state.channels) work += static_cast<size_t>(ch.points) * (ch.traces.size() + 1);
  if (work > 20000) return;  // bounded, and valid; measuring it would only take time
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  sim::Instrument inst(config);
  inst.execute("MMEM:DATA 's'," + block(text) + ";:MMEM:LOAD:STAT 1,'s'");
  if (inst.execute("SYST:ERR?") != "0,\"No error\"\n") __builtin_trap();  // what reads, loads
  inst.execute("INIT:CONT OFF;:INIT;*WAI;:CALC:DATA:ALL? FDAT;:CALC:MARK1:Y?;:CALC:MARK1:FUNC:EXEC BFIL");
  inst.execute("CALC:MARK:BWID:DATA?;:CONF:CHAN:CAT?;:DISP:WIND:CAT?;:MMEM:STOR:TRAC:CHAN 1,'t.s2p'");
}

void fileName(const std::string& name) {
  sim::FileStore store;
  const bool refused = !sim::checkFileName(name);
  const sim::Result<> r = store.write(name, "x");
  if (refused != (!r && r.failure().code == sim::kFileNameError)) __builtin_trap();
  if (refused) return;
  for (const char* never : {"/", "\\", "..", ":"})
    if (name.find(never) != std::string::npos) __builtin_trap();
  const sim::Result<std::string> back = store.read(name);
  if (!back.ok() || *back != "x" || store.list().size() != 1) __builtin_trap();
  if (!store.remove(name).ok() || !store.list().empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1 || size > 20000) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: stateFile(rest); break;
    case 1: fileName(rest); break;
    default: {
      sim::SimConfig config;
      config.sweepTimeScale = 0;
      sim::Instrument inst(config);
      inst.execute("MMEM:DATA " + rest);
      inst.execute("MMEM:CAT?");
      const size_t comma = rest.find(',');
      inst.execute("MMEM:DATA? " + rest.substr(0, comma));
      break;
    }
  }
  return 0;
}
