// The guard every C entry point runs in, and the trace line a call becomes.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "api_call.h"

using namespace visa;

TEST(ApiCall, NoExceptionReachesTheCaller) {
  EXPECT_EQ(apiCall("viClear", []() -> ViStatus { throw std::bad_alloc(); }), VI_ERROR_ALLOC);
  EXPECT_EQ(apiCall("viClear", []() -> ViStatus { throw std::runtime_error("x"); }), VI_ERROR_SYSTEM_ERROR);
  EXPECT_EQ(apiCall(
                "viClear", []() -> ViStatus { return VI_ERROR_TMO; }, ViSession{1}),
            VI_ERROR_TMO);
}

TEST(ApiCall, TraceLineShowsArgumentsByKind) {
  const ViUInt32 got = 3;
  const unsigned char data[] = {'O', 'K', '\n', 0x01, 'x'};
  char out[8];
  struct Case {
    std::string line;
    std::string expected;
  } cases[] = {
      {describeCall("viOpen", {ViSession{1}, "TCPIP::h::1::SOCKET", ViUInt32{0}, nullptr}, VI_SUCCESS),
       "viOpen(1, \"TCPIP::h::1::SOCKET\", 0, NULL) = VI_SUCCESS 0x00000000"},
      // Attribute ids and statuses in hex, the received bytes as far as the count that arrived.
      {describeCall("viRead", {ViSession{1}, TracedBytes{data, 5, &got}, ViAttr{VI_ATTR_TMO_VALUE}},
                    VI_SUCCESS_TERM_CHAR),
       "viRead(1, \"OK\\n\", 0x3FFF001A) = VI_SUCCESS_TERM_CHAR 0x3FFF0005"},
      {describeCall("viWrite", {TracedBytes{data, 5}}, VI_ERROR_TMO),
       "viWrite(\"OK\\n\\x01x\") = VI_ERROR_TMO 0xBFFF0015"},
      {describeCall("viStatusDesc", {ViStatus{-1}, static_cast<char*>(out)}, VI_SUCCESS).substr(0, 22),
       "viStatusDesc(0xFFFFFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);

  // Long data is cut, and says how long it was.
  std::string big(200, 'a');
  std::string line = describeCall("viWrite", {TracedBytes{big.data(), 200}}, VI_SUCCESS);
  EXPECT_NE(line.find("\"" + std::string(kTraceBytes, 'a') + "\"...(200 bytes)"), std::string::npos) << line;
}
