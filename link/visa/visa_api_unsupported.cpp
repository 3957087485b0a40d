// The entry points of the standard API that do not apply to LAN resources: register access and
// shared memory (VXI, PXI), GPIB bus control, USB control transfers, trigger lines, interrupt
// and utility signals. They exist so that programs and bindings written for any interface load
// and get a status to catch; none touches its arguments beyond the handle. Event handlers,
// asynchronous I/O and viTerminate answer here as for a library that raises no event and posts
// no job yet.
#include "api_call.h"
#include "session_table.h"
#include "unsupported_operation.h"
#include "visa.h"

using namespace visa;

// Gives each entry point that LAN sessions cannot serve a definite answer. A status-returning call
// runs its lambda through apiCall and ends in this function, which holds the session just long
// enough to see whether the handle is live: a dead handle gives VI_ERROR_INV_OBJECT, a live one
// VI_ERROR_NSUP_OPER. A resource manager handle counts as live too, since get() is tested and not
// instrument(). The handler and terminate calls refine the second answer into a more specific
// status, and a few calls first clear an output. Peek and poke have no status to return and bypass
// both apiCall and the session table.
ViStatus visa::unsupportedOperation(ViSession vi) {
  SessionHold hold(vi);
  return hold.get() == nullptr ? VI_ERROR_INV_OBJECT : VI_ERROR_NSUP_OPER;
}

namespace {

// No session raises an event yet, so there is none a handler could be installed for.
ViStatus noSuchEvent(ViSession vi) {
  // The handle check comes first and its verdict is kept: a dead handle still yields
  // VI_ERROR_INV_OBJECT. Only the "live but unsupported" answer is turned into VI_ERROR_INV_EVENT,
  // the status viEnableEvent also gives, so a program sees the same refusal whether it installs a
  // handler or enables the event first.
  ViStatus st = unsupportedOperation(vi);
  return st == VI_ERROR_NSUP_OPER ? VI_ERROR_INV_EVENT : st;
}

}  // namespace

extern "C" {

// The event type, handler and user value are ignored, so every event type is refused alike.
// Nothing is stored: the library keeps no pointer to the handler or its user value after the call.
ViStatus _VI_FUNC viInstallHandler(ViSession vi, ViEventType, ViHndlr, ViAddr) {
  return apiCall(
      "viInstallHandler", [&]() -> ViStatus { return noSuchEvent(vi); }, vi);
}
// Since no handler can have been installed, there is no list to search, and the answer does not
// depend on which handler is named.
ViStatus _VI_FUNC viUninstallHandler(ViSession vi, ViEventType, ViHndlr, ViAddr) {
  return apiCall(
      "viUninstallHandler", [&]() -> ViStatus { return noSuchEvent(vi); }, vi);
}

// The call is refused outright rather than carried out synchronously. The buffer is not filled and
// the job id is not written, so a caller must look at the status before using either.
ViStatus _VI_FUNC viReadAsync(ViSession vi, ViPBuf, ViUInt32, ViPJobId) {
  return apiCall(
      "viReadAsync", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
// No byte is sent and the buffer is not kept, so the caller may reuse or free it as soon as the
// call returns.
ViStatus _VI_FUNC viWriteAsync(ViSession vi, ViConstBuf, ViUInt32, ViPJobId) {
  return apiCall(
      "viWriteAsync", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveAsync(ViSession vi, ViUInt16, ViBusAddress, ViUInt16, ViUInt16, ViBusAddress, ViUInt16,
                              ViBusSize, ViPJobId) {
  return apiCall(
      "viMoveAsync", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}

// Checks run in a fixed order: handle, then degree, then job id. On a live session, degree 1 with
// job 5 gives VI_ERROR_INV_DEGREE, degree 0 with job 5 gives VI_ERROR_INV_JOB_ID, and 0 with 0
// gives VI_ERROR_NSUP_OPER.
ViStatus _VI_FUNC viTerminate(ViSession vi, ViUInt16 degree, ViJobId jobId) {
  return apiCall(
      "viTerminate",
      [&]() -> ViStatus {
        ViStatus st = unsupportedOperation(vi);
        // VI_ERROR_NSUP_OPER here means only that the handle is live, so the argument checks may
        // go on; any other status is final.
        if (st != VI_ERROR_NSUP_OPER) return st;
        if (degree != VI_NULL) return VI_ERROR_INV_DEGREE;
        // No asynchronous job is ever posted, so no job id names one; ending a synchronous call of
        // another thread is not offered yet.
        return jobId != VI_NULL ? VI_ERROR_INV_JOB_ID : VI_ERROR_NSUP_OPER;
      },
      vi, degree, jobId);
}

ViStatus _VI_FUNC viGpibControlATN(ViSession vi, ViUInt16) {
  return apiCall(
      "viGpibControlATN", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viGpibSendIFC(ViSession vi) {
  return apiCall(
      "viGpibSendIFC", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
// The command bytes and their count are not examined, so an empty or null buffer gets the same
// status as a full one.
ViStatus _VI_FUNC viGpibCommand(ViSession vi, ViConstBuf, ViUInt32, ViPUInt32 retCnt) {
  return apiCall(
      "viGpibCommand",
      [&]() -> ViStatus {
        // Cleared before the handle is checked, so the count reads 0 on a dead handle as well. The
        // pointer is optional.
        if (retCnt) *retCnt = 0;
        return unsupportedOperation(vi);
      },
      vi, retCnt);
}
ViStatus _VI_FUNC viGpibPassControl(ViSession vi, ViUInt16, ViUInt16) {
  return apiCall(
      "viGpibPassControl", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
// The response variable is not written, unlike the counts of viGpibCommand and viUsbControlIn; it
// keeps whatever the caller had in it.
ViStatus _VI_FUNC viVxiCommandQuery(ViSession vi, ViUInt16, ViUInt32, ViPUInt32) {
  return apiCall(
      "viVxiCommandQuery", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viAssertUtilSignal(ViSession vi, ViUInt16) {
  return apiCall(
      "viAssertUtilSignal", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viAssertIntrSignal(ViSession vi, ViInt16, ViUInt32) {
  return apiCall(
      "viAssertIntrSignal", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMapTrigger(ViSession vi, ViInt16, ViInt16, ViUInt16) {
  return apiCall(
      "viMapTrigger", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viUnmapTrigger(ViSession vi, ViInt16, ViInt16) {
  return apiCall(
      "viUnmapTrigger", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viUsbControlOut(ViSession vi, ViInt16, ViInt16, ViUInt16, ViUInt16, ViUInt16, ViConstBuf) {
  return apiCall(
      "viUsbControlOut", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viUsbControlIn(ViSession vi, ViInt16, ViInt16, ViUInt16, ViUInt16, ViUInt16, ViPBuf,
                                 ViPUInt16 retCnt) {
  return apiCall(
      "viUsbControlIn",
      [&]() -> ViStatus {
        // A caller that sizes its reply by this count finds zero bytes even if it overlooks the
        // status. The data buffer itself is left as it was.
        if (retCnt) *retCnt = 0;
        return unsupportedOperation(vi);
      },
      vi, retCnt);
}

// For this and the other viIn calls the output variable stays unwritten, so the status is the only
// sign that no value was read. Address space and offset are not validated: a bad offset also ends
// in VI_ERROR_NSUP_OPER.
ViStatus _VI_FUNC viIn8(ViSession vi, ViUInt16, ViBusAddress, ViPUInt8) {
  return apiCall(
      "viIn8", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viIn16(ViSession vi, ViUInt16, ViBusAddress, ViPUInt16) {
  return apiCall(
      "viIn16", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viIn32(ViSession vi, ViUInt16, ViBusAddress, ViPUInt32) {
  return apiCall(
      "viIn32", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viIn64(ViSession vi, ViUInt16, ViBusAddress, ViPUInt64) {
  return apiCall(
      "viIn64", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
// The Ex forms differ only in taking a 64-bit offset; the outcome is that of the plain forms.
ViStatus _VI_FUNC viIn8Ex(ViSession vi, ViUInt16, ViBusAddress64, ViPUInt8) {
  return apiCall(
      "viIn8Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viIn16Ex(ViSession vi, ViUInt16, ViBusAddress64, ViPUInt16) {
  return apiCall(
      "viIn16Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viIn32Ex(ViSession vi, ViUInt16, ViBusAddress64, ViPUInt32) {
  return apiCall(
      "viIn32Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viIn64Ex(ViSession vi, ViUInt16, ViBusAddress64, ViPUInt64) {
  return apiCall(
      "viIn64Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
// The value is dropped, and the status is how the caller learns that no register was written.
ViStatus _VI_FUNC viOut8(ViSession vi, ViUInt16, ViBusAddress, ViUInt8) {
  return apiCall(
      "viOut8", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viOut16(ViSession vi, ViUInt16, ViBusAddress, ViUInt16) {
  return apiCall(
      "viOut16", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viOut32(ViSession vi, ViUInt16, ViBusAddress, ViUInt32) {
  return apiCall(
      "viOut32", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viOut64(ViSession vi, ViUInt16, ViBusAddress, ViUInt64) {
  return apiCall(
      "viOut64", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viOut8Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt8) {
  return apiCall(
      "viOut8Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viOut16Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt16) {
  return apiCall(
      "viOut16Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viOut32Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt32) {
  return apiCall(
      "viOut32Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viOut64Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt64) {
  return apiCall(
      "viOut64Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}

// The caller's array is neither read nor written, and the element count is not looked at, so zero
// and oversized lengths get the same answer.
ViStatus _VI_FUNC viMoveIn8(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViAUInt8) {
  return apiCall(
      "viMoveIn8", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveIn16(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViAUInt16) {
  return apiCall(
      "viMoveIn16", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveIn32(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViAUInt32) {
  return apiCall(
      "viMoveIn32", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveIn64(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViAUInt64) {
  return apiCall(
      "viMoveIn64", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveIn8Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViAUInt8) {
  return apiCall(
      "viMoveIn8Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveIn16Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViAUInt16) {
  return apiCall(
      "viMoveIn16Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveIn32Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViAUInt32) {
  return apiCall(
      "viMoveIn32Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveIn64Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViAUInt64) {
  return apiCall(
      "viMoveIn64Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
// Elements are not read from the array, so its contents and size have no bearing on the result.
ViStatus _VI_FUNC viMoveOut8(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViAUInt8) {
  return apiCall(
      "viMoveOut8", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveOut16(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViAUInt16) {
  return apiCall(
      "viMoveOut16", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveOut32(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViAUInt32) {
  return apiCall(
      "viMoveOut32", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveOut64(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViAUInt64) {
  return apiCall(
      "viMoveOut64", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveOut8Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViAUInt8) {
  return apiCall(
      "viMoveOut8Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveOut16Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViAUInt16) {
  return apiCall(
      "viMoveOut16Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveOut32Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViAUInt32) {
  return apiCall(
      "viMoveOut32Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMoveOut64Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViAUInt64) {
  return apiCall(
      "viMoveOut64Ex", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
// Neither the source nor the destination description is checked, and widths that differ are not
// reported as such.
ViStatus _VI_FUNC viMove(ViSession vi, ViUInt16, ViBusAddress, ViUInt16, ViUInt16, ViBusAddress, ViUInt16, ViBusSize) {
  return apiCall(
      "viMove", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}

ViStatus _VI_FUNC viMapAddress(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViBoolean, ViAddr, ViPAddr address) {
  return apiCall(
      "viMapAddress",
      [&]() -> ViStatus {
        // Cleared ahead of the handle check so that no failure leaves a stale pointer that looks
        // like a mapped window. A program that passes it on to viPeek or viPoke regardless does no
        // harm, as those do not dereference the address.
        if (address) *address = nullptr;
        return unsupportedOperation(vi);
      },
      vi, address);
}
// No mapping is recorded anywhere, so the call cannot tell a session that tried viMapAddress from
// one that did not; both get the same status.
ViStatus _VI_FUNC viUnmapAddress(ViSession vi) {
  return apiCall(
      "viUnmapAddress", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
// The offset output is not written, so after this call there is no block to hand to viMemFree.
ViStatus _VI_FUNC viMemAlloc(ViSession vi, ViBusSize, ViPBusAddress) {
  return apiCall(
      "viMemAlloc", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMemAllocEx(ViSession vi, ViBusSize, ViPBusAddress64) {
  return apiCall(
      "viMemAllocEx", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
// The offset is not compared with anything, because viMemAlloc gives none out.
ViStatus _VI_FUNC viMemFree(ViSession vi, ViBusAddress) {
  return apiCall(
      "viMemFree", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}
ViStatus _VI_FUNC viMemFreeEx(ViSession vi, ViBusAddress64) {
  return apiCall(
      "viMemFreeEx", [&]() -> ViStatus { return unsupportedOperation(vi); }, vi);
}

// Peek and poke return nothing and take an address only viMapAddress could have given, which it
// never does: there is nothing to read or write. A peek reads as zero rather than leaving the
// caller's variable undefined.
void _VI_FUNC viPeek8(ViSession, ViAddr, ViPUInt8 val8) {
  // Neither the handle nor the address is looked at, so the result is zero even for a closed
  // session. With no status returned, a zero from a register cannot be told from this one.
  if (val8) *val8 = 0;
}
void _VI_FUNC viPeek16(ViSession, ViAddr, ViPUInt16 val16) {
  if (val16) *val16 = 0;
}
void _VI_FUNC viPeek32(ViSession, ViAddr, ViPUInt32 val32) {
  if (val32) *val32 = 0;
}
void _VI_FUNC viPeek64(ViSession, ViAddr, ViPUInt64 val64) {
  // Each peek writes exactly the width of its type, here 8 bytes, so the variable must be as wide
  // as the function's name says.
  if (val64) *val64 = 0;
}
// The value is discarded without a sign to the caller; a program learns that the access is
// unavailable from the status of viMapAddress.
void _VI_FUNC viPoke8(ViSession, ViAddr, ViUInt8) {}
void _VI_FUNC viPoke16(ViSession, ViAddr, ViUInt16) {}
void _VI_FUNC viPoke32(ViSession, ViAddr, ViUInt32) {}
void _VI_FUNC viPoke64(ViSession, ViAddr, ViUInt64) {}

}  // extern "C"
