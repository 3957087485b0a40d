// The trace block reader: header rules, and the data read through a real session.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "decimal_field.h"
#include "loopback_server.h"
#include "trace_block_reader.h"
#include "visa.h"

using namespace testing_support;
using block::BlockFault;

namespace {

// Nine digits is the most that must fit: 999999999 is below the 32-bit maximum 2147483647, whereas
// ten digits could exceed it.
TEST(DecimalField, TakesOneToNineDigitsAndNothingElse) {
  struct Case {
    std::string bytes;
    bool ok;
    std::int32_t value;
  };
  // Leading zeros are allowed, so "0004" is 4. The row with a NUL gives its length, 4, since the
  // string would otherwise end at the NUL, and splits the literal because "\016" would be read as
  // a single octal escape.
  const Case cases[] = {
      {"1616", true, 1616},
      {"0004", true, 4},
      {"999999999", true, 999999999},
      {"", false, 0},
      {"1234567890", false, 0},
      {" 161", false, 0},
      {"+161", false, 0},
      {"-161", false, 0},
      {"16x6", false, 0},
      {std::string("1\0"
                   "16",
                   4),
       false, 0},  // a NUL among the digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Starts at -1, which no accepted field can yield, so a success that leaves value unset is
    // caught.
    std::int32_t value = -1;
    EXPECT_EQ(block::parseDigits(c.bytes.data(), c.bytes.size(), value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// What a test needs to know after readFrom has closed the session: the reader's verdict and the
// start of its buffer.
struct Outcome {
  BlockFault fault;
  ViStatus status;
  long byteCount;
  std::string trace;  // the first bytes of the trace buffer afterwards
};

// Serves reply to a session and runs the reader on it, with a trace buffer full of 0xEE.
Outcome readFrom(const std::string& reply, size_t traceSize = 16000, ViUInt32 timeoutMs = 500) {
  // reply is captured by reference; it belongs to the caller and outlives the server, which is
  // local here.
  LoopbackServer server([&](Fd fd) {
    sendBytes(fd, reply);
    // Keeps the connection open after the reply, so that a reply cut short shows up as a timeout
    // and not as a lost connection.
    readUntilClosed(fd, 3000);
  });
  ViSession rm, vi;
  viOpenDefaultRM(&rm);
  std::string rsrc = "TCPIP::127.0.0.1::" + std::to_string(server.port()) + "::SOCKET";
  EXPECT_EQ(viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, timeoutMs);
  char header[128];
  // The fill byte makes untouched parts of the buffer recognisable: the reader has to zero them on
  // success and leave them alone when it refuses a header.
  std::string trace(traceSize, '\xEE');
  block::BlockReadResult r =
      block::readTraceBlock(vi, header, sizeof header, reinterpret_cast<unsigned char*>(trace.data()), trace.size());
  // Ends vi as well, which lets the server's wait for the close finish.
  viClose(rm);
  // 40 bytes are five 8-byte values, the number the loops in the tests go through.
  return {r.fault, r.status, r.byteCount, trace.substr(0, 40)};
}

// Value i of the trace buffer as the client reads it: the host's 8 bytes.
std::uint64_t hostBits(const std::string& trace, size_t i) {
  // Copied because a string's bytes need not be aligned for a 64-bit integer.
  std::uint64_t bits;
  std::memcpy(&bits, trace.data() + 8 * i, sizeof bits);
  return bits;
}

// Value i of wire bytes sent least significant byte first, decoded the same way on any host.
std::uint64_t littleEndianBits(const std::string& wire, size_t i) {
  std::uint64_t bits = 0;
  for (size_t b = 0; b < 8; ++b) {
    size_t at = 8 * i + b;
    // Bytes past the end count as zero. For "ijkl" and i = 0, bytes 4 to 7 are missing, and the
    // result is 0x6C6B6A69.
    unsigned char byte = at < wire.size() ? static_cast<unsigned char>(wire[at]) : 0;
    bits |= static_cast<std::uint64_t>(byte) << (8 * b);
  }
  return bits;
}

TEST(TraceBlockReader, AcceptsDefiniteBlocksAndZeroesWhatTheyDidNotFill) {
  std::string data(1616, '\0');
  // The byte values vary with their position, so data shifted or read out of order would not
  // compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  data[5] = '\n';  // a line feed inside the data is data
  // The header reads: "#", then 4 as the number of length digits, then 1616 as the number of data
  // bytes, which is 202 values of 8 bytes.
  Outcome full = readFrom("#41616" + data + "\n");
  EXPECT_EQ(full.fault, BlockFault::None);
  EXPECT_EQ(full.byteCount, 1616);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(hostBits(full.trace, i), littleEndianBits(data, i)) << i;

  // A block that ends inside a value: its missing high bytes are zeros; the rest is zero too.
  Outcome shortBlock = readFrom("#212abcdefghijkl\n");
  // Twelve bytes are one whole value and half of another: "abcdefgh" fills value 0, "ijkl" the low
  // half of value 1.
  EXPECT_EQ(shortBlock.fault, BlockFault::None);
  EXPECT_EQ(hostBits(shortBlock.trace, 0), littleEndianBits("abcdefgh", 0));
  EXPECT_EQ(hostBits(shortBlock.trace, 1), littleEndianBits("ijkl", 0));
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(hostBits(shortBlock.trace, i), 0u) << i;

  // The largest block for the default buffer: 15999 data bytes and the closing line feed make
  // 16000.
  Outcome biggest = readFrom("#515999" + std::string(15999, 'x') + "\n");
  EXPECT_EQ(biggest.fault, BlockFault::None);
}

TEST(TraceBlockReader, ValuesComeLeastSignificantByteFirstAndReadRightOnAnyHost) {
  // 0.5 is 0x3FE0000000000000, -2.25 is 0xC002000000000000.
  const std::string wire(
      "\0\0\0\0\0\0\xE0\x3F"
      "\0\0\0\0\0\0\x02\xC0",
      16);
  // Two length digits giving 16 bytes, that is two values.
  Outcome o = readFrom("#216" + wire + "\n");
  ASSERT_EQ(o.fault, BlockFault::None);
  double values[2];
  std::memcpy(values, o.trace.data(), sizeof values);
  // Exact comparison is right here, as 0.5 and -2.25 have exact binary representations.
  EXPECT_EQ(values[0], 0.5);
  EXPECT_EQ(values[1], -2.25);
}

TEST(TraceBlockReader, RefusesMalformedHeadersWithoutReadingData) {
  struct Case {
    const char* name;
    std::string reply;
    BlockFault fault;
  };
  // The faults follow the header's order: the "#", then the digit count, then the length field,
  // then its value. "#3-16" has a valid digit count 3 and fails on the field "-16", while "#-5"
  // fails at the count itself. The nine-digit row sends no data at all, so it must be refused from
  // the header alone; waiting for data would end in ReadFailed.
  const Case cases[] = {
      {"indefinite", "#0abc\n", BlockFault::NoLengthDigits},
      {"digit count not a digit", "#x123\n", BlockFault::NoLengthDigits},
      {"minus as digit count", "#-5\n", BlockFault::NoLengthDigits},
      {"starts with a digit", "1\n#41616", BlockFault::NotABlock},
      {"starts with a letter", "ERR\n", BlockFault::NotABlock},
      {"zero length", "#10\n", BlockFault::ZeroLength},
      {"zero length, several digits", "#3000\n", BlockFault::ZeroLength},
      {"negative length", "#3-16xxxxxxxxxxxxxxxxxxxx", BlockFault::LengthNotDigits},
      {"blank in length", "#4 161" + std::string(200, 'x'), BlockFault::LengthNotDigits},
      {"plus in length", "#4+161" + std::string(200, 'x'), BlockFault::LengthNotDigits},
      {"NUL in length",
       std::string("#41\0"
                   "16",
                   6) +
           std::string(1617, 'x'),
       BlockFault::LengthNotDigits},
      {"NUL as digit count",
       std::string("#\0"
                   "1616",
                   6),
       BlockFault::NoLengthDigits},
      {"over the buffer", "#516000" + std::string(16001, 'x'), BlockFault::TooLarge},
      {"nine digits", "#9999999999", BlockFault::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = readFrom(c.reply);
    EXPECT_EQ(o.fault, c.fault);
    EXPECT_EQ(o.trace, std::string(40, '\xEE'));  // nothing read into the trace
  }
}

TEST(TraceBlockReader, TheSizeLimitInItsMessageIsTheBufferItWasGiven) {
  char text[128];
  // One byte of the buffer goes to the closing line feed, so a size of 16000 is worded as a limit
  // of 15999.
  block::describeBlockFault(BlockFault::TooLarge, 16000, text, sizeof text);
  EXPECT_STREQ(text, "the block is larger than the trace buffer (more than 15999 bytes)");
  block::describeBlockFault(BlockFault::TooLarge, 1617, text, sizeof text);
  EXPECT_STREQ(text, "the block is larger than the trace buffer (more than 1616 bytes)");
  // The same limit in the reader itself: 1617 data bytes do not fit a 1617-byte buffer, because
  // 1616 is the most it takes.
  EXPECT_EQ(readFrom("#41617" + std::string(1618, 'x'), 1617).fault, BlockFault::TooLarge);
}

TEST(TraceBlockReader, ReportsFailedReadsWithTheirStatus) {
  // The server sends nothing and stays connected, so the very first read times out; 200 ms keeps
  // the test short.
  Outcome silent = readFrom("", 16000, 200);
  EXPECT_EQ(silent.fault, BlockFault::ReadFailed);
  EXPECT_EQ(silent.status, VI_ERROR_TMO);

  // 800 of the 1616 announced bytes arrive, and a partial block must not pass for a complete one.
  Outcome cut = readFrom("#41616" + std::string(800, 'x'), 16000, 200);  // then silence
  EXPECT_EQ(cut.fault, BlockFault::ReadFailed);
  EXPECT_EQ(cut.status, VI_ERROR_TMO);

  // The reply stops after the digit count, before any of the four length digits.
  Outcome headerCut = readFrom("#4", 16000, 200);
  EXPECT_EQ(headerCut.fault, BlockFault::ReadFailed);
}

TEST(TraceBlockReader, PeerClosingMidBlockIsConnectionLost) {
  // Unlike the server in readFrom, this one returns right after sending, which closes the
  // connection with 700 of 1616 bytes delivered.
  LoopbackServer server([](Fd fd) { sendBytes(fd, "#41616" + std::string(700, 'x')); });
  ViSession rm, vi;
  viOpenDefaultRM(&rm);
  std::string rsrc = "TCPIP::127.0.0.1::" + std::to_string(server.port()) + "::SOCKET";
  ASSERT_EQ(viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  char header[128];
  unsigned char trace[16000];
  block::BlockReadResult r = block::readTraceBlock(vi, header, sizeof header, trace, sizeof trace);
  EXPECT_EQ(r.fault, BlockFault::ReadFailed);
  // The lost connection has to be told apart from the timeout that a silent but connected peer
  // gives.
  EXPECT_EQ(r.status, VI_ERROR_CONN_LOST);
  viClose(rm);
}

}  // namespace
