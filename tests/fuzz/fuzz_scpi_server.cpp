// vnasim's SCPI parsing and command dispatch: the input is a sequence of program lines.
#include <string>

#include "instrument/instrument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  sim::Instrument inst(config);
  std::string line;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      inst.execute(line);
      line.clear();
    } else {
      line += static_cast<char>(data[i]);
    }
  }
  inst.execute(line);
  return 0;
}
