/*
 * Turns a VISA status code into an English sentence for the caller to show. A read-only table
 * pairs codes with fixed texts, and one function searches it from the top and copies the text it
 * finds into the caller's buffer. A code with no entry still yields readable text, its value in
 * hexadecimal, and a warning in place of success. Nothing here depends on a session, takes a lock,
 * allocates memory or changes shared state, so calls need no order and may run on several threads
 * at once, each with its own buffer.
 */
#include "status_text.h"

#include <cstdio>

namespace visa {
namespace {

// One row of the table. Both members are plain values, which lets the whole array be a
// compile-time constant: it is ready before any other code runs, needs no destructor, and can be
// read without a lock.
struct StatusText {
  // The search key, compared for exact equality. Successes, warnings and errors share the one
  // table, so no sign or range check is needed before the lookup.
  ViStatus code;
  // Points to a string literal, which lives as long as the program; a row owns nothing and nothing
  // is to be freed. The text is copied out to the caller, so this pointer is never handed on.
  const char* text;
};

// Every text starts with the symbolic name of its code, then a colon and a sentence, so a logged
// description can be searched for by name. The name is typed by hand in the string, and the
// compiler won't notice if it differs from the constant beside it: change both together. The order
// of rows doesn't affect the result as long as each code appears once; of two rows with the same
// code, only the first would be found. A code without a row falls through to the numeric text, so
// a new status needs a row here to be described. Keep each text below 256 characters, terminator
// included, or its end is cut off.
constexpr StatusText kTexts[] = {
    {VI_SUCCESS, "VI_SUCCESS: The operation completed successfully."},
    {VI_SUCCESS_EVENT_EN, "VI_SUCCESS_EVENT_EN: The event was already enabled for that mechanism."},
    {VI_SUCCESS_EVENT_DIS, "VI_SUCCESS_EVENT_DIS: The event was already disabled for that mechanism."},
    {VI_SUCCESS_QUEUE_EMPTY, "VI_SUCCESS_QUEUE_EMPTY: The event queue was already empty."},
    {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR: The read ended on the termination character."},
    {VI_SUCCESS_MAX_CNT, "VI_SUCCESS_MAX_CNT: The read ended because the requested number of bytes arrived."},
    {VI_WARN_QUEUE_OVERFLOW,
     "VI_WARN_QUEUE_OVERFLOW: The event queue overflowed; events that arrived since were discarded."},
    {VI_WARN_CONFIG_NLOADED, "VI_WARN_CONFIG_NLOADED: The configuration was not loaded; defaults are in use."},
    {VI_SUCCESS_DEV_NPRESENT, "VI_SUCCESS_DEV_NPRESENT: The session opened, but the device did not respond."},
    {VI_SUCCESS_TRIG_MAPPED, "VI_SUCCESS_TRIG_MAPPED: The trigger lines were mapped, though not exactly as asked."},
    {VI_SUCCESS_QUEUE_NEMPTY, "VI_SUCCESS_QUEUE_NEMPTY: Done; more events of that type are still queued."},
    {VI_WARN_NULL_OBJECT, "VI_WARN_NULL_OBJECT: The object reference was VI_NULL; there was nothing to close."},
    {VI_WARN_NSUP_ATTR_STATE, "VI_WARN_NSUP_ATTR_STATE: The attribute value is valid but not supported."},
    {VI_WARN_UNKNOWN_STATUS, "VI_WARN_UNKNOWN_STATUS: The status code could not be interpreted."},
    {VI_WARN_NSUP_BUF, "VI_WARN_NSUP_BUF: That buffer is not one this session has; its size was not set."},
    {VI_SUCCESS_NCHAIN, "VI_SUCCESS_NCHAIN: The event handler asks that no further handlers be called."},
    {VI_SUCCESS_NESTED_SHARED, "VI_SUCCESS_NESTED_SHARED: Done; the session still holds a shared lock."},
    {VI_SUCCESS_NESTED_EXCLUSIVE, "VI_SUCCESS_NESTED_EXCLUSIVE: Done; the session still holds an exclusive lock."},
    {VI_SUCCESS_SYNC, "VI_SUCCESS_SYNC: The asynchronous operation completed before the call returned."},
    {VI_WARN_EXT_FUNC_NIMPL, "VI_WARN_EXT_FUNC_NIMPL: An external function of the operation is not implemented."},
    {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR: The operating system reported an unexpected error."},
    {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT: The session handle is not valid or has been closed."},
    {VI_ERROR_RSRC_LOCKED,
     "VI_ERROR_RSRC_LOCKED: Another session holds the lock on this resource; it was not released in time."},
    {VI_ERROR_INV_EXPR, "VI_ERROR_INV_EXPR: The find expression is not valid."},
    {VI_ERROR_RSRC_NFOUND,
     "VI_ERROR_RSRC_NFOUND: The resource is not present: nothing accepted the connection at that address."},
    {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME: The resource string is not a valid resource name."},
    {VI_ERROR_INV_ACC_MODE, "VI_ERROR_INV_ACC_MODE: The access mode is not valid."},
    {VI_ERROR_TMO, "VI_ERROR_TMO: The timeout expired before the operation completed."},
    {VI_ERROR_CLOSING_FAILED, "VI_ERROR_CLOSING_FAILED: The session could not be closed."},
    {VI_ERROR_INV_DEGREE, "VI_ERROR_INV_DEGREE: The degree of the termination is not valid."},
    {VI_ERROR_INV_JOB_ID, "VI_ERROR_INV_JOB_ID: The job identifier names no pending asynchronous operation."},
    {VI_ERROR_NSUP_ATTR, "VI_ERROR_NSUP_ATTR: The attribute is not supported by this session."},
    {VI_ERROR_NSUP_ATTR_STATE, "VI_ERROR_NSUP_ATTR_STATE: The attribute value is not supported."},
    {VI_ERROR_ATTR_READONLY, "VI_ERROR_ATTR_READONLY: The attribute can be read but not set."},
    {VI_ERROR_INV_LOCK_TYPE, "VI_ERROR_INV_LOCK_TYPE: The lock type is neither exclusive nor shared."},
    {VI_ERROR_INV_ACCESS_KEY, "VI_ERROR_INV_ACCESS_KEY: The access key is not the one of the shared lock held."},
    {VI_ERROR_INV_EVENT, "VI_ERROR_INV_EVENT: This session does not generate that event."},
    {VI_ERROR_INV_MECH, "VI_ERROR_INV_MECH: The event mechanism is not valid."},
    {VI_ERROR_HNDLR_NINSTALLED, "VI_ERROR_HNDLR_NINSTALLED: The event handler was not installed."},
    {VI_ERROR_INV_HNDLR_REF, "VI_ERROR_INV_HNDLR_REF: The event handler reference is not valid or not installed."},
    {VI_ERROR_INV_CONTEXT, "VI_ERROR_INV_CONTEXT: The event context is not valid."},
    {VI_ERROR_QUEUE_OVERFLOW, "VI_ERROR_QUEUE_OVERFLOW: The event queue overflowed; the event was lost."},
    {VI_ERROR_NENABLED, "VI_ERROR_NENABLED: No event is enabled for the queue to be waited on."},
    {VI_ERROR_ABORT, "VI_ERROR_ABORT: The operation was aborted."},
    {VI_ERROR_RAW_WR_PROT_VIOL,
     "VI_ERROR_RAW_WR_PROT_VIOL: A protocol violation occurred while writing to the device."},
    {VI_ERROR_RAW_RD_PROT_VIOL,
     "VI_ERROR_RAW_RD_PROT_VIOL: A protocol violation occurred while reading from the device."},
    {VI_ERROR_OUTP_PROT_VIOL, "VI_ERROR_OUTP_PROT_VIOL: The device reported an output protocol error."},
    {VI_ERROR_INP_PROT_VIOL, "VI_ERROR_INP_PROT_VIOL: The device reported an input protocol error."},
    {VI_ERROR_BERR, "VI_ERROR_BERR: A bus error occurred during the transfer."},
    {VI_ERROR_IN_PROGRESS, "VI_ERROR_IN_PROGRESS: Another operation of this session is in progress."},
    {VI_ERROR_INV_SETUP, "VI_ERROR_INV_SETUP: The operation cannot start because its setup is not consistent."},
    {VI_ERROR_QUEUE_ERROR, "VI_ERROR_QUEUE_ERROR: The event could not be queued."},
    {VI_ERROR_ALLOC, "VI_ERROR_ALLOC: Insufficient system resources (sockets, memory or sessions) for the operation."},
    {VI_ERROR_INV_MASK, "VI_ERROR_INV_MASK: The buffer mask is not valid."},
    {VI_ERROR_IO, "VI_ERROR_IO: An input/output error occurred on the connection."},
    {VI_ERROR_INV_FMT, "VI_ERROR_INV_FMT: The format string is malformed."},
    {VI_ERROR_NSUP_FMT, "VI_ERROR_NSUP_FMT: The format string uses a conversion that is not supported."},
    {VI_ERROR_LINE_IN_USE, "VI_ERROR_LINE_IN_USE: The trigger line is already in use."},
    {VI_ERROR_NSUP_MODE, "VI_ERROR_NSUP_MODE: The mode is not supported by this session."},
    {VI_ERROR_SRQ_NOCCURRED, "VI_ERROR_SRQ_NOCCURRED: No service request has been received for this session."},
    {VI_ERROR_INV_SPACE, "VI_ERROR_INV_SPACE: The address space is not valid."},
    {VI_ERROR_INV_OFFSET, "VI_ERROR_INV_OFFSET: The offset is not valid."},
    {VI_ERROR_INV_WIDTH, "VI_ERROR_INV_WIDTH: The access width is not valid."},
    {VI_ERROR_NSUP_OFFSET, "VI_ERROR_NSUP_OFFSET: The offset is not accessible by this hardware."},
    {VI_ERROR_NSUP_VAR_WIDTH, "VI_ERROR_NSUP_VAR_WIDTH: Source and destination widths must be the same."},
    {VI_ERROR_WINDOW_NMAPPED, "VI_ERROR_WINDOW_NMAPPED: The session is not mapped to any address window."},
    {VI_ERROR_RESP_PENDING, "VI_ERROR_RESP_PENDING: A previous response is still pending."},
    {VI_ERROR_NLISTENERS, "VI_ERROR_NLISTENERS: No listeners were detected on the bus."},
    {VI_ERROR_NCIC, "VI_ERROR_NCIC: The interface is not the controller in charge."},
    {VI_ERROR_NSYS_CNTLR, "VI_ERROR_NSYS_CNTLR: The interface is not the system controller."},
    {VI_ERROR_NSUP_OPER, "VI_ERROR_NSUP_OPER: This session does not support the operation."},
    {VI_ERROR_INTR_PENDING, "VI_ERROR_INTR_PENDING: An interrupt is still pending from a previous call."},
    {VI_ERROR_ASRL_PARITY, "VI_ERROR_ASRL_PARITY: A parity error occurred on the serial line."},
    {VI_ERROR_ASRL_FRAMING, "VI_ERROR_ASRL_FRAMING: A framing error occurred on the serial line."},
    {VI_ERROR_ASRL_OVERRUN,
     "VI_ERROR_ASRL_OVERRUN: An overrun error occurred on the serial line: a character was lost."},
    {VI_ERROR_TRIG_NMAPPED, "VI_ERROR_TRIG_NMAPPED: The trigger line is not mapped."},
    {VI_ERROR_NSUP_ALIGN_OFFSET, "VI_ERROR_NSUP_ALIGN_OFFSET: The offset is not aligned as the access width requires."},
    {VI_ERROR_USER_BUF, "VI_ERROR_USER_BUF: A buffer or argument passed by the caller is not valid."},
    {VI_ERROR_RSRC_BUSY, "VI_ERROR_RSRC_BUSY: The resource is valid but cannot be used at the moment."},
    {VI_ERROR_NSUP_WIDTH, "VI_ERROR_NSUP_WIDTH: The access width is not supported by this hardware."},
    {VI_ERROR_INV_PARAMETER, "VI_ERROR_INV_PARAMETER: A parameter of the operation is not valid."},
    {VI_ERROR_INV_PROT, "VI_ERROR_INV_PROT: The trigger protocol is not one this session supports."},
    {VI_ERROR_INV_SIZE, "VI_ERROR_INV_SIZE: The size is not valid."},
    {VI_ERROR_WINDOW_MAPPED, "VI_ERROR_WINDOW_MAPPED: The session already has a window mapped."},
    {VI_ERROR_NIMPL_OPER, "VI_ERROR_NIMPL_OPER: The operation is not implemented."},
    {VI_ERROR_INV_LENGTH, "VI_ERROR_INV_LENGTH: The length is not valid."},
    {VI_ERROR_INV_MODE, "VI_ERROR_INV_MODE: The mode is not valid."},
    {VI_ERROR_SESN_NLOCKED, "VI_ERROR_SESN_NLOCKED: The session holds no lock to release."},
    {VI_ERROR_MEM_NSHARED, "VI_ERROR_MEM_NSHARED: The device does not export shared memory."},
    {VI_ERROR_LIBRARY_NFOUND, "VI_ERROR_LIBRARY_NFOUND: A code library the operation needs could not be found."},
    {VI_ERROR_NSUP_INTR, "VI_ERROR_NSUP_INTR: The interface cannot generate interrupts."},
    {VI_ERROR_INV_LINE, "VI_ERROR_INV_LINE: The line parameter is not valid."},
    {VI_ERROR_FILE_ACCESS, "VI_ERROR_FILE_ACCESS: The file could not be opened."},
    {VI_ERROR_FILE_IO, "VI_ERROR_FILE_IO: An error occurred while reading or writing the file."},
    {VI_ERROR_NSUP_LINE, "VI_ERROR_NSUP_LINE: The line is not supported by this session."},
    {VI_ERROR_NSUP_MECH, "VI_ERROR_NSUP_MECH: The event mechanism is not supported for this event type."},
    {VI_ERROR_INTF_NUM_NCONFIG,
     "VI_ERROR_INTF_NUM_NCONFIG: The interface type is valid but that interface number is not configured."},
    {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST: The connection to the instrument was lost."},
    {VI_ERROR_MACHINE_NAVAIL,
     "VI_ERROR_MACHINE_NAVAIL: The remote machine does not exist or is not accepting connections."},
    {VI_ERROR_NPERMISSION, "VI_ERROR_NPERMISSION: Access to the remote machine is denied."},
};

}  // namespace

// The array bound in the parameter is only a promise by the caller: the language passes a plain
// pointer, so desc must point to at least 256 writable characters. For the same reason sizeof desc
// would give the size of a pointer, and the size is written out in both calls below. The return
// value tells whether the code was known, not whether the code itself means success: describing
// VI_ERROR_TMO returns VI_SUCCESS.
ViStatus describeStatus(ViStatus status, ViChar desc[256]) {
  // A linear search from the first row; the table holds only around a hundred, and with no sorting
  // to keep up a row can be added anywhere.
  for (const StatusText& t : kTexts) {
    if (t.code == status) {
      // Copied through "%s" so that a percent sign in a text would be taken as it is and not as a
      // conversion. snprintf writes at most 256 characters and always ends them with a null, so an
      // overlong text would be shortened, not run past the buffer.
      std::snprintf(desc, 256, "%s", t.text);
      // Also the result for VI_WARN_UNKNOWN_STATUS when that is the code asked about, since it has
      // a row of its own; the same value returned at the end means instead that the search found
      // nothing.
      return VI_SUCCESS;
    }
  }
  // The buffer is filled on this path too, so a caller may print desc without looking at the
  // return value. The cast gives %X the unsigned argument it expects and shows a negative status
  // as its bit pattern: -1 prints as 0xFFFFFFFF, while 12345 is padded to eight digits,
  // 0x00003039.
  std::snprintf(desc, 256, "Unknown status 0x%08X: this VISA library has no description for it.",
                static_cast<unsigned>(status));
  // A warning and not an error, because desc holds usable text all the same.
  return VI_WARN_UNKNOWN_STATUS;
}

}  // namespace visa
