#pragma once
// Tables of SCPI dialogues for the simulator's instrument: lines in, replies and the error queue
// out, each case on an instrument of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/instrument.h"

namespace scpi_cases {

inline std::string errorsLeft(sim::Instrument& inst) {
  std::string all;
  for (int i = 0; i < 20; ++i) {
    std::string e = inst.execute("SYST:ERR?");
    if (e == "0,\"No error\"\n") break;
    all += e;
  }
  return all;
}

struct Case {
  const char* name;
  std::vector<const char*> lines;
  const char* replies;  // everything answered, in order
  const char* errors;   // the error queue afterwards, oldest first
};

inline void runCases(const std::vector<Case>& cases, const sim::SimConfig& base = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimConfig config = base;
    config.sweepTimeScale = 0;
    sim::Instrument inst(config);
    std::string replies;
    for (const char* line : c.lines) replies += inst.execute(line);
    EXPECT_EQ(replies, c.replies);
    EXPECT_EQ(errorsLeft(inst), c.errors);
  }
}

}  // namespace scpi_cases
