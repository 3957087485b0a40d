/*
 * Answers reads and writes of a session's attributes. A read goes first to the identity
 * attributes, which need no instrument, and then, for instrument sessions, to a switch that copies
 * each value out at that attribute's own width. A write passes the checks for session kind,
 * transport and access in that order before its value is looked at, so the error tells which of
 * them failed. Settings live in the session's io block; the two TCP options are also applied to
 * the transport.
 */
#include "attributes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lock_registry.h"

#ifndef S11VISA_VERSION_MAJOR
// Only the major number is tested above, so a build that defines it has to define the minor and
// the patch as well.
#define S11VISA_VERSION_MAJOR 1
#define S11VISA_VERSION_MINOR 0
#define S11VISA_VERSION_PATCH 0
#endif

namespace visa {
namespace {

// Callers spell T out, because its size is the number of bytes written: put<ViUInt16> writes two
// even when the value passed is an int constant. The copy is by memcpy, so out needs no particular
// alignment.
template <typename T>
ViStatus put(void* out, T value) {
  std::memcpy(out, &value, sizeof value);
  return VI_SUCCESS;
}

// Text of 256 characters or more is cut to 255 and still ends in a NUL; the caller's buffer must
// have room for 256 bytes.
ViStatus putText(void* out, const char* text) {
  std::snprintf(static_cast<char*>(out), 256, "%s", text);
  return VI_SUCCESS;
}

// Goes through ViBoolean because that is 16 bits wide, whereas a C++ bool would usually fill only
// one of the caller's two bytes.
ViStatus putBool(void* out, bool on) { return put<ViBoolean>(out, on ? VI_TRUE : VI_FALSE); }

bool isInstrument(const Session& s) { return s.kind == SessionKind::Instrument; }

// A new read-only attribute in getInstrument belongs here too; otherwise writing it ends in
// setAttribute's default as unsupported instead of read-only.
bool isReadOnly(ViAttr attr) {
  switch (attr) {
    case VI_ATTR_RSRC_CLASS:
    case VI_ATTR_RSRC_NAME:
    case VI_ATTR_RSRC_IMPL_VERSION:
    case VI_ATTR_RSRC_LOCK_STATE:
    case VI_ATTR_RSRC_SPEC_VERSION:
    case VI_ATTR_RSRC_MANF_NAME:
    case VI_ATTR_INTF_TYPE:
    case VI_ATTR_INTF_NUM:
    case VI_ATTR_TCPIP_ADDR:
    case VI_ATTR_TCPIP_HOSTNAME:
    case VI_ATTR_TCPIP_PORT:
    case VI_ATTR_TCPIP_DEVICE_NAME:
    case VI_ATTR_RD_BUF_SIZE:
    case VI_ATTR_WR_BUF_SIZE: return true;
    default: return false;
  }
}

// The attributes every object has, all read-only: the library's identity.
bool isCommon(ViAttr attr) {
  return attr == VI_ATTR_RSRC_IMPL_VERSION || attr == VI_ATTR_RSRC_SPEC_VERSION || attr == VI_ATTR_RSRC_MANF_NAME;
}

// Call only after isCommon has said yes: the default branch answers any other attribute with the
// maker's name.
ViStatus getCommon(ViAttr attr, void* value) {
  switch (attr) {
    case VI_ATTR_RSRC_IMPL_VERSION: return put<ViVersion>(value, implementationVersion());
    case VI_ATTR_RSRC_SPEC_VERSION: return put<ViVersion>(value, VI_SPEC_VERSION);
    default: return putText(value, manufacturerName());
  }
}

// The attributes of one transport only: a port is a socket's, a device name a VXI-11 link's.
bool lacks(const Session& s, ViAttr attr) {
  return (attr == VI_ATTR_TCPIP_PORT && s.rsrc.kind != ResourceKind::Socket) ||
         (attr == VI_ATTR_TCPIP_DEVICE_NAME && s.rsrc.kind != ResourceKind::Instr);
}

ViStatus getInstrument(Session& s, ViAttr attr, void* value) {
  if (lacks(s, attr)) return VI_ERROR_NSUP_ATTR;
  switch (attr) {
    case VI_ATTR_RSRC_CLASS: return putText(value, resourceClass(s.rsrc));
    case VI_ATTR_RSRC_NAME: {
      char name[256];
      canonicalName(s.rsrc, name);
      return putText(value, name);
    }
    case VI_ATTR_RSRC_LOCK_STATE: return put<ViAccessMode>(value, lockState(s.lockKey));
    case VI_ATTR_INTF_TYPE: return put<ViUInt16>(value, VI_INTF_TCPIP);
    case VI_ATTR_INTF_NUM: return put<ViUInt16>(value, static_cast<ViUInt16>(s.rsrc.board));
    case VI_ATTR_TMO_VALUE: return put<ViUInt32>(value, s.io.timeoutMs);
    case VI_ATTR_TERMCHAR: return put<ViUInt8>(value, s.io.termChar);
    case VI_ATTR_TERMCHAR_EN: return putBool(value, s.io.termCharEnabled);
    case VI_ATTR_SEND_END_EN: return putBool(value, s.io.sendEnd);
    case VI_ATTR_SUPPRESS_END_EN: return putBool(value, s.io.suppressEnd);
    case VI_ATTR_IO_PROT: return put<ViUInt16>(value, s.io.ioProtocol);
    case VI_ATTR_RD_BUF_SIZE: return put<ViUInt32>(value, s.io.readBufferSize);
    case VI_ATTR_WR_BUF_SIZE: return put<ViUInt32>(value, s.io.writeBufferSize);
    // When the transport gives no peer address, the host from the resource is returned instead.
    // The local string keeps c_str() valid until the text is copied.
    case VI_ATTR_TCPIP_ADDR: {
      std::string address = s.transport->peerAddress();
      return putText(value, address.empty() ? s.rsrc.host : address.c_str());
    }
    case VI_ATTR_TCPIP_HOSTNAME: return putText(value, s.rsrc.host);
    case VI_ATTR_TCPIP_PORT: return put<ViUInt16>(value, s.rsrc.port);
    case VI_ATTR_TCPIP_DEVICE_NAME: return putText(value, s.rsrc.device);
    case VI_ATTR_TCPIP_NODELAY: return putBool(value, s.io.noDelay);
    case VI_ATTR_TCPIP_KEEPALIVE: return putBool(value, s.io.keepAlive);
    default: return VI_ERROR_NSUP_ATTR;
  }
}

// A ViBoolean attribute's new value: VI_TRUE or VI_FALSE only.
bool asBool(ViAttrState value, bool& out) {
  if (value > 1) return false;
  out = value == 1;
  return true;
}

// A refused value, such as 2, leaves the field as it was.
ViStatus setBool(ViAttrState value, bool& field) {
  return asBool(value, field) ? VI_SUCCESS : VI_ERROR_NSUP_ATTR_STATE;
}

}  // namespace

// Version 1.2.3 gives 0x00100203. The minor number has 12 bits and the patch 8; a larger one would
// run into its neighbour.
ViVersion implementationVersion() {
  return static_cast<ViVersion>(S11VISA_VERSION_MAJOR) << 20 | static_cast<ViVersion>(S11VISA_VERSION_MINOR) << 8 |
         static_cast<ViVersion>(S11VISA_VERSION_PATCH);
}

const char* manufacturerName() { return "s11sweep project"; }

ViStatus getAttribute(Session& s, ViAttr attr, void* value) {
  if (isCommon(attr)) return getCommon(attr, value);
  if (!isInstrument(s)) return VI_ERROR_NSUP_ATTR;
  return getInstrument(s, attr, value);
}

ViStatus setAttribute(Session& s, ViAttr attr, ViAttrState value) {
  if (!isInstrument(s)) return isCommon(attr) ? VI_ERROR_ATTR_READONLY : VI_ERROR_NSUP_ATTR;
  // Tested before the read-only list, so writing the port of a session that is not a socket
  // reports an unsupported attribute, not a read-only one.
  if (lacks(s, attr)) return VI_ERROR_NSUP_ATTR;
  if (isReadOnly(attr)) return VI_ERROR_ATTR_READONLY;
  switch (attr) {
    case VI_ATTR_TMO_VALUE:
      // ViAttrState can be 64 bits wide, and without this test 0x100000001 would be stored as 1
      // ms. 0xFFFFFFFF itself passes; Deadline takes that value as no limit.
      if (value > 0xFFFFFFFFu) return VI_ERROR_NSUP_ATTR_STATE;
      s.io.timeoutMs = static_cast<ViUInt32>(value);
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
      if (value > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
      s.io.termChar = static_cast<ViUInt8>(value);
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN: return setBool(value, s.io.termCharEnabled);
    case VI_ATTR_SEND_END_EN: return setBool(value, s.io.sendEnd);
    case VI_ATTR_SUPPRESS_END_EN: return setBool(value, s.io.suppressEnd);
    case VI_ATTR_IO_PROT:
      if (value != VI_PROT_NORMAL && value != VI_PROT_4882_STRS) return VI_ERROR_NSUP_ATTR_STATE;
      s.io.ioProtocol = static_cast<ViUInt16>(value);
      return VI_SUCCESS;
    case VI_ATTR_TCPIP_NODELAY: {
      bool on = false;
      if (!asBool(value, on)) return VI_ERROR_NSUP_ATTR_STATE;
      // The transport comes first and the field follows only on success, so after VI_ERROR_IO a
      // read still returns the earlier setting.
      if (!s.transport->setNoDelay(on)) return VI_ERROR_IO;
      s.io.noDelay = on;
      return VI_SUCCESS;
    }
    case VI_ATTR_TCPIP_KEEPALIVE: {
      bool on = false;
      if (!asBool(value, on)) return VI_ERROR_NSUP_ATTR_STATE;
      if (!s.transport->setKeepAlive(on)) return VI_ERROR_IO;
      s.io.keepAlive = on;
      return VI_SUCCESS;
    }
    default: return VI_ERROR_NSUP_ATTR;
  }
}

}  // namespace visa
