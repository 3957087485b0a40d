#include "status_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct NamedStatus {
  const char* name;
  ViStatus code;
};

// Every status visa.h defines, read from the header when the build is configured: a status added
// there without a text here fails.
const NamedStatus kHeaderStatuses[] = {
#include "visa_statuses.inc"
};

TEST(StatusText, EveryStatusOfTheHeaderIsDescribedUnderItsOwnName) {
  ASSERT_GT(std::size(kHeaderStatuses), 0u);
  for (const NamedStatus& s : kHeaderStatuses) {
    SCOPED_TRACE(s.name);
    char text[256];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(visa::describeStatus(s.code, text), VI_SUCCESS);
    ASSERT_NE(std::memchr(text, '\0', sizeof text), nullptr);
    std::string prefix = std::string(s.name) + ": ";
    EXPECT_EQ(std::string(text).substr(0, prefix.size()), prefix);
    EXPECT_GT(std::strlen(text), prefix.size() + 10) << text;  // a sentence follows the name
  }
}

TEST(StatusText, AnUnknownCodeIsNamedByItsNumberWithAWarning) {
  for (ViStatus code : {static_cast<ViStatus>(0x3FFF0FFF), static_cast<ViStatus>(0xBFFF0FFF), ViStatus{1}}) {
    char text[256];
    EXPECT_EQ(visa::describeStatus(code, text), VI_WARN_UNKNOWN_STATUS);
    char number[16];
    std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(code));
    EXPECT_NE(std::strstr(text, number), nullptr) << text;
  }
}

}  // namespace
