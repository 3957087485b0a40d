/*
 * Counts bytes held per use in a ledger that budgets and their charges share, and refuses requests
 * that would pass the limit. charge() asks room() and then calls hold(), which does the adding; a
 * MemoryCharge gives its bytes back when destroyed, overwritten or shrunk. Since each non-empty
 * charge keeps the ledger alive, it may outlive the MemoryBudget it came from. The ledger has no
 * lock.
 */
#include "budget/memory_budget.h"

#include <limits>
#include <utility>

namespace sim {
namespace detail {

struct MemoryLedger {
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  std::array<std::size_t, kMemoryUses> used{};
  std::function<void(const std::string&)> tell;

  std::size_t total() const {
    std::size_t n = 0;
    for (std::size_t u : used) n += u;
    return n;
  }
};

}  // namespace detail

namespace {

std::size_t index(MemoryUse use) { return static_cast<std::size_t>(use); }

}  // namespace

const char* memoryUseName(MemoryUse use) {
  // In the order of MemoryUse, whose value is the position here and in the ledger; a new use needs
  // a name at its place and a larger kMemoryUses.
  static constexpr const char* kNames[kMemoryUses] = {"CHANNELS", "CALIBRATIONS", "ACQUISITIONS",
                                                      "SAVED",    "FILES",        "REPLIES"};
  return kNames[index(use)];
}

// Zeroing the source's bytes leaves it empty, so that its destructor does not give the same bytes
// back twice.
MemoryCharge::MemoryCharge(MemoryCharge&& o) noexcept
    : ledger_(std::move(o.ledger_)), use_(o.use_), bytes_(std::exchange(o.bytes_, 0)) {}

MemoryCharge& MemoryCharge::operator=(MemoryCharge&& o) noexcept {
  // Without this test, assigning a charge to itself would release its bytes and lose the ledger.
  if (this != &o) {
    release();
    ledger_ = std::move(o.ledger_);
    use_ = o.use_;
    bytes_ = std::exchange(o.bytes_, 0);
  }
  return *this;
}

void MemoryCharge::shrinkTo(std::size_t bytes) {
  if (bytes >= bytes_) return;
  if (ledger_) ledger_->used[index(use_)] -= bytes_ - bytes;
  bytes_ = bytes;
}

void MemoryCharge::release() {
  // Before the reset, because shrinkTo() needs the ledger to give the bytes back.
  shrinkTo(0);
  ledger_.reset();
}

MemoryBudget::MemoryBudget() : ledger_(std::make_shared<detail::MemoryLedger>()) {}

MemoryBudget::MemoryBudget(std::size_t limit) : MemoryBudget() { ledger_->limit = limit; }

std::size_t MemoryBudget::limit() const { return ledger_->limit; }
std::size_t MemoryBudget::used() const { return ledger_->total(); }
std::size_t MemoryBudget::used(MemoryUse use) const { return ledger_->used[index(use)]; }

std::size_t MemoryBudget::left() const {
  const std::size_t total = used();
  // hold() can take the total past the limit, where the plain subtraction would wrap to a huge
  // number.
  return total < limit() ? limit() - total : 0;
}

Result<> MemoryBudget::room(MemoryUse use, std::size_t bytes, std::string_view what, std::size_t freed) const {
  const std::size_t total = ledger_->total();
  const std::size_t after = total - std::min(freed, total);
  // Written as a subtraction because after + bytes could wrap; the first test keeps limit() -
  // bytes from wrapping. With limit 1000, 900 held and 300 asked, freed 250 leaves 650, which is
  // within 700 and passes; with nothing freed, 900 is refused and 100 reported as left.
  if (bytes <= limit() && after <= limit() - bytes) return {};
  const std::size_t available = after < limit() ? limit() - after : 0;
  std::string detail = std::string(what) + " needs " + std::to_string(bytes) + " bytes of " + memoryUseName(use) +
                       ", " + std::to_string(available) + " of " + std::to_string(limit()) + " left";
  tellRefusal("memory budget: refused " + detail + " (" + std::to_string(total) + " bytes held)");
  return Failure{kOutOfMemory, std::move(detail)};
}

Result<MemoryCharge> MemoryBudget::charge(MemoryUse use, std::size_t bytes, std::string_view what, std::size_t freed) {
  if (Result<> fits = room(use, bytes, what, freed); !fits) return fits.failure();
  return hold(use, bytes);
}

MemoryCharge MemoryBudget::hold(MemoryUse use, std::size_t bytes) {
  MemoryCharge c;
  c.ledger_ = ledger_;
  c.use_ = use;
  c.bytes_ = bytes;
  ledger_->used[index(use)] += bytes;
  return c;
}

Result<> MemoryBudget::resize(MemoryCharge& c, MemoryUse use, std::size_t bytes, std::string_view what) {
  if (!c.ledger_) {
    Result<MemoryCharge> fresh = charge(use, bytes, what);
    if (!fresh) return fresh.failure();
    c = std::move(*fresh);
    return {};
  }
  if (bytes <= c.bytes_) {
    c.shrinkTo(bytes);
    return {};
  }
  // The charge's present bytes count as freed, since the new size replaces them: at limit 1000
  // with 800 held, a charge of 400 can grow to 500, making 900. The charge keeps its own use,
  // whatever the argument says.
  if (Result<> fits = room(c.use_, bytes, what, c.bytes_); !fits) return fits;
  ledger_->used[index(c.use_)] += bytes - c.bytes_;
  c.bytes_ = bytes;
  return {};
}

void MemoryBudget::onRefusal(std::function<void(const std::string&)> tell) { ledger_->tell = std::move(tell); }

void MemoryBudget::tellRefusal(const std::string& line) const {
  // Calling an empty std::function would throw, so without a listener the line is dropped.
  if (ledger_->tell) ledger_->tell(line);
}

}  // namespace sim
