#pragma once
// What a session asks of the connection to its instrument, whatever carries it: a raw socket, a
// VXI-11 link, later a transport with two connections. The session code holds one and never asks
// which kind it is; a transport answers VI_ERROR_NSUP_OPER for a device function it has no call
// for, and the session decides what that means (a command string, or nothing to do).
#include <cstddef>
#include <cstdint>
#include <string>

#include "deadline.h"
#include "resource_name.h"
#include "visa.h"

namespace visa {

// Why a piece of a read ended.
struct ReadEnd {
  bool end = false;       // the device marked the last byte with END
  bool termChar = false;  // the read stopped on the termination character
};

// Where a transport delivers what the instrument raises by itself (a service request). Nothing
// is delivered yet; the events work will hang its queue and handlers here.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void serviceRequested() = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;

  // lockDevice asks the device's own lock at once, waiting up to lockTimeoutMs for it.
  virtual ViStatus connect(const Resource& rsrc, bool lockDevice, std::uint32_t lockTimeoutMs) = 0;
  // Every call below is bounded by its deadline; a deadline spent before the call starts still
  // lets a read take what has already arrived (Deadline::allowsReceive), and no further piece.
  virtual ViStatus write(const unsigned char* data, std::size_t len, bool end, const Deadline& deadline,
                         std::size_t& sent) = 0;
  // One piece of at most len bytes (termChar -1 for none): at least one byte, or an empty
  // message's END, or a failure.
  virtual ViStatus read(unsigned char* buf, std::size_t len, int termChar, Deadline& deadline, std::size_t& got,
                        ReadEnd& how) = 0;
  // Whether the peer itself ends a read at END or the termination character, so that nothing
  // past the message is ever received and a read may go straight into the caller's buffer.
  virtual bool endsReadsItself() const = 0;
  // Whether messages carry END; where they do not (a raw socket), a text message ends at the
  // termination character.
  virtual bool marksEnd() const = 0;
  // Drops what has reached this end unasked, without waiting.
  virtual void discardArrived() = 0;

  virtual ViStatus readStatusByte(const Deadline& deadline, ViUInt16& stb) = 0;
  virtual ViStatus clear(const Deadline& deadline) = 0;
  virtual ViStatus trigger(const Deadline& deadline) = 0;
  // The device's own lock, kept by the device for every client; a transport without one answers
  // VI_SUCCESS, the library's lock being all there is.
  virtual ViStatus lockDevice(const Deadline& deadline) = 0;
  virtual ViStatus unlockDevice(const Deadline& deadline) = 0;
  // viGpibControlREN's mode (0-6).
  virtual ViStatus remoteLocal(ViUInt16 mode, const Deadline& deadline) = 0;

  virtual void setEventSink(EventSink* sink) = 0;

  // Safe from any thread while another is inside a call: that call ends at once with
  // VI_ERROR_ABORT, and so does every later one. Used by a close from another thread.
  virtual void cancel() = 0;
  // Ends the connection politely (the link destroyed); the destructor does it too.
  virtual void close() = 0;

  // The TCP options a caller sets through attributes, on every connection the transport has.
  virtual bool setNoDelay(bool on) = 0;
  virtual bool setKeepAlive(bool on) = 0;
  // The numeric address of the peer; empty when unknown.
  virtual std::string peerAddress() const = 0;
};

}  // namespace visa
