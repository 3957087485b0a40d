#pragma once
// The exclusive lock on an instrument resource, shared by every process on this machine.
#include "resource_name.h"
#include "visa.h"

namespace visa {

// Waits up to timeoutMs for the lock; lockFd then holds it until releaseResourceLock or process exit.
ViStatus acquireResourceLock(const SocketResource& rsrc, ViUInt32 timeoutMs, int& lockFd);
void releaseResourceLock(int lockFd);

}  // namespace visa
