#pragma once
// viLock's locks: exclusive, or shared among the sessions that present one access key; nested
// locks counted. This process keeps the book of its own sessions' locks; while it holds any lock
// on a resource it also holds the system-wide lock of that resource (resource_lock.h), so a session
// of another process can neither lock the resource nor do I/O on it.
#include <cstdint>

#include "resource_name.h"
#include "visa.h"

namespace visa {

// The key that names a resource everywhere on this machine, whatever its spelling: the host's
// address (a name resolved once, here; localhost and every loopback address are one host) with
// the port of a socket or the device name of a VXI-11 link. The board number does not change
// which instrument is reached, so it is left out. A session computes it once, at its open.
std::uint64_t resourceKey(const Resource& rsrc);

// Waits up to timeoutMs for the lock. VI_SUCCESS, VI_SUCCESS_NESTED_EXCLUSIVE/_SHARED for a lock
// the session held already, VI_ERROR_RSRC_LOCKED, VI_ERROR_INV_ACCESS_KEY. accessKey (may be
// null) receives a shared lock's key: the one requested, or one made here when none was.
ViStatus lockResource(std::uint64_t key, ViSession who, ViAccessMode type, const char* requestedKey,
                      std::uint32_t timeoutMs, char* accessKey);
// Takes back one of the session's locks (an exclusive one before a shared one): VI_SUCCESS, the
// nested statuses while the session still holds a lock, or VI_ERROR_SESN_NLOCKED. lastExclusive
// tells whether that was the session's last exclusive lock.
ViStatus unlockResource(std::uint64_t key, ViSession who, bool& lastExclusive);
// Every lock the session holds, at close.
void dropLocks(std::uint64_t key, ViSession who);
// VI_SUCCESS when the session may do I/O: the resource is not locked by another session (of this
// or another process) that it does not share the lock with.
ViStatus checkAccess(std::uint64_t key, ViSession who);
// The resource's lock as this process sees it.
ViAccessMode lockState(std::uint64_t key);

}  // namespace visa
