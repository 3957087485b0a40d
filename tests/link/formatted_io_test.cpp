// Formatted I/O: what viPrintf puts on the wire and what viScanf makes of the bytes it is sent,
// against an echo peer on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "visa.h"
#include "visa_open.h"

using namespace testing_support;
using namespace visa_tests;

namespace {

// Sends back whatever it receives, one connection after another.
class EchoPeer {
 public:
  EchoPeer()
      : server_([](Fd fd) {
          // An empty string from readSome ends the loop and with it this connection. Bytes go back
          // in whatever pieces they arrive, so a test may not count on one read returning one
          // whole message.
          for (std::string got; !(got = readSome(fd, 3000)).empty();) sendBytes(fd, got);
        }) {}
  std::string resource() const { return resourceFor(server_.port()); }

 private:
  LoopbackServer server_;
};

// All a session receives until nothing more comes for a short while.
std::string drain(ViSession vi) {
  // The timeout stays at 200 afterwards, because nothing restores it. A test that drains and then
  // goes on with the same session must set its own value again.
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 200);
  std::string all;
  unsigned char buf[4096];
  for (;;) {
    ViUInt32 got = 0;
    ViStatus st = viRead(vi, buf, sizeof buf, &got);
    // The bytes are appended before the status is looked at, because a read that times out can
    // still have delivered some.
    all.append(reinterpret_cast<char*>(buf), got);
    // A timeout that brought bytes means the peer may still be sending, so the loop reads again.
    // It ends on a timeout with nothing received or on another error, and a successful read always
    // leads to one more.
    if (st < 0 && !(st == VI_ERROR_TMO && got > 0)) return all;
  }
}

// Builds binary data that may hold zero bytes. push_back keeps them, whereas a string made from a
// plain literal would stop at the first: bytes({0, 0, 0, 1}) has size 4.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

struct WriteCase {
  const char* name;
  // Each row wraps its own call, because viPrintf is variadic and the number and types of its
  // arguments differ from row to row.
  std::function<ViStatus(ViSession)> call;
  ViStatus status;
  std::string wire;  // what the peer receives (a failed format sends nothing)
};

TEST(FormattedIo, PrintfPutsExactBytesOnTheWire) {
  // These values are static so that the lambdas in the table can name them without a capture.
  static const int ints[] = {1, -2, 3};
  static const double doubles[] = {0.5, 1.25};
  static const float floats[] = {1.5f, -2.5f};
  // Each byte differs, so a wrong byte order shows on the wire: big-endian gives 1 2 3 4,
  // little-endian 2 1 4 3.
  static const unsigned short words[] = {0x0102, 0x0304};
  // The elements are ViInt32 and not long, since %lb sends four bytes for each. The two make a
  // block of 8 bytes, and -2 goes out as FF FF FF FE.
  static const ViInt32 longs[] = {1, -2};
  static const long long quads[] = {0x0102030405060708LL};
  static const float one = 1.0f;
  // As an IEEE double this is C0 followed by seven zero bytes. The row sends it little-endian, so
  // the C0 must come last.
  static const double minusTwo = -2.0;
  // Twelve bytes need a length of two digits, so the block header is '#', then 2 for the digits,
  // then 12, which gives #212 before the data.
  static const std::string twelve = "0123456789AB";
  const WriteCase cases[] = {
      {"escapes", [](ViSession vi) { return viPrintf(vi, "*RST\\n"); }, VI_SUCCESS, "*RST\n"},
      {"all escapes", [](ViSession vi) { return viPrintf(vi, "a\\r\\t\\\\\\\"\\'\\101\\x42\\x4a\\q"); }, VI_SUCCESS,
       "a\r\t\\\"'ABJ\\q"},
      {"octal NUL", [](ViSession vi) { return viPrintf(vi, "x\\0y"); }, VI_SUCCESS, std::string("x\0y", 3)},
      {"integers",
       [](ViSession vi) {
         // The values are chosen to fail if a size modifier is ignored: 65534 taken as a short is
         // -2, 4000000000 does not fit a signed 32-bit integer, and -(1LL << 40) needs 64 bits.
         return viPrintf(vi, "%u %x %X %o %#x|%hd|%lu|%lld|%i\n", 42u, 255u, 255u, 8u, 255u, 65534, 4000000000ul,
                         -(1LL << 40), -5);
       },
       VI_SUCCESS, "42 ff FF 10 0xff|-2|4000000000|-1099511627776|-5\n"},
      {"flags, width, precision",
       [](ViSession vi) {
         // Precision cuts before width pads: %5.2s makes "ab" of "abc" and then adds three spaces.
         // Each '*' takes an argument ahead of the value, so 4, 9 prints 9 in four columns and 2,
         // 2.3125 prints 2.31.
         return viPrintf(vi, "%-6d|%06.2f|%+e|%G|%5.2s|%*d|%.*f|%c%%", 7, 3.14159, 1e6, 1e-5, "abc", 4, 9, 2, 2.3125,
                         'Z');
       },
       VI_SUCCESS, "7     |003.14|+1.000000e+06|1E-05|   ab|   9|2.31|Z%"},
      {"array with a fixed count", [](ViSession vi) { return viPrintf(vi, "DATA %,3d\n", ints); }, VI_SUCCESS,
       "DATA 1,-2,3\n"},
      {"array counted by an argument", [](ViSession vi) { return viPrintf(vi, "%,#lf", 2, doubles); }, VI_SUCCESS,
       "0.500000,1.250000"},
      {"float array with precision", [](ViSession vi) { return viPrintf(vi, "%.1,2f", floats); }, VI_SUCCESS,
       "1.5,-2.5"},
      {"empty array", [](ViSession vi) { return viPrintf(vi, "[%,*d]", 0, ints); }, VI_SUCCESS, "[]"},
      {"488.2 number formats", [](ViSession vi) { return viPrintf(vi, "%@1f|%@2d|%@3f|%@1d", 2.6, 5, 1234.5, 7); },
       VI_SUCCESS, "3|5.000000|1.234500E+03|7"},
      {"byte block", [](ViSession vi) { return viPrintf(vi, "C %b\n", 3, "abc"); }, VI_SUCCESS, "C #13abc\n"},
      {"block length of two digits", [](ViSession vi) { return viPrintf(vi, "%b", 12, twelve.data()); }, VI_SUCCESS,
       "#2120123456789AB"},
      {"block counted by the width", [](ViSession vi) { return viPrintf(vi, "%3b", "xyz"); }, VI_SUCCESS, "#13xyz"},
      {"block counted by * and #", [](ViSession vi) { return viPrintf(vi, "%*b%#b", 1, "x", 1, "y"); }, VI_SUCCESS,
       "#11x#11y"},
      {"empty block", [](ViSession vi) { return viPrintf(vi, "%b", 0, nullptr); }, VI_SUCCESS, "#10"},
      {"16-bit block, big-endian", [](ViSession vi) { return viPrintf(vi, "%hb", 2, words); }, VI_SUCCESS,
       "#14" + bytes({1, 2, 3, 4})},
      {"16-bit block, little-endian", [](ViSession vi) { return viPrintf(vi, "%!olhb", 2, words); }, VI_SUCCESS,
       "#14" + bytes({2, 1, 4, 3})},
      {"explicit big-endian and byte size", [](ViSession vi) { return viPrintf(vi, "%!obhb%bb", 1, words, 1, "q"); },
       VI_SUCCESS, "#12" + bytes({1, 2}) + "#11q"},
      {"32-bit block", [](ViSession vi) { return viPrintf(vi, "%lb", 2, longs); }, VI_SUCCESS,
       "#18" + bytes({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE})},
      {"64-bit block", [](ViSession vi) { return viPrintf(vi, "%llb", 1, quads); }, VI_SUCCESS,
       "#18" + bytes({1, 2, 3, 4, 5, 6, 7, 8})},
      {"float and double blocks", [](ViSession vi) { return viPrintf(vi, "%zb%!olZb", 1, &one, 1, &minusTwo); },
       VI_SUCCESS, "#14" + bytes({0x3F, 0x80, 0, 0}) + "#18" + bytes({0, 0, 0, 0, 0, 0, 0, 0xC0})},
      {"indefinite block", [](ViSession vi) { return viPrintf(vi, "%hB", 1, words); }, VI_SUCCESS,
       "#0" + bytes({1, 2})},
      {"raw binary", [](ViSession vi) { return viPrintf(vi, "%!olhy", 2, words); }, VI_SUCCESS, bytes({2, 1, 4, 3})},
      {"no such conversion", [](ViSession vi) { return viPrintf(vi, "BAD %k\n", 1); }, VI_ERROR_NSUP_FMT, ""},
      {"read-only conversion", [](ViSession vi) { return viPrintf(vi, "%T"); }, VI_ERROR_NSUP_FMT, ""},
      {"cut short", [](ViSession vi) { return viPrintf(vi, "abc%"); }, VI_ERROR_INV_FMT, ""},
      {"array of strings", [](ViSession vi) { return viPrintf(vi, "%,2s", "a"); }, VI_ERROR_INV_FMT, ""},
      {"float size on an integer", [](ViSession vi) { return viPrintf(vi, "%zd", 1); }, VI_ERROR_INV_FMT, ""},
      {"number format on hex", [](ViSession vi) { return viPrintf(vi, "%@1x", 1); }, VI_ERROR_INV_FMT, ""},
      {"bad byte order", [](ViSession vi) { return viPrintf(vi, "%!oxb", 1, "a"); }, VI_ERROR_INV_FMT, ""},
      {"negative count", [](ViSession vi) { return viPrintf(vi, "%b", -1, "a"); }, VI_ERROR_INV_FMT, ""},
      {"null string", [](ViSession vi) { return viPrintf(vi, "%s", static_cast<const char*>(nullptr)); },
       VI_ERROR_USER_BUF, ""},
      {"null block", [](ViSession vi) { return viPrintf(vi, "%b", 2, nullptr); }, VI_ERROR_USER_BUF, ""},
  };
  EchoPeer peer;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each row keeps bytes left in one session's buffers out of the next row,
    // and undoes the short timeout that drain sets.
    Open s(peer.resource());
    ASSERT_EQ(s.status, VI_SUCCESS);
    EXPECT_EQ(c.call(s.vi), c.status);
    // This runs for the failing rows as well, where the wire must stay empty. "BAD %k\n" may not
    // send even its leading "BAD ", so the format has to be worked out in full before anything
    // leaves.
    EXPECT_EQ(drain(s.vi), c.wire);
  }
}

TEST(FormattedIo, BufferedBytesGoFirstAndTheLongestMessageLeavesWhole) {
  EchoPeer peer;
  Open s(peer.resource());
  ASSERT_EQ(s.status, VI_SUCCESS);
  ViUInt32 n = 0;
  // These two bytes wait in the session's write buffer. If viPrintf sent its own text past that
  // buffer, "A;" would arrive late or not at all.
  ASSERT_EQ(viBufWrite(s.vi, reinterpret_cast<const ViByte*>("A;"), 2, &n), VI_SUCCESS);
  const std::string big(100000, 'x');
  EXPECT_EQ(viPrintf(s.vi, "B %s\\n", big.c_str()), VI_SUCCESS);
  // The expected text is 2 + 2 + 100000 + 1 = 100005 bytes, far more than drain's 4096-byte
  // buffer, so it is put together from many reads.
  EXPECT_EQ(drain(s.vi), "A;B " + big + "\n");
}

struct ReadCase {
  const char* name;
  std::string sent;                                       // what the peer sends back
  // The string is filled even when the scan fails, so a row can also check what was stored before
  // the failure and what was left alone.
  std::function<ViStatus(ViSession, std::string&)> call;  // describes what it stored
  ViStatus status;
  const char* stored;
};

TEST(FormattedIo, ScanfTakesValuesFromExactBytes) {
  const ReadCase cases[] = {
      {"integers", "-7,0x1F,42,ff,17,010;\n",
       [](ViSession vi, std::string& out) {
         int d = 0, i = 0, i8 = 0;
         unsigned u = 0, x = 0, o = 0;
         // %i takes its base from the prefix, so 0x1F is 31 and 010 is octal 8. %o and %x need no
         // prefix: 17 gives 15 and ff gives 255.
         ViStatus st = viScanf(vi, "%d,%i,%u,%x,%o,%i;", &d, &i, &u, &x, &o, &i8);
         out = std::to_string(d) + " " + std::to_string(i) + " " + std::to_string(u) + " " + std::to_string(x) + " " +
               std::to_string(o) + " " + std::to_string(i8);
         return st;
       },
       VI_SUCCESS, "-7 31 42 255 15 8"},
      {"sizes and saturation", "-300 -2000000000 -5 70000\n",
       [](ViSession vi, std::string& out) {
         short h = 0;
         long l = 0;
         long long ll = 0;
         unsigned short hu = 0;
         // 70000 does not fit an unsigned short. It must be held at the maximum 65535 and not wrap
         // round to 70000 - 65536 = 4464.
         ViStatus st = viScanf(vi, "%hd %ld %lld %hu", &h, &l, &ll, &hu);
         out = std::to_string(h) + " " + std::to_string(l) + " " + std::to_string(ll) + " " + std::to_string(hu);
         return st;
       },
       VI_SUCCESS, "-300 -2000000000 -5 65535"},
      {"floating point", "+1.5E+03 -2.5e-1 .25\n",
       [](ViSession vi, std::string& out) {
         float f = 0;
         double d = 0, e = 0;
         ViStatus st = viScanf(vi, "%f %lf %le", &f, &d, &e);
         out = std::to_string(f) + " " + std::to_string(d) + " " + std::to_string(e);
         return st;
       },
       VI_SUCCESS, "1500.000000 -0.250000 0.250000"},
      {"fixed-count array", "1,2,3\n",
       [](ViSession vi, std::string& out) {
         int a[3] = {};
         ViStatus st = viScanf(vi, "%,3d", a);
         out = std::to_string(a[0]) + std::to_string(a[1]) + std::to_string(a[2]);
         return st;
       },
       VI_SUCCESS, "123"},
      {"counted array stops at the last element", "1.5,2,-3e2\n",
       [](ViSession vi, std::string& out) {
         double a[4] = {};
         // With '#' the count works both ways: it goes in as the array's capacity, 4, and comes
         // back as the number of elements stored, 3.
         ViInt32 n = 4;
         ViStatus st = viScanf(vi, "%,#lf", &n, a);
         out = std::to_string(n) + ":" + std::to_string(a[2]);
         return st;
       },
       VI_SUCCESS, "3:-300.000000"},
      {"counted array stops at its capacity", "1,2,3,4\n",
       [](ViSession vi, std::string& out) {
         int a[2] = {};
         ViInt32 n = 2;
         char rest[8] = {};
         // The array stops after 2 elements and leaves the comma behind it unread, so %t collects
         // ",3,4\n". The expected text "2:2,3,4\n" is the count, a[1] and then that remainder.
         ViStatus st = viScanf(vi, "%,#d%t", &n, a, rest);
         out = std::to_string(n) + ":" + std::to_string(a[1]) + rest;
         return st;
       },
       VI_SUCCESS, "2:2,3,4\n"},
      {"sets and words", "abcXYZ;word rest\n",
       [](ViSession vi, std::string& out) {
         char a[8] = {}, w[8] = {};
         // The first set stops at X, the starred set drops XYZ without taking an argument, the ';'
         // is matched as literal text, and %s ends at the space before "rest".
         ViStatus st = viScanf(vi, "%[a-c]%*[^;];%s", a, w);
         out = std::string(a) + "|" + w;
         return st;
       },
       VI_SUCCESS, "abc|word"},
      {"set with a leading bracket", "]]x\n",
       [](ViSession vi, std::string& out) {
         char a[8] = {};
         // A ']' straight after the opening bracket is a member of the set and the next one closes
         // it. Both brackets of the input are taken and 'x' ends the run.
         ViStatus st = viScanf(vi, "%[]]", a);
         out = a;
         return st;
       },
       VI_SUCCESS, "]]"},
      {"%t and %T read through the line feed on a socket", "one\ntwo\n",
       [](ViSession vi, std::string& out) {
         char a[8] = {}, b[8] = {};
         ViStatus st = viScanf(vi, "%t", a);  // a socket's message ends at its line feed
         // Both lines arrive from a single write, so this also checks that the first scan leaves
         // "two\n" for the second.
         if (st == VI_SUCCESS) st = viScanf(vi, "%T", b);
         out = std::string(a) + b;
         return st;
       },
       VI_SUCCESS, "one\ntwo\n"},
      {"%c takes white space too", " a\n",
       [](ViSession vi, std::string& out) {
         char c[3] = {};
         ViStatus st = viScanf(vi, "%2c", c);
         out = c;
         return st;
       },
       VI_SUCCESS, " a"},
      {"definite block of 16-bit words", "#14" + bytes({1, 2, 3, 4}) + "\n",
       [](ViSession vi, std::string& out) {
         unsigned short w[4] = {};
         ViInt32 n = 4;
         // The count is in elements, not bytes: 4 bytes of data make 2 words, so n goes from 4 to
         // 2. In big-endian order they are 0x0102 = 258 and 0x0304 = 772.
         ViStatus st = viScanf(vi, "%#hb", &n, w);
         out = std::to_string(n) + ":" + std::to_string(w[0]) + "," + std::to_string(w[1]);
         return st;
       },
       VI_SUCCESS, "2:258,772"},
      {"little-endian block", "#14" + bytes({1, 2, 3, 4}) + "\n",
       [](ViSession vi, std::string& out) {
         unsigned short w[2] = {};
         // The width 2 bounds the array here, so no count argument is passed. The same bytes read
         // little-endian are 0x0201 = 513 and 0x0403 = 1027.
         ViStatus st = viScanf(vi, "%2!olhb", w);
         out = std::to_string(w[0]) + "," + std::to_string(w[1]);
         return st;
       },
       VI_SUCCESS, "513,1027"},
      {"double block with a line feed byte inside",
       "#216" + bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}) + bytes({0x40, 0x0A, 0, 0, 0, 0, 0, 0}) + "\n",
       [](ViSession vi, std::string& out) {
         double d[2] = {};
         ViInt32 n = 2;
         // The second value, 3.25, is 40 0A and six zero bytes. Its 0A is also the line feed,
         // which must not end the read while the header's 16 bytes are still coming in.
         ViStatus st = viScanf(vi, "%#Zb", &n, d);
         out = std::to_string(n) + ":" + std::to_string(d[0]) + "," + std::to_string(d[1]);
         return st;
       },
       VI_SUCCESS, "2:1.000000,3.250000"},
      {"block larger than the array: the rest is dropped", "#15abcdeX\n",
       [](ViSession vi, std::string& out) {
         char b[3] = {};
         ViInt32 n = 3;
         char rest[4] = {};
         // Three of the five bytes fit. 'd' and 'e' must still be consumed, or %c would get 'd' in
         // place of the X that follows the block.
         ViStatus st = viScanf(vi, "%#b%c", &n, b, rest);
         out = std::to_string(n) + std::string(b, 3) + rest;
         return st;
       },
       VI_SUCCESS, "3abcX"},
      {"indefinite block ends at the termination character on a socket", "#0abc\n",
       [](ViSession vi, std::string& out) {
         char b[8] = {};
         ViInt32 n = 8;
         ViStatus st = viScanf(vi, "%#b", &n, b);
         // The block carries no length, so the line feed ends it and is not counted. b holds raw
         // bytes, hence the string is built from the count.
         out = std::to_string(n) + std::string(b, static_cast<size_t>(n));
         return st;
       },
       VI_SUCCESS, "3abc"},
      {"raw binary", "\x01\x02xy",
       [](ViSession vi, std::string& out) {
         unsigned short w = 0;
         char rest[3] = {};
         // %y reads no header: one 16-bit element takes the bytes 1 and 2 as 0x0102 = 258. No line
         // feed is sent, so the scan has to finish on exactly these four bytes.
         ViStatus st = viScanf(vi, "%1hy%2c", &w, rest);
         out = std::to_string(w) + rest;
         return st;
       },
       VI_SUCCESS, "258xy"},
      {"escapes in the read format", "A\tB\n",
       [](ViSession vi, std::string& out) {
         char c = 0;
         // The doubled backslashes hand the library a backslash and a letter, which it has to
         // interpret itself; the C++ compiler has not already turned them into a tab and a line
         // feed.
         ViStatus st = viScanf(vi, "A\\t%c\\n", &c);
         out = std::string(1, c);
         return st;
       },
       VI_SUCCESS, "B"},
      {"%d finding text leaves the rest unassigned", "12,abc\n",
       [](ViSession vi, std::string& out) {
         // The -1 start values tell an untouched variable from one that was set. Only a may
         // change, as the second %d meets "abc".
         int a = -1, b = -1, c = -1;
         ViStatus st = viScanf(vi, "%d,%d,%d", &a, &b, &c);
         out = std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
         return st;
       },
       VI_ERROR_INV_FMT, "12 -1 -1"},
      {"literal text that differs", "ERR\n",
       [](ViSession vi, std::string& out) {
         int a = -1;
         ViStatus st = viScanf(vi, "OK%d", &a);
         out = std::to_string(a);
         return st;
       },
       VI_ERROR_INV_FMT, "-1"},
      {"message ends before the format", "5\n",
       [](ViSession vi, std::string& out) {
         int a = -1, b = -1;
         // The line feed ends the message while a %d is still open. That is a format error, not a
         // timeout, and the 5 already stored stays.
         ViStatus st = viScanf(vi, "%d\\n%d", &a, &b);
         out = std::to_string(a) + " " + std::to_string(b);
         return st;
       },
       VI_ERROR_INV_FMT, "5 -1"},
      {"short fixed-count array", "1,2\n",
       [](ViSession vi, std::string& out) {
         // Elements read before the shortage stay stored, so the result is 1, 2 and the untouched
         // -1.
         int a[3] = {-1, -1, -1};
         ViStatus st = viScanf(vi, "%,3d", a);
         out = std::to_string(a[0]) + std::to_string(a[1]) + std::to_string(a[2]);
         return st;
       },
       VI_ERROR_INV_FMT, "12-1"},
      {"not a block", "12\n",
       [](ViSession vi, std::string& out) {
         char b[4] = {};
         ViInt32 n = 4;
         ViStatus st = viScanf(vi, "%#b", &n, b);
         // The input has no '#', so nothing is stored and the count must keep the 4 it came in
         // with.
         out = std::to_string(n);
         return st;
       },
       VI_ERROR_INV_FMT, "4"},
      {"block without a bound", "#11a\n",
       [](ViSession vi, std::string& out) {
         char b[4] = {};
         out.clear();
         // With neither a width nor '#', the library cannot know how much b holds, so the format
         // is refused although the block itself is well formed.
         return viScanf(vi, "%b", b);
       },
       VI_ERROR_INV_FMT, ""},
      {"no such conversion", "1\n",
       [](ViSession vi, std::string& out) {
         out.clear();
         return viScanf(vi, "%k");
       },
       VI_ERROR_NSUP_FMT, ""},
  };
  EchoPeer peer;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Open s(peer.resource());
    ASSERT_EQ(s.status, VI_SUCCESS);
    viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 2000);
    ViUInt32 n = 0;
    // The bytes go out through viWrite with an explicit size, not through a format, so zero bytes
    // and backslashes in the data reach the peer unchanged.
    ASSERT_EQ(viWrite(s.vi, reinterpret_cast<const ViByte*>(c.sent.data()), static_cast<ViUInt32>(c.sent.size()), &n),
              VI_SUCCESS);
    std::string stored;
    // This must come before the check of stored, since the call is what fills it.
    EXPECT_EQ(c.call(s.vi, stored), c.status);
    EXPECT_EQ(stored, c.stored);
  }
}

TEST(FormattedIo, EachScanStartsOnTheNextMessage) {
  // The line feed a %d leaves is the end of its message: the next scan does not trip over it,
  // and a format ending in white space does not wait for more.
  EchoPeer peer;
  Open s(peer.resource());
  ASSERT_EQ(s.status, VI_SUCCESS);
  int a = 0, b = 0;
  EXPECT_EQ(viQueryf(s.vi, "12\\n", "%d", &a), VI_SUCCESS);
  EXPECT_EQ(viQueryf(s.vi, "34\\n", "%d\\n", &b), VI_SUCCESS);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  char line[8] = {};
  // The arguments for the write format come first and those for the read format follow: 5 belongs
  // to %d and line to %t.
  EXPECT_EQ(viQueryf(s.vi, "x %d\\n", "%t", 5, line), VI_SUCCESS);
  EXPECT_STREQ(line, "x 5\n");
}

TEST(FormattedIo, QueryIsBoundedByOneTimeout) {
  // The peer takes the query's write late (more than the system's socket buffers hold) and never
  // answers: the write's time counts against the read's.
  LoopbackServer server([](Fd fd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The data is read and thrown away, so the write can finish but no reply ever comes.
    while (!readSome(fd, 3000).empty()) {
    }
  });
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 1000);
  // 48 << 20 is 50,331,648 bytes. A smaller block might fit the socket buffers, and then the write
  // would return at once without using up any of the timeout.
  const std::vector<char> big(48 << 20, 'x');
  char reply[8];
  // The clock starts after the block is built, so that filling it does not count towards the
  // limit.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(viQueryf(s.vi, "%b", "%t", static_cast<int>(big.size()), big.data(), reply), VI_ERROR_TMO);
  // A timeout each for the write and the read would be 1,500 ms and more.
  EXPECT_LT(msSince(t0), 1400);
}

TEST(FormattedIo, StringFormsNeedASessionAndNoPeer) {
  EchoPeer peer;
  Open s(peer.resource());
  ASSERT_EQ(s.status, VI_SUCCESS);
  ViByte text[64];
  // The filler makes a missing terminator visible: without a zero byte written by viSPrintf, the
  // comparison below would run on into question marks.
  std::memset(text, '?', sizeof text);
  const int pair[] = {4, 5};
  EXPECT_EQ(viSPrintf(s.vi, text, "V %,2d %b\\n", pair, 2, "hi"), VI_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "V 4,5 #12hi\n");
  int a = 0, b = -1;
  char word[8] = {};
  // The text has no line feed, so the string's own end has to complete the last word.
  EXPECT_EQ(viSScanf(s.vi, reinterpret_cast<const ViByte*>("7 volts"), "%d %s", &a, word), VI_SUCCESS);
  EXPECT_EQ(a, 7);
  EXPECT_STREQ(word, "volts");
  // The string's end is the message's end: no wait, a mismatch.
  EXPECT_EQ(viSScanf(s.vi, reinterpret_cast<const ViByte*>("7"), "%d,%d", &a, &b), VI_ERROR_INV_FMT);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(viSPrintf(s.vi, text, "%k"), VI_ERROR_NSUP_FMT);
  EXPECT_EQ(viSPrintf(s.vi, nullptr, "x"), VI_ERROR_USER_BUF);
  EXPECT_EQ(viSScanf(s.vi, nullptr, "%d", &a), VI_ERROR_USER_BUF);
  EXPECT_EQ(viSPrintf(s.rm, text, "x"), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viSScanf(VI_NULL, text, "x"), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(drain(s.vi), "");  // nothing went to the device
}

}  // namespace
