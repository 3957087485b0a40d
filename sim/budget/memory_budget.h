#pragma once
// vnasim's total memory budget: every long-lived allocation a client can cause holds a charge
// against it, taken before the allocation is made, so that a command that would pass the budget
// is refused (-225) before it changes anything, and given back when what it counts goes. The
// bounded buffers of the server (replies, uploads, the file store in memory) are set aside from it
// at start by their bounds. A command's working memory while it runs is not counted: it comes on
// top, and is a few times the largest reply at most. One thread uses a budget.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "scpi/result.h"

namespace sim {

// What the memory is held for, as SYSTem:MEMory? names it.
enum class MemoryUse { Channels, Calibrations, Acquisitions, SavedStates, Files, Replies };
constexpr std::size_t kMemoryUses = 6;
// CHANNELS, CALIBRATIONS, ACQUISITIONS, SAVED, FILES, REPLIES.
const char* memoryUseName(MemoryUse use);

// Fits a machine of 2 GiB with room for vnasim's code and a command's working memory, and holds
// the largest set-up (16 channels of 100,001 points, each with a TOSM calibration) beside the
// set-asides, with room for a few more calibrations of that size.
constexpr std::size_t kDefaultMemoryBudgetBytes = std::size_t{1152} << 20;
// Below this the set-asides and the *RST state would not fit.
constexpr std::size_t kMinMemoryBudgetBytes = std::size_t{256} << 20;

namespace detail {
struct MemoryLedger;
}

// Bytes held against a budget; given back when the charge goes (or shrinks). An empty charge
// holds nothing.
class MemoryCharge {
 public:
  MemoryCharge() = default;
  MemoryCharge(MemoryCharge&& o) noexcept;
  MemoryCharge& operator=(MemoryCharge&& o) noexcept;
  MemoryCharge(const MemoryCharge&) = delete;
  MemoryCharge& operator=(const MemoryCharge&) = delete;
  ~MemoryCharge() { release(); }

  std::size_t bytes() const { return bytes_; }
  // Holds fewer bytes (no more than it holds): never refused.
  void shrinkTo(std::size_t bytes);

 private:
  friend class MemoryBudget;
  void release();
  std::shared_ptr<detail::MemoryLedger> ledger_;
  MemoryUse use_ = MemoryUse::Channels;
  std::size_t bytes_ = 0;
};

// A handle on one budget: copies share it. Default: a budget without limit (for a part used on
// its own, in tests).
class MemoryBudget {
 public:
  MemoryBudget();
  explicit MemoryBudget(std::size_t limit);

  std::size_t limit() const;
  std::size_t used() const;
  std::size_t used(MemoryUse use) const;
  std::size_t left() const;

  // Whether `bytes` more may be held for `what` once `freed` bytes held now have gone (what the
  // change replaces): -225 naming it, with the bytes it needs and those left, when not.
  Result<> room(MemoryUse use, std::size_t bytes, std::string_view what, std::size_t freed = 0) const;
  // room(), and the bytes held.
  Result<MemoryCharge> charge(MemoryUse use, std::size_t bytes, std::string_view what, std::size_t freed = 0);
  // Holds bytes without asking: for a part of a change that room() has admitted whole, and for
  // what is set aside at start.
  MemoryCharge hold(MemoryUse use, std::size_t bytes);
  // A charge grown or shrunk to `bytes`; growing asks room() first and changes nothing when
  // refused. An empty charge becomes one of this use.
  Result<> resize(MemoryCharge& c, MemoryUse use, std::size_t bytes, std::string_view what);

  // Told each refusal, as one line (vnasim -v logs it).
  void onRefusal(std::function<void(const std::string&)> tell);
  // Tells a refusal that did not come from room(): an allocation that failed.
  void tellRefusal(const std::string& line) const;

 private:
  std::shared_ptr<detail::MemoryLedger> ledger_;
};

}  // namespace sim
