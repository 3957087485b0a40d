#pragma once
// The system-wide lock of an instrument resource, one per resource key, shared by every process on
// this machine. The system frees it when its holder dies, however it dies.
#include <cstdint>

#include "visa.h"

namespace visa {

// A descriptor or a kernel object handle, whichever the platform's lock is.
using LockHandle = std::intptr_t;
constexpr LockHandle kNoLock = -1;

// One platform's lock object, named from the key; taken without waiting.
// VI_SUCCESS, VI_ERROR_RSRC_LOCKED while another holds it, or another error.
ViStatus tryTakeLock(std::uint64_t key, LockHandle& lock);
void dropLock(LockHandle lock);
// Whether another holds the lock, found out without taking it (a lock taken for a look, however
// briefly, could make a third party's attempt at that moment fail): VI_SUCCESS when free,
// VI_ERROR_RSRC_LOCKED when held.
ViStatus probeLock(std::uint64_t key);

inline void releaseResourceLock(LockHandle lock) {
  if (lock != kNoLock) dropLock(lock);
}

}  // namespace visa
