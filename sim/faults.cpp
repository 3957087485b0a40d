/*
 * Produces faults from a table: each row of kFaults fills the hooks in which it departs from
 * normal behaviour. selectFault stores a pointer to a row in an ActiveFault; hangsUpOnAccept,
 * completionDelay, deliverData and rejection each consult their own part of that row. A null kind
 * means normal behaviour throughout. The rows are static constants, so a stored pointer stays
 * valid for the whole run.
 */
#include "faults.h"

#include <limits>

namespace sim {

struct FaultKind {
  const char* name;
  const char* help;
  bool takesSeconds;
  bool hangUp;
  // Must be set in every row, since completionDelay calls it without a null test; noDelay stands
  // for the normal case.
  double (*opcDelay)(double seconds);
  // Null: the normal reply.
  void (*data)(const DataReply& d, double seconds, Conversation& conv, double now);
  // The set-up command rejected, by its long-form path; null: none.
  const char* rejects;
  // Read only when rejects matches; a null rejectDetail then becomes an empty string.
  int rejectCode;
  const char* rejectDetail;
};

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

std::string block(const DataReply& d) { return encodeReply(d.values, d.format, d.swapped); }

// Being non-null is the point: it takes the place of the normal reply and queues nothing, whereas
// a null hook would send the data.
void sendNothing(const DataReply&, double, Conversation&, double) {}

// The payload is encoded as usual, but #0 announces no length, so only the closing newline marks
// the end.
void sendIndefinite(const DataReply& d, double, Conversation& conv, double now) {
  conv.out.push_back({"#0" + encodeValues(d.values, d.format, d.swapped) + "\n", now});
}

// In the header #10, the 1 says that one length digit follows and the 0 is that length.
void sendZeroLength(const DataReply&, double, Conversation& conv, double now) { conv.out.push_back({"#10\n", now}); }

void sendText(const DataReply& d, double, Conversation& conv, double now) {
  conv.out.push_back({encodeValues(d.values, DataFormat::Ascii, d.swapped) + "\n", now});
}

void sendShort(const DataReply& d, double, Conversation& conv, double now) {
  DataReply half = d;
  size_t points = d.values.size() / static_cast<size_t>(d.valuesPerPoint);
  // Halves by whole points so that no real/imaginary pair is split: 402 values at 2 per point are
  // 201 points, of which 100 stay, making 200 values. The shortened copy is then encoded as a
  // reply in its own right.
  half.values.resize((points / 2) * static_cast<size_t>(d.valuesPerPoint));
  conv.out.push_back({block(half), now});
}

void sendCut(const DataReply& d, double, Conversation& conv, double now) {
  std::string b = block(d);
  // Unlike sendShort, this cuts the bytes after encoding, so a block header at the front still
  // announces the full length.
  conv.out.push_back({b.substr(0, b.size() / 2), now, true});
}

void sendTrickle(const DataReply& d, double, Conversation& conv, double now) {
  constexpr size_t kPiece = 64;
  constexpr double kGap = 0.01;
  std::string b = block(d);
  // Piece i is due i gaps after now: 150 bytes leave as 64, 64 and 22, at 0, 10 and 20 ms. substr
  // shortens the last piece by itself.
  for (size_t at = 0, i = 0; at < b.size(); at += kPiece, ++i)
    conv.out.push_back({b.substr(at, kPiece), now + static_cast<double>(i) * kGap});
}

double noDelay(double) { return 0; }
double neverComplete(double) { return kNever; }
double lateBy(double seconds) { return seconds; }

// With its code and quotes the entry is 300 characters long: more than a 128-byte reply buffer.
constexpr const char* kLongDetail =
    "SOURce:POWer -10 is beyond the present limit of port 1; the source power level is restricted by the "
    "attenuator setting of the test set, which does not allow this level with the current calibration; choose a "
    "level within the permitted range or lower the attenuation beforehand";

// Rows are initialised by position, so their values must follow the member order of FaultKind. The
// row order is also the order of faultList.
constexpr FaultKind kFaults[] = {
    {"none", "behave like a healthy analyser", false, false, noDelay, nullptr, nullptr, 0, nullptr},
    {"no-data", "never answer the data query", false, false, noDelay, sendNothing, nullptr, 0, nullptr},
    {"opc-timeout", "never answer *OPC?", false, false, neverComplete, nullptr, nullptr, 0, nullptr},
    {"opc-late", "answer *OPC? SECONDS after the sweep", true, false, lateBy, nullptr, nullptr, 0, nullptr},
    {"indefinite-block", "send the data as an indefinite block (#0...)", false, false, noDelay, sendIndefinite,
     nullptr, 0, nullptr},
    {"zero-length", "send an empty block (#10)", false, false, noDelay, sendZeroLength, nullptr, 0, nullptr},
    {"bad-header", "send the data as text, without a block header", false, false, noDelay, sendText, nullptr, 0,
     nullptr},
    {"short-block", "send half the points asked for", false, false, noDelay, sendShort, nullptr, 0, nullptr},
    {"cut-block", "close the connection in the middle of the block", false, false, noDelay, sendCut, nullptr, 0,
     nullptr},
    {"trickle", "send the block in 64-byte pieces, 10 ms apart", false, false, noDelay, sendTrickle, nullptr, 0,
     nullptr},
    {"hang-up", "accept each connection and close it at once", false, true, noDelay, nullptr, nullptr, 0, nullptr},
    {"long-error", "reject SOURce:POWer with a 300-character error entry", false, false, noDelay, nullptr,
     "SOURCE:POWER", kDataOutOfRange, kLongDetail},
    {"reject-setup", "reject SOURce:POWer as out of range", false, false, noDelay, nullptr, "SOURCE:POWER",
     kDataOutOfRange, nullptr},
};

const FaultKind* findFault(std::string_view name) {
  for (const FaultKind& f : kFaults)
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace

bool selectFault(std::string_view name, double seconds, ActiveFault& out) {
  const FaultKind* k = findFault(name);
  if (k == nullptr) return false;
  // Reached only for a known name; otherwise out keeps its former fault. The name "none" gives a
  // non-null kind whose hooks all mean normal behaviour.
  out.kind = k;
  out.seconds = seconds;
  return true;
}

bool faultTakesSeconds(std::string_view name) {
  const FaultKind* k = findFault(name);
  return k && k->takesSeconds;
}

std::string faultList() {
  std::string s;
  for (const FaultKind& f : kFaults) {
    std::string name = f.name;
    if (f.takesSeconds) name += " SECONDS";
    // Pads names to a column of 22: "opc-late SECONDS" has 16 characters and gets 6 spaces. A name
    // of 22 or more still gets one.
    s += "  " + name + std::string(name.size() < 22 ? 22 - name.size() : 1, ' ') + f.help + "\n";
  }
  return s;
}

bool hangsUpOnAccept(const ActiveFault& f) { return f.kind && f.kind->hangUp; }

double completionDelay(const ActiveFault& f) { return f.kind ? f.kind->opcDelay(f.seconds) : 0; }

void deliverData(const ActiveFault& f, const DataReply& data, Conversation& conv, double now) {
  if (f.kind && f.kind->data) {
    f.kind->data(data, f.seconds, conv, now);
    return;
  }
  conv.out.push_back({block(data), now});
}

std::optional<std::pair<int, std::string>> rejection(const ActiveFault& f, std::string_view commandPath) {
  // The comparison is exact, so commandPath must arrive in capitals and in long form, as in the
  // table.
  if (f.kind == nullptr || f.kind->rejects == nullptr || commandPath != f.kind->rejects) return std::nullopt;
  return std::make_pair(f.kind->rejectCode, std::string(f.kind->rejectDetail ? f.kind->rejectDetail : ""));
}

}  // namespace sim
