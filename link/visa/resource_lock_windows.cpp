// The lock is a named mutex in this logon session's namespace. The system releases a mutex
// whose owner ends without releasing it (the next waiter gets WAIT_ABANDONED), so a killed
// holder frees the lock as on Linux. The handle is not inherited by child processes.
#include <windows.h>

#include <cstdio>

#include "resource_lock.h"

namespace visa {

ViStatus tryTakeLock(std::uint64_t key, LockHandle& lock) {
  char name[64];
  std::snprintf(name, sizeof name, "Local\\s11sweep-visa-lock-%016llx", static_cast<unsigned long long>(key));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) return VI_ERROR_SYSTEM_ERROR;
  DWORD got = WaitForSingleObject(mutex, 0);
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
    lock = reinterpret_cast<LockHandle>(mutex);
    return VI_SUCCESS;
  }
  CloseHandle(mutex);
  return got == WAIT_TIMEOUT ? VI_ERROR_RSRC_LOCKED : VI_ERROR_SYSTEM_ERROR;
}

void dropLock(LockHandle lock) {
  HANDLE mutex = reinterpret_cast<HANDLE>(lock);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace visa
