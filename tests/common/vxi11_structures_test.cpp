// VXI-11's argument and result structures on the wire. The expected bytes are written out by hand
// from the protocol's definitions (field order, XDR's 4-byte big-endian words, lengths, padding),
// not from our code, so that a misreading that the client and the server share is caught; each
// also decodes back to its structure. Then what a hostile peer may send: every structure cut
// short, lengths past their bounds, missing padding, bytes left over.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rpc/vxi11_protocol.h"
#include "rpc/vxi11_structures.h"

namespace {

using namespace vxi11;

// "0000000a 41" -> the bytes 00 00 00 0a 41; blanks only for the reader.
std::string hex(const char* text) {
  std::string bytes;
  // Holds the first digit of a pair until the second arrives; -1 means none is pending. Blanks
  // leave it alone, so they may fall anywhere, but the rest must be hex digits, even in number: 2
  // then a gives 2 * 16 + 10 = 0x2a.
  int high = -1;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ' ') continue;
    const int digit = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : std::tolower(*p) - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes += static_cast<char>(high * 16 + digit);
      high = -1;
    }
  }
  return bytes;
}

// Hides the structure's type behind two closures, so that one table holds them all. Each direction
// is compared with the hand-written bytes, so an error made alike in encoding and decoding still
// shows.
struct WireCase {
  const char* name;
  std::string bytes;
  std::function<std::string()> encode;
  // Decoded whole, the structure's own bytes again: since no two values encode alike, it is the
  // structure that was encoded.
  std::function<std::optional<std::string>(std::string_view)> decodeThenEncode;
};

// maxData is the decoder's bound on opaque data; cases that carry such data pass at least its
// length, the others leave it 0. The closures hold copies of the value and the bound, because the
// arguments are gone by the time a test calls them.
template <typename T>
WireCase wire(const char* name, const T& value, const char* bytes, std::size_t maxData = 0) {
  return {name, hex(bytes), [value] { return encoded(value); },
          [maxData](std::string_view in) -> std::optional<std::string> {
            T got;
            // A refusal is nullopt, which equals no string, not even an empty one, so it cannot
            // pass for a decoded structure.
            if (!decodeWhole(in, got, maxData)) return std::nullopt;
            return encoded(got);
          }};
}

std::vector<WireCase> knownStructures() {
  // Variable-length fields follow XDR's rule: a length word, the bytes, then zeros up to a
  // multiple of four. The name inst0 has 5 bytes and gets 3 zeros; 1.5 with its line feed has 4
  // and gets none.
  return {
      wire("Create_LinkParms", CreateLinkParms{0x12345678, true, 10000, "inst0"},
           "12345678 00000001 00002710 00000005 696e7374 30000000"),
      wire("Create_LinkResp", CreateLinkResp{0, 7, 0x03FF, 0x10000}, "00000000 00000007 000003ff 00010000"),
      wire("Device_WriteParms with END", DeviceWriteParms{7, 2000, 0, kFlagEnd, "*IDN?\n"},
           "00000007 000007d0 00000000 00000008 00000006 2a49444e 3f0a0000", 64),
      wire("Device_WriteResp", DeviceWriteResp{0, 6}, "00000000 00000006"),
      wire("Device_ReadParms with a termination character", DeviceReadParms{7, 1024, 2000, 0, kFlagTermCharSet, '\n'},
           "00000007 00000400 000007d0 00000000 00000080 0000000a"),
      wire("Device_ReadResp, END, no padding", DeviceReadResp{0, kReasonEnd, "1.5\n"},
           "00000000 00000004 00000004 312e350a", 4),
      wire("Device_ReadResp, a timeout", DeviceReadResp{kIoTimeout, 0, ""}, "0000000f 00000000 00000000"),
      wire("Device_ReadStbResp", DeviceReadStbResp{0, 0x51}, "00000000 00000051"),
      wire("Device_GenericParms: lock timeout before I/O timeout", DeviceGenericParms{7, kFlagWaitLock, 1000, 2000},
           "00000007 00000001 000003e8 000007d0"),
      wire("Device_LockParms", DeviceLockParms{7, kFlagWaitLock, 5000}, "00000007 00000001 00001388"),
      wire("Device_EnableSrqParms", DeviceEnableSrqParms{7, true, "srq"}, "00000007 00000001 00000003 73727100"),
      wire("Device_DocmdParms", DeviceDocmdParms{7, 0, 2000, 0, 0x20000, true, 1, "\x01"},
           "00000007 00000000 000007d0 00000000 00020000 00000001 00000001 00000001 01000000", 16),
      wire("Device_DocmdResp", DeviceDocmdResp{kOperationNotSupported, ""}, "00000008 00000000"),
      wire("Device_RemoteFunc", DeviceRemoteFunc{0x7F000001, 1024, 0x0607B1, 1, 0},
           "7f000001 00000400 000607b1 00000001 00000000"),
      wire("Device_Error", DeviceError{kDeviceLockedByAnotherLink}, "0000000b"),
      wire("Device_Link, negative", DeviceLink{-2}, "fffffffe"),
      wire("portmapper mapping", PortMapping{kCoreProgram, kVxi11Version, kProtocolTcp, 0},
           "000607af 00000001 00000006 00000000"),
  };
}

TEST(Vxi11Structures, EncodeToTheProtocolsBytesAndDecodeBack) {
  for (const WireCase& c : knownStructures()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encode(), c.bytes);
    EXPECT_EQ(c.decodeThenEncode(c.bytes), c.bytes);
  }
}

TEST(Vxi11Structures, WhatIsCutShortOrFollowedByMoreIsRefused) {
  for (const WireCase& c : knownStructures()) {
    SCOPED_TRACE(c.name);
    // Every proper prefix, the empty one included, so the cut falls inside words as well as
    // between them.
    for (std::size_t len = 0; len < c.bytes.size(); ++len)
      EXPECT_EQ(c.decodeThenEncode(c.bytes.substr(0, len)), std::nullopt) << len << " bytes";
    // The added zeros form a whole, aligned word, so only a check that the input was used up can
    // refuse them.
    EXPECT_EQ(c.decodeThenEncode(c.bytes + hex("00000000")), std::nullopt);
  }
}

template <typename T>
bool decodesAs(const std::string& bytes, std::size_t maxData = 0) {
  T value;
  return decodeWhole(bytes, value, maxData);
}

TEST(Vxi11Structures, BoundsAndWordRangesAreKept) {
  const std::string name(kMaxDeviceNameBytes, 'n');
  const std::string handle(kMaxSrqHandleBytes, 'h');
  struct Case {
    const char* name;
    bool decoded;
    bool accepted;
  };
  // The decoding runs while this table is built; the loop below only compares. 41424300 is three
  // bytes of data and one of padding, and a bound of 3 admits it because padding does not count. A
  // length of ffffffff, rounded up to a multiple of four in 32 bits, would wrap to 0, which a
  // decoder that rounds before checking could take for a short field. Ports travel in 32-bit
  // words, so 65536 can arrive and must be refused, not cut to 0.
  const Case cases[] = {
      {"a device name at its bound", decodesAs<CreateLinkParms>(encoded(CreateLinkParms{.device = name})), true},
      {"a device name past it", decodesAs<CreateLinkParms>(encoded(CreateLinkParms{.device = name + "n"})), false},
      {"an SRQ handle at its bound", decodesAs<DeviceEnableSrqParms>(encoded(DeviceEnableSrqParms{.handle = handle})),
       true},
      {"an SRQ handle past it", decodesAs<DeviceEnableSrqParms>(encoded(DeviceEnableSrqParms{.handle = handle + "h"})),
       false},
      {"read data at the caller's bound", decodesAs<DeviceReadResp>(hex("00000000 00000000 00000003 41424300"), 3),
       true},
      {"read data past it", decodesAs<DeviceReadResp>(hex("00000000 00000000 00000004 41424344"), 3), false},
      {"write data with a length near 4 GiB",
       decodesAs<DeviceWriteParms>(hex("00000007 00000000 00000000 00000000 ffffffff 41424344"), 1 << 20), false},
      {"write data without its padding",
       decodesAs<DeviceWriteParms>(hex("00000007 00000000 00000000 00000008 00000006 2a49444e 3f0a"), 64), false},
      {"a lockDevice of 2", decodesAs<CreateLinkParms>(hex("00000001 00000002 00000000 00000000")), false},
      {"an abort port of 65535", decodesAs<CreateLinkResp>(hex("00000000 00000001 0000ffff 00000400")), true},
      {"an abort port of 65536", decodesAs<CreateLinkResp>(hex("00000000 00000001 00010000 00000400")), false},
      {"an interrupt port of 65536", decodesAs<DeviceRemoteFunc>(hex("7f000001 00010000 000607b1 00000001 00000000")),
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.decoded, c.accepted) << c.name;
}

TEST(Vxi11Structures, ACharIsItsLowByteWhateverTheSendersSign) {
  // 0xFF as a sender with a signed char writes it, and as one with an unsigned char does.
  for (const char* termChar : {"ffffffff", "000000ff"}) {
    // A new structure for each form, so that the first pass cannot leave behind the 0xFF that the
    // second looks for.
    DeviceReadParms parms;
    const std::string bytes = hex("00000007 00000400 000007d0 00000000 00000080") + hex(termChar);
    ASSERT_TRUE(decodeWhole(bytes, parms)) << termChar;
    // The word ffffffff is -1 with its sign extended; equality with 255 means that just the low
    // byte was kept, and as an unsigned value.
    EXPECT_EQ(parms.termChar, 0xFF);
  }
  // Five 4-byte words come before termChar, so it starts at offset 20. It goes out with zeros
  // above the low byte, not with the sign extended.
  EXPECT_EQ(encoded(DeviceReadParms{.termChar = 0xFF}).substr(20), hex("000000ff"));
}

}  // namespace
