#pragma once
// The I/O trace: with S11VISA_TRACE naming a file, every VISA call is appended to it as one line
// (time, thread, function, arguments, status, duration). Read once, at the first call: when it
// is not set, a call pays one test of a flag.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "visa.h"

namespace visa {

// Bytes a call sends (count known before) or receives (count in *got once it returns), shown
// in the trace as text with escapes, the first kTraceBytes of them.
struct TracedBytes {
  const void* data;
  ViUInt32 count;
  const ViUInt32* got = nullptr;  // set for data that arrives: the count that did
};
constexpr std::size_t kTraceBytes = 64;

// One argument as the trace shows it. Output strings (char*) are shown as pointers: a failed
// call may leave them unterminated.
struct TraceArg {
  enum class Kind : unsigned char { Integer, Pointer, Text, Bytes } kind;
  std::int64_t integer = 0;
  const void* pointer = nullptr;
  TracedBytes bytes{nullptr, 0};

  template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
  TraceArg(T v) : kind(Kind::Integer), integer(static_cast<std::int64_t>(v)) {}  // NOLINT: implicit by design
  TraceArg(const char* s) : kind(Kind::Text), pointer(s) {}                      // NOLINT
  TraceArg(TracedBytes b) : kind(Kind::Bytes), bytes(b) {}                       // NOLINT
  template <class T>
  TraceArg(T* p) : kind(Kind::Pointer), pointer(p) {}  // NOLINT
  TraceArg(std::nullptr_t) : kind(Kind::Pointer) {}    // NOLINT
};

// The trace file, or null when tracing is off.
std::FILE* traceFile();

inline bool traceOn() {
  static const bool on = traceFile() != nullptr;
  return on;
}

// "viRead(1, 0x…, 100, 0x…) = VI_SUCCESS_TERM_CHAR 0x3FFF0005": the call as a line, without the
// time, thread and duration around it.
std::string describeCall(const char* function, std::initializer_list<TraceArg> args, ViStatus status);

void traceCall(const char* function, std::chrono::steady_clock::time_point start, ViStatus status,
               std::initializer_list<TraceArg> args) noexcept;

}  // namespace visa
