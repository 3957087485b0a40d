#pragma once
// What the simulator keeps per connection: the lines received and not yet run, the response
// message being built, and the output queue. Output is counted per connection and, through a
// shared budget, across all of them.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>

#include "instrument/line_assembler.h"
#include "scpi/scpi_program.h"

namespace sim {

// Bytes to send, not before a given time; the connection may close after them. A response
// message sent in pieces ends with its last chunk (what VXI-11 marks with END).
struct OutChunk {
  std::string bytes;
  double notBefore = 0;
  bool closeAfter = false;
  bool endsMessage = true;
};

// Reply bytes of all connections together, unsent or still being joined into a line's response,
// and how many large replies may still be made in this turn of the server loop: one a turn, so
// that a client asking for small things is served between any two large replies, however many
// clients ask for those.
struct OutputBudget {
  size_t queued = 0;
  int largeRepliesLeft = 1;
};

// A connection whose unsent replies exceed this is not run until they leave: a client that asks
// and never reads stops being served instead of growing the simulator.
constexpr size_t kMaxQueuedOutputBytes = 64 * 1024;
// A line's response this small is always made; a larger one only while all connections together
// hold less than kMaxTotalOutputBytes of replies, and one large reply per server turn; else it
// waits, at most kMaxRoomWaitSeconds, then it is refused with an error. A line whose response
// would pass kMaxTotalOutputBytes on its own is refused at once. A healthy client's replies are
// small.
constexpr size_t kAlwaysAllowedReplyBytes = 64 * 1024;
constexpr size_t kMaxTotalOutputBytes = 16 * 1024 * 1024;
constexpr double kMaxRoomWaitSeconds = 1.0;
// Received lines waiting to run, per connection; beyond either bound the socket is not read and
// TCP flow control holds the client back. Nothing is dropped.
constexpr size_t kMaxQueuedLines = 1024;
constexpr size_t kMaxQueuedLineBytes = 64 * 1024;

class Conversation {
 public:
  int id = 0;
  std::deque<std::string> lines;  // received, not yet started
  ParsedLine current;             // the line being executed
  size_t next = 0;                // its next unit
  bool responseCarriesData = false;
  double roomWaitSince = -1;  // when this line began to wait for room in the budget; -1: not

  explicit Conversation(OutputBudget* budget = nullptr) : budget_(budget) {}
  ~Conversation() {
    releaseQueuedUpload(uploadHeld_);
    dropOutput();
    takeResponse();
  }
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;

  // A line past kMaxQueuedLineBytes carries a block: it holds the upload allowance until it runs.
  void addLine(std::string line) {
    if (line.size() > kMaxQueuedLineBytes && reserveUpload(line.size())) uploadHeld_ += line.size();
    lineBytes_ += line.size();
    lines.push_back(std::move(line));
  }
  std::string takeLine() {
    std::string line = std::move(lines.front());
    lines.pop_front();
    lineBytes_ -= line.size();
    if (line.size() > kMaxQueuedLineBytes) releaseQueuedUpload(line.size());
    return line;
  }
  bool mayReceive() const { return lines.size() < kMaxQueuedLines && lineBytes_ < kMaxQueuedLineBytes; }

  // Nothing received waits to run, no line is under way, nothing waits to be sent: a read now
  // would wait for a reply that nothing has asked for.
  bool idle() const { return lines.empty() && next >= current.units.size() && response_.empty() && out_.empty(); }
  // A device clear: whatever was received, under way (a waiting *OPC? included) or unsent goes.
  void clear() {
    lines.clear();
    lineBytes_ = 0;
    releaseQueuedUpload(uploadHeld_);
    current = ParsedLine{};
    next = 0;
    takeResponse();
    responseCarriesData = false;
    roomWaitSince = -1;
    dropOutput();
  }

  // The replies of the current line, joined by ';', count against the shared budget as they
  // are made, not only once the line is done.
  const std::string& response() const { return response_; }
  void addReply(std::string text) {
    const size_t before = response_.size();
    if (response_.empty()) {
      response_ = std::move(text);  // a trace reply of megabytes is moved, not copied
    } else {
      response_ += ';';
      response_ += text;
    }
    if (budget_) budget_->queued += response_.size() - before;
  }
  std::string takeResponse() {
    if (budget_) budget_->queued -= response_.size();
    std::string r = std::move(response_);
    response_ = std::string();  // no spare capacity of megabytes left behind
    return r;
  }

  const std::deque<OutChunk>& out() const { return out_; }
  void queue(OutChunk chunk) {
    account(chunk.bytes.size(), true);
    out_.push_back(std::move(chunk));
  }
  // n bytes of the first chunk have been sent.
  void sent(size_t n) {
    std::string& bytes = out_.front().bytes;
    bytes.erase(0, n);
    // What is left of a large reply gives back the room of what has gone, so that unsent bytes
    // are what the reply really holds.
    if (bytes.capacity() > 2 * bytes.size() + kAlwaysAllowedReplyBytes) bytes.shrink_to_fit();
    account(n, false);
  }
  void popChunk() {
    account(out_.front().bytes.size(), false);
    out_.pop_front();
  }
  void dropOutput() {
    while (!out_.empty()) popChunk();
  }
  size_t queuedBytes() const { return queued_; }
  bool backlogged() const { return queued_ > kMaxQueuedOutputBytes; }
  // Whether a reply of about this size may join the line's response now; a large one takes this
  // turn's allowance.
  enum class Room { Yes, NotNow, Never };
  bool fitsTheLine(size_t bytes) const { return response_.size() + bytes + 1 <= kMaxTotalOutputBytes; }
  Room claimReply(size_t bytes) {
    if (!fitsTheLine(bytes)) return Room::Never;
    if (response_.size() + bytes + 1 <= kAlwaysAllowedReplyBytes || budget_ == nullptr) return Room::Yes;
    if (budget_->queued + bytes > kMaxTotalOutputBytes || budget_->largeRepliesLeft <= 0) return Room::NotNow;
    --budget_->largeRepliesLeft;
    return Room::Yes;
  }

 private:
  void account(size_t n, bool add) {
    queued_ = add ? queued_ + n : queued_ - n;
    if (budget_) budget_->queued = add ? budget_->queued + n : budget_->queued - n;
  }
  OutputBudget* budget_;
  std::deque<OutChunk> out_;
  std::string response_;
  size_t queued_ = 0;
  size_t lineBytes_ = 0;
  size_t uploadHeld_ = 0;  // of the upload allowance, by queued lines

  void releaseQueuedUpload(size_t n) {
    n = std::min(n, uploadHeld_);
    releaseUpload(n);
    uploadHeld_ -= n;
  }
};

}  // namespace sim
