// The formatting rules of viPrintf and viScanf, without a socket.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "format_read.h"
#include "format_write.h"

namespace {

ViStatus format(std::string& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char buf[256];
  size_t len = 0;
  ViStatus st = visa::formatCommand(fmt, &args, buf, sizeof buf, len);
  va_end(args);
  out.assign(buf, len);
  return st;
}

TEST(FormatWrite, FollowsCForSupportedConversions) {
  std::string out;
  EXPECT_EQ(format(out, ":SENSe:BANDwidth %d\n", 10000), VI_SUCCESS);
  EXPECT_EQ(out, ":SENSe:BANDwidth 10000\n");
  EXPECT_EQ(format(out, "SENSe:FREQuency:STARt %lfMHz;STOP %lfMHz\n", 100.0, 12000.0), VI_SUCCESS);
  EXPECT_EQ(out, "SENSe:FREQuency:STARt 100.000000MHz;STOP 12000.000000MHz\n");
  // %ld takes a long, whatever its width (64 bits on Linux, 32 on Windows).
  const long widest = std::numeric_limits<long>::max();
  EXPECT_EQ(format(out, "%f|%.2f|%e|%g|%-5d|%05d|%+d|%ld", 0.5, 2.345, 1e6, 1e-5, 7, 42, 3, widest), VI_SUCCESS);
  EXPECT_EQ(out, "0.500000|2.35|1.000000e+06|1e-05|7    |00042|+3|" + std::to_string(widest));
  EXPECT_EQ(format(out, "%s=%*d%%%c", "x", 4, 9, 'Z'), VI_SUCCESS);
  EXPECT_EQ(out, "x=   9%Z");
  EXPECT_EQ(format(out, "*RST\r\n"), VI_SUCCESS);
  EXPECT_EQ(out, "*RST\r\n");
}

TEST(FormatWrite, RefusesWhatItCannotFormat) {
  std::string out;
  const char* unsupported[] = {"%b", "%x", "%,d", "%z", "%hd", "%ls"};
  for (const char* fmt : unsupported) {
    SCOPED_TRACE(fmt);
    EXPECT_EQ(format(out, fmt, 1), VI_ERROR_NSUP_FMT);
  }
  EXPECT_EQ(format(out, "abc%"), VI_ERROR_INV_FMT);
  EXPECT_EQ(format(out, "%s", static_cast<const char*>(nullptr)), VI_ERROR_USER_BUF);
  EXPECT_EQ(format(out, "%s", std::string(300, 'x').c_str()), VI_ERROR_ALLOC);
}

// Bytes from memory, as a session would deliver them; running out is a timeout.
class MemorySource final : public visa::ByteSource {
 public:
  explicit MemorySource(std::string data) : data_(std::move(data)) {}
  ViStatus peek(unsigned char& c) override {
    if (at_ >= data_.size()) return VI_ERROR_TMO;
    c = static_cast<unsigned char>(data_[at_]);
    return VI_SUCCESS;
  }
  void take() override { ++at_; }
  std::string rest() const { return data_.substr(at_); }

 private:
  std::string data_;
  size_t at_ = 0;
};

ViStatus scan(MemorySource& src, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ViStatus st = visa::scanFormatted(src, fmt, &args);
  va_end(args);
  return st;
}

TEST(FormatRead, LineConversionsKeepTheLineFeedAndLeaveTheRest) {
  struct Case {
    const char* input;
    const char* fmt;
    ViStatus status;
    const char* stored;
    const char* rest;
  };
  const Case cases[] = {
      {"0,\"No error\"\n#41616", "%T", VI_SUCCESS, "0,\"No error\"\n", "#41616"},
      {"1\n", "%t", VI_SUCCESS, "1\n", ""},
      {"abcdefgh\nX", "%5T", VI_SUCCESS, "abcde", "fgh\nX"},
      {"abc", "%T", VI_ERROR_TMO, "abc", ""},
      {"\n\n", "%T", VI_SUCCESS, "\n", "\n"},
      {"  word rest\n", "%s", VI_SUCCESS, "word", " rest\n"},
      {"longword\n", "%4s", VI_SUCCESS, "long", "word\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fmt) + " on " + c.input);
    MemorySource src(c.input);
    char buf[64];
    std::memset(buf, '?', sizeof buf);
    EXPECT_EQ(scan(src, c.fmt, buf), c.status);
    EXPECT_STREQ(buf, c.stored);
    EXPECT_EQ(src.rest(), c.rest);
  }
}

TEST(FormatRead, CountModifierBoundsByArraySizeAndReportsLength) {
  MemorySource src("0123456789\nnext\n");
  char buf[8];
  ViInt32 size = sizeof buf;
  EXPECT_EQ(scan(src, "%#T", &size, buf), VI_SUCCESS);
  EXPECT_STREQ(buf, "0123456");
  EXPECT_EQ(size, 7);
  EXPECT_EQ(scan(src, "%*T"), VI_SUCCESS);  // discards the rest of that line
  EXPECT_EQ(src.rest(), "next\n");
  ViInt32 bad = 0;
  EXPECT_EQ(scan(src, "%#T", &bad, buf), VI_ERROR_USER_BUF);
}

TEST(FormatRead, NumbersAndLiterals) {
  MemorySource src("+1,-2.5e3;0x\n");
  int i = 0;
  double d = 0;
  EXPECT_EQ(scan(src, "%d,%lf;", &i, &d), VI_SUCCESS);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(d, -2500.0);
  int z = -1;
  EXPECT_EQ(scan(src, "%d", &z), VI_SUCCESS);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(src.rest(), "x\n");

  MemorySource mismatch("ERR\n");
  int untouched = 7;
  EXPECT_EQ(scan(mismatch, "OK%d", &untouched), VI_SUCCESS);  // a mismatch ends the scan
  EXPECT_EQ(untouched, 7);
  EXPECT_EQ(mismatch.rest(), "ERR\n");

  MemorySource huge("99999999999999999999\n");
  int clamped = 0;
  EXPECT_EQ(scan(huge, "%d", &clamped), VI_SUCCESS);
  EXPECT_EQ(clamped, 2147483647);
}

TEST(FormatRead, RefusesUnsupportedConversions) {
  MemorySource src("abc\n");
  char buf[8];
  EXPECT_EQ(scan(src, "%b", buf), VI_ERROR_NSUP_FMT);
  EXPECT_EQ(scan(src, "%[a]", buf), VI_ERROR_NSUP_FMT);
  EXPECT_EQ(scan(src, "%"), VI_ERROR_INV_FMT);
  EXPECT_EQ(src.rest(), "abc\n");
}

}  // namespace
