#pragma once
// A channel's calibration: error terms per point of the stimulus it was made for, and the method
// that made them, which decides what they correct. Plain data, so that saved states copy it.
#include <array>
#include <complex>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "budget/memory_budget.h"
#include "calibration/error_terms.h"
#include "scpi/result.h"

namespace sim {

// The stimulus a calibration belongs to: its terms are for exactly these frequency points.
struct Stimulus {
  double startHz = 0, stopHz = 0;
  int points = 0;
  bool logSweep = false;
  bool operator==(const Stimulus&) const = default;
};

// REFL: a normalization of one port (tracking from an open or a short; directivity and source
// match zero).
// OnePort: open, short and match on one port. TwoPort: all 12 terms (open, short, match on both
// ports and a through; or terms a script wrote).
enum class CalMethod { Refl, OnePort, TwoPort };
// The short form a query answers and a state file holds: REFL, FOP, TOSM.
const char* calMethodName(CalMethod m);

struct Calibration {
  CalMethod method = CalMethod::TwoPort;
  int port = 1;  // of a one-port method
  Stimulus stimulus;
  std::vector<ErrorTerms> terms;  // one per point
  bool operator==(const Calibration&) const = default;
};

// The bytes a calibration of this many points holds.
std::size_t calibrationBytes(std::size_t points);

// A calibration shared by copies of a state (saved states copy it without its terms); equal when
// their contents are. Its memory is counted once, however many share it, and given back when the
// last of them goes.
class CalibrationRef {
 public:
  CalibrationRef() = default;
  explicit CalibrationRef(Calibration c, MemoryCharge memory = {})
      : held_(std::make_shared<const Held>(std::move(c), std::move(memory))) {}
  const Calibration* get() const { return held_ ? &held_->cal : nullptr; }
  const Calibration* operator->() const { return get(); }
  explicit operator bool() const { return held_ != nullptr; }
  bool operator==(const CalibrationRef& o) const {
    return held_ == o.held_ || (held_ && o.held_ && held_->cal == o.held_->cal);
  }
  // Whether its memory is counted against a budget (one made elsewhere, a state file's, is not
  // until it is taken in); counting it gives the shared calibration the charge.
  bool counted() const { return held_ && held_->memory.bytes() > 0; }
  std::size_t bytes() const { return held_ ? calibrationBytes(held_->cal.terms.size()) : 0; }
  void count(MemoryCharge memory) const {
    if (held_) held_->memory = std::move(memory);
  }
  // The same calibration (not merely an equal one): what counting it once goes by.
  bool shares(const CalibrationRef& o) const { return held_ == o.held_; }

 private:
  struct Held {
    Held(Calibration c, MemoryCharge m) : cal(std::move(c)), memory(std::move(m)) {}
    Calibration cal;
    mutable MemoryCharge memory;
  };
  std::shared_ptr<const Held> held_;
};

// The kinds of term CDATa reads and writes. One-port kinds are per port; two-port kinds per
// driving and receiving port.
enum class TermKind { Directivity, SourceMatch, ReflectionTracking, LoadMatch, TransmissionTracking, Isolation };

// 'DIRECTIVITY', 'SRCMATCH', 'REFLTRACK', 'LOADMATCH', 'TRANSTRACK', 'ISOLATION' (any case); -224
// for another name.
Result<TermKind> parseTermKind(std::string_view name);
bool isOnePortTerm(TermKind k);
// The term for driving port a (1, 2); b is 0 for one-port terms, the other port for two-port ones.
Complex& termOf(ErrorTerms& e, TermKind k, int a);
Complex termOf(const ErrorTerms& e, TermKind k, int a);
// Whether a calibration made with this method has the term of port a.
bool hasTerm(CalMethod m, int port, TermKind k, int a);

// Under this magnitude a tracking term divides a reading by next to nothing: noise is blown up past
// any meaning, and at 1e-300 the result is infinite or not a number.
inline constexpr double kTrackingFloor = 1e-6;  // -120 dB
// Why a value cannot stand as a term of this kind in a correction (not finite, or a tracking term
// under the floor); nothing when it can.
std::optional<std::string> termProblem(TermKind k, Complex v);
// The first term of the calibration that cannot, named with its port and point (from 1).
std::optional<std::string> firstUnusableTerm(const Calibration& cal);

// Four raw traces (S11 S21 S12 S22) corrected with terms given per point: every parameter with a
// two-port method, the port's reflection alone with a one-port one (the others stay raw).
using Trace4 = std::array<std::vector<Complex>, kSParameterCount>;
Trace4 correctTraces(const Trace4& raw, CalMethod m, int port, const std::function<ErrorTerms(size_t)>& termsAt);

}  // namespace sim
