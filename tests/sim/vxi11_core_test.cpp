// VXI-11's core and abort channels over the instrument, on a test clock: links, messages and
// their END, reads that wait and time out, locks between links, abort, device clear, and what
// is refused.
#include <gtest/gtest.h>

#include <string>

#include "instrument/instrument.h"
#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
#include "rpc/xdr.h"
#include "vxi11/core_channel.h"

namespace {

using namespace sim::vxi11;
using rpc::XdrReader;
namespace rpc = rpc;

sim::SimConfig sweepsScaledBy(double scale) {
  sim::SimConfig c;
  c.sweepTimeScale = scale;
  return c;
}

template <typename... Words>
std::string xdr(Words... words) {
  rpc::XdrWriter w;
  (w.u32(static_cast<std::uint32_t>(words)), ...);
  return w.take();
}

std::string withOpaque(const std::string& head, const std::string& bytes) {
  rpc::XdrWriter w;
  w.opaque(bytes);
  return head + w.take();
}

// A reply as the client sees it: the accept status, then the procedure's results.
struct Reply {
  CallResult::Kind kind = CallResult::Reply;
  std::uint32_t acceptStat = 99;
  std::int32_t error = -1;
  std::int32_t second = 0;  // lid, size, reason or status byte
  std::string data;         // device_read's bytes
};

Reply decode(const CallResult& r, std::uint32_t procedure) {
  Reply out;
  out.kind = r.kind;
  if (r.kind != CallResult::Reply) return out;
  XdrReader x(r.record);
  for (int i = 0; i < 5; ++i) x.u32();  // xid, REPLY, accepted, verifier
  out.acceptStat = x.u32();
  if (out.acceptStat != 0) return out;
  out.error = x.i32();
  if (procedure == kCreateLink || procedure == kDeviceWrite || procedure == kDeviceRead || procedure == kDeviceReadStb)
    out.second = x.i32();
  if (procedure == kDeviceRead) out.data = x.opaque(1 << 20);
  return out;
}

// The instrument and its core channel, driven by calls on a clock the test moves.
struct Bench {
  explicit Bench(double sweepTimeScale = 0) : inst(sweepsScaledBy(sweepTimeScale)) {}
  sim::Instrument inst;
  sim::OutputBudget budget;
  CoreChannel core{inst, budget};
  double now = 100;
  std::uint32_t xid = 1;

  Reply call(int connection, std::uint32_t procedure, const std::string& args, std::uint32_t version = 1,
             std::uint32_t program = kCoreProgram) {
    rpc::RpcCall c{xid++, program, version, procedure, args};
    Reply r = decode(core.call(connection, c, now), procedure);
    settle();
    return r;
  }
  Reply resume(int connection, std::uint32_t procedure) {
    Reply r = decode(core.resume(connection, now), procedure);
    settle();
    return r;
  }
  void settle() {  // the server loop's turns: every link runs what it has, and looks again after a sweep event
    for (int i = 0; i < 4; ++i) {
      if (inst.events() != seenEvents) {
        seenEvents = inst.events();
        core.wakeLinks(now);
      }
      core.runLinks(now);
    }
  }
  std::uint64_t seenEvents = 0;
  std::int32_t link(int connection, bool lock = false, std::uint32_t lockTimeoutMs = 0) {
    Reply r = call(connection, kCreateLink, withOpaque(xdr(connection, lock ? 1 : 0, lockTimeoutMs), "inst0"));
    EXPECT_EQ(r.error, kNoError);
    return r.second;
  }
  Reply write(int connection, std::int32_t lid, const std::string& bytes, std::uint32_t flags = kFlagEnd,
              std::uint32_t lockTimeoutMs = 0) {
    return call(connection, kDeviceWrite, withOpaque(xdr(lid, 1000, lockTimeoutMs, flags), bytes));
  }
  Reply read(int connection, std::int32_t lid, std::uint32_t size = 1000, std::uint32_t ioTimeoutMs = 0,
             std::uint32_t flags = 0, char termChar = 0) {
    return call(connection, kDeviceRead, xdr(lid, size, ioTimeoutMs, 0, flags, termChar));
  }
  Reply generic(int connection, std::uint32_t procedure, std::int32_t lid, std::uint32_t flags = 0) {
    return call(connection, procedure, xdr(lid, flags, 0, 1000));
  }
  std::string query(int connection, std::int32_t lid, const std::string& q) {
    write(connection, lid, q + "\n");
    return read(connection, lid).data;
  }
};

TEST(Vxi11Links, DeviceNamesAndTheBoundOnLinks) {
  Bench b;
  struct Case {
    const char* name;
    std::string device;
    std::int32_t error;
  };
  for (const Case& c : {Case{"inst0", "inst0", kNoError}, Case{"any case", "INST0", kNoError},
                        Case{"another device", "inst1", kInvalidAddress}, Case{"none", "", kInvalidAddress}}) {
    SCOPED_TRACE(c.name);
    Reply r = b.call(1, kCreateLink, withOpaque(xdr(7, 0, 0), c.device));
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.second != 0, c.error == kNoError);
  }
  auto create = [&](int connection) { return b.call(connection, kCreateLink, withOpaque(xdr(7, 0, 0), "inst0")); };
  for (size_t i = 0; i < kMaxLinksPerConnection; ++i) b.link(2);
  EXPECT_EQ(create(2).error, kOutOfResources);  // one connection cannot take every link
  for (int connection = 3; b.core.links() < kMaxLinks; ++connection)
    for (size_t i = 0; i < kMaxLinksPerConnection && b.core.links() < kMaxLinks; ++i) b.link(connection);
  EXPECT_EQ(create(99).error, kOutOfResources);
  b.core.connectionClosed(2);  // its links go with it
  EXPECT_EQ(b.core.links(), kMaxLinks - kMaxLinksPerConnection);
  EXPECT_EQ(b.call(1, kDestroyLink, xdr(9999)).error, kInvalidLinkId);
  EXPECT_EQ(b.generic(1, kDeviceClear, 9999).error, kInvalidLinkId);
}

TEST(Vxi11Links, ALinkIsItsCreatorsAloneAndInvalidFromAnotherConnection) {
  Bench b;
  const std::int32_t victim = b.link(1, true);  // holds the lock
  b.write(1, victim, "*IDN?\n");
  const std::int32_t own = b.link(2);
  for (const std::uint32_t procedure : {kDeviceReadStb, kDeviceClear, kDeviceTrigger}) {
    SCOPED_TRACE(procedure);
    EXPECT_EQ(b.generic(2, procedure, victim).error, kInvalidLinkId);
  }
  EXPECT_EQ(b.call(2, kDeviceUnlock, xdr(victim)).error, kInvalidLinkId);
  EXPECT_EQ(b.call(2, kDestroyLink, xdr(victim)).error, kInvalidLinkId);
  EXPECT_EQ(b.read(2, victim).error, kInvalidLinkId);
  EXPECT_EQ(b.write(2, victim, "*RST\n").error, kInvalidLinkId);
  EXPECT_EQ(b.call(2, kDeviceLock, xdr(victim, 0, 0)).error, kInvalidLinkId);
  // Nothing changed for the owner: its lock, its link and its reply are there.
  EXPECT_EQ(b.core.lockHolder(), victim);
  EXPECT_EQ(b.core.links(), 2u);
  EXPECT_EQ(b.read(1, victim).data.substr(0, 10), "Simulated,");
  EXPECT_EQ(b.call(2, kDestroyLink, xdr(own)).error, kNoError);  // its own link it may
}

TEST(Vxi11Messages, RepliesEndWithEndAndReadsStopAtCountOrTermChar) {
  Bench b;
  const std::int32_t lid = b.link(1);
  const std::string idn = b.query(1, lid, "*IDN?");
  EXPECT_EQ(idn.back(), '\n');

  b.write(1, lid, "*ID", 0);  // a message over two writes, ended by END without an LF
  b.write(1, lid, "N?", kFlagEnd);
  Reply part = b.read(1, lid, 5);
  EXPECT_EQ(part.data, idn.substr(0, 5));
  EXPECT_EQ(part.second, kReasonRequestCount);
  Reply byChar = b.read(1, lid, 1000, 0, kFlagTermCharSet, ',');
  EXPECT_EQ(byChar.data, idn.substr(5, idn.find(',', 5) - 4));
  EXPECT_EQ(byChar.second, kReasonTermChar);
  Reply rest = b.read(1, lid);
  EXPECT_EQ(part.data + byChar.data + rest.data, idn);
  EXPECT_EQ(rest.second, kReasonEnd);

  // An LF ends a message without END, as 488.2 allows; two messages in one write.
  b.write(1, lid, "*ESE 4\n*ESE?\n", 0);
  EXPECT_EQ(b.read(1, lid).data, "4\n");
}

TEST(Vxi11Messages, AReadWithNothingAskedTimesOutAndQueuesQueryUnterminated) {
  Bench b;
  const std::int32_t lid = b.link(1);
  EXPECT_EQ(b.read(1, lid, 1000, 500).kind, CallResult::Wait);
  EXPECT_TRUE(b.core.waiting(1));
  b.now += 0.4;
  EXPECT_EQ(b.resume(1, kDeviceRead).kind, CallResult::Wait);
  b.now += 0.2;
  EXPECT_EQ(b.resume(1, kDeviceRead).error, kIoTimeout);
  EXPECT_EQ(b.query(1, lid, "SYST:ERR?"), "-420,\"Query UNTERMINATED;nothing was asked\"\n");
}

TEST(Vxi11Messages, AReplyThatComesAfterTheReadTimedOutIsKeptForTheNextRead) {
  Bench b;
  const std::int32_t lid = b.link(1);
  b.write(1, lid, "TRIG:SOUR BUS;:INIT:CONT OFF;:INIT;*OPC?\n");
  EXPECT_EQ(b.read(1, lid, 1000, 100).kind, CallResult::Wait);
  b.now += 0.2;
  EXPECT_EQ(b.resume(1, kDeviceRead).error, kIoTimeout);
  EXPECT_EQ(b.generic(1, kDeviceTrigger, lid).error, kNoError);  // acts at once, beside the waiting *OPC?
  b.settle();
  Reply r = b.read(1, lid);
  EXPECT_EQ(r.data, "1\n");
  EXPECT_EQ(r.second, kReasonEnd);
  EXPECT_EQ(b.query(1, lid, "SYST:ERR?"), "0,\"No error\"\n");  // the timed-out read asked for it
}

TEST(Vxi11Messages, ClearEmptiesTheLinkAndStatusBytePollsMessageAvailable) {
  Bench b;
  const std::int32_t lid = b.link(1);
  b.write(1, lid, "*IDN?\n");
  EXPECT_EQ(b.generic(1, kDeviceReadStb, lid).second & 16, 16);  // MAV
  EXPECT_EQ(b.generic(1, kDeviceClear, lid).error, kNoError);
  EXPECT_EQ(b.generic(1, kDeviceReadStb, lid).second & 16, 0);
  // A *OPC? waiting on an armed sweep is released by a clear: nothing is left to read.
  b.write(1, lid, "TRIG:SOUR BUS;:INIT:CONT OFF;:INIT;*OPC?\n");
  EXPECT_EQ(b.generic(1, kDeviceClear, lid).error, kNoError);
  EXPECT_EQ(b.read(1, lid).error, kIoTimeout);
  EXPECT_EQ(b.query(1, lid, "ABOR;*OPC?"), "1\n");
}

TEST(Vxi11Messages, TheStatusBytePolledFollowsASweepThatEndsWithoutACommand) {
  // A script's pattern: arm the status reporting, start a sweep, poll the status byte until the
  // summary bit shows it ended. No command runs meanwhile.
  struct Case {
    const char* setup;
    int bits;
  };
  for (const Case c :
       {Case{"*ESE 1;*SRE 32;:INIT;*OPC", 32 | 64}, {"STAT:OPER:PTR 0;NTR 8;ENAB 8;*SRE 128;:INIT", 128 | 64}}) {
    SCOPED_TRACE(c.setup);
    Bench b(1);
    const std::int32_t lid = b.link(1);
    // Single sweeps of 50 ms, and no event left over from the continuous sweep after *RST.
    b.query(1, lid, "INIT:CONT OFF;:ABOR;:SENS:SWE:TIME 0.05;:STAT:OPER:EVEN?;*ESR?");
    b.write(1, lid, std::string(c.setup) + "\n");
    EXPECT_EQ(b.generic(1, kDeviceReadStb, lid).second & c.bits, 0);  // sweeping
    b.now += 0.1;
    EXPECT_EQ(b.generic(1, kDeviceReadStb, lid).second & c.bits, c.bits);  // over
  }
}

TEST(Vxi11Locks, ExclusiveBetweenLinksWithWaitlockAndTimeouts) {
  Bench b;
  const std::int32_t a = b.link(1), c = b.link(2);
  auto lock = [&](int conn, std::int32_t lid, std::uint32_t flags = 0, std::uint32_t timeoutMs = 0) {
    return b.call(conn, kDeviceLock, xdr(lid, flags, timeoutMs));
  };
  EXPECT_EQ(lock(1, a).error, kNoError);
  EXPECT_EQ(lock(1, a).error, kNoError);  // held already
  EXPECT_EQ(b.write(2, c, "*CLS\n").error, kDeviceLockedByAnotherLink);
  EXPECT_EQ(b.read(2, c).error, kDeviceLockedByAnotherLink);
  EXPECT_EQ(b.generic(2, kDeviceTrigger, c).error, kDeviceLockedByAnotherLink);
  EXPECT_EQ(lock(2, c).error, kDeviceLockedByAnotherLink);
  EXPECT_EQ(b.call(2, kDeviceUnlock, xdr(c)).error, kNoLockHeldByThisLink);

  // With waitlock the call waits up to its lock timeout, and goes on the moment the lock is free.
  EXPECT_EQ(b.write(2, c, "*ESE 8\n", kFlagEnd | kFlagWaitLock, 1000).kind, CallResult::Wait);
  b.now += 0.5;
  EXPECT_EQ(b.resume(2, kDeviceWrite).kind, CallResult::Wait);
  EXPECT_EQ(b.call(1, kDeviceUnlock, xdr(a)).error, kNoError);
  EXPECT_EQ(b.resume(2, kDeviceWrite).error, kNoError);
  EXPECT_EQ(b.query(1, a, "*ESE?"), "8\n");

  EXPECT_EQ(lock(2, c).error, kNoError);
  EXPECT_EQ(lock(1, a, kFlagWaitLock, 300).kind, CallResult::Wait);
  b.now += 0.4;
  EXPECT_EQ(b.resume(1, kDeviceLock).error, kDeviceLockedByAnotherLink);
  // A link that holds the lock and goes (its connection dropped) frees it.
  b.core.connectionClosed(2);
  EXPECT_EQ(b.core.lockHolder(), 0);
  EXPECT_EQ(lock(1, a).error, kNoError);

  // create_link asking for the lock waits for it too.
  Reply r = b.call(3, kCreateLink, withOpaque(xdr(3, 1, 1000), "inst0"));
  EXPECT_EQ(r.kind, CallResult::Wait);
  b.call(1, kDestroyLink, xdr(a));
  r = b.resume(3, kCreateLink);
  EXPECT_EQ(r.error, kNoError);
  EXPECT_EQ(b.core.lockHolder(), r.second);
}

TEST(Vxi11Abort, EndsAWaitingReadOrLockWait) {
  Bench b;
  const std::int32_t lid = b.link(1);
  auto abort = [&](std::int32_t target) {
    return decode(
        CallResult{CallResult::Reply,
                   b.core.abortCall(rpc::RpcCall{b.xid++, kAbortProgram, 1, kDeviceAbort, xdr(target)}), false, 0},
        kDeviceAbort);
  };
  EXPECT_EQ(b.read(1, lid, 1000, 60000).kind, CallResult::Wait);
  EXPECT_EQ(abort(lid).error, kNoError);
  Reply r = b.resume(1, kDeviceRead);
  EXPECT_EQ(r.error, kAbort);
  EXPECT_EQ(r.data, "");
  EXPECT_EQ(abort(9999).error, kInvalidLinkId);
  EXPECT_EQ(abort(lid).error, kNoError);  // nothing waits: nothing to end, and no later call ends
  EXPECT_EQ(b.query(1, lid, "*ESE?"), "0\n");
}

TEST(Vxi11Refusals, UnknownProgramsProceduresSrqAndGarbage) {
  Bench b;
  const std::int32_t lid = b.link(1);
  struct Case {
    const char* name;
    std::uint32_t program, version, procedure;
    std::string args;
    CallResult::Kind kind;
    std::uint32_t acceptStat;
    std::int32_t error;
  };
  const Case cases[] = {
      {"another program", 100003, 1, 0, "", CallResult::Reply, 1, -1},
      {"another version", kCoreProgram, 2, 10, "", CallResult::Reply, 2, -1},
      {"an unknown procedure", kCoreProgram, 1, 99, "", CallResult::Reply, 3, -1},
      {"create_intr_chan", kCoreProgram, 1, kCreateIntrChan, xdr(0x7F000001, 5000, 0x0607B1, 1, 0), CallResult::Reply,
       0, kOperationNotSupported},
      {"device_enable_srq", kCoreProgram, 1, kDeviceEnableSrq, withOpaque(xdr(lid, 1), "h"), CallResult::Reply, 0,
       kOperationNotSupported},
      {"device_docmd", kCoreProgram, 1, kDeviceDocmd, withOpaque(xdr(lid, 0, 0, 0, 0, 0, 0), ""), CallResult::Reply, 0,
       kOperationNotSupported},
      {"destroy_intr_chan", kCoreProgram, 1, kDestroyIntrChan, "", CallResult::Reply, 0, kChannelNotEstablished},
      {"device_write cut short", kCoreProgram, 1, kDeviceWrite, xdr(lid, 0, 0, 8, 100) + "abc", CallResult::Drop, 99,
       -1},
      {"device_read with bytes after", kCoreProgram, 1, kDeviceRead, xdr(lid, 9, 0, 0, 0, 0, 1), CallResult::Drop, 99,
       -1},
      {"a device name past its bound", kCoreProgram, 1, kCreateLink, withOpaque(xdr(1, 0, 0), std::string(300, 'x')),
       CallResult::Drop, 99, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply r = b.call(1, c.procedure, c.args, c.version, c.program);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.acceptStat, c.acceptStat);
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
