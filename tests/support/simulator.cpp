#include "simulator.h"

#include <stdexcept>

namespace testing_support {

Simulator::Simulator(std::vector<std::string> args, int port) {
  args.insert(args.begin(), {"--port", std::to_string(port)});
  proc_ = std::make_unique<Process>(binaryPath("vnasim"), args, Process::Terminal::None);
  const std::string marker = "listening on 127.0.0.1:";
  if (!proc_->waitFor("\n", 5000) || proc_->output().find(marker) == std::string::npos)
    throw std::runtime_error("vnasim did not start: " + proc_->output() + proc_->errors());
  port_ = std::stoi(proc_->output().substr(proc_->output().find(marker) + marker.size()));
}

}  // namespace testing_support
