#pragma once
// The SCPI socket server: any number of connections, each with its own framing and output
// queue, over one instrument. One thread, one poll loop.
#include <memory>
#include <string>
#include <vector>

#include "instrument/instrument.h"
#include "net.h"
#include "server/options.h"

namespace sim {

class Server {
 public:
  Server(Instrument& inst, const Options& options);
  ~Server();
  bool listen(std::string& error);
  int boundPort() const { return port_; }
  // Serves until stopRequested() says so; it is asked after every wait (see stop_request.h).
  void serve(bool (*stopRequested)());

 private:
  struct Connection;
  void accept();
  void readFrom(Connection& c, double now);
  void writeTo(Connection& c, double now);
  void log(int id, const char* dir, const std::string& text);

  bool accepting(double now) const;

  Instrument& inst_;
  Options options_;
  net::Socket listener_ = net::kNoSocket;
  int port_ = 0;
  int nextId_ = 1;
  std::vector<std::unique_ptr<Connection>> conns_;
  OutputBudget budget_;             // unsent replies of all connections
  double acceptPausedUntil_ = 0;    // out of descriptors: accept again then, or when one closes
};

// A line longer than this is refused (-363) instead of being buffered.
constexpr size_t kMaxLineBytes = 64 * 1024;
// More connections than this wait in the listen queue until one closes.
constexpr size_t kMaxConnections = 256;

}  // namespace sim
