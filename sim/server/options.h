#pragma once
#include <string>

#include "instrument/instrument.h"
#include "scpi/result.h"

namespace sim {

struct Options {
  std::string listen = "127.0.0.1";
  int port = 8888;
  bool allowRemote = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
  bool listCommands = false;
  bool quickAck = true;  // --delayed-ack turns it off, to measure what it saves
  bool vxi11 = true;
  int vxi11Port = 8889;      // the core channel; 0 picks a free one
  int portmapperPort = 111;  // 0: none
  SimConfig config;
};

// Parses the command line. A mistake fails as a SCPI command would (an unknown option is an
// undefined header, a missing value a missing parameter, ...); what the operator is shown is the
// detail.
Result<Options> parseOptions(int argc, char** argv);
std::string usage();

}  // namespace sim
