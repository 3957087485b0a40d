#pragma once
// What the simulator keeps per connection: its output queue and the work not yet done.
#include <deque>
#include <string>

#include "scpi_program.h"

namespace sim {

// Bytes to send, not before a given time; the connection may close after them.
struct OutChunk {
  std::string bytes;
  double notBefore = 0;
  bool closeAfter = false;
};

struct Conversation {
  int id = 0;
  std::deque<OutChunk> out;
  std::deque<std::string> lines;  // received, not yet started
  ParsedLine current;             // the line being executed
  size_t next = 0;                // its next unit
};

}  // namespace sim
