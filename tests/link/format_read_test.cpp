// The message rules of formatted reads on a VXI-11 style message (END on its last byte), which a
// socket peer cannot send.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "format_read.h"

namespace {

// A message with END on its last byte, as a VXI-11 device sends it.
class MessageSource final : public visa::ByteSource {
 public:
  explicit MessageSource(std::string message, bool withEnd = true) : data_(std::move(message)), end_(withEnd) {}
  ViStatus peek(int& c) override {
    if (at_ >= data_.size()) return VI_ERROR_TMO;  // after END only a faulty scan waits
    c = static_cast<unsigned char>(data_[at_]);
    return VI_SUCCESS;
  }
  bool take() override { return ++at_ == data_.size() && end_; }
  std::string rest() const { return data_.substr(at_); }

 private:
  std::string data_;
  bool end_;
  size_t at_ = 0;
};

ViStatus scan(MessageSource& src, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ViStatus st = visa::scanFormatted(src, fmt, &args);
  va_end(args);
  return st;
}

TEST(FormattedRead, EndClosesTheMessage) {
  struct Case {
    const char* message;
    const char* fmt;
    ViStatus status;
    const char* stored;
    const char* rest;
    bool withEnd = true;
  };
  const Case cases[] = {
      {"a\nb\n", "%t", VI_SUCCESS, "a\nb\n", ""},  // %t reads through line feeds to END
      {"a\nb\n", "%T", VI_SUCCESS, "a\n", "b\n"},
      {"abcdefgh\n", "%5T", VI_SUCCESS, "abcde", "fgh\n"},
      {"0,\"No error\"\n", "%s", VI_SUCCESS, "0,\"No", " error\"\n"},
      {"#0ab\ncd\n", "%b", VI_SUCCESS, "ab\ncd", ""},  // the final line feed ends the block
      {"#0abc", "%b", VI_SUCCESS, "abc", ""},
      {"#14a\nbc", "%b", VI_SUCCESS, "a\nbc", ""},  // a line feed inside a definite block is data
      {"#16ab", "%b", VI_ERROR_INV_FMT, "ab", ""},  // cut short: what came is stored
      {"word\n", "%s %s", VI_ERROR_INV_FMT, "word", ""},
      // Data that stops coming: a line cut short is the wait's failure, a whole word is a word.
      {"abc", "%T", VI_ERROR_TMO, "abc", "", false},
      {"abc", "%s", VI_SUCCESS, "abc", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fmt) + " on " + c.message);
    MessageSource src(c.message, c.withEnd);
    char buf[32] = {};
    char second[32] = {};
    ViInt32 n = sizeof buf;
    ViStatus st = std::strchr(c.fmt, 'b') ? scan(src, "%#b", &n, buf) : scan(src, c.fmt, buf, second);
    EXPECT_EQ(st, c.status);
    EXPECT_STREQ(buf, c.stored);
    EXPECT_EQ(src.rest(), c.rest);
  }
}

TEST(FormattedRead, CountArgumentBoundsTextAndReportsItsLength) {
  MessageSource src("0123456789\n");
  char buf[8];
  ViInt32 size = sizeof buf;
  EXPECT_EQ(scan(src, "%#T", &size, buf), VI_SUCCESS);
  EXPECT_STREQ(buf, "0123456");
  EXPECT_EQ(size, 7);
  EXPECT_EQ(scan(src, "%*T"), VI_SUCCESS);
  EXPECT_EQ(src.rest(), "");
  ViInt32 none = 0;
  EXPECT_EQ(scan(src, "%#T", &none, buf), VI_ERROR_USER_BUF);
}

}  // namespace
