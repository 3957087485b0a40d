// The lock is the one instance of a named pipe, created by the holder. Like the Linux lock (a
// bound abstract socket name) it has no file, a second create fails while the first lives (also
// within one process: unlike a mutex it is not recursive), and the system frees the name the
// moment the holding process ends, however it ends. The handle is not inherited.
#include <windows.h>

#include <cstdio>

#include "resource_lock.h"

namespace visa {

namespace {

void lockName(std::uint64_t key, char (&name)[80]) {
  std::snprintf(name, sizeof name, "\\\\.\\pipe\\s11sweep-visa-lock-%016llx", static_cast<unsigned long long>(key));
}

}  // namespace

ViStatus tryTakeLock(std::uint64_t key, LockHandle& lock) {
  char name[80];
  lockName(key, name);
  HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 0, 0, nullptr);
  if (pipe != INVALID_HANDLE_VALUE) {
    lock = reinterpret_cast<LockHandle>(pipe);
    return VI_SUCCESS;
  }
  const DWORD err = GetLastError();
  return err == ERROR_ACCESS_DENIED || err == ERROR_PIPE_BUSY ? VI_ERROR_RSRC_LOCKED : VI_ERROR_SYSTEM_ERROR;
}

void dropLock(LockHandle lock) { CloseHandle(reinterpret_cast<HANDLE>(lock)); }

ViStatus probeLock(std::uint64_t key) {
  char name[80];
  lockName(key, name);
  // Opening the pipe as a client: it is there only while someone holds the lock. A client that
  // connects for the look leaves the holder's pipe, and its name, as they were.
  HANDLE client = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (client != INVALID_HANDLE_VALUE) {
    CloseHandle(client);
    return VI_ERROR_RSRC_LOCKED;
  }
  return GetLastError() == ERROR_FILE_NOT_FOUND ? VI_SUCCESS : VI_ERROR_RSRC_LOCKED;
}

}  // namespace visa
