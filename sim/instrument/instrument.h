#pragma once
// The simulated analyser: its channels, status registers and file store, shared by all
// connections, driven by SCPI lines.
#include <cstdint>
#include <memory>
#include <string>

#include "analyser/analyser.h"
#include "analyser/status_registers.h"
#include "devices/built_in_devices.h"
#include "devices/device_model.h"
#include "instrument/conversation.h"
#include "instrument/faults.h"
#include "instrument/line_assembler.h"
#include "instrument/remote_local.h"
#include "storage/file_store.h"

namespace sim {

struct SimConfig {
  double sweepTimeScale = 1.0;
  DeviceKind builtIn = DeviceKind::SeriesRlc;
  std::shared_ptr<const DeviceModel> device;  // a replayed file; null: the built-in device
  double noiseDb = 0;
  unsigned long long seed = 1;       // the error model
  unsigned long long noiseSeed = 1;  // the noise; vnasim's command line draws a new one by default
  ActiveFault fault;
  std::shared_ptr<FileStore> store;                      // MMEMory; null: a store in memory
  std::size_t memoryBudget = kDefaultMemoryBudgetBytes;  // --memory-budget
};

class Instrument {
 public:
  explicit Instrument(const SimConfig& config);

  // Queues a line received on a connection (without its LF; a CR before it is dropped).
  void receiveLine(Conversation& conv, std::string line);
  // A line too long to hold was dropped.
  void reportOverlongLine(size_t limit);
  // A line that uploads a block larger than a file may be was dropped.
  void reportFileTooLarge(size_t blockBytes);
  // Executes queued work until it is done or must wait; returns when to call again
  // (infinity: only when new input arrives, or when events() changes).
  double run(Conversation& conv, double now);
  // Changes when a sweep starts or is aborted: whoever waits on the sweep should look again.
  std::uint64_t events() const { return analyser_.events(); }
  bool hangsUpOnAccept() const { return sim::hangsUpOnAccept(fault_); }

  // What a message-based instrument does beside SCPI lines (VXI-11, GPIB): a read with no reply
  // asked for; a trigger message (as *TRG, but at once, not behind the conversation's lines); the
  // status byte of a serial poll; a device clear of one conversation.
  void reportQueryUnterminated();
  void groupExecuteTrigger(double now);
  int statusByte(const Conversation& conv, double now);
  void deviceClear(Conversation& conv);
  // Remote or local, for every transport alike.
  RemoteLocalState& remoteLocal() { return remoteLocal_; }
  // The total memory budget; the server sets aside what its connections may hold.
  MemoryBudget& memory() { return memory_; }

  // One line run to completion, for tests: the replies, as sent.
  std::string execute(const std::string& line, double now = 0);
  // The active channel's selected trace as a data query would send it now, for tests.
  DataReply traceData(bool formatted);

 private:
  // run() whose allocations are caught: a failed one is -225 and the session goes on.
  double runLines(Conversation& conv, double now);
  void outOfMemory(const std::string& during);

  MemoryBudget memory_;
  Analyser analyser_;
  StatusRegisters status_;
  ActiveFault fault_;
  std::shared_ptr<FileStore> store_;
  MemoryCharge uploads_, files_;  // set aside: uploads being received, the store when in memory
  Conversation scratch_;
  RemoteLocalState remoteLocal_;
};

}  // namespace sim
