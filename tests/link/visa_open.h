#pragma once
// What the VISA layer's tests share: a session opened for the length of a test.
#include <chrono>
#include <string>

#include "visa.h"

namespace visa_tests {

inline std::string resourceFor(int port, const char* host = "127.0.0.1") {
  return "TCPIP::" + std::string(host) + "::" + std::to_string(port) + "::SOCKET";
}

inline long long msSince(std::chrono::steady_clock::time_point t) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now() - t).count();
}

// A resource manager and one instrument session, closed at the end of the test.
struct Open {
  ViSession rm = VI_NULL;
  ViSession vi = VI_NULL;
  ViStatus status;
  explicit Open(const std::string& rsrc, ViAccessMode mode = VI_NO_LOCK, ViUInt32 openTimeout = 0) {
    viOpenDefaultRM(&rm);
    status = viOpen(rm, rsrc.c_str(), mode, openTimeout, &vi);
  }
  ~Open() { viClose(rm); }
};

}  // namespace visa_tests
