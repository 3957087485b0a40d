#pragma once
// One deadline per VISA operation: timeouts bound the whole call, not each system call.
#include <cstdint>
#include <ctime>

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

  // Milliseconds left for poll(): -1 waits forever, 0 when expired.
  int remainingMs() const {
    if (infinite_) return -1;
    std::int64_t left = atMs_ - nowMs();
    if (left <= 0) return 0;
    return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
  }

  bool expired() const { return !infinite_ && nowMs() >= atMs_; }

 private:
  static std::int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  bool infinite_ = false;
  std::int64_t atMs_ = 0;
};

}  // namespace visa
