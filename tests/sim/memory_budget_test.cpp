// The total memory budget: its charges, and what the instrument counts against it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "budget/memory_budget.h"
#include "instrument/instrument.h"
#include "instrument/line_assembler.h"

namespace {

using sim::MemoryBudget;
using sim::MemoryUse;

TEST(MemoryBudget, ChargesHoldTheirBytesUntilTheyGo) {
  MemoryBudget budget(1000);
  std::vector<std::string> told;
  budget.onRefusal([&](const std::string& line) { told.push_back(line); });
  {
    sim::Result<sim::MemoryCharge> a = budget.charge(MemoryUse::Channels, 600, "channel 1");
    ASSERT_TRUE(a);
    const sim::Result<sim::MemoryCharge> b = budget.charge(MemoryUse::Calibrations, 500, "calibration of channel 2");
    ASSERT_FALSE(b);
    EXPECT_EQ(b.failure().code, sim::kOutOfMemory);
    EXPECT_EQ(b.failure().detail, "calibration of channel 2 needs 500 bytes of CALIBRATIONS, 400 of 1000 left");
    ASSERT_EQ(told.size(), 1u);
    // What a change replaces makes room for it.
    EXPECT_TRUE(budget.room(MemoryUse::Channels, 500, "channel 1 again", 200));
    // Growing is refused whole; shrinking always goes.
    EXPECT_FALSE(budget.resize(*a, MemoryUse::Channels, 1001, "channel 1"));
    EXPECT_EQ(a->bytes(), 600u);
    ASSERT_TRUE(budget.resize(*a, MemoryUse::Channels, 1000, "channel 1"));
    EXPECT_EQ(budget.left(), 0u);
    a->shrinkTo(100);
    sim::MemoryCharge moved = std::move(*a);
    EXPECT_EQ(budget.used(MemoryUse::Channels), 100u);
    EXPECT_EQ(budget.used(), 100u);
  }
  EXPECT_EQ(budget.used(), 0u);  // the moved-from charge gave back nothing twice
  EXPECT_EQ(budget.left(), 1000u);
}

// An instrument whose budget leaves `room` bytes beyond what it sets aside and the *RST state.
struct Budgeted {
  explicit Budgeted(std::size_t room) : inst(config(room)) {}
  static sim::SimConfig config(std::size_t room) {
    sim::SimConfig c;
    c.sweepTimeScale = 0;
    c.memoryBudget = sim::kMaxUploadBytes + sim::kMaxStoreBytes + sim::channelBytes(201, 1) + 10'000 + room;
    return c;
  }
  std::size_t used(MemoryUse u) { return inst.memory().used(u); }
  std::string errors() {
    std::string all;
    for (std::string e; (e = inst.execute("SYST:ERR?")) != "0,\"No error\"\n";) all += e;
    return all;
  }
  sim::Instrument inst;
};

// The terms of a calibration of 201 points, written over the factory ones: a calibration of the
// channel's own.
std::string writeDirectivity(double re) {
  std::string line = "SENS:CORR:CDAT 'DIRECTIVITY',1,0";
  for (int i = 0; i < 201; ++i) line += "," + std::to_string(re) + ",0";
  return line;
}

TEST(MemoryBudget, ACommandThatWouldPassTheBudgetIsRefusedAndChangesNothing) {
  Budgeted b(3'000'000);
  const std::size_t held = b.inst.memory().used();
  // 100,001 points hold 12.8 MB of sweep data.
  b.inst.execute("SENS:SWE:POIN 100001");
  EXPECT_EQ(b.inst.execute("SENS:SWE:POIN?"), "201\n");
  EXPECT_EQ(b.errors().rfind("-225,\"Out of memory;channel 1 with 100001 points and 1 traces needs ", 0), 0u);
  EXPECT_EQ(b.inst.memory().used(), held);
  // 10,001 points fit; the standards of a calibration of them (2.2 MB kept, 0.64 MB each while it is
  // measured) do not all: those that do not are refused, and nothing is solved.
  b.inst.execute("SENS:SWE:POIN 10001;:SENS:CORR:COLL:METH:DEF 'c',TOSM,1,2");
  for (const char* s : {"OPEN,1", "SHOR,1", "MATC,1", "OPEN,2", "SHOR,2", "MATC,2", "THR,1,2"})
    b.inst.execute(std::string("SENS:CORR:COLL:SEL ") + s);
  b.inst.execute("SENS:CORR:COLL:SAVE:SEL");
  const std::string refused = b.errors();
  EXPECT_EQ(refused.rfind("-225,\"Out of memory;MATCH of channel 1 needs 640240 bytes of ACQUISITIONS, ", 0), 0u)
      << refused;
  EXPECT_NE(refused.find("\n-200,\"Execution error;MATCH on port 2 not measured\"\n"), std::string::npos) << refused;
  EXPECT_EQ(b.used(MemoryUse::Calibrations), 0u);
  // A standard measured again takes the place of the one it replaces.
  const std::size_t standards = b.used(MemoryUse::Acquisitions);
  b.inst.execute("SENS:CORR:COLL:SEL OPEN,1");
  EXPECT_EQ(b.errors(), "");
  EXPECT_EQ(b.used(MemoryUse::Acquisitions), standards);
  b.inst.execute("SENS:CORR:COLL:DEL;:SENS:CORR:COLL:SAVE:SEL");
  EXPECT_EQ(b.used(MemoryUse::Acquisitions), 0u);
  EXPECT_EQ(
      b.inst.execute("SYST:MEM?")
          .rfind(std::to_string(b.inst.memory().used()) + "," + std::to_string(b.inst.memory().left()) + ",\"CHANNELS,",
                 0),
      0u);
}

TEST(MemoryBudget, ACalibrationSharedBySavedStatesIsCountedOnceUntilItsLastHolderGoes) {
  Budgeted b(1'000'000);
  const std::size_t one = sim::calibrationBytes(201);
  b.inst.execute(writeDirectivity(0.1));
  for (int n = 0; n < sim::kSavedStates; ++n) b.inst.execute("*SAV " + std::to_string(n));
  EXPECT_EQ(b.errors(), "");
  EXPECT_EQ(b.used(MemoryUse::Calibrations), one);
  EXPECT_GT(b.used(MemoryUse::SavedStates), 0u);
  // A changed term is a calibration of its own; the registers keep the old one.
  b.inst.execute(writeDirectivity(0.2));
  b.inst.execute("*SAV 0");
  EXPECT_EQ(b.used(MemoryUse::Calibrations), 2 * one);
  for (int n = 1; n < sim::kSavedStates; ++n) b.inst.execute("*SAV " + std::to_string(n));
  EXPECT_EQ(b.used(MemoryUse::Calibrations), one);
  // A state file's calibration is a new one, counted when it is loaded.
  b.inst.execute("MMEM:STOR:STAT 1,'s.sta'");
  b.inst.execute("*RST");
  EXPECT_EQ(b.used(MemoryUse::Calibrations), one);  // the registers'
  b.inst.execute("MMEM:LOAD:STAT 1,'s.sta'");
  EXPECT_EQ(b.used(MemoryUse::Calibrations), 2 * one);
  b.inst.execute("*RCL 3");
  EXPECT_EQ(b.used(MemoryUse::Calibrations), one);
  // So is a calibration file's.
  b.inst.execute("MMEM:STOR:CORR 1,'c.cal';:MMEM:LOAD:CORR 1,'c.cal'");
  EXPECT_EQ(b.used(MemoryUse::Calibrations), 2 * one);
  EXPECT_EQ(b.errors(), "");
}

TEST(MemoryBudget, AStateThatWouldNotFitInPlaceOfTheOneHeldIsRefusedWhole) {
  Budgeted b(4'000'000);
  // 10,001 points with a calibration of its own: 1.3 MB and 1.9 MB. A register keeps that
  // calibration; the state file's copy of it would be a second one.
  b.inst.execute("SENS:SWE:POIN 10001");
  std::string line = "SENS:CORR:CDAT 'DIRECTIVITY',1,0";
  for (int i = 0; i < 10001; ++i) line += ",0.1,0";
  b.inst.execute(line);
  b.inst.execute("MMEM:STOR:STAT 1,'big.sta'");
  b.inst.execute("*SAV 0");
  b.inst.execute("SENS:FREQ:STAR 1GHz");
  EXPECT_EQ(b.errors(), "");
  const std::size_t held = b.inst.memory().used();
  b.inst.execute("MMEM:LOAD:STAT 1,'big.sta'");
  EXPECT_EQ(b.errors().rfind("-225,\"Out of memory;a state of 1 channel needs ", 0), 0u);
  EXPECT_EQ(b.inst.execute("SENS:FREQ:STAR?"), "1000000000\n");
  EXPECT_EQ(b.inst.memory().used(), held);
  // The register's state shares what is held: it fits.
  b.inst.execute("*RCL 0");
  EXPECT_EQ(b.errors(), "");
  EXPECT_EQ(b.inst.execute("SENS:FREQ:STAR?"), "100000\n");
}

TEST(MemoryBudget, AStateRecalledTakesThePlaceOfTheChannelsAndStandardsItReplaces) {
  Budgeted b(3'000'000);
  b.inst.execute("SENS:SWE:POIN 10001");
  b.inst.execute("CONF:CHAN2 ON");
  b.inst.execute("SENS2:SWE:POIN 10001");
  b.inst.execute("*SAV 1");
  b.inst.execute("CONF:CHAN2 OFF");
  b.inst.execute("SENS:CORR:COLL:METH:DEF 'c',FOP,1");
  for (const char* s : {"OPEN,1", "SHOR,1", "MATC,1"}) b.inst.execute(std::string("SENS:CORR:COLL:SEL ") + s);
  EXPECT_EQ(b.errors(), "");
  b.inst.execute("*RCL 1");
  EXPECT_EQ(b.errors(), "");
  EXPECT_EQ(b.inst.execute("SENS2:SWE:POIN?"), "10001\n");
  EXPECT_EQ(b.used(MemoryUse::Acquisitions), 0u);
}

TEST(MemoryBudget, AnUploadWaitingToRunHoldsTheUploadAllowanceUntilItRunsOrGoes) {
  const std::size_t before = sim::uploadBytesHeld();
  const std::string line = "MMEM:DATA 'f',#6100000" + std::string(100'000, 'x');
  sim::LineAssembler in(64 * 1024);
  {
    sim::Conversation conv;
    auto queue = [&](std::string l) { conv.addLine(std::move(l)); };
    in.feed(line + "\n", queue, [] {});
    EXPECT_EQ(sim::uploadBytesHeld(), before + line.size());
    EXPECT_EQ(conv.takeLine(), line);
    EXPECT_EQ(sim::uploadBytesHeld(), before);
    in.feed(line + "\n", queue, [] {});
    conv.clear();
    EXPECT_EQ(sim::uploadBytesHeld(), before);
    in.feed(line + "\n", queue, [] {});
  }
  EXPECT_EQ(sim::uploadBytesHeld(), before);
}

}  // namespace
