/*
 * Plays a VXI-11 device over loopback with three RPC servers: a portmapper, a core channel and an
 * abort channel. A client asks the portmapper for the core port, and its create-link reply on the
 * core channel carries the abort port. All three run the same record loop and differ only in the
 * function that fills in the results. Reads are scripted by the onRead callback, which can set the
 * data, error and reason, delay the reply or withhold it.
 */
#include "fake_vxi11_device.h"

#include <chrono>
#include <thread>

#include "rpc/record_marking.h"
#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
#include "rpc/xdr.h"

using testing_support::Fd;

namespace visa_tests {
namespace {

// Calls, one record each, until the client closes; answer returns the reply's results, or
// nothing to leave the call unanswered. afterReply runs once each reply is sent.
void serveCalls(
    Fd fd, const std::function<bool(const rpc::RpcCall&, std::string&)>& answer,
    const std::function<void()>& afterReply = [] {}) {
  rpc::RecordReader reader(1 << 20);
  for (;;) {
    std::string bytes = testing_support::readSome(fd, 20000);
    if (bytes.empty()) return;
    std::size_t at = 0;
    // One read may hold several records or part of one: each complete record is answered in turn,
    // and an incomplete one stays in the reader until more bytes arrive.
    while (at < bytes.size()) {
      std::size_t used = 0;
      auto state = reader.feed(bytes.data() + at, bytes.size() - at, used);
      at += used;
      if (state == rpc::RecordReader::State::TooLarge) return;
      if (state != rpc::RecordReader::State::Complete) break;
      rpc::RpcCall call;
      if (rpc::parseCall(reader.takeRecord(), call) != rpc::CallHeader::Call) return;
      std::string results;
      // Skips the reply but keeps the connection open, so the client is left waiting.
      if (!answer(call, results)) continue;
      if (!testing_support::sendBytes(
              fd, rpc::frameRecord(rpc::acceptedReply(call.xid, rpc::AcceptStat::Success, results))))
        return;
      afterReply();
    }
  }
}

std::string errorOnly(std::int32_t error) {
  rpc::XdrWriter w;
  w.i32(error);
  return w.take();
}

}  // namespace

FakeVxi11Device::FakeVxi11Device(OnRead onRead) : onRead_(std::move(onRead)) {
  // Built in order of need: link replies quote the abort port, and the portmapper's answer copies
  // the core port.
  abort_ = std::make_unique<testing_support::LoopbackServer>([this](Fd fd) {
    serveCalls(fd, [this](const rpc::RpcCall& call, std::string& results) {
      if (call.program == vxi11::kAbortProgram && call.procedure == vxi11::kDeviceAbort) ++aborts_;
      results = errorOnly(0);
      return true;
    });
  });
  core_ = std::make_unique<testing_support::LoopbackServer>([this](Fd fd) { serveCore(fd); });
  const std::uint32_t corePort = static_cast<std::uint32_t>(core_->port());
  portmapper_ = std::make_unique<testing_support::LoopbackServer>(
      [corePort](Fd fd) {
        // Every call gets the core port, whatever program it asks about.
        serveCalls(fd, [corePort](const rpc::RpcCall&, std::string& results) {
          rpc::XdrWriter w;
          w.u32(corePort);
          results = w.take();
          return true;
        });
      },
      111);
}

FakeVxi11Device::~FakeVxi11Device() = default;

std::vector<std::uint32_t> FakeVxi11Device::procedures() {
  std::lock_guard<std::mutex> lock(mutex_);
  return procedures_;
}

void FakeVxi11Device::serveCore(Fd fd) {
  serveCalls(
      fd, [this](const rpc::RpcCall& call, std::string& results) { return answerCore(call, results); },
      [this] {
        // Runs after the link reply has gone out, so the client has its link but its next call
        // waits; zeroing makes the stall happen once per link.
        if (stallNowMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(stallNowMs_));
        stallNowMs_ = 0;
      });
}

bool FakeVxi11Device::answerCore(const rpc::RpcCall& call, std::string& results) {
  {
    // Recorded before answering, so calls left without a reply are listed too.
    std::lock_guard<std::mutex> lock(mutex_);
    procedures_.push_back(call.procedure);
  }
  rpc::XdrReader args(call.args);
  rpc::XdrWriter w;
  switch (call.procedure) {
    case vxi11::kCreateLink:
      w.i32(0);
      w.i32(1);  // the link id
      w.u32(static_cast<std::uint32_t>(abort_->port()));
      w.u32(maxRecvSize_.load());
      stallNowMs_ = stallAfterLinkMs_.load();
      break;
    case vxi11::kDeviceWrite: {
      // XDR fields have no tags, so the four before the data must be read to reach it.
      args.i32();
      args.u32();
      args.u32();
      args.u32();
      w.i32(0);
      w.u32(static_cast<std::uint32_t>(args.opaque(1 << 20).size()));
      break;
    }
    case vxi11::kDeviceRead: {
      args.i32();
      const std::uint32_t requestSize = args.u32();
      const std::uint32_t ioTimeout = args.u32();
      ReadAnswer a = onRead_(ioTimeout, reads_++);
      if (a.never) return false;
      // With 10 bytes scripted and 4 requested, 4 are sent and the other 6 dropped, while the
      // reason stays as scripted.
      if (a.data.size() > requestSize) a.data.resize(requestSize);
      if (a.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
      w.i32(a.error);
      w.i32(a.reason);
      w.opaque(a.data);
      break;
    }
    default: w.i32(0);
  }
  results = w.take();
  return true;
}

}  // namespace visa_tests
