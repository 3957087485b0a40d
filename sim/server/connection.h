#pragma once
// One accepted connection of the server, raw SCPI or RPC: shared by the server's source files.
#include <limits>
#include <string>

#include "instrument/line_assembler.h"
#include "server/server.h"

namespace sim {

struct Server::Connection {
  Connection(OutputBudget* budget, Kind k)
      : kind(k),
        conv(budget),
        lines(kMaxLineBytes),
        records(k == Kind::Core ? vxi11::kMaxCoreRecordBytes : kMaxSmallRecordBytes) {}
  Kind kind;
  net::Socket socket = net::kNoSocket;
  Conversation conv;    // the SCPI conversation; on an RPC connection, only its output queue
  LineAssembler lines;  // SCPI: the line so far
  bool closing = false;
  double wakeAt = std::numeric_limits<double>::infinity();
  std::string in;  // RPC: bytes received and not yet taken as records
  rpc::RecordReader records;
  bool callWaiting = false;  // a core-channel call is not answered yet
  double lastActive = 0;     // when bytes last came or left
  bool spoke = false;        // a whole line or call has come: a client, not just a socket
};

}  // namespace sim
