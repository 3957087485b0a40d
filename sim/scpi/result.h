#pragma once
// What vnasim does that can fail returns a Result: its value, or the Failure that stopped it. A
// failure is what the error queue would show of it, a SCPI error code and the detail that follows
// the code's standard text, so that it passes up unchanged to whoever reports it: a command to its
// error queue (Call::error), the start-up to the operator (the detail alone).
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "scpi/error_codes.h"

namespace sim {

struct Failure {
  int code = kExecutionError;
  std::string detail;
};

template <typename T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // The value; only of a result that is ok.
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  // The failure; only of a result that is not ok.
  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// Success without a value.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return failure_.value(); }

 private:
  std::optional<Failure> failure_;
};

}  // namespace sim
