// vnasim's VXI-11 side from the bytes up: the input is a TCP stream of RPC records (record
// marking, call headers, XDR arguments) to the core channel, and every record also goes to the
// abort channel and the portmapper. The clock moves 10 ms per record, so that waiting calls
// time out, resume and abort as they would.
#include <string>

#include "instrument/instrument.h"
#include "rpc/record_marking.h"
#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
#include "vxi11/core_channel.h"
#include "vxi11/portmapper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  sim::SimConfig config;
  config.sweepTimeScale = 0;
  sim::Instrument inst(config);
  sim::OutputBudget budget;
  sim::vxi11::CoreChannel core(inst, budget);
  const sim::vxi11::PortMapping table[] = {{sim::vxi11::kCoreProgram, 1, sim::vxi11::kProtocolTcp, 8889}};
  rpc::RecordReader reader(sim::vxi11::kMaxCoreRecordBytes);
  const char* p = reinterpret_cast<const char*>(data);
  double now = 1;
  // Two connections take turns, so that links, locks and waits meet each other.
  for (int connection = 1; size > 0; connection = 3 - connection) {
    size_t used = 0;
    const auto st = reader.feed(p, size, used);
    p += used;
    size -= used;
    if (st != rpc::RecordReader::State::Complete) break;
    const std::string record = reader.takeRecord();
    rpc::RpcCall call;
    if (rpc::parseCall(record, call) != rpc::CallHeader::Call) continue;
    now += 0.01;
    if (core.waiting(connection)) core.resume(connection, now);
    if (!core.waiting(connection) && core.call(connection, call, now).kind == sim::vxi11::CallResult::Drop)
      core.connectionClosed(connection);
    core.abortCall(call);
    sim::vxi11::answerPortmap(call, table);
    core.runLinks(now);
    core.resume(3 - connection, now);
  }
  core.connectionClosed(1);
  core.connectionClosed(2);
  return 0;
}
