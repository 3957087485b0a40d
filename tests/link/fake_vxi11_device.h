#pragma once
// A VXI-11 device written from the protocol's facts, for the misbehaviours a real instrument
// rarely shows on demand: a portmapper on port 111 (so the test runs in a private network
// namespace) that points at a core channel, whose device_read answers as the test scripts it, and
// an abort channel that counts device_abort calls. Every other core call succeeds.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "rpc/rpc_message.h"

namespace visa_tests {

struct ReadAnswer {
  std::string data;
  std::int32_t reason = 0;  // END 4, termination character 2, count 1
  std::int32_t error = 0;
  int delayMs = 0;     // answered this late
  bool never = false;  // not answered at all
};

class FakeVxi11Device {
 public:
  // onRead gets the io_timeout the client gave and the number of the device_read (from 0).
  using OnRead = std::function<ReadAnswer(std::uint32_t ioTimeoutMs, int n)>;
  explicit FakeVxi11Device(OnRead onRead);
  ~FakeVxi11Device();
  // The core procedures called, in order.
  std::vector<std::uint32_t> procedures();
  int aborts() const { return aborts_.load(); }
  // Set before the client opens: create_link offers this max_recv_size (1024 otherwise), and the
  // core channel then reads nothing for stallMs, as a device busy with something else.
  void offerMaxRecvSize(std::uint32_t bytes) { maxRecvSize_ = bytes; }
  void stallAfterLink(int ms) { stallAfterLinkMs_ = ms; }

 private:
  void serveCore(testing_support::Fd fd);
  bool answerCore(const rpc::RpcCall& call, std::string& results);  // false: left unanswered
  OnRead onRead_;
  std::mutex mutex_;
  std::vector<std::uint32_t> procedures_;
  std::atomic<int> aborts_{0};
  std::atomic<int> reads_{0};
  std::atomic<std::uint32_t> maxRecvSize_{1024};
  std::atomic<int> stallAfterLinkMs_{0};
  int stallNowMs_ = 0;  // the core channel's thread only
  std::unique_ptr<testing_support::LoopbackServer> abort_, core_, portmapper_;
};

}  // namespace visa_tests
