#pragma once
// Every C entry point runs its body through apiCall. No C++ exception reaches a C caller: memory
// running out becomes VI_ERROR_ALLOC, anything else VI_ERROR_SYSTEM_ERROR. With the I/O trace on,
// the call is logged after it returns, so that what it received can be shown.
#include <chrono>
#include <new>

#include "call_trace.h"
#include "visa.h"

namespace visa {

template <class Body>
ViStatus guarded(Body& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return VI_ERROR_ALLOC;
  } catch (...) {
    return VI_ERROR_SYSTEM_ERROR;
  }
}

template <class Body, class... Args>
ViStatus apiCall(const char* function, Body&& body, const Args&... args) noexcept {
  if (!traceOn()) return guarded(body);
  const auto start = std::chrono::steady_clock::now();
  const ViStatus status = guarded(body);
  traceCall(function, start, status, {TraceArg(args)...});
  return status;
}

}  // namespace visa
