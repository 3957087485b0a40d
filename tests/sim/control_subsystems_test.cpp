// The control groups at the instrument, on a test clock: trigger states, the SCPI status
// registers and their place in the status byte, the sweep time, the RF output.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analyser/status_registers.h"
#include "instrument/instrument.h"

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

TEST(ScpiRegister, EdgesPassTheFiltersIntoTheEventRegister) {
  struct Step {
    const char* name;
    int positive, negative;
    std::vector<int> conditions;  // set one after the other
    int event;                    // latched afterwards
  };
  const Step steps[] = {
      {"rising edges by default", 0x7FFF, 0, {8, 0, 32}, 8 | 32},
      {"a level that stays is one edge", 0x7FFF, 0, {8, 8, 8}, 8},
      {"falling edges only", 0, 0x7FFF, {8, 40, 0}, 8 | 32},
      {"both edges of one bit only", 8, 8, {8, 0, 32, 0}, 8},
      {"no filter passes nothing", 0, 0, {8, 0, 8}, 0},
      {"bit 15 does not exist", 0x7FFF, 0, {0x8000 | 1}, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    sim::ScpiRegister r;
    r.positive = s.positive;
    r.negative = s.negative;
    for (int c : s.conditions) r.setCondition(c);
    r.enable = 0;
    EXPECT_FALSE(r.summary());
    r.enable = 0x7FFF;
    EXPECT_EQ(r.summary(), s.event != 0);
    EXPECT_EQ(r.takeEvent(), s.event);
    EXPECT_EQ(r.takeEvent(), 0);  // reading clears
  }
  sim::ScpiRegister r;
  r.enable = 5;
  r.positive = 1;
  r.negative = 2;
  r.event = 4;
  r.preset();
  EXPECT_EQ((r.enable << 16) | r.positive, 0x7FFF);
  EXPECT_EQ(r.negative, 0);
  EXPECT_EQ(r.event, 4);  // PRESet leaves the events
}

// One instrument, a clock the test moves, and a second connection for triggers.
struct Bench {
  sim::Instrument inst{config()};
  static sim::SimConfig config() {
    sim::SimConfig c;
    c.sweepTimeScale = 1;
    return c;
  }
  // 101 points at 10 kHz: 12.12 ms a sweep.
  Bench() { inst.execute("*RST;*CLS;:SWE:POIN 101;:BAND 10kHz"); }
  std::string at(double t, const std::string& line) { return inst.execute(line, t); }
};

constexpr double kSweep = 101 * (1e-4 + 20e-6);

TEST(Trigger, EachSourceStartsTheSweepItShould) {
  struct Case {
    const char* name;
    const char* setup;
    const char* trigger;  // sent at t = 1 (nothing: "")
    double opcAnswersAt;  // of a *OPC? sent at t = 0.5 after INIT at 0; kNever: not at all
    const char* errors;
  };
  const Case cases[] = {
      {"IMMediate sweeps at INIT", "TRIG:SOUR IMM", "", 0.5, ""},  // over before the query
      {"BUS waits for *TRG", "TRIG:SOUR BUS", "*TRG", 1 + kSweep, ""},
      {"BUS takes TRIGger:IMMediate too", "TRIG:SEQ:SOUR BUS", "TRIG", 1 + kSweep, ""},
      {"MANual is fired the same way", "TRIGger:SOURce MANual", "TRIG:SEQ:IMM", 1 + kSweep, ""},
      {"EXTernal never fires", "TRIG:SOUR EXT", "*TRG", kNever,
       "-211,\"Trigger ignored;the trigger source is EXTernal\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.at(0, std::string("INIT:CONT OFF;:") + c.setup + ";:INIT");
    sim::Conversation waiter;
    b.inst.receiveLine(waiter, "*OPC?");
    double answeredAt = 0.5;
    double next = b.inst.run(waiter, answeredAt);
    if (c.trigger[0]) b.at(1, c.trigger);
    if (waiter.out().empty()) {
      if (next == kNever) next = b.inst.run(waiter, 1);  // the trigger woke it
      answeredAt = next;
      if (std::isfinite(next)) b.inst.run(waiter, next);
    }
    if (std::isfinite(c.opcAnswersAt)) {
      EXPECT_NEAR(answeredAt, c.opcAnswersAt, 1e-9);
      ASSERT_EQ(waiter.out().size(), 1u);
      EXPECT_EQ(waiter.out().front().bytes, "1\n");
    } else {
      EXPECT_EQ(answeredAt, kNever);
      EXPECT_TRUE(waiter.out().empty());
    }
    std::string errors = b.at(2, "SYST:ERR:ALL?");
    EXPECT_EQ(errors, std::string(c.errors).empty() ? "0,\"No error\"\n" : c.errors);
  }
}

TEST(Trigger, TriggersWithNothingToStartAreIgnored) {
  Bench b;
  b.at(0, "*TRG");                               // IMMediate, continuous: nothing armed
  b.at(0, "INIT:CONT OFF;:TRIG:SOUR BUS;*TRG");  // BUS, nothing armed
  b.at(1, "INIT;*TRG;*TRG");                     // the second comes while sweeping
  b.at(1, "INIT");                               // still sweeping
  b.at(2, "INIT;INIT");                          // already armed
  EXPECT_EQ(b.at(3, "SYST:ERR:ALL?"),
            "-211,\"Trigger ignored;no sweep waits for a trigger\",-211,\"Trigger ignored;no sweep waits for a "
            "trigger\",-211,\"Trigger ignored;a sweep is running\",-213,\"Init ignored;a sweep is running\","
            "-213,\"Init ignored;a sweep is armed\"\n");
  EXPECT_EQ(b.at(3, "*ESR?"), "16\n");  // execution errors
}

TEST(Trigger, AbortAndResetEndAnArmedWait) {
  for (const char* ending : {"ABOR", "*RST", "TRIG:SOUR IMM", "INIT:CONT ON"}) {
    SCOPED_TRACE(ending);
    Bench b;
    b.at(0, "INIT:CONT OFF;:TRIG:SOUR EXT;:INIT");
    sim::Conversation waiter;
    b.inst.receiveLine(waiter, "*WAI;*OPC?");
    EXPECT_EQ(b.inst.run(waiter, 0), kNever);
    const auto events = b.inst.events();
    b.at(5, ending);
    EXPECT_NE(b.inst.events(), events);  // the waiter is woken
    b.inst.run(waiter, 5);
    ASSERT_EQ(waiter.out().size(), 1u);
    EXPECT_EQ(waiter.out().front().bytes, "1\n");
  }
}

TEST(Trigger, ContinuousWithBusSweepsOncePerTrigger) {
  sim::SimConfig config;
  config.noiseDb = -40;  // each sweep draws its own noise, so a new sweep shows
  sim::Instrument inst(config);
  inst.execute("*RST;:SWE:POIN 11;:FORM ASC;:TRIG:SOUR BUS", 0);
  const std::string first = inst.execute("CALC:DATA? SDATA", 1);
  EXPECT_EQ(inst.execute("CALC:DATA? SDATA", 10), first);  // no trigger: the trace holds
  EXPECT_EQ(inst.execute("STAT:OPER:COND?", 10), "32\n");
  inst.execute("*TRG", 10);
  EXPECT_EQ(inst.execute("STAT:OPER:COND?", 10), "8\n");
  const std::string second = inst.execute("CALC:DATA? SDATA", 10);  // waits for the sweep's end
  EXPECT_NE(second, first);
  EXPECT_EQ(inst.execute("CALC:DATA? SDATA", 20), second);
  EXPECT_EQ(inst.execute("STAT:OPER:COND?;:SYST:ERR?", 20), "32;0,\"No error\"\n");
}

TEST(StatusSubsystem, OperationBitsFollowTheSweepIntoTheStatusByte) {
  Bench b;
  EXPECT_EQ(b.at(0, "STAT:OPER:COND?"), "8\n");  // continuous IMMediate: always sweeping
  b.at(0, "INIT:CONT OFF;:TRIG:SOUR BUS;:STAT:OPER?;*CLS");
  EXPECT_EQ(b.at(0, "STAT:OPER:COND?;EVEN?"), "0;0\n");
  b.at(0, "STAT:OPER:ENAB 8;;*SRE 128;:STAT:OPER:NTR 8;PTR 32");
  b.at(0, "INIT");
  EXPECT_EQ(b.at(0.001, "STAT:OPER:COND?;;*STB?"), "32;0\n");  // armed; a waiting edge is not enabled
  b.at(1, "*TRG");
  EXPECT_EQ(b.at(1.001, "STAT:OPER:COND?;;*STB?"), "8;0\n");  // the rise of bit 3 is filtered out
  EXPECT_EQ(b.at(2, "STAT:OPER:COND?;;*STB?"), "0;192\n");    // its fall is latched: bit 7 and MSS
  EXPECT_EQ(b.at(2, "STAT:OPER?"), "40\n");                   // 32 rose, 8 fell; reading clears
  EXPECT_EQ(b.at(2, "*STB?;:STAT:OPER:EVEN?"), "0;0\n");
  b.at(3, "INIT;*TRG");
  b.at(4, "*CLS");  // clears the events of both registers
  EXPECT_EQ(b.at(4, "STAT:OPER?;:STAT:QUES?;;*STB?"), "0;0;0\n");
  b.at(4, "STAT:PRES");
  EXPECT_EQ(b.at(4, "STAT:OPER:ENAB?;PTR?;NTR?;:STAT:QUES:ENAB?;PTR?;NTR?"), "0;32767;0;0;32767;0\n");
  EXPECT_EQ(b.at(4, "SYST:ERR?"), "0,\"No error\"\n");
}

TEST(StatusSubsystem, QuestionablePowerWhileTheRfIsOff) {
  Bench b;
  b.at(0, "STAT:QUES:ENAB #H8;;*SRE 8");
  EXPECT_EQ(b.at(0, "OUTP?;:STAT:QUES:COND?;;*STB?"), "1;0;0\n");
  b.at(0, "OUTP OFF");
  EXPECT_EQ(b.at(0, "OUTP:STAT?;:STAT:QUES:COND?;;*STB?"), "0;8;72\n");  // bit 3 and MSS
  b.at(0, "OUTPut1:STATe ON");
  EXPECT_EQ(b.at(0, "STAT:QUES:COND?;EVEN?;EVEN?"), "0;8;0\n");
}

TEST(StatusSubsystem, RegisterValuesAndTheirErrors) {
  Bench b;
  EXPECT_EQ(b.at(0, "STAT:OPER:ENAB #B101;:STAT:OPER:ENAB?"), "5\n");
  EXPECT_EQ(b.at(0, "STAT:OPER:ENAB #Q17;:STAT:OPER:ENAB?"), "15\n");
  EXPECT_EQ(b.at(0, "STAT:QUES:PTR MAX;PTR?;NTR? MAX;NTR? DEF"), "32767;32767;0\n");
  b.at(0, "STAT:OPER:ENAB 32768");
  b.at(0, "STAT:OPER:ENAB #HG");
  b.at(0, "STAT:OPER:COND 1");
  EXPECT_EQ(b.at(0, "SYST:ERR:ALL?"),
            "-222,\"Data out of range;STAT:OPER:ENAB 32768\",-104,\"Data type error;#HG\","
            "-113,\"Undefined header;STAT:OPER:COND 1\"\n");
}

TEST(SweepTime, AutoFollowsTheSettingsAndASetTimeIsKeptAboveTheShortest) {
  Bench b;
  b.at(0, "INIT:CONT OFF");
  struct Step {
    const char* line;
    const char* replies;
  };
  const Step steps[] = {
      {"SWE:TIME?;TIME:AUTO?", "0.01212;1\n"},
      {"SWE:TIME? MIN;:SWE:TIME? MAX", "0.01212;86400\n"},
      {"SWE:TIME 2;:SWE:TIME?;TIME:AUTO?", "2;0\n"},                // setting a time turns AUTO off
      {"SWE:TIME 1ms;:SWE:TIME?", "0.01212\n"},                     // raised to the shortest
      {"SWE:TIME 500 MS;:SWE:POIN 10001;:SWE:TIME?", "1.20012\n"},  // the shortest grew past it
      {"SWE:POIN 101;:SWE:TIME?", "0.5\n"},
      {"SWE:TIME:AUTO ON;:SWE:TIME?", "0.01212\n"},
      {"SWE:TIME:AUTO OFF;:SWE:TIME?", "0.01212\n"},  // AUTO off keeps the time
      {"SWE:TIME 3;*RST;:SWE:TIME:AUTO?", "1\n"},
  };
  for (const Step& s : steps) EXPECT_EQ(b.at(0, s.line), s.replies) << s.line;
  EXPECT_EQ(b.at(0, "SYST:ERR?"), "0,\"No error\"\n");
  b.at(0, "SWE:TIME -1;:SWE:TIME 1 Hz");
  EXPECT_EQ(b.at(0, "SYST:ERR:ALL?"), "-222,\"Data out of range;SWE:TIME -1\",-131,\"Invalid suffix;1 Hz\"\n");
  // The sweep lasts what the time says.
  b.at(0, "INIT:CONT OFF;:SWE:TIME 2.5");
  sim::Conversation waiter;
  b.inst.receiveLine(waiter, "INIT;*OPC?");
  EXPECT_NEAR(b.inst.run(waiter, 10), 12.5, 1e-9);
}

TEST(RfOutput, OffShowsOnlyTheNoiseFloorAndOnGivesTheDeviceBack) {
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  sim::Instrument inst(config);
  inst.execute("*RST;:INIT:CONT OFF;:SWE:POIN 201;:INIT");
  const sim::DataReply on = inst.traceData(false);
  inst.execute("OUTP OFF;:INIT");
  const sim::DataReply off = inst.traceData(false);
  ASSERT_EQ(off.values.size(), 402u);
  double largest = 0;
  for (size_t i = 0; i < off.values.size(); i += 2)
    largest = std::max(largest, std::hypot(off.values[i], off.values[i + 1]));
  EXPECT_LT(largest, 0.01);
  EXPECT_GT(largest, 0);  // noise, not a made-up zero
  inst.execute("OUTP ON;:INIT");
  EXPECT_EQ(inst.traceData(false).values, on.values);
}

}  // namespace
