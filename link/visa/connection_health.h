#pragma once
// What a transport has seen of its connection, the same for every kind: a cancel from another
// thread (every call then ends with VI_ERROR_ABORT) and a loss (a write after it is not reported
// as sent, though the local system may still take the bytes).
#include <atomic>

#include "visa.h"

namespace visa {

class ConnectionHealth {
 public:
  // VI_SUCCESS when a call may go ahead.
  ViStatus before(bool writing) const {
    if (cancelled_) return VI_ERROR_ABORT;
    return writing && lost_ ? VI_ERROR_CONN_LOST : VI_SUCCESS;
  }
  // A call's outcome as the caller sees it.
  ViStatus after(ViStatus st) {
    if (st == VI_SUCCESS) return st;
    if (cancelled_) return VI_ERROR_ABORT;
    if (st == VI_ERROR_CONN_LOST) lost_ = true;
    return st;
  }
  // From any thread.
  void cancel() { cancelled_ = true; }

 private:
  std::atomic<bool> cancelled_{false};
  bool lost_ = false;
};

}  // namespace visa
