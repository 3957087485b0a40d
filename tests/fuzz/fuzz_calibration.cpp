// A calibration's error terms from outside: the values of a CDATa write (a block in every data
// format and byte order, or the parameters after a term's name and ports), the corrected traces
// they make, and the state file that carries them. The input's first line is a CDATa write's
// parameters; the rest is a block of values.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "instrument/instrument.h"
#include "scpi/block_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (sim::DataFormat f : {sim::DataFormat::Ascii, sim::DataFormat::Real32, sim::DataFormat::Real64})
    for (bool swapped : {false, true})
      if (sim::decodeValues(input, f, swapped).ok() != (input.size() % (f == sim::DataFormat::Real32 ? 4 : 8) == 0))
        __builtin_trap();

  sim::SimConfig config;
  config.sweepTimeScale = 0;
  sim::Instrument inst(config);
  inst.execute("SENS:SWE:POIN 3;:CALC:PAR:SDEF 'b','S21';:FORM REAL,32");
  const size_t lf = input.find('\n');
  const std::string first = input.substr(0, lf);
  const std::string rest = lf == std::string::npos ? std::string() : input.substr(lf + 1);
  inst.execute("SENS:CORR:CDAT " + first);
  inst.execute("SENS:CORR:CDAT 'SRCMATCH',1,0," + sim::blockHeader(rest.size()) + rest);
  inst.execute("FORM:BORD NORM;:SENS:CORR:CDAT 'TRANSTRACK',2,1," + sim::blockHeader(rest.size()) + rest);
  inst.execute("FORM ASC;:CALC:DATA:CALL? SDAT;:CALC:DATA:CALL? FDAT;:SENS:CORR:CDAT? 'ISOLATION',1,2");
  // What was written survives a state file; a stimulus changed sets it aside.
  const std::string before = inst.execute("SENS:CORR:CDAT? 'SRCMATCH',1,0");
  inst.execute("MMEM:STOR:STAT 1,'s';*RST;:MMEM:LOAD:STAT 1,'s'");
  if (inst.execute("SENS:CORR:CDAT? 'SRCMATCH',1,0") != before) __builtin_trap();
  inst.execute("SENS:SWE:POIN 4;:SENS:CORR ON;:STAT:QUES:COND?;:SENS:CORR:CDAT? 'SRCMATCH',1,0");
  return 0;
}
