// The simulator's SCPI handling: what each input answers and what it leaves in the error queue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "instrument/instrument.h"
#include "scpi/scpi_program.h"
#include "scpi_cases.h"

namespace {

using scpi_cases::Case;
using scpi_cases::errorsLeft;

// Each row gets a fresh instrument. Its replies are joined into one string, so a missing answer
// shows as a shift in the text. The errors column is read afterwards with SYST:ERR?, so entries a
// row has read or cleared itself are gone, and "" asserts that none were left. In the status byte
// row, FOO sets 32 in the event register, which *ESE 36 lets through: *STB? reads 64 + 32 + 4 =
// 100. *ESR? then returns 32 and clears it, leaving 4 for the entry still queued.
const std::vector<Case> kCases = {
    {"identity", {"*IDN?"}, "Simulated,VNASIM,000001,1.0\n", ""},
    {"empty lines and units do nothing", {"", "\r", ";", " ; ;*IDN?"}, "Simulated,VNASIM,000001,1.0\n", ""},
    {"long and short forms, any case",
     {"SENSe:FREQuency:STARt 1GHz", "sens:freq:star?", "FREQ:STOP?", ":sense1:frequency:stop 3e9", "SENS:FREQ:STOP?"},
     "1000000000\n20000000000\n3000000000\n",
     ""},
    {"compound header continues the branch",
     {"SENSe:FREQuency:STARt 100.000000MHz;STOP 12000.000000MHz", "SENS:FREQ:STAR?;STOP?"},
     "100000000;12000000000\n",  // one response message for the line's two queries
     ""},
    {"leading colon returns to the root", {"SENS:FREQ:STAR 1GHz;:SENS:SWE:POIN 11;:SENS:SWE:POIN?"}, "11\n", ""},
    {"relative header outside its branch is undefined",
     {"SENS:FREQ:STAR 1GHz;POIN 11"},
     "",
     "-113,\"Undefined header;POIN 11\"\n"},
    {"units and SI prefixes",
     {"BAND 10kHz", "BAND?", "SENS:FREQ:STOP 12000000 kHz", "FREQ:STOP?", "FREQ:STAR 1e4 KHZ", "FREQ:STAR?"},
     "10000\n12000000000\n10000000\n",
     ""},
    {"bandwidth rounds up to a filter", {"BAND 7000", "BAND?", "SENS:BAND:RES?"}, "10000\n10000\n", ""},
    {"the client's set-up, byte for byte",
     {"*RST\r", "*CLS\r", ":CALCulate:PARameter:DELete:ALL", ":CALCulate:PARameter:DEFine \"Trc_S11\",S11",
      ":SENSe:BANDwidth 10000", "SOURce:POWer -10", "SENSe:FREQuency:STARt 100.000000MHz;STOP 12000.000000MHz",
      "SENSe:SWEEp:POINts 101", "SYSTem:ERRor?", "INITiate:CONTinuous OFF", ":SENSe:SWEep:TYPE LINear",
      ":INITiate:IMMediate", "*OPC?", "CALC:PAR:CAT?", "SOUR:POW?", "SWE:POIN?", "FORM?"},
     "0,\"No error\"\n1\n\"Trc_S11,S11\"\n-10\n101\nASC,0\n",
     ""},
    {"formats and byte order",
     {"FORM REAL,32", "FORM?", "FORMat:DATA ASCii,0", "FORM?", "FORM:BORD?", "FORM:BORD NORM", "FORM:BORD?"},
     "REAL,32\nASC,0\nSWAP\nNORM\n",
     ""},
    {"out of range values",
     {"SENS:SWE:POIN 1", "SWE:POIN 100002", "FREQ:STAR 50kHz", "FREQ:STOP 21GHz", "SOUR:POW 21", "SOUR:POW -81DBM",
      "BAND 2MHz"},
     "",
     "-222,\"Data out of range;SENS:SWE:POIN 1\"\n-222,\"Data out of range;SWE:POIN 100002\"\n"
     "-222,\"Data out of range;FREQ:STAR 50kHz\"\n-222,\"Data out of range;FREQ:STOP 21GHz\"\n"
     "-222,\"Data out of range;SOUR:POW 21\"\n-222,\"Data out of range;SOUR:POW -81DBM\"\n"
     "-222,\"Data out of range;BAND 2MHz\"\n"},
    {"a start beyond the stop takes the stop along, and the reverse",
     {"FREQ:STOP 1GHz", "FREQ:STAR 2GHz", "FREQ:STAR?;STOP?", "FREQ:STOP 500MHz", "FREQ:STAR?;STOP?"},
     "2000000000;2000000000\n500000000;500000000\n",
     ""},
    {"center and span",
     {"FREQ:STAR 1GHz;STOP 3GHz", "FREQ:CENT?;SPAN?", "FREQ:SPAN 1GHz", "FREQ:STAR?;STOP?", "FREQ:CENT 4GHz",
      "FREQ:STAR?;STOP?", "FREQ:CENT 19.9GHz", "FREQ:STAR?;STOP?;SPAN?", "FREQ:SPAN 10GHz", "FREQ:STAR?;STOP?"},
     "2000000000;2000000000\n1500000000;2500000000\n3500000000;4500000000\n"
     "19800000000;20000000000;200000000\n10000000000;20000000000\n",  // the span shrinks or the center moves to fit
     ""},
    {"MINimum, MAXimum and DEFault as values and in queries",
     {"FREQ:STAR MIN", "FREQ:STAR?", "FREQ:STOP? MAX", "SWE:POIN MAX", "SWE:POIN?", "SWE:POIN DEF", "SWE:POIN?",
      "BAND? MIN", "SOUR:POW MAXimum", "SOUR:POW?", "FREQ:SPAN? max", "FREQ:STAR? BOGUS"},
     "100000\n20000000000\n100001\n201\n10\n20\n19999900000\n",
     "-224,\"Illegal parameter value;BOGUS\"\n"},
    {"BWIDth is BANDwidth", {"SENS:BWID 1kHz", "BAND?", "BWID:RES?"}, "1000\n1000\n", ""},
    {"common commands and the status byte",
     {"*ESE 36", "*ESE?", "*SRE 32", "*SRE?", "*OPT?", "*TST?", "*STB?", "FOO", "*STB?", "*ESR?", "*STB?", "*ESE 256"},
     "36\n32\n0\n0\n0\n100\n32\n4\n",  // errors (4), event summary (32) and the master summary (64)
     "-113,\"Undefined header;FOO\"\n-222,\"Data out of range;*ESE 256\"\n"},
    {"all errors at once",
     {"FOO", "BAR", "SYST:ERR:ALL?", "SYST:ERR:ALL?"},
     "-113,\"Undefined header;FOO\",-113,\"Undefined header;BAR\"\n0,\"No error\"\n",
     ""},
    {"preset and version", {"SWE:POIN 11", "SYST:PRES", "SWE:POIN?;:SYST:VERS?"}, "201;1999.0\n", ""},
    {"the common define form, and the catalog",
     {"CALC:PAR:DEL:ALL", "CALC:PAR:SDEF 'Meas1','S11'", "CALC:PAR:SDEF \"Meas2\",\"s21\"", "CALC:PAR:DEF 'it''s',S22",
      "CALC:PAR:CAT?"},
     "\"Meas1,S11,Meas2,S21,it's,S22\"\n",
     ""},
    {"quotes in an error entry are doubled",
     {"CALC:PAR:SEL 'say \"hi\"'"},
     "",
     "-224,\"Illegal parameter value;no trace say \"\"hi\"\"\"\n"},
    {"parameter errors",
     {"SWE:POIN", "SWE:POIN 1,2", "SWE:POIN abc", "FREQ:STAR 1 dBm", "FORM REAL", "SWE:TYPE SIDEWAYS"},
     "",
     "-109,\"Missing parameter;SWE:POIN\"\n-108,\"Parameter not allowed;SWE:POIN 1,2\"\n"
     "-104,\"Data type error;abc\"\n-131,\"Invalid suffix;1 dBm\"\n-109,\"Missing parameter;FORM REAL\"\n"
     "-224,\"Illegal parameter value;SIDEWAYS\"\n"},
    {"unknown headers, suffixes, queries of commands",
     {"FOO:BAR 1", "SENS2:FREQ:STAR 1GHz", "INIT:IMM?", "*XYZ", "SYST:ERR:COUN 3"},
     "",
     "-113,\"Undefined header;FOO:BAR 1\"\n-114,\"Header suffix out of range;SENS2:FREQ:STAR 1GHz (no channel 2)\"\n"
     "-113,\"Undefined header;INIT:IMM?\"\n-113,\"Undefined header;*XYZ\"\n"
     "-113,\"Undefined header;SYST:ERR:COUN 3\"\n"},
    {"syntax errors drop the rest of the line",
     {"SENS:FREQ:STAR 1GHz;SW$E:POIN 5;SWE:POIN 7", "SWE:POIN?"},
     "201\n",
     "-102,\"Syntax error;SW$E:POIN 5\"\n"},
    {"a faulty unit is reported after the units before it have run",
     {"SENS:FREQ:STAR 2GHz;:CALC:PAR:SEL 'x", "FREQ:STAR?"},
     "2000000000\n",
     "-102,\"Syntax error;unterminated string: :CALC:PAR:SEL 'x\"\n"},
    {"a block parameter is taken by its length, a ';' or quote in it is data",
     {"CALC:PAR:SEL #13a'b;*IDN?", "CALC:PAR:SEL #15ab;c", "CALC:PAR:SEL #0;*IDN?"},
     "Simulated,VNASIM,000001,1.0\n",
     "-104,\"Data type error;#13a'b\"\n-102,\"Syntax error;block shorter than its header says: CALC:PAR:SEL #15ab;c\"\n"
     "-104,\"Data type error;#0;*IDN?\"\n"},
    {"VT, FF and other control bytes are white space", {"\vSWE:POIN\f11\v", "\fSWE:POIN?\t"}, "11\n", ""},
    {"traces",
     {"CALC:PAR:DEL:ALL", "CALC:PAR:CAT?", "CALC:PAR:DEF \"a\",S21", "CALC:PAR:DEF \"a\",S11", "CALC:PAR:SEL \"b\"",
      "CALC:DATA? SDATA", "CALC:PAR:DEF 'b',S99"},
     "\"\"\n",
     "-221,\"Settings conflict;trace a exists\"\n-224,\"Illegal parameter value;no trace b\"\n"
     "-221,\"Settings conflict;no trace selected\"\n-224,\"Illegal parameter value;S99\"\n"},
    {"the selected trace, deleting one, and the display",
     {"CALC:PAR:SEL?", "CALC:PAR:DEF 'b',S21", "CALC:PAR:SEL 'b'", "CALC:PAR:SEL?", "CALC:PAR:DEL 'Trc1'",
      "CALC:PAR:CAT?", "CALC:PAR:DEL 'b'", "CALC:PAR:SEL?;CAT?", "CALC:PAR:DEL 'zz'", "CALC:PAR:DEL", "DISP:ENAB?",
      "DISP:ENAB OFF", "DISP:ENAB?", "*RST", "DISP:ENAB?;:CALC:PAR:SEL?"},
     "\"Trc1\"\n\"b\"\n\"b,S21\"\n\"\";\"\"\n1\n0\n1;\"Trc1\"\n",
     "-224,\"Illegal parameter value;no trace zz\"\n-109,\"Missing parameter;CALC:PAR:DEL\"\n"},
    {"single sweep needs continuous off", {"INIT"}, "", "-213,\"Init ignored;continuous sweep is on\"\n"},
    {"error count and clear", {"FOO", "BAR", "SYST:ERR:COUN?", "*CLS", "SYST:ERR:COUN?"}, "2\n0\n", ""},
    {"event status register",
     {"FOO", "*ESR?", "*ESR?", "*OPC", "*ESR?"},
     "32\n0\n1\n",
     "-113,\"Undefined header;FOO\"\n"},
};

// The default configuration serves as the base, and runCases sets the sweep time scale to 0. That
// is why rows with INIT and *OPC? get their 1 within a plain execute, with no clock to advance.
TEST(ScpiTable, RepliesAndQueuedErrors) { scpi_cases::runCases(kCases); }

// If full paths were kept, unit n would hold n + 1 nodes: A:B has 2, A:C:D has 3, and so on. The
// 16,384 units built here would then need about 134 million nodes for a line of 64 KiB.
TEST(ScpiProgram, ALineOfRelativeHeadersHoldsMemoryLinearInItsLength) {
  // Each relative unit goes one node deeper: A:B;C:D;E:F;... Paths past any command's depth are
  // not built, so the nodes held grow with the line, not with its square.
  std::string line = "A:B";
  while (line.size() < 64 * 1024 - 4) line += ";C:D";
  // The loop leaves 3 + 4k characters: "A:B" and k times ";C:D". With k = 16,383 that is 65,535.
  const sim::ParsedLine parsed = sim::parseProgramLine(line);
  // Depth is not a matter of syntax. The parser accepts the line and marks the deep units, and
  // they fail later, when they are run.
  ASSERT_TRUE(parsed.syntax.ok());
  size_t nodes = 0;
  for (const sim::MessageUnit& u : parsed.units) nodes += u.path.size();
  // k repeats make k + 1 units, and (3 + 4k + 1) / 4 gives the same number: 65,536 / 4 = 16,384.
  // No unit is dropped, however deep it is.
  EXPECT_EQ(parsed.units.size(), (line.size() + 1) / 4);
  // Paths grow by one node a unit, 2, 3, 4 and so on up to the limit D, and stop being stored past
  // it. Their sum is at most D(D + 1)/2 - 1, which stays under D x D whatever the length of the
  // line.
  EXPECT_LE(nodes, sim::kMaxHeaderDepth * sim::kMaxHeaderDepth);
  EXPECT_TRUE(parsed.units.back().tooDeep);
  // Run, each unit is an undefined header, and the line after it is served as ever.
  sim::SimConfig config;
  sim::Instrument inst(config);
  // The leading colon takes the parser back to the root after thousands of nested units, and POIN?
  // then continues in the SWE branch. Undefined headers, unlike syntax errors, do not drop the
  // rest of the line, so the query at its end is answered.
  EXPECT_EQ(inst.execute(line + ";:SWE:POIN 11;POIN?"), "11\n");
  // The queue has long overflowed by now, but overflow replaces the newest entry, so the oldest
  // still names the line's first unit. The 25 characters compared end just after "A:".
  EXPECT_EQ(inst.execute("SYST:ERR?").substr(0, 25), "-113,\"Undefined header;A:");
}

TEST(ScpiTable, AnErrorEntryIsAtMost255PrintableCharacters) {
  sim::SimConfig config;
  sim::Instrument inst(config);
  // The explicit length of 14 keeps the two NUL bytes, at which a plain C string would end. The
  // x's make the name far longer than an entry can hold, so escaping and shortening are tested
  // together.
  const std::string name = std::string("\x1b]0;title\x07\0\"\"\0", 14) + std::string(60000, 'x');
  inst.execute("CALC:PAR:SEL '" + name + "'");
  // The closing quote opens a string that has no end, which makes this a syntax error and tests
  // the limit on a second kind of entry.
  inst.execute(std::string(60000, 'Q') + "\"");
  // Control bytes are expected as \xHH text, and the two double quotes of the name as four, since
  // a quote inside an entry is doubled.
  for (const char* start :
       {"-151,\"Invalid string data;'\\x1B]0;title\\x07\\x00\"\"\"\"\\x00xxx", "-102,\"Syntax error;QQQ"}) {
    const std::string entry = inst.execute("SYST:ERR?");
    SCOPED_TRACE(entry);
    // rfind with position 0 looks at the start of the string alone, so this is a prefix test.
    EXPECT_EQ(entry.rfind(start, 0), 0u);
    const size_t open = entry.find('"');
    // The 3 stands for the two enclosing quotes and the LF, and open for the code and comma before
    // them. An entry of 263 characters with its quote at index 5 has 263 - 5 - 3 = 255 between the
    // quotes, counted after escaping and doubling.
    EXPECT_LE(entry.size() - open - 3, 255u);  // the description between its quotes, as sent
    EXPECT_EQ(entry.substr(entry.size() - 5), "...\"\n");
    // The final LF is left out, as it ends the message and is no part of the entry. Bytes from
    // 0x80 up fail as well, whether char is signed or not.
    for (char c : entry.substr(0, entry.size() - 1)) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
  }
}

TEST(ScpiTable, TracesAndTheRepliesOfOneLineAreBounded) {
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  sim::Instrument inst(config);
  // Counting starts at 1 because a new instrument already has the trace Trc1. These definitions
  // fill the table exactly, and the next one is the first to be refused.
  for (size_t i = 1; i < sim::kMaxTraces; ++i) inst.execute("CALC:PAR:DEF 't" + std::to_string(i) + "',S21");
  inst.execute("CALC:PAR:DEF 'one too many',S21");
  EXPECT_EQ(inst.execute("SYST:ERR?"),
            "-225,\"Out of memory;at most " + std::to_string(sim::kMaxTraces) + " traces\"\n");
  EXPECT_EQ(inst.execute("SYST:ERR?"), "0,\"No error\"\n");
  EXPECT_EQ(errorsLeft(inst), "");

  // Ten stimulus lists of 100,001 points in ASCII pass the budget of one line's response: those
  // that would are refused with an error, not built.
  inst.execute("SENS:SWE:POIN 100001;:FORM ASC");
  // The nine short DATA? units continue the SENS:FREQ branch, so the line asks for the same list
  // ten times.
  std::string line = "SENS:FREQ:DATA?";
  for (int i = 1; i < 10; ++i) line += ";DATA?";
  const std::string replies = inst.execute(line);
  // The limit covers the joined reply of the whole line, not the reply of a single query.
  EXPECT_LE(replies.size(), sim::kMaxTotalOutputBytes);
  // The lower bound shows that the queries that fit are still answered: a refusal must not discard
  // the replies before it.
  EXPECT_GT(replies.size(), sim::kMaxTotalOutputBytes / 2);
  EXPECT_EQ(inst.execute("SYST:ERR?").substr(0, 20), "-225,\"Out of memory;");
}

TEST(ScpiTable, QueueOverflowReplacesTheNewestEntry) {
  sim::SimConfig config;
  sim::Instrument inst(config);
  // The queue holds ten entries. NOPE0 to NOPE8 stay, NOPE9 takes the tenth place and gives it up
  // to -350 when NOPE10 arrives, and NOPE11 to NOPE14 leave no trace.
  for (int i = 0; i < 15; ++i) inst.execute("NOPE" + std::to_string(i));
  // The count removes nothing, so the entries are still there for errorsLeft to read.
  EXPECT_EQ(inst.execute("SYST:ERR:COUN?"), "10\n");
  std::string all = errorsLeft(inst);
  EXPECT_NE(all.find("-113,\"Undefined header;NOPE8\"\n-350,\"Queue overflow\"\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("NOPE9"), std::string::npos);
}

TEST(ScpiTable, CompletionWaitsForTheSweep) {
  sim::SimConfig config;
  sim::Instrument inst(config);
  inst.execute("*RST;:INIT:CONT OFF;:SWE:POIN 1001;:BAND 1kHz");
  sim::Conversation conv;
  inst.receiveLine(conv, "INIT;*OPC?");
  // run works through the received line until it has to wait, and returns the time at which it
  // should be called again. Time is whatever the caller passes in, so the test does not sleep.
  double resumeAt = inst.run(conv, 100.0);
  // 1001 points at 1 ms + 20 us each take 1.02102 s, so a sweep started at 100 ends at 101.02102.
  EXPECT_NEAR(resumeAt, 100.0 + 1001 * (1e-3 + 20e-6), 1e-9);  // points x (1/IFBW + settling)
  EXPECT_TRUE(conv.out().empty());
  inst.run(conv, resumeAt);
  ASSERT_EQ(conv.out().size(), 1u);
  EXPECT_EQ(conv.out().front().bytes, "1\n");
}

TEST(ScpiTable, SweepTimeAbortAndSettingChangesEndTheWaitForCompletion) {
  sim::SimConfig config;
  sim::Instrument inst(config);
  inst.execute("*RST;:INIT:CONT OFF;:SWE:POIN 101;:BAND 10kHz");
  EXPECT_EQ(inst.execute("SWE:TIME?"), "0.01212\n");  // 101 x (1/10 kHz + 20 us)
  inst.execute("SWE:POIN 10001;:BAND 10Hz");          // 1000.2 s
  struct Case {
    const char* name;
    const char* interrupt;  // sent on another connection while the first waits
    // True if the waiting *OPC? is answered at once because the sweep it waited for has ended.
    // Queries, refused settings and the reply format leave a running sweep alone.
    bool ends;
  };
  const Case cases[] = {
      {"ABORt", "ABOR", true},
      {"a new frequency", "FREQ:STAR 1GHz", true},
      {"a new point count", "SWE:POIN 11", true},
      {"*RST", "*RST", true},
      {"a query", "FREQ:STAR?;:SWE:POIN?", false},
      {"a refused setting", "SWE:POIN 1", false},
      {"the data format", "FORM REAL,64", false},
  };
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t += 10;
    // Earlier rounds may have changed the point count or reset the instrument, so each round sets
    // up the long sweep anew.
    inst.execute("INIT:CONT OFF;:SWE:POIN 10001;:BAND 10Hz;:INIT", t);
    sim::Conversation waiter;
    inst.receiveLine(waiter, "*OPC?");
    // Read after *OPC? is queued and before the interrupt, so a change between the two readings
    // comes from the interrupt.
    const uint64_t events = inst.events();
    // The sweep began at t and takes a little over 1000 s, so the resume time lies beyond t +
    // 1000, not merely beyond this call.
    EXPECT_GT(inst.run(waiter, t + 1), t + 1000);  // waits for the sweep
    inst.execute(c.interrupt, t + 2);
    EXPECT_EQ(inst.events() != events, c.ends);
    // At t + 2 the sweep is far from its natural end. A reply now can only come from the
    // interruption.
    inst.run(waiter, t + 2);
    EXPECT_EQ(waiter.out().empty(), !c.ends);
    if (c.ends) {
      EXPECT_EQ(waiter.out().front().bytes, "1\n");
    }
    // Ends the sweep in the rounds where the interrupt left it running, so the next INIT starts
    // from an idle instrument.
    inst.execute("ABOR", t + 3);
    t += 1000;
  }
  EXPECT_EQ(inst.execute("SYST:ERR?"), "-222,\"Data out of range;SWE:POIN 1\"\n");
}

TEST(ScpiTable, NoiseIsDrawnOncePerSweep) {
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  config.noiseDb = -30;
  sim::Instrument inst(config);
  inst.execute("*RST;:INIT:CONT OFF;:SWE:POIN 11;:FORM ASC;:INIT;*WAI");
  const std::string first = inst.execute("CALC:DATA? SDATA");
  EXPECT_EQ(inst.execute("CALC:DATA? SDATA"), first);  // the held sweep, read again
  // FDATA is the same sweep in dB.
  sim::DataReply complexData = inst.traceData(false);
  // The same held sweep in two shapes: false gives real and imaginary parts in turn, 22 values for
  // 11 points, and true gives one dB value a point.
  sim::DataReply dbData = inst.traceData(true);
  ASSERT_EQ(dbData.values.size(), 11u);
  for (size_t i = 0; i < 11; ++i)
    EXPECT_NEAR(dbData.values[i], 20 * std::log10(std::hypot(complexData.values[2 * i], complexData.values[2 * i + 1])),
                1e-12);
  inst.execute("INIT;*WAI");
  EXPECT_NE(inst.execute("CALC:DATA? SDATA"), first);  // a new sweep draws new noise
}

TEST(ScpiTable, RepliesOfOneLineLeaveAsOneMessage) {
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  sim::Instrument inst(config);
  inst.execute("*RST;:INIT:CONT OFF;:SWE:POIN 11;:FORM REAL,64;:INIT");
  sim::Conversation conv;
  inst.receiveLine(conv, "SWE:POIN?;:CALC:DATA? SDATA;:FORM?");
  inst.run(conv, 0);
  ASSERT_EQ(conv.out().size(), 1u);
  const std::string& m = conv.out().front().bytes;
  // The block holds 11 points x 2 parts x 8 bytes = 176 bytes, so its header is "#3176": 3 digits
  // of length, then the length. With "11;" before it the prefix is 8 characters.
  EXPECT_EQ(m.substr(0, 8), "11;#3176");
  // The end of the block is found by its length, since binary data may itself contain ';' or LF.
  EXPECT_EQ(m.substr(8 + 176), ";REAL,64\n");
}

}  // namespace

namespace {

// What each fault does to the data reply and the completion query, at the instrument.
TEST(SimFaults, EachFaultShapesItsReply) {
  struct Case {
    const char* fault;
    double seconds;
    const char* replyStart;  // the first bytes of the data reply; "" for none
    bool closes;
  };
  // An intact reply holds 101 points x 16 bytes = 1616 bytes, hence "#41616". The short block
  // announces 800 bytes, which is 50 points.
  const Case cases[] = {
      {"none", 0, "#41616", false},       {"no-data", 0, "", false},          {"indefinite-block", 0, "#0", false},
      {"zero-length", 0, "#10\n", false}, {"short-block", 0, "#3800", false}, {"cut-block", 0, "#41616", true},
      {"trickle", 0, "#41616", false},    {"bad-header", 0, "9.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    sim::SimConfig config;
    config.sweepTimeScale = 0;
    // The fault is written into the configuration, so it has to be selected before the instrument
    // is constructed from it.
    ASSERT_TRUE(sim::selectFault(c.fault, c.seconds, config.fault));
    sim::Instrument inst(config);
    inst.execute("*RST;:INIT:CONT OFF;:SWE:POIN 101;:CALC:PAR:SEL \"Trc1\";:FORM REAL,64");
    sim::Conversation conv;
    inst.receiveLine(conv, "CALC:DATA? SDATA");
    inst.run(conv, 0);
    std::string reply;
    bool closes = false;
    for (const sim::OutChunk& chunk : conv.out()) {
      reply += chunk.bytes;
      // One chunk that asks for the connection to be closed is enough, wherever it stands in the
      // output.
      closes = closes || chunk.closeAfter;
    }
    EXPECT_EQ(reply.substr(0, std::strlen(c.replyStart)), c.replyStart);
    EXPECT_EQ(closes, c.closes);
    if (std::string(c.fault) == "trickle") {
      EXPECT_GT(conv.out().size(), 10u);
      // A single run hands over the whole trickled reply, and the delay lies in the chunks: each
      // carries the earliest time it may be sent.
      EXPECT_GT(conv.out().back().notBefore, conv.out().front().notBefore);
      // 6 characters of header, 1616 bytes of data and the LF: the reply is slowed down, not
      // shortened.
      EXPECT_EQ(reply.size(), 1623u);
    }
  }
}

TEST(SimFaults, CompletionQueryFaults) {
  // The first row's explicit tuple fixes the element type that the braces of the second rely on.
  // HUGE_VAL as a resume time means that no moment comes at which the query would be answered.
  for (auto [fault, seconds, expectAt] : {std::tuple{"opc-timeout", 0.0, HUGE_VAL}, {"opc-late", 7.0, 7.0}}) {
    SCOPED_TRACE(fault);
    sim::SimConfig config;
    config.sweepTimeScale = 0;
    ASSERT_TRUE(sim::selectFault(fault, seconds, config.fault));
    sim::Instrument inst(config);
    inst.execute("*RST;:INIT:CONT OFF");
    sim::Conversation conv;
    inst.receiveLine(conv, "INIT;*OPC?");
    // With a time scale of 0 the sweep itself takes no time, so the 7 s are the fault's alone,
    // counted from the 0 passed in.
    EXPECT_EQ(inst.run(conv, 0), expectAt);
    EXPECT_TRUE(conv.out().empty());
  }
}

TEST(SimFaults, SetupRejectionsAndTheLongEntry) {
  sim::SimConfig config;
  ASSERT_TRUE(sim::selectFault("reject-setup", 0, config.fault));
  sim::Instrument reject(config);
  reject.execute("SOURce:POWer -10");
  // -10 is a valid power and is accepted without the fault. The injected entry also lacks the
  // ";SOUR:POW ..." detail that a genuine range error carries.
  EXPECT_EQ(reject.execute("SYST:ERR?"), "-222,\"Data out of range\"\n");
  ASSERT_TRUE(sim::selectFault("long-error", 0, config.fault));
  sim::Instrument longError(config);
  longError.execute("SOUR:POW -10");
  // Longer than an ordinary entry can be: 255 characters of description with a code such as -151,
  // the comma, quotes and LF come to 263.
  EXPECT_EQ(longError.execute("SYST:ERR?").size(), 301u);  // 300 characters and the LF
}

}  // namespace
