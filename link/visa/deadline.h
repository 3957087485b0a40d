#pragma once
// One deadline per VISA operation: timeouts bound the whole call, not each system call. Measured
// on the steady clock, so a change of the wall clock never shortens or stretches a timeout.
#include <chrono>
#include <cstdint>

namespace visa {

class Deadline {
 public:
  static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

  static Deadline after(std::uint32_t ms) {
    Deadline d;
    d.infinite_ = ms == kInfinite;
    d.atMs_ = nowMs() + ms;
    return d;
  }

  // Milliseconds left for a wait: -1 waits forever, 0 when expired.
  int remainingMs() const {
    if (infinite_) return -1;
    std::int64_t left = atMs_ - nowMs();
    if (left <= 0) return 0;
    return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
  }

  bool expired() const { return !infinite_ && nowMs() >= atMs_; }

  // Whether one more receive may be made: the first of an operation always (so a zero timeout
  // still takes what has already arrived), later ones only before the deadline.
  bool allowsReceive() {
    if (!receivedOnce_) {
      receivedOnce_ = true;
      return true;
    }
    return !expired();
  }

 private:
  static std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  bool infinite_ = false;
  std::int64_t atMs_ = 0;
  bool receivedOnce_ = false;
};

}  // namespace visa
