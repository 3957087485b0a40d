#pragma once
// The exclusive lock on an instrument resource, shared by every process on this machine. The
// system frees it when its holder dies, however it dies.
#include <cstdint>

#include "resource_name.h"
#include "visa.h"

namespace visa {

// A descriptor or a kernel object handle, whichever the platform's lock is.
using LockHandle = std::intptr_t;
constexpr LockHandle kNoLock = -1;

// Waits up to timeoutMs for the lock; lock then holds it until releaseResourceLock or process exit.
ViStatus acquireResourceLock(const SocketResource& rsrc, ViUInt32 timeoutMs, LockHandle& lock);
void releaseResourceLock(LockHandle lock);

// One platform's lock object, named from the key; taken without waiting.
// VI_SUCCESS, VI_ERROR_RSRC_LOCKED while another holds it, or another error.
ViStatus tryTakeLock(std::uint64_t key, LockHandle& lock);
void dropLock(LockHandle lock);

}  // namespace visa
