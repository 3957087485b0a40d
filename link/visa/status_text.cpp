#include "status_text.h"

#include <cstdio>

namespace visa {
namespace {

struct StatusText {
  ViStatus code;
  const char* text;
};

constexpr StatusText kTexts[] = {
    {VI_SUCCESS, "VI_SUCCESS: The operation completed successfully."},
    {VI_SUCCESS_EVENT_EN, "VI_SUCCESS_EVENT_EN: The event was already enabled for that mechanism."},
    {VI_SUCCESS_EVENT_DIS, "VI_SUCCESS_EVENT_DIS: The event was already disabled for that mechanism."},
    {VI_SUCCESS_QUEUE_EMPTY, "VI_SUCCESS_QUEUE_EMPTY: The event queue was already empty."},
    {VI_SUCCESS_NESTED_SHARED, "VI_SUCCESS_NESTED_SHARED: Done; the session still holds a shared lock."},
    {VI_SUCCESS_NESTED_EXCLUSIVE, "VI_SUCCESS_NESTED_EXCLUSIVE: Done; the session still holds an exclusive lock."},
    {VI_WARN_NSUP_BUF, "VI_WARN_NSUP_BUF: That buffer is not one this session has; its size was not set."},
    {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR: The read ended on the termination character."},
    {VI_SUCCESS_MAX_CNT, "VI_SUCCESS_MAX_CNT: The read ended because the requested number of bytes arrived."},
    {VI_SUCCESS_DEV_NPRESENT, "VI_SUCCESS_DEV_NPRESENT: The session opened, but the device did not respond."},
    {VI_WARN_CONFIG_NLOADED, "VI_WARN_CONFIG_NLOADED: The configuration was not loaded; defaults are in use."},
    {VI_WARN_NSUP_ATTR_STATE, "VI_WARN_NSUP_ATTR_STATE: The attribute value is valid but not supported."},
    {VI_WARN_UNKNOWN_STATUS, "VI_WARN_UNKNOWN_STATUS: The status code could not be interpreted."},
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
    {VI_ERROR_NSUP_ATTR, "VI_ERROR_NSUP_ATTR: The attribute is not supported by this session."},
    {VI_ERROR_NSUP_ATTR_STATE, "VI_ERROR_NSUP_ATTR_STATE: The attribute value is not supported."},
    {VI_ERROR_ATTR_READONLY, "VI_ERROR_ATTR_READONLY: The attribute can be read but not set."},
    {VI_ERROR_INV_LOCK_TYPE, "VI_ERROR_INV_LOCK_TYPE: The lock type is neither exclusive nor shared."},
    {VI_ERROR_INV_ACCESS_KEY, "VI_ERROR_INV_ACCESS_KEY: The access key is not the one of the shared lock held."},
    {VI_ERROR_INV_EVENT, "VI_ERROR_INV_EVENT: This session does not generate that event."},
    {VI_ERROR_INV_MECH, "VI_ERROR_INV_MECH: The event mechanism is not valid."},
    {VI_ERROR_NENABLED, "VI_ERROR_NENABLED: No event is enabled for the queue to be waited on."},
    {VI_ERROR_ABORT, "VI_ERROR_ABORT: The operation was aborted."},
    {VI_ERROR_INV_MASK, "VI_ERROR_INV_MASK: The buffer mask is not valid."},
    {VI_ERROR_NSUP_OPER, "VI_ERROR_NSUP_OPER: This session does not support the operation."},
    {VI_ERROR_SESN_NLOCKED, "VI_ERROR_SESN_NLOCKED: The session holds no lock to release."},
    {VI_ERROR_ALLOC, "VI_ERROR_ALLOC: Insufficient system resources (sockets, memory or sessions) for the operation."},
    {VI_ERROR_IO, "VI_ERROR_IO: An input/output error occurred on the connection."},
    {VI_ERROR_INV_FMT, "VI_ERROR_INV_FMT: The format string is malformed."},
    {VI_ERROR_NSUP_FMT, "VI_ERROR_NSUP_FMT: The format string uses a conversion that is not supported."},
    {VI_ERROR_USER_BUF, "VI_ERROR_USER_BUF: A buffer or argument passed by the caller is not valid."},
    {VI_ERROR_INV_PARAMETER, "VI_ERROR_INV_PARAMETER: A parameter of the operation is not valid."},
    {VI_ERROR_INV_PROT, "VI_ERROR_INV_PROT: The trigger protocol is not one this session supports."},
    {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST: The connection to the instrument was lost."},
};

}  // namespace

ViStatus describeStatus(ViStatus status, ViChar desc[256]) {
  for (const StatusText& t : kTexts) {
    if (t.code == status) {
      std::snprintf(desc, 256, "%s", t.text);
      return VI_SUCCESS;
    }
  }
  std::snprintf(desc, 256, "Unknown status 0x%08X: this VISA library has no description for it.",
                static_cast<unsigned>(status));
  return VI_WARN_UNKNOWN_STATUS;
}

}  // namespace visa
