// The VISA entry points for sessions: the resource manager, opening and closing, resource names,
// attributes, status texts, locks and events. Argument checks and bookkeeping here; the work is
// done by the session, transport and lock units.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "api_call.h"
#include "attributes.h"
#include "known_resources.h"
#include "lock_registry.h"
#include "resource_name.h"
#include "session_io.h"
#include "session_table.h"
#include "socket_session.h"
#include "status_text.h"
#include "transports.h"
#include "visa.h"

using namespace visa;

namespace {

bool isManager(ViSession rm) {
  SessionHold m(rm);
  return m.get() != nullptr && m.get()->kind == SessionKind::Manager;
}

// A name as given, or the resource an alias of the configuration stands for.
bool resolve(ViConstRsrc name, Resource& out, char alias[256]) {
  if (alias) alias[0] = '\0';
  if (name == nullptr) return false;
  if (parseResource(std::string_view(name), out)) return true;
  std::string target;
  if (!lookUpAlias(name, target) || !parseResource(target, out)) return false;
  if (alias) std::snprintf(alias, 256, "%s", name);
  return true;
}

bool isMechanismSet(ViUInt16 mechanism) {
  return mechanism == VI_ALL_MECH || (mechanism != 0 && (mechanism & ~(VI_QUEUE | VI_HNDLR | VI_SUSPEND_HNDLR)) == 0);
}

}  // namespace

ViStatus visa::openSessionOnSocket(ViSession rm, net::Socket socket, ViSession* vi) {
  if (!isManager(rm) || vi == nullptr) return VI_ERROR_INV_OBJECT;
  Session* s = allocateSession(SessionKind::Instrument, rm);
  if (s == nullptr) return VI_ERROR_ALLOC;
  ViStatus st = adoptSocket(socket, s->transport);
  if (st != VI_SUCCESS) {
    closeSession(*s);
    return st;
  }
  std::snprintf(s->rsrc.host, sizeof s->rsrc.host, "%s", "localhost");
  s->lockKey = resourceKey(s->rsrc);
  *vi = s->handle;
  release(*s);
  return VI_SUCCESS;
}

extern "C" {

ViStatus _VI_FUNC viOpenDefaultRM(ViPSession rm) {
  return apiCall(
      "viOpenDefaultRM",
      [&]() -> ViStatus {
        if (rm == nullptr) return VI_ERROR_USER_BUF;
        *rm = VI_NULL;
        Session* s = allocateSession(SessionKind::Manager);
        if (s == nullptr) return VI_ERROR_ALLOC;
        *rm = s->handle;
        release(*s);
        return VI_SUCCESS;
      },
      rm);
}

ViStatus _VI_FUNC viParseRsrcEx(ViSession rm, ViConstRsrc name, ViPUInt16 intfType, ViPUInt16 intfNum,
                                ViChar rsrcClass[], ViChar expandedName[], ViChar aliasIfExists[]) {
  return apiCall(
      "viParseRsrcEx",
      [&]() -> ViStatus {
        if (!isManager(rm)) return VI_ERROR_INV_OBJECT;
        Resource r;
        char alias[256];
        if (!resolve(name, r, alias)) return VI_ERROR_INV_RSRC_NAME;
        if (intfType) *intfType = static_cast<ViUInt16>(r.interfaceType);
        if (intfNum) *intfNum = static_cast<ViUInt16>(r.board);
        if (rsrcClass) std::snprintf(rsrcClass, 256, "%s", resourceClass(r));
        if (expandedName) canonicalName(r, expandedName);
        if (aliasIfExists) std::snprintf(aliasIfExists, 256, "%s", alias);
        return VI_SUCCESS;
      },
      rm, name, intfType, intfNum, rsrcClass, expandedName, aliasIfExists);
}

ViStatus _VI_FUNC viParseRsrc(ViSession rm, ViConstRsrc name, ViPUInt16 intfType, ViPUInt16 intfNum) {
  return apiCall(
      "viParseRsrc",
      [&]() -> ViStatus { return viParseRsrcEx(rm, name, intfType, intfNum, nullptr, nullptr, nullptr); }, rm, name,
      intfType, intfNum);
}

ViStatus _VI_FUNC viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 openTimeout, ViPSession vi) {
  return apiCall(
      "viOpen",
      [&]() -> ViStatus {
        if (vi == nullptr) return VI_ERROR_USER_BUF;
        *vi = VI_NULL;
        if (!isManager(rm)) return VI_ERROR_INV_OBJECT;
        Resource where;
        if (!resolve(name, where, nullptr)) return VI_ERROR_INV_RSRC_NAME;
        // VI_LOAD_CONFIG asks for configured attribute values; there are none to load.
        if ((mode & ~(VI_EXCLUSIVE_LOCK | VI_LOAD_CONFIG)) != 0) return VI_ERROR_INV_ACC_MODE;
        const bool exclusive = (mode & VI_EXCLUSIVE_LOCK) != 0;
        // Well-formed names this library cannot open: no board of another interface is present here,
        // and HiSLIP is not spoken yet (never a VXI-11 link to a device called "hislip0").
        if (where.kind == ResourceKind::Other) return VI_ERROR_RSRC_NFOUND;
        if (where.kind == ResourceKind::Hislip) return VI_ERROR_NSUP_OPER;

        Session* s = allocateSession(SessionKind::Instrument, rm);
        if (s == nullptr) return VI_ERROR_ALLOC;
        s->rsrc = where;
        s->lockKey = resourceKey(where);
        // The lock comes first: a session that may not use the instrument does not connect to it.
        ViStatus st = VI_SUCCESS;
        if (exclusive) st = lockResource(s->lockKey, s->handle, VI_EXCLUSIVE_LOCK, nullptr, openTimeout, nullptr);
        if (st == VI_SUCCESS) st = connectSession(*s, exclusive, openTimeout);
        if (st != VI_SUCCESS) {
          closeSession(*s);
          return st;
        }
        *vi = s->handle;
        release(*s);
        return VI_SUCCESS;
      },
      rm, name, mode, openTimeout, vi);
}

ViStatus _VI_FUNC viClose(ViObject vi) {
  return apiCall(
      "viClose",
      [&]() -> ViStatus {
        if (vi == VI_NULL) return VI_WARN_NULL_OBJECT;
        // A call blocked on the instrument (a read from a silent device) ends now, not at its timeout:
        // the session is taken over once it has returned.
        interruptSession(vi);
        SessionHold hold(vi);
        Session* s = hold.get();
        if (s == nullptr) return VI_ERROR_INV_OBJECT;
        if (s->kind == SessionKind::Manager) {
          // Its sessions first; they are other slots, held one by one.
          release(*s);
          hold.forget();
          closeSessionsOf(vi);
          s = acquire(vi);
          if (s == nullptr) return VI_SUCCESS;  // closed by another thread meanwhile
        } else {
          hold.forget();
        }
        closeSession(*s);
        return VI_SUCCESS;
      },
      vi);
}

ViStatus _VI_FUNC viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
  return apiCall(
      "viSetAttribute",
      [&]() -> ViStatus {
        SessionHold hold(vi);
        if (hold.get() == nullptr) return VI_ERROR_INV_OBJECT;
        return setAttribute(*hold.get(), attr, value);
      },
      vi, attr, value);
}

ViStatus _VI_FUNC viGetAttribute(ViObject vi, ViAttr attr, void* value) {
  return apiCall(
      "viGetAttribute",
      [&]() -> ViStatus {
        SessionHold hold(vi);
        if (hold.get() == nullptr) return VI_ERROR_INV_OBJECT;
        if (value == nullptr) return VI_ERROR_USER_BUF;
        return getAttribute(*hold.get(), attr, value);
      },
      vi, attr, value);
}

ViStatus _VI_FUNC viStatusDesc(ViObject, ViStatus status, ViChar desc[]) {
  return apiCall(
      "viStatusDesc",
      [&]() -> ViStatus {
        // The text does not depend on the session, so even a failed resource manager open can
        // still have its status described.
        if (desc == nullptr) return VI_ERROR_USER_BUF;
        return describeStatus(status, desc);
      },
      status, desc);
}

ViStatus _VI_FUNC viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId requestedKey,
                         ViChar accessKey[]) {
  return apiCall(
      "viLock",
      [&]() -> ViStatus {
        SessionHold hold(vi);
        Session* s = hold.instrument();
        if (s == nullptr) return VI_ERROR_INV_OBJECT;
        ViStatus st = lockResource(s->lockKey, vi, lockType, requestedKey, timeout, accessKey);
        // An exclusive lock on a VXI-11 device is also the device's own, so that sessions on other
        // machines are kept out too.
        if (st == VI_SUCCESS && lockType == VI_EXCLUSIVE_LOCK) {
          ViStatus device = s->transport->lockDevice(Deadline::after(timeout));
          if (device != VI_SUCCESS) {
            bool last = false;
            unlockResource(s->lockKey, vi, last);
            return device == VI_ERROR_TMO ? VI_ERROR_RSRC_LOCKED : device;
          }
        }
        return st;
      },
      vi, lockType, timeout, requestedKey, accessKey);
}

ViStatus _VI_FUNC viUnlock(ViSession vi) {
  return apiCall(
      "viUnlock",
      [&]() -> ViStatus {
        SessionHold hold(vi);
        Session* s = hold.instrument();
        if (s == nullptr) return VI_ERROR_INV_OBJECT;
        bool lastExclusive = false;
        ViStatus st = unlockResource(s->lockKey, vi, lastExclusive);
        if (st >= VI_SUCCESS && lastExclusive) s->transport->unlockDevice(Deadline::after(s->io.timeoutMs));
        return st;
      },
      vi);
}

ViStatus _VI_FUNC viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter) {
  return apiCall(
      "viEnableEvent",
      [&]() -> ViStatus {
        SessionHold hold(vi);
        if (hold.instrument() == nullptr) return VI_ERROR_INV_OBJECT;
        // This library generates no event yet (service requests are to come): none can be enabled.
        (void)eventType;
        (void)mechanism;
        return VI_ERROR_INV_EVENT;
      },
      vi, eventType, mechanism);
}

ViStatus _VI_FUNC viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
  return apiCall(
      "viDisableEvent",
      [&]() -> ViStatus {
        SessionHold hold(vi);
        if (hold.instrument() == nullptr) return VI_ERROR_INV_OBJECT;
        if (eventType != VI_ALL_ENABLED_EVENTS) return VI_ERROR_INV_EVENT;
        if (!isMechanismSet(mechanism)) return VI_ERROR_INV_MECH;
        return VI_SUCCESS_EVENT_DIS;
      },
      vi, eventType, mechanism);
}

ViStatus _VI_FUNC viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
  return apiCall(
      "viDiscardEvents",
      [&]() -> ViStatus {
        SessionHold hold(vi);
        if (hold.instrument() == nullptr) return VI_ERROR_INV_OBJECT;
        if (eventType != VI_ALL_ENABLED_EVENTS) return VI_ERROR_INV_EVENT;
        if (!isMechanismSet(mechanism)) return VI_ERROR_INV_MECH;
        return VI_SUCCESS_QUEUE_EMPTY;
      },
      vi, eventType, mechanism);
}

ViStatus _VI_FUNC viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32, ViPEventType outEventType,
                                ViPEvent outContext) {
  return apiCall(
      "viWaitOnEvent",
      [&]() -> ViStatus {
        if (outEventType) *outEventType = 0;
        if (outContext) *outContext = VI_NULL;
        SessionHold hold(vi);
        if (hold.instrument() == nullptr) return VI_ERROR_INV_OBJECT;
        // Nothing can be enabled, so there is nothing to wait for.
        return inEventType == VI_ALL_ENABLED_EVENTS ? VI_ERROR_NENABLED : VI_ERROR_INV_EVENT;
      },
      vi, inEventType, outEventType, outContext);
}

}  // extern "C"
