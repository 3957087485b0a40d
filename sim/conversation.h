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

// Replies queued for a connection beyond this make it wait until they are sent: a client that
// asks and never reads cannot make the simulator hold more.
constexpr size_t kMaxQueuedOutputBytes = 4 * 1024 * 1024;

struct Conversation {
  int id = 0;
  std::deque<OutChunk> out;
  std::deque<std::string> lines;  // received, not yet started
  ParsedLine current;             // the line being executed
  size_t next = 0;                // its next unit

  size_t queuedBytes() const {
    size_t n = 0;
    for (const OutChunk& c : out) n += c.bytes.size();
    return n;
  }
  bool backlogged() const { return queuedBytes() > kMaxQueuedOutputBytes; }
};

}  // namespace sim
