// The simulator as a whole test script sees it: several channels, markers, saved states, the
// display set-up and the file store, through SCPI.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "instrument/instrument.h"
#include "scpi_cases.h"

namespace {

using scpi_cases::Case;

// Each entry gives a name, the lines sent, the replies in order and the errors left in the queue.
// A line without a query adds nothing to the replies, and a refused query adds only its error. The
// expected texts assume that a case starts with channel 1 alone, holding the trace Trc1 on S11,
// whatever the case before it did. A new channel starts without a trace, which is why
// CALC2:PAR:CAT? lists only what the case itself defined. The suffix of a catalogue query does not
// matter: CONF:CHAN7:CAT? lists the channels although there is no channel 7.
const std::vector<Case> kChannelCases = {
    {"channels are made, named, listed and deleted",
     {"CONF:CHAN3 ON", "CONF:CHAN:CAT?", "CONF:CHAN3:NAME 'Refl a'", "CONF:CHAN3:NAME?", "CONF:CHAN7:CAT?",
      "CONF:CHAN3?;CHAN2?", "CONF:CHAN3 OFF", "CONF:CHAN:CAT?", "CONF:CHAN1 OFF", "CONF:CHAN17 ON", "CONF:CHAN2:NAME?"},
     "\"1,Ch1,3,Ch3\"\n\"Refl a\"\n\"1,Ch1,3,Refl a\"\n1;0\n\"1,Ch1\"\n",
     "-221,\"Settings conflict;channel 1 is the only channel\"\n-114,\"Header suffix out of range;CONF:CHAN17 ON\"\n"
     "-221,\"Settings conflict;no channel 2\"\n"},
    {"each channel keeps its settings; a header without a suffix addresses the active channel",
     {"CONF:CHAN2 ON", "SENS2:FREQ:STAR 1GHz;:SENS2:SWE:POIN 11;:SOUR2:POW -20", "SENS:FREQ:STAR?;:SWE:POIN?",
      "INST:NSEL 2", "FREQ:STAR?;:SWE:POIN?;:SOUR:POW?;:INST:NSEL?", "SENS1:FREQ:STAR?", "INST:NSEL 4",
      "SENS4:SWE:POIN 3", "CALC3:PAR:CAT?"},
     "100000;201\n1000000000;11;-20;2\n100000\n",
     "-222,\"Data out of range;no channel 4\"\n-114,\"Header suffix out of range;SENS4:SWE:POIN 3 (no channel 4)\"\n"
     "-114,\"Header suffix out of range;CALC3:PAR:CAT? (no channel 3)\"\n"},
    {"trace names are unique over all channels; a channel's traces go with it",
     {"CONF:CHAN2 ON", "CALC2:PAR:SDEF 'Trc1','S21'", "CALC2:PAR:SDEF 'T2','S21'", "CALC2:PAR:DEF 'T3',S22",
      "CALC2:PAR:CAT?", "CALC:PAR:CAT?", "CALC:PAR:SEL 'T2'", "CALC2:DATA:CALL:CAT?", "CONF:CHAN2 OFF",
      "CALC:PAR:DEF 'T2',S11", "CALC:PAR:CAT?"},
     "\"T2,S21,T3,S22\"\n\"Trc1,S11\"\n\"T2,T3\"\n\"Trc1,S11,T2,S11\"\n",
     "-221,\"Settings conflict;trace Trc1 exists\"\n-221,\"Settings conflict;trace T2 is in channel 2\"\n"},
    {"deleting every trace, or one channel's",
     {"CONF:CHAN2 ON", "CALC2:PAR:SDEF 'T2','S21'", "CALC2:PAR:DEL:CALL", "CALC2:PAR:CAT?;:CALC1:PAR:CAT?",
      "CALC2:PAR:SDEF 'T2','S21'", "CALC:PAR:DEL:ALL", "CALC2:PAR:CAT?;:CALC1:PAR:CAT?", "CALC2:DATA:CALL? SDAT",
      "CALC:DATA:ALL? FDAT"},
     "\"\";\"Trc1,S11\"\n\"\";\"\"\n",
     "-221,\"Settings conflict;channel 2 has no trace\"\n-221,\"Settings conflict;no trace\"\n"},
    {"the INITiate scope, the sweep spacing and the running average's count",
     {"INIT:SCOP?", "INIT:IMM:SCOP SING", "INIT:SCOP?", "SENS:SWE:SPAC LOG", "SWE:TYPE?;SPAC?", "*RST",
      "INIT:SCOP?;:SWE:SPAC?", "INIT:SCOP NONE", "SENS:AVER:COUN:CURR?", "INIT:CONT OFF;:AVER ON;:AVER:COUN 4",
      "INIT;*WAI", "AVER:COUN:CURR?", "INIT;*WAI;:INIT;*WAI;:INIT;*WAI;:INIT;*WAI", "AVER:COUN:CURR?", "AVER:CLE",
      "AVER:COUN:CURR?"},
     "ALL\nSING\nLOG;LOG\nALL;LIN\n0\n1\n4\n0\n",
     "-224,\"Illegal parameter value;NONE\"\n"},
    {"INITiate: a channel, or with the scope ALL every channel in single-sweep mode",
     {"CONF:CHAN2 ON", "INIT2", "INIT2:CONT OFF", "INIT2;*WAI", "INIT", "INIT:CONT OFF", "INIT;*OPC?",
      "INIT:CONT ON;:INIT2:CONT ON", "INIT"},
     "1\n",
     "-213,\"Init ignored;continuous sweep is on\"\n-213,\"Init ignored;continuous sweep is on\"\n"},
    {"the display set-up is kept, and follows the traces",
     {"DISP:WIND:CAT?",
      "DISP:WIND2:TRAC1:FEED 'Trc1'",
      "DISP:WIND2:STAT ON",
      "DISP:WIND2:TRAC2:FEED 'Trc1'",
      "DISP:WIND2:TRAC2:FEED?",
      "DISP:WIND2:TRAC1:FEED 'zz'",
      "DISP:WIND2:CAT?",
      "DISP:WIND2?;WIND3?",
      "CALC:PAR:DEL 'Trc1'",
      "DISP:WIND:CAT?;:DISP:WIND2:CAT?",
      "DISP:WIND2:TRAC2:DEL",
      "DISP:WIND2:STAT OFF",
      "DISP:WIND2?",
      "DISP:WIND17:STAT ON",
      "DISP:WIND1:TRAC33:FEED 'x'",
      "SYST:DISP:UPD OFF",
      "SYST:DISP:UPD ONCE",
      "SYST:DISP:UPD?",
      "*RST",
      "SYST:DISP:UPD?;:DISP:WIND:CAT?"},
     "\"1,Trc1\"\n\"Trc1\"\n\"2,Trc1\"\n1;0\n\"\";\"\"\n0\n0\n1;\"1,Trc1\"\n",
     "-221,\"Settings conflict;no window 2\"\n-224,\"Illegal parameter value;no trace zz\"\n"
     "-221,\"Settings conflict;window 2 has no trace 2\"\n"
     "-114,\"Header suffix out of range;DISP:WIND17:STAT ON\"\n"
     "-114,\"Header suffix out of range;DISP:WIND1:TRAC33:FEED 'x'\"\n"},
    {"markers: state, position and their errors",
     {"CALC:MARK?", "CALC:MARK1:Y?", "CALC:MARK2 ON", "CALC:MARK2:X?", "CALC:MARK2:X 1GHz",
      "CALC:MARK2:X?;:CALC:MARK2?", "CALC:MARK3:X 30GHz", "CALC:MARK11 ON", "CALC:MARK2:AOFF", "CALC:MARK2?",
      "CALC:MARK:BWID?", "CALC:MARK:BWID:DATA?", "CALC:MARK:FUNC:EXEC SIDEWAYS", "CALC:MARK:TARG 1e9",
      "CALC:MARK:FUNC:EXEC TARG", "CALC:MARK:TARG?", "CALC:PAR:DEL:ALL", "CALC:MARK1 ON"},
     "0\n10000050000\n1000000000;1\n0\n3\n1000000000\n",
     "-221,\"Settings conflict;marker 1 is off\"\n-222,\"Data out of range;CALC:MARK3:X 30GHz\"\n"
     "-114,\"Header suffix out of range;CALC:MARK11 ON\"\n"
     "-221,\"Settings conflict;no BFILter search on marker 1\"\n-224,\"Illegal parameter value;SIDEWAYS\"\n"
     "-200,\"Execution error;the trace does not reach the target 1000000000\"\n"
     "-221,\"Settings conflict;no trace selected\"\n"},
    {"saved states: every setting comes back, and an empty register is an error",
     {"*RCL 3", "*SAV 10", "CONF:CHAN2 ON;:CONF:CHAN2:NAME 'Tx'", "CALC2:PAR:SDEF 'T2','S21';:CALC2:PAR:SEL 'T2'",
      "SENS2:SWE:POIN 11;:INST:NSEL 2;:FORM REAL,32;:CALC2:FORM SMIT;:CALC2:MARK3:X 5GHz",
      "INIT:SCOP SING;:DISP:WIND2:STAT ON;:DISP:WIND2:TRAC1:FEED 'T2'", "*SAV 4", "*RST", "*RCL 4",
      "CONF:CHAN:CAT?;:INST:NSEL?;:SENS2:SWE:POIN?;:FORM?;:CALC2:FORM?;:CALC2:MARK3:X?;:INIT:SCOP?", "DISP:WIND2:CAT?",
      "*RST", "*RCL 4", "CALC2:PAR:CAT?"},
     "\"1,Ch1,2,Tx\";2;11;REAL,32;SMIT;5000000000;SING\n\"1,T2\"\n\"T2,S21\"\n",
     "-200,\"Execution error;no state saved in register 3\"\n-222,\"Data out of range;*SAV 10\"\n"},
};

TEST(Channels, RepliesAndQueuedErrors) { scpi_cases::runCases(kChannelCases); }

// The catalogue replies with the bytes used, the bytes free and then name,,size for the files.
// After a.bin (5 bytes) and b (3 bytes) that is 8 used and 67108864 - 8 = 67108856 free. In
// #15ab\nc; the length is one digit long and counts five bytes, so the line feed and the semicolon
// are data and must not end the command. #0 has no length and runs to the end of the line; such a
// file is read back with a counted header, #13xyz. The refused names are followed by a catalogue
// query to show that nothing was stored.
const std::vector<Case> kFileStoreCases = {
    {"files in and out, the catalogue, deleting",
     {"MMEM:CAT?", "MMEM:DATA 'a.bin',#15ab\nc;", "MMEM:DATA 'b',#0xyz", "MMEM:CAT?", "MMEM:DATA? 'a.bin'",
      "MMEM:DATA? 'b'", "MMEM:DEL 'a.bin'", "MMEM:DEL 'a.bin'", "MMEM:DATA? 'a.bin'", "MMEM:CAT?"},
     "0,67108864\n8,67108856,\"a.bin,,5\",\"b,,3\"\n#15ab\nc;\n#13xyz\n3,67108861,\"b,,3\"\n",
     "-256,\"File name not found;no file a.bin\"\n-256,\"File name not found;no file a.bin\"\n"},
    {"a name that is not a plain file name touches nothing",
     {"MMEM:DATA '../a',#11x", "MMEM:DATA 'd/a',#11x", "MMEM:DATA 'd\\a',#11x", "MMEM:DATA 'C:a',#11x",
      "MMEM:DATA 'con.txt',#11x", "MMEM:DATA '.hidden',#11x", "MMEM:DATA '',#11x", "MMEM:DATA 'a\tb',#11x",
      "MMEM:DATA? 'a..b'", "MMEM:DEL 'x/'", "MMEM:CAT?"},
     "0,67108864\n",
     "-257,\"File name error;'/' in file name: a store file name has no path\"\n"
     "-257,\"File name error;'/' in file name: a store file name has no path\"\n"
     "-257,\"File name error;'\\' in file name: a store file name has no path\"\n"
     "-257,\"File name error;':' in file name: a store file name has no path\"\n"
     "-257,\"File name error;file name is a device name\"\n-257,\"File name error;file name starts with '.'\"\n"
     "-257,\"File name error;empty file name\"\n-257,\"File name error;control character in file name\"\n"
     "-257,\"File name error;'..' in file name\"\n"
     "-257,\"File name error;'/' in file name: a store file name has no path\"\n"},
    {"state files: stored, loaded, and a file that is not one refused with the state unchanged",
     {"SENS:SWE:POIN 11;:CALC:MARK2:X 2GHz", "MMEM:STOR:STAT 1,'s.sta'", "*RST", "MMEM:DATA 'bad.sta',#15hello",
      "MMEM:LOAD:STAT 1,'bad.sta'", "SWE:POIN?", "MMEM:LOAD:STAT 1,'s.sta'", "SWE:POIN?;:CALC:MARK2:X?",
      "MMEM:LOAD:STAT 2,'s.sta'", "MMEM:LOAD:STAT 1,'none'", "MMEM:STOR:STAT 1"},
     "201\n11;2000000000\n",
     "-250,\"Mass storage error;bad.sta: line 1: the last line has no line end\"\n"
     "-222,\"Data out of range;MMEM:LOAD:STAT 2,'s.sta'\"\n-256,\"File name not found;no file none\"\n"
     "-109,\"Missing parameter;MMEM:STOR:STAT 1\"\n"},
    {"Touchstone export: a file name that fits the channel's traces",
     {"MMEM:STOR:TRAC:CHAN 1,'x.txt'", "MMEM:STOR:TRAC:CHAN 3,'x.s1p'", "CALC:PAR:DEF 'T',S21",
      "MMEM:STOR:TRAC:CHAN 1,'x.s1p'", "MMEM:STOR:TRAC:CHAN 1,'x.s2p'", "MMEM:DATA? 'x.s1p'", "MMEM:DEL 'x.s2p'"},
     "",
     "-257,\"File name error;a Touchstone file name ends in .s1p or .s2p\"\n-222,\"Data out of range;no channel 3\"\n"
     "-221,\"Settings conflict;channel 1 measures two ports: name a .s2p file\"\n"
     "-256,\"File name not found;no file x.s1p\"\n"},
};

TEST(FileStoreCommands, RepliesAndQueuedErrors) { scpi_cases::runCases(kFileStoreCases); }

// ---- sweeps of several channels --------------------------------------------------------------------

std::string at(sim::Instrument& inst, double t, const std::string& line) { return inst.execute(line, t); }

// The test passes explicit times to one instrument, so they must not run backwards from one line
// to the next. With the scope ALL the two sweeps take 24.12 + 1.32 = 25.44 ms together, and the
// probes at 25 and 26 ms lie just before and just after that end.
TEST(Channels, SweepsOfAllChannelsRunOneAfterAnotherAndCompletionWaitsForAll) {
  sim::SimConfig config;
  // The default configuration is used on purpose: the times below hold only if sweeps take their
  // real duration, unlike the tests further down that set the time scale to 0.
  sim::Instrument inst(config);
  // Channel 1: 201 points at 10 kHz, 24.12 ms; channel 2: 11 points, 1.32 ms.
  at(inst, 0, "INIT:CONT OFF;:CONF:CHAN2 ON;:INIT2:CONT OFF;:SENS2:SWE:POIN 11;*CLS");
  // *OPC replies nothing; it sets bit 0 of the event status register once the pending sweeps are
  // over. The *CLS in the line before has emptied that register, so the 0 and the 1 read below can
  // come only from this command.
  at(inst, 0, "INIT;*OPC");
  // At 25 ms channel 1 has been done for 0.88 ms, so bit 3 (value 8) can be set only because
  // channel 2 is still sweeping. Sweeps running side by side would have ended at 24.12 ms and
  // given 0.
  EXPECT_EQ(at(inst, 0.025, "STAT:OPER:COND?"), "8\n");  // channel 2 after channel 1
  EXPECT_EQ(at(inst, 0.025, "*ESR?"), "0\n");
  EXPECT_EQ(at(inst, 0.026, "STAT:OPER:COND?"), "0\n");
  EXPECT_EQ(at(inst, 0.026, "*ESR?"), "1\n");
  // The scope SINGle, or a channel suffix, sweeps one channel; reading another starts nothing.
  at(inst, 1, "INIT:SCOP SING;:INIT");
  // Channel 1 alone ends at 1.02412 s. Had INIT started channel 2 as well, the end would be
  // 1.02544 s and this probe would still read 8.
  EXPECT_EQ(at(inst, 1.0245, "STAT:OPER:COND?"), "0\n");
  // The suffix picks channel 2, whose 11 points are over 1.32 ms later.
  at(inst, 2, "INIT2");
  // Channel 1 is idle and its old data is returned; the binary reply itself is not looked at. Were
  // this read to start a sweep of channel 1, the instrument would still be busy at 2.002 s, where
  // the test expects 0.
  at(inst, 2, "FORM REAL,64;:CALC1:DATA? SDAT");
  EXPECT_EQ(at(inst, 2.0001, "STAT:OPER:COND?"), "8\n");
  EXPECT_EQ(at(inst, 2.002, "STAT:OPER:COND?"), "0\n");
  // ABORt ends every channel's sweep.
  at(inst, 3, "INIT:SCOP ALL;:INIT");
  // One millisecond into 25.44 ms, channel 1 is sweeping and channel 2 has yet to start. The
  // condition must drop to 0 at this same instant, so both the running sweep and the waiting one
  // are gone.
  at(inst, 3.001, "ABOR");
  EXPECT_EQ(at(inst, 3.001, "STAT:OPER:COND?"), "0\n");
}

// ---- reading several traces at once --------------------------------------------------------------

std::vector<double> numbers(const std::string& reply) {
  std::vector<double> v;
  std::stringstream in(reply);
  // The last item still carries the reply's line feed; std::stod stops in front of it. An empty
  // reply gives an empty vector, while an item that does not begin with a number makes std::stod
  // throw and the test fail.
  for (std::string item; std::getline(in, item, ',');) v.push_back(std::stod(item));
  return v;
}

// The replies for a whole channel, and for all channels, are compared with the same traces read
// one at a time, so the order of the traces is checked together with their values.
TEST(Channels, OneQueryReadsEveryTraceOfAChannelOrOfAll) {
  sim::SimConfig config;
  // With a time scale of 0 a sweep takes no time, so the lines can be sent without a clock and
  // still read complete data.
  config.sweepTimeScale = 0;
  config.builtIn = sim::DeviceKind::BandPass;
  sim::Instrument inst(config);
  // The two traces of channel 1 get different formats so that the combined FDAT reply must use the
  // format of the trace it is reading, not that of the selected one: b is selected and shows SMIT,
  // Trc1 keeps MLOG.
  inst.execute("SWE:POIN 5;:CALC:PAR:DEF 'b',S21;:CALC:PAR:SEL 'b';:CALC:FORM SMIT;:CONF:CHAN2 ON");
  // Channel 2 gets a different number of points, which makes a mix-up of the channels show in the
  // length of the replies. STOP continues the header path SENS2:FREQ and so belongs to channel 2.
  inst.execute("CALC2:PAR:DEF 'c',S22;:SENS2:SWE:POIN 3;:SENS2:FREQ:STAR 1e9;STOP 3e9");
  std::string expected;
  // Builds the expected reply by selecting and reading the traces in the order they were defined.
  // The second execution serves only to find the length without the line feed, so that the parts
  // can be joined with commas.
  for (const char* read : {"CALC:PAR:SEL 'Trc1';:CALC:DATA? FDAT", "CALC:PAR:SEL 'b';:CALC:DATA? FDAT"})
    expected += (expected.empty() ? "" : ",") + inst.execute(read).substr(0, inst.execute(read).size() - 1);
  const std::string channel1 = inst.execute("CALC1:DATA:CALL? FDAT");
  EXPECT_EQ(numbers(channel1), numbers(expected));
  EXPECT_EQ(numbers(channel1).size(), 5u + 10u);  // MLOG: one value a point; SMIT: two
  const std::string channel2 = inst.execute("CALC2:DATA:CALL? SDAT");
  // The three points of trace c, a real and an imaginary part for each.
  EXPECT_EQ(numbers(channel2).size(), 6u);
  // The channels come in ascending order: 2 traces x 5 points x 2 values from channel 1, then 6
  // values from channel 2, 26 in all.
  const std::vector<double> all = numbers(inst.execute("CALC:DATA:ALL? SDAT"));
  std::vector<double> both = numbers(inst.execute("CALC1:DATA:CALL? SDAT"));
  for (double v : numbers(channel2)) both.push_back(v);
  EXPECT_EQ(all, both);
  // As a block, like CALCulate:DATA?.
  const std::string block = inst.execute("FORM REAL,64;:CALC:DATA:ALL? SDAT");
  EXPECT_EQ(block.substr(0, 5), "#3208");  // (5 + 5 + 3) points x 2 values x 8 bytes
}

// ---- markers against the trace they read ----------------------------------------------------------

struct Trace {
  // The stimulus and the formatted value of a point share an index. This holds for formats with
  // one value a point, such as the default MLOG; SMIT or POL would give y twice the length of x.
  std::vector<double> x, y;
};

// The members of a braced list are evaluated from left to right, so FORM ASC is in force before
// the second query is sent. The format stays set on the instrument afterwards, and both queries
// read the selected trace.
Trace formattedTrace(sim::Instrument& inst) {
  return {numbers(inst.execute("FORM ASC;:CALC:X?")), numbers(inst.execute("CALC:DATA? FDAT"))};
}

// The marker belongs to the selected trace of the active channel. A query that is refused has an
// empty reply, on which std::stod throws.
double markerX(sim::Instrument& inst, int m) {
  return std::stod(inst.execute("CALC:MARK" + std::to_string(m) + ":X?"));
}

// A marker's X (15 digits) and a point's frequency (ASCii: 11 digits) are the same stimulus
// printed to different precision; neighbouring points are far further apart than this.
void expectAtPoint(double markerHz, double pointHz) { EXPECT_NEAR(markerHz, pointHz, 1e-9 * pointHz); }

// The expected positions are worked out here from the trace as read over SCPI and then compared
// with what the marker searches report. The searches of marker 4 build on one another: the
// starting point of each is where the one before it stopped.
TEST(Markers, SearchesFindWhatTheTraceShows) {
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  config.builtIn = sim::DeviceKind::BandPass;
  sim::Instrument inst(config);
  // A single sweep with continuous mode off keeps the data still, so the trace read next and all
  // the searches below see the same values.
  inst.execute("CALC:PAR:SDEF 'b','S21';:CALC:PAR:SEL 'b';:SWE:POIN 401;:INIT:CONT OFF;:INIT;*WAI");
  const Trace t = formattedTrace(inst);
  ASSERT_EQ(t.x.size(), 401u);
  // The strict comparisons in the loop keep the first of several equal points, the leftmost peak
  // or low.
  size_t peak = 0, low = 0;
  for (size_t i = 0; i < t.y.size(); ++i) {
    if (t.y[i] > t.y[peak]) peak = i;
    if (t.y[i] < t.y[low]) low = i;
  }
  // Neither marker was switched on before; running a search is enough to make it readable.
  inst.execute("CALC:MARK1:FUNC:EXEC MAX;:CALC:MARK2:FUNC:EXEC MIN");
  expectAtPoint(markerX(inst, 1), t.x[peak]);
  expectAtPoint(markerX(inst, 2), t.x[low]);
  // The absolute part of the tolerance matters when the peak lies close to 0 dB, where a purely
  // relative one would shrink to nothing.
  EXPECT_NEAR(std::stod(inst.execute("CALC:MARK1:Y?")), t.y[peak], 1e-9 * std::abs(t.y[peak]) + 1e-12);

  // Between two points the marker reads the straight line between them.
  const double mid = (t.x[100] + t.x[101]) / 2;
  // The cast cuts the midpoint to whole hertz, so the marker is not exactly at mid. The expected
  // value below uses std::floor(mid), the same frequency for a positive number.
  inst.execute("CALC:MARK3:X " + std::to_string(static_cast<long long>(mid)));
  const double expected = t.y[100] + (std::floor(mid) - t.x[100]) * (t.y[101] - t.y[100]) / (t.x[101] - t.x[100]);
  EXPECT_NEAR(std::stod(inst.execute("CALC:MARK3:Y?")), expected, 1e-9 * std::abs(expected));

  // Target searches: from the left end, then right and left of the marker. The marker stops
  // where the line between two points crosses the target, and reads the target there.
  const std::string targetText = std::to_string(t.y[peak] - 3);
  // std::to_string prints six decimals, so the level sent differs slightly from the peak less 3.
  // Reading the text back gives the crossings computed here the same target as the instrument has.
  const double target = std::stod(targetText);  // as sent
  inst.execute("CALC:MARK4:TARG " + targetText + ";:CALC:MARK4:FUNC:EXEC TARG");
  // Solves the line from point i - 1 to point i for the target; i must be at least 1 and the two
  // values must differ. With values -4 and -2 at 10 and 20 Hz and a target of -3 the result is 10
  // + 1 x 10 / 2 = 15 Hz.
  auto crossingBefore = [&](size_t i) {
    return t.x[i - 1] + (target - t.y[i - 1]) * (t.x[i] - t.x[i - 1]) / (t.y[i] - t.y[i - 1]);
  };
  // Stops at the first pair of points with one below the target and the other not; a point exactly
  // on the target counts as not below. The filter stops the signal on both sides of its band, so
  // there is one crossing going up and another coming down.
  size_t first = 1;
  while ((t.y[first - 1] < target) == (t.y[first] < target)) ++first;
  expectAtPoint(markerX(inst, 4), crossingBefore(first));
  EXPECT_NEAR(std::stod(inst.execute("CALC:MARK4:Y?")), target, 1e-6);
  // Starts from the crossing where the marker now stands and must move on to the next one, not
  // find the same one again.
  inst.execute("CALC:MARK4:FUNC:EXEC RTAR");
  size_t next = first + 1;
  while ((t.y[next - 1] < target) == (t.y[next] < target)) ++next;
  expectAtPoint(markerX(inst, 4), crossingBefore(next));
  inst.execute("CALC:MARK4:FUNC:EXEC LTAR");
  expectAtPoint(markerX(inst, 4), crossingBefore(first));  // leftwards, the crossing before

  // The band: edges 3 dB under the maximum, and the figures made of them.
  inst.execute("CALC:MARK5:BWID 3;:CALC:MARK5:FUNC:EXEC BFIL");
  // The figures checked are the width [0], the centre [1], the quality factor [2], which is centre
  // over width, and the lower and upper edges [4] and [5]. Edges at 9 and 11 GHz would give 2 GHz,
  // 10 GHz and 5.
  const std::vector<double> band = numbers(inst.execute("CALC:MARK5:BWID:DATA?"));
  ASSERT_EQ(band.size(), 6u);
  // One spacing stands for the whole axis because the sweep is linear. The edges fall somewhere
  // between two points, so they can be up to one step away from the point that ends the crossing.
  const double spacing = t.x[1] - t.x[0];
  EXPECT_NEAR(band[4], t.x[first], spacing);
  EXPECT_NEAR(band[5], t.x[next], spacing);
  // Replies carry 15 digits.
  EXPECT_NEAR(band[0], band[5] - band[4], 1e-12 * band[5]);
  // The tolerance is scaled to an edge rather than to the result: near 10 GHz it is about 0.01 Hz,
  // well above the rounding of a 15-digit reply.
  EXPECT_NEAR(band[1], (band[4] + band[5]) / 2, 1e-12 * band[5]);
  EXPECT_NEAR(band[2], band[1] / band[0], 1e-12 * band[2]);
  expectAtPoint(markerX(inst, 5), t.x[peak]);

  // A marker follows new sweeps: its X stays, its Y is read anew (here: RF off).
  const std::string before = inst.execute("CALC:MARK1:Y?");
  // Continuous mode is off, so the marker would go on reading the old trace without this INIT.
  // With the RF off the new sweep holds no filter response, and the value at the old peak has to
  // change.
  inst.execute("OUTP OFF;:INIT;*WAI");
  expectAtPoint(markerX(inst, 1), t.x[peak]);
  EXPECT_NE(inst.execute("CALC:MARK1:Y?"), before);
}

}  // namespace
