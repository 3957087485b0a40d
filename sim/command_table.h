#pragma once
// The command set as data: a header pattern per row, with its handler.
#include <string>
#include <vector>

#include "conversation.h"
#include "instrument.h"

namespace sim {

// What a handler works with. It replies, raises errors, or asks to run again later.
struct Call {
  Instrument& inst;
  InstrumentState& st;
  Conversation& conv;
  const MessageUnit& unit;
  double now;
  double retryAt = -1;  // >= 0: not done; run this unit again at that time

  void reply(const std::string& text) { conv.out.push_back({text + "\n", now}); }
  void error(int code, const std::string& detail = {}) { st.raise(code, detail); }
  const std::vector<std::string>& params() const { return unit.params; }
};

using Handler = void (*)(Call&);

enum class Allows { Command, Query, Both };

struct CommandRow {
  const char* pattern;  // e.g. "[SENSe#]:FREQuency:STARt": [] optional node, # suffix allowed
  const char* name;     // canonical long form, upper case, without optional nodes
  Allows allows;
  int params;           // parameters a command takes: exact count, or -1 for "checked by the handler"
  Handler handler;
};

// Runs one message unit against the table and the common commands.
void dispatch(Call& call);

}  // namespace sim
