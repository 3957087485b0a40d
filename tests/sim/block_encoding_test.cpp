/*
 * Checks how a list of doubles becomes a SCPI reply: comma-separated text, or a block of 32- or
 * 64-bit floats in either byte order behind a length header. The first test reads replies back
 * through a decoder written here, so a mistake shared by the library's encoder and decoder cannot
 * hide. The second pins exact bytes. The third pins what NaN and the infinities become, with the
 * library's own decoder for the binary formats.
 */
#include "scpi/block_encoding.h"

#include "scpi/not_a_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// An independent decoder: the bytes as a reader on the other side would see them.
std::vector<double> decode(const std::string& reply, sim::DataFormat format, bool swapped) {
  std::vector<double> out;
  if (format == sim::DataFormat::Ascii) {
    std::stringstream s(reply);
    std::string field;
    while (std::getline(s, field, ',')) out.push_back(std::stod(field));
    return out;
  }
  EXPECT_EQ(reply[0], '#');
  int digits = reply[1] - '0';
  size_t length = std::stoul(reply.substr(2, static_cast<size_t>(digits)));
  // After '#' and the digit count come the length digits, and the final newline is not counted in
  // that length. One Real64 value makes 2 + 1 + 8 + 1 = 12 bytes.
  EXPECT_EQ(reply.size(), 2 + static_cast<size_t>(digits) + length + 1);
  EXPECT_EQ(reply.back(), '\n');
  const size_t width = format == sim::DataFormat::Real64 ? 8 : 4;
  for (size_t at = 2 + static_cast<size_t>(digits); at + width <= 2 + digits + length; at += width) {
    std::uint64_t bits = 0;
    for (size_t i = 0; i < width; ++i) {
      unsigned char b = static_cast<unsigned char>(reply[at + i]);
      // Swapped means least significant byte first: byte i moves up by 8 * i bits. Otherwise the
      // first of 8 bytes moves up by 56.
      size_t shift = swapped ? 8 * i : 8 * (width - 1 - i);
      bits |= static_cast<std::uint64_t>(b) << shift;
    }
    if (width == 8) {
      double v;
      std::memcpy(&v, &bits, 8);
      out.push_back(v);
    } else {
      std::uint32_t b32 = static_cast<std::uint32_t>(bits);
      float v;
      std::memcpy(&v, &b32, 4);
      out.push_back(v);
    }
  }
  return out;
}

TEST(BlockEncoding, RoundTripsInEveryFormatAndByteOrder) {
  const std::vector<double> values = {0.5, -0.25, 1.0, 0.0, -1e-300, 123456.789, 0.1};
  struct Case {
    sim::DataFormat format;
    bool swapped;
  };
  for (Case c :
       {Case{sim::DataFormat::Real64, true}, Case{sim::DataFormat::Real64, false}, Case{sim::DataFormat::Real32, true},
        Case{sim::DataFormat::Real32, false}, Case{sim::DataFormat::Ascii, true}}) {
    std::string reply = sim::encodeReply(values, c.format, c.swapped);
    std::vector<double> back = decode(reply, c.format, c.swapped);
    ASSERT_EQ(back.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      // Real64 must come back exactly. The other formats round, and the 1e-30 leaves 0.0 a
      // tolerance above zero.
      double tolerance = c.format == sim::DataFormat::Real64 ? 0.0 : std::abs(values[i]) * 1e-6 + 1e-30;
      if (c.format == sim::DataFormat::Real32 && values[i] == -1e-300) continue;  // below float's range
      EXPECT_NEAR(back[i], values[i], tolerance) << i;
    }
  }
}

TEST(BlockEncoding, HeaderAndByteOrderOfOnePoint) {
  // 0.5 is 0x3FE0000000000000: swapped sends the zero bytes first.
  std::string swapped = sim::encodeReply({0.5}, sim::DataFormat::Real64, true);
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(swapped, std::string("#18\0\0\0\0\0\0\xE0\x3F\n", 12));
  std::string normal = sim::encodeReply({0.5}, sim::DataFormat::Real64, false);
  EXPECT_EQ(normal, std::string("#18\x3F\xE0\0\0\0\0\0\0\n", 12));
  std::string many = sim::encodeReply(std::vector<double>(202, 0.0), sim::DataFormat::Real64, true);
  // 202 values of 8 bytes are 1616, a four-digit length, so the whole reply is 2 + 4 + 1616 + 1 =
  // 1623 bytes.
  EXPECT_EQ(many.substr(0, 6), "#41616");
  EXPECT_EQ(many.size(), 1623u);
}

TEST(BlockEncoding, NonFiniteValuesAreScpisNumbersInAsciiAndIeeeInBinary) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(sim::encodeValues({nan, inf, -inf, 1.5}, sim::DataFormat::Ascii, true),
            "9.9100000000E+37,9.9000000000E+37,-9.9000000000E+37,1.5000000000E+00");
  EXPECT_EQ(sim::asciiStandIn(-0.0), -0.0);
  // A finite value above 9.9E37 is still passed through, not taken for an infinity.
  EXPECT_EQ(sim::asciiStandIn(std::numeric_limits<double>::max()), std::numeric_limits<double>::max());
  for (sim::DataFormat format : {sim::DataFormat::Real32, sim::DataFormat::Real64}) {
    const std::string bytes = sim::encodeValues({nan, inf, -inf}, format, false);
    const sim::Result<std::vector<double>> back = sim::decodeValues(bytes, format, false);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_TRUE(std::isnan((*back)[0]));
    EXPECT_EQ((*back)[1], inf);
    EXPECT_EQ((*back)[2], -inf);
  }
}

}  // namespace
