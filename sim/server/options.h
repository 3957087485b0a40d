#pragma once
#include <string>

#include "instrument/instrument.h"

namespace sim {

struct Options {
  std::string listen = "127.0.0.1";
  int port = 8888;
  bool allowRemote = false;
  bool verbose = false;
  bool help = false;
  bool listCommands = false;
  bool quickAck = true;  // --delayed-ack turns it off, to measure what it saves
  SimConfig config;
};

// Parses the command line; on a mistake returns false with a message in error.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
std::string usage();

}  // namespace sim
