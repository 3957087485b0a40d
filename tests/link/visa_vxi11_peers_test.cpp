// The VISA library's INSTR sessions against VXI-11 devices that misbehave (fake_vxi11_device.h)
// and against vnasim. Both need the portmapper's port 111: the test runs in a private network
// namespace (scripts/in-private-net.sh), and is reported skipped where that is not possible.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fake_vxi11_device.h"
#include "rpc/vxi11_protocol.h"
#include "simulator.h"
#include "visa.h"
#include "visa_open.h"

using namespace visa_tests;

namespace {

constexpr const char* kInstr = "TCPIP::127.0.0.1::inst0::INSTR";
constexpr ViUInt32 kTimeoutMs = 300;
// Far below the reply grace the library once had (1 s), far above a loaded machine's scheduling.
constexpr long long kSlackMs = 400;

struct Case {
  const char* what;
  FakeVxi11Device::OnRead device;
  ViUInt32 count;
  ViStatus expected;
  size_t expectedBytes;  // at least this many
};

TEST(VisaVxi11Peers, EveryReadEndsAtItsCountOrItsTimeout) {
  const std::vector<Case> cases = {
      {"answers every device_read at once with nothing", [](std::uint32_t, int) { return ReadAnswer{}; }, 100,
       VI_ERROR_TMO, 0},
      {"never answers",
       [](std::uint32_t, int) {
         return ReadAnswer{"", 0, 0, 0, true};
       },
       100, VI_ERROR_TMO, 0},
      {"streams without END, a small count",
       [](std::uint32_t, int) {
         return ReadAnswer{"0123456789", vxi11::kReasonRequestCount};
       },
       64, VI_SUCCESS_MAX_CNT, 64},
      {"streams without END, a count it never reaches",
       [](std::uint32_t, int) {
         return ReadAnswer{"0123456789", vxi11::kReasonRequestCount};
       },
       1u << 24, VI_ERROR_TMO, 10},
      {"times out itself after the io_timeout it was given",
       [](std::uint32_t io, int) {
         return ReadAnswer{"", 0, vxi11::kIoTimeout, static_cast<int>(io)};
       },
       100, VI_ERROR_TMO, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeVxi11Device device(c.device);
    Open open(kInstr);
    ASSERT_EQ(open.status, VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(open.vi, VI_ATTR_TMO_VALUE, kTimeoutMs), VI_SUCCESS);
    std::vector<unsigned char> buf(c.count);
    ViUInt32 got = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(viRead(open.vi, buf.data(), c.count, &got), c.expected);
    EXPECT_LT(msSince(start), kTimeoutMs + kSlackMs);
    EXPECT_GE(got, c.expectedBytes);
    // The formatted read's peek and the flush of a message to its END stop at the timeout too.
    if (c.expected == VI_ERROR_TMO && c.expectedBytes == 0) {
      char text[64];
      start = std::chrono::steady_clock::now();
      EXPECT_NE(viScanf(open.vi, "%63t", text), VI_SUCCESS);
      EXPECT_LT(msSince(start), kTimeoutMs + kSlackMs);
    }
  }
}

TEST(VisaVxi11Peers, FlushingTheRestOfAMessageThatNeverEndsStopsAtTheTimeout) {
  FakeVxi11Device device([](std::uint32_t, int) { return ReadAnswer{"0123456789", vxi11::kReasonRequestCount}; });
  Open open(kInstr);
  ASSERT_EQ(open.status, VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(open.vi, VI_ATTR_TMO_VALUE, kTimeoutMs), VI_SUCCESS);
  unsigned char four[4];
  ASSERT_EQ(viBufRead(open.vi, four, sizeof four, nullptr), VI_SUCCESS_MAX_CNT);  // the rest stays buffered
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(viFlush(open.vi, VI_READ_BUF), VI_ERROR_TMO);
  EXPECT_LT(msSince(start), kTimeoutMs + kSlackMs);
}

TEST(VisaVxi11Peers, AReplyLaterThanItsCallIsDroppedAndTheLinkStaysInStep) {
  // The first device_read is answered a second late (with the bytes a stale reply would give);
  // the next at once.
  FakeVxi11Device device([](std::uint32_t, int n) {
    return n == 0 ? ReadAnswer{"stale\n", vxi11::kReasonEnd, 0, 1000} : ReadAnswer{"fresh\n", vxi11::kReasonEnd};
  });
  Open open(kInstr);
  ASSERT_EQ(open.status, VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(open.vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
  char buf[32] = {};
  ViUInt32 got = 0;
  EXPECT_EQ(viRead(open.vi, reinterpret_cast<ViBuf>(buf), sizeof buf, &got), VI_ERROR_TMO);
  ASSERT_EQ(viSetAttribute(open.vi, VI_ATTR_TMO_VALUE, 3000), VI_SUCCESS);
  EXPECT_EQ(viRead(open.vi, reinterpret_cast<ViBuf>(buf), sizeof buf, &got), VI_SUCCESS);
  EXPECT_EQ(std::string(buf, got), "fresh\n");
  // The call given up was aborted on the abort channel before the next went out.
  EXPECT_EQ(device.aborts(), 1);
}

TEST(VisaVxi11Peers, AWriteCutOffInsideItsRecordEndsTheLink) {
  // A device that takes writes of any size but reads nothing for a while: the write's timeout
  // comes while its record is on its way. The record is cut, so the link cannot carry another.
  FakeVxi11Device device([](std::uint32_t, int) { return ReadAnswer{}; });
  device.offerMaxRecvSize(64u << 20);
  device.stallAfterLink(1500);
  Open open(kInstr);
  ASSERT_EQ(open.status, VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(open.vi, VI_ATTR_TMO_VALUE, kTimeoutMs), VI_SUCCESS);
  std::vector<unsigned char> big(32u << 20, 'x');
  ViUInt32 written = 0;
  EXPECT_EQ(viWrite(open.vi, big.data(), static_cast<ViUInt32>(big.size()), &written), VI_ERROR_TMO);
  EXPECT_EQ(written, 0u);  // the device has not taken the call, let alone its bytes
  EXPECT_EQ(viWrite(open.vi, reinterpret_cast<ViBuf>(const_cast<char*>("*IDN?\n")), 6, &written), VI_ERROR_CONN_LOST);
  char buf[16];
  ViUInt32 got = 0;
  EXPECT_EQ(viRead(open.vi, reinterpret_cast<ViBuf>(buf), sizeof buf, &got), VI_ERROR_CONN_LOST);
}

TEST(VisaVxi11Peers, RemoteAndLocalModesMapToTheirCoreCalls) {
  FakeVxi11Device device([](std::uint32_t, int) { return ReadAnswer{}; });
  {
    Open open(kInstr);
    ASSERT_EQ(open.status, VI_SUCCESS);
    for (ViUInt16 mode = 0; mode <= 6; ++mode) EXPECT_EQ(viGpibControlREN(open.vi, mode), VI_SUCCESS) << mode;
    EXPECT_EQ(viGpibControlREN(open.vi, 7), VI_ERROR_INV_MODE);
  }
  std::vector<std::uint32_t> calls;
  for (std::uint32_t p : device.procedures())
    if (p == vxi11::kDeviceRemote || p == vxi11::kDeviceLocal) calls.push_back(p);
  const std::vector<std::uint32_t> expected = {vxi11::kDeviceLocal,  vxi11::kDeviceRemote, vxi11::kDeviceLocal,
                                               vxi11::kDeviceRemote, vxi11::kDeviceRemote, vxi11::kDeviceRemote,
                                               vxi11::kDeviceLocal};
  EXPECT_EQ(calls, expected);
}

TEST(VisaVxi11Peers, VnasimTakesRemoteAndLocal) {
  testing_support::Simulator sim({"--sweep-time-scale", "0", "--vxi11-port", "0", "--portmapper-port", "111"});
  ASSERT_GT(sim.portmapperPort(), 0);
  Open open(kInstr);
  ASSERT_EQ(open.status, VI_SUCCESS);
  EXPECT_EQ(viGpibControlREN(open.vi, 1), VI_SUCCESS);
  EXPECT_EQ(viGpibControlREN(open.vi, 6), VI_SUCCESS);
}

}  // namespace
