#pragma once
// Waiting for a state that nothing announces (a terminal mode set, a connection accepted or
// closed, a thread at work) by looking again and again until a deadline, rather than sleeping
// for a time guessed to be long enough: as quick as the state comes, and patient on a busy
// machine.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

// Whether holds() turned true within the deadline; if not, the failure says what was awaited:
//   ASSERT_TRUE(waitUntil("the client's key wait", [&] { return ...; }));
inline ::testing::AssertionResult waitUntil(const std::string& what, const std::function<bool()>& holds,
                                            std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (holds()) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= end)
      return ::testing::AssertionFailure() << "waited " << deadline.count() << " ms for " << what << ", in vain";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testing_support
