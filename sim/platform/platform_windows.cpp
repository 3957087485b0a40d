#include <windows.h>

#include <atomic>

#include "platform/platform.h"

namespace sim {
namespace {

std::atomic<bool> gStop{false};
HANDLE gStopped = nullptr;  // set once the server has cleaned up

// Runs on a thread of its own. Ctrl-C and Ctrl-Break only ask; closing the console, a logoff or
// a shutdown end the process when this returns, so those wait for the server to finish first
// (the system allows a few seconds).
BOOL WINAPI onConsoleEvent(DWORD event) {
  gStop = true;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(gStopped, 4000);
  return TRUE;
}

}  // namespace

void installStopRequest() {
  gStopped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool stopRequested() { return gStop; }

void stopCompleted() {
  if (gStopped) SetEvent(gStopped);
}

std::tm localTime(std::time_t t) {
  std::tm out{};
  localtime_s(&out, &t);
  return out;
}

void tuneMemory() {
  // The Windows heap already serves blocks this large from their own mappings.
}

}  // namespace sim
