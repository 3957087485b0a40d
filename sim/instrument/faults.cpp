/*
 * Makes the simulated analyser misbehave in one selected way, driven by a table of hooks.
 * selectFault stores a pointer to a table row in an ActiveFault, and the functions at the end
 * consult that row at fixed points: on accept, for the completion delay, when a data reply is
 * encoded, when a response is queued and when a command is checked. A null kind or a null data,
 * send or rejects entry falls through to the normal behaviour, so callers need no special case for
 * a healthy analyser.
 */
#include "instrument/faults.h"

#include <limits>
#include <utility>

namespace sim {

// Rows are filled by position, so a new or moved field means editing every row of kFaults.
// opcDelay is called without a null check and must be set in each row.
struct FaultKind {
  const char* name;
  const char* help;
  bool takesSeconds;
  bool hangUp;
  double (*opcDelay)(double seconds);
  // The data query's reply unit; null: the normal one.
  std::optional<std::string> (*data)(const DataReply& d);
  // How a response that carries data leaves; null: at once, whole.
  void (*send)(const std::string& message, Conversation& conv, double now);
  // The set-up command rejected, by its name; null: none.
  const char* rejects;
  // Read only when rejects is set; the other rows carry 0.
  int rejectCode;
  const char* rejectDetail;
};

namespace {

// Infinity compares later than any finite time, so a completion delayed by it does not come due.
constexpr double kNever = std::numeric_limits<double>::infinity();

// nullopt means no reply unit at all, which differs from a unit that is an empty string.
std::optional<std::string> sendNothing(const DataReply&) { return std::nullopt; }

std::optional<std::string> indefiniteBlock(const DataReply& d) {
  return "#0" + encodeValues(d.values, d.format, d.swapped);
}

// A well-formed header: one length digit follows, and that digit says 0 bytes.
std::optional<std::string> zeroLength(const DataReply&) { return std::string("#10"); }

std::optional<std::string> asText(const DataReply& d) { return encodeValues(d.values, DataFormat::Ascii, d.swapped); }

// Cuts whole points, so a point's values are not split: 402 values at 2 per point are 201 points,
// of which 100 points or 200 values stay. Encoding comes after the cut, so the reply is consistent
// in itself and just too short. valuesPerPoint must not be zero.
std::optional<std::string> halfThePoints(const DataReply& d) {
  DataReply half = d;
  size_t points = d.values.size() / static_cast<size_t>(d.valuesPerPoint);
  half.values.resize((points / 2) * static_cast<size_t>(d.valuesPerPoint));
  return encodeUnit(half);
}

// The half is taken of the whole message, header and terminator included, so the header still
// announces the full length: of 1001 bytes, the first 500 are queued.
void sendCut(const std::string& message, Conversation& conv, double now) {
  conv.queue({message.substr(0, message.size() / 2), now, true, false});
}

void sendTrickle(const std::string& message, Conversation& conv, double now) {
  constexpr size_t kPiece = 64;
  constexpr double kGap = 0.01;
  for (size_t at = 0, i = 0; at < message.size(); at += kPiece, ++i)
    conv.queue({message.substr(at, kPiece), now + static_cast<double>(i) * kGap, false, at + kPiece >= message.size()});
}

double noDelay(double) { return 0; }
double neverComplete(double) { return kNever; }
double lateBy(double seconds) { return seconds; }

// The command the set-up faults reject, by its name (see CommandRow).
constexpr const char* kPowerCommand = "SOURCE:POWER:LEVEL:IMMEDIATE:AMPLITUDE";

// With its code and quotes the entry is 300 characters long: more than a 128-byte reply buffer.
constexpr const char* kLongDetail =
    "SOURce:POWer -10 is beyond the present limit of port 1; the source power level is restricted by the "
    "attenuator setting of the test set, which does not allow this level with the current calibration; choose a "
    "level within the permitted range or lower the attenuation beforehand";

// The "none" row has neutral hooks throughout, so selecting it acts the same as a null kind.
constexpr FaultKind kFaults[] = {
    {"none", "behave like a healthy analyser", false, false, noDelay, nullptr, nullptr, nullptr, 0, nullptr},
    {"no-data", "never answer the data query", false, false, noDelay, sendNothing, nullptr, nullptr, 0, nullptr},
    {"opc-timeout", "never answer *OPC?", false, false, neverComplete, nullptr, nullptr, nullptr, 0, nullptr},
    {"opc-late", "answer *OPC? SECONDS after the sweep", true, false, lateBy, nullptr, nullptr, nullptr, 0, nullptr},
    {"indefinite-block", "send the data as an indefinite block (#0...)", false, false, noDelay, indefiniteBlock,
     nullptr, nullptr, 0, nullptr},
    {"zero-length", "send an empty block (#10)", false, false, noDelay, zeroLength, nullptr, nullptr, 0, nullptr},
    {"bad-header", "send the data as text, without a block header", false, false, noDelay, asText, nullptr, nullptr, 0,
     nullptr},
    {"short-block", "send half the points asked for", false, false, noDelay, halfThePoints, nullptr, nullptr, 0,
     nullptr},
    {"cut-block", "close the connection in the middle of the block", false, false, noDelay, nullptr, sendCut, nullptr,
     0, nullptr},
    {"trickle", "send the block in 64-byte pieces, 10 ms apart", false, false, noDelay, nullptr, sendTrickle, nullptr,
     0, nullptr},
    {"hang-up", "accept each connection and close it at once", false, true, noDelay, nullptr, nullptr, nullptr, 0,
     nullptr},
    {"long-error", "reject SOURce:POWer with a 300-character error entry", false, false, noDelay, nullptr, nullptr,
     kPowerCommand, kDataOutOfRange, kLongDetail},
    {"reject-setup", "reject SOURce:POWer as out of range", false, false, noDelay, nullptr, nullptr, kPowerCommand,
     kDataOutOfRange, nullptr},
};

// The match is exact, case included. The pointer refers to a static table, which is why an
// ActiveFault can be copied and kept freely.
const FaultKind* findFault(std::string_view name) {
  for (const FaultKind& f : kFaults)
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace

// An unknown name leaves out untouched. seconds is stored for whichever fault is chosen, but
// lateBy is the one hook that uses it.
bool selectFault(std::string_view name, double seconds, ActiveFault& out) {
  const FaultKind* k = findFault(name);
  if (k == nullptr) return false;
  out.kind = k;
  out.seconds = seconds;
  return true;
}

// False also for an unknown name, so this does not tell whether the fault exists.
bool faultTakesSeconds(std::string_view name) {
  const FaultKind* k = findFault(name);
  return k && k->takesSeconds;
}

std::vector<FaultDescription> faultDescriptions() {
  std::vector<FaultDescription> out;
  for (const FaultKind& f : kFaults) out.push_back({f.name, f.help, f.takesSeconds});
  return out;
}

bool hangsUpOnAccept(const ActiveFault& f) { return f.kind && f.kind->hangUp; }

double completionDelay(const ActiveFault& f) { return f.kind ? f.kind->opcDelay(f.seconds) : 0; }

// A nullopt from the hook is passed on as it is; falling back to encodeUnit there would undo the
// no-data fault.
std::optional<std::string> dataUnit(const ActiveFault& f, const DataReply& data) {
  if (f.kind && f.kind->data) return f.kind->data(data);
  return encodeUnit(data);
}

void deliverResponse(const ActiveFault& f, std::string message, bool carriesData, Conversation& conv, double now) {
  if (carriesData && f.kind && f.kind->send) return f.kind->send(message, conv, now);
  conv.queue({std::move(message), now});
}

// The comparison is exact, so the caller must pass the full upper-case name as kPowerCommand
// spells it, not what the script typed. A null detail becomes empty text.
Result<> faultAdmits(const ActiveFault& f, std::string_view commandName) {
  if (f.kind == nullptr || f.kind->rejects == nullptr || commandName != f.kind->rejects) return {};
  return Failure{f.kind->rejectCode, f.kind->rejectDetail ? f.kind->rejectDetail : ""};
}

}  // namespace sim
