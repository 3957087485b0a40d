#include "simulator.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <stdexcept>

namespace testing_support {

Simulator::Simulator(std::vector<std::string> args, int port) {
  args.insert(args.begin(), {"--port", std::to_string(port)});
  // The raw socket only, unless the test asks for VXI-11: tests run side by side, and VXI-11's
  // fixed ports would be contended.
  bool vxi11 = false;
  for (const std::string& a : args) vxi11 = vxi11 || a.rfind("--vxi11", 0) == 0 || a.rfind("--portmapper", 0) == 0;
  if (!vxi11) args.emplace_back("--no-vxi11");
  proc_ = std::make_unique<Process>(binaryPath("vnasim"), args, Process::Terminal::None);
  const std::string marker = "listening on 127.0.0.1:";
  if (!proc_->waitFor("\n", 5000) || proc_->output().find(marker) == std::string::npos)
    throw std::runtime_error("vnasim did not start: " + proc_->output() + proc_->errors());
  port_ = std::stoi(proc_->output().substr(proc_->output().find(marker) + marker.size()));
}

namespace {

// The number after marker in what p printed, once the line holding it has come up to lineGoesOn.
int numberAfter(Process& p, const std::string& marker, const std::string& lineGoesOn) {
  if (!p.waitFor(lineGoesOn, 3000)) return -1;
  const std::string& out = p.output();
  const size_t at = out.find(marker);
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + marker.size()));
}

}  // namespace

int Simulator::corePort() { return numberAfter(*proc_, "core channel on 127.0.0.1:", ", abort channel on port"); }

int Simulator::portmapperPort() { return numberAfter(*proc_, "portmapper on port ", "::INSTR"); }

std::string Simulator::stopAndTakeLog() {
  proc_->sendSignal(SIGINT);
  proc_->wait(3000);
  return withLfLineEnds(proc_->errors());
}

Simulator::~Simulator() {
  if (!proc_->running()) return;  // a test that stopped it has checked it
  // Ctrl-C's signal: vnasim.exe under wine gets it as the console's Ctrl-C and stops cleanly,
  // where a SIGTERM would end wine itself.
  proc_->sendSignal(SIGINT);
  ExitStatus st = proc_->wait(5000);
  EXPECT_TRUE(st.exited && st.code == 0) << "vnasim did not stop cleanly: " << proc_->errors();
  EXPECT_EQ(proc_->errors().find("Sanitizer"), std::string::npos) << proc_->errors();
  EXPECT_EQ(proc_->errors().find("runtime error"), std::string::npos) << proc_->errors();
}

}  // namespace testing_support
