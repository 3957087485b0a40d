#pragma once
// vnasim started for a test, on a port of its choosing unless one is given.
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace testing_support {

class Simulator {
 public:
  explicit Simulator(std::vector<std::string> args = {}, int port = 0);
  // Stops vnasim the way a user would and fails the test if it did not end cleanly (a sanitizer
  // report, a leak, a crash).
  ~Simulator();
  int port() const { return port_; }
  // The VXI-11 core channel's and the portmapper's ports, once vnasim has said them whole (its
  // output may come in pieces); -1 if it does not.
  int corePort();
  int portmapperPort();
  // Stops vnasim as Ctrl-C does and gives what it wrote to standard error (its -v log), with
  // LF line ends on either platform.
  std::string stopAndTakeLog();
  Process& process() { return *proc_; }

 private:
  std::unique_ptr<Process> proc_;
  int port_ = 0;
};

}  // namespace testing_support
