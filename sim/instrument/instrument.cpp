#include "instrument/instrument.h"

#include <new>

#include "analyser/status_follow.h"
#include "instrument/command_table.h"
#include "scpi/block_encoding.h"

namespace sim {
namespace {

std::shared_ptr<const DeviceModel> deviceOf(const SimConfig& config) {
  if (config.device) return config.device;
  return makeBuiltInDevice(config.builtIn);
}

}  // namespace

Instrument::Instrument(const SimConfig& config)
    : memory_(config.memoryBudget),
      analyser_(deviceOf(config),
                MeasurementConfig{config.sweepTimeScale, config.noiseDb, config.seed, config.noiseSeed}, memory_),
      fault_(config.fault),
      store_(config.store ? config.store : std::make_shared<FileStore>()),
      uploads_(memory_.hold(MemoryUse::Files, kMaxUploadBytes)),
      files_(memory_.hold(MemoryUse::Files, config.store ? 0 : kMaxStoreBytes)) {}

void Instrument::receiveLine(Conversation& conv, std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  conv.addLine(std::move(line));
}

void Instrument::reportOverlongLine(size_t limit) {
  status_.raise(kInputBufferOverrun, "line longer than " + std::to_string(limit) + " bytes");
}

void Instrument::reportFileTooLarge(size_t blockBytes) {
  const Failure f = fileTooLarge("a block of " + std::to_string(blockBytes) + " bytes");
  status_.raise(f.code, f.detail);
}

void Instrument::outOfMemory(const std::string& during) {
  const std::string detail = "no memory left for " + during.substr(0, 80);
  memory_.tellRefusal("memory budget: allocation failed: " + detail);
  status_.raise(kOutOfMemory, detail);
}

double Instrument::run(Conversation& conv, double now) {
  try {
    return runLines(conv, now);
  } catch (const std::bad_alloc&) {
    // Outside a command (parsing a line, joining its replies): the rest of the line goes.
    conv.current = ParsedLine{};
    conv.next = 0;
    conv.takeResponse();
    outOfMemory("a line");
    return now;
  }
}

double Instrument::runLines(Conversation& conv, double now) {
  for (;;) {
    if (conv.backlogged()) return now;  // go on once the replies have left
    if (conv.next >= conv.current.units.size()) {
      // A fault in the line is reported once the units before it have run.
      if (const Result<>& syntax = conv.current.syntax; !syntax) {
        status_.raise(syntax.failure().code, syntax.failure().detail);
        conv.current.syntax = {};
      }
      // The line is done: its replies leave as one response message.
      if (!conv.response().empty()) {
        std::string message = conv.takeResponse();
        message += '\n';
        deliverResponse(fault_, std::move(message), conv.responseCarriesData, conv, now);
        conv.responseCarriesData = false;
      }
      if (conv.lines.empty()) return kUntilWoken;
      conv.current = parseProgramLine(conv.takeLine());
      conv.next = 0;
      conv.roomWaitSince = -1;
      continue;  // the line may hold no unit at all: an empty line is legal and does nothing
    }
    Call call{analyser_, status_, conv,  fault_, *store_, conv.current.units[conv.next],
              now,       -1,      false, {},     nullptr, false};
    try {
      dispatch(call);
    } catch (const std::bad_alloc&) {
      // What the budget does not count (a command's working memory) found none: the command
      // fails, and vnasim and every other session go on. Handlers make what they hold whole
      // before it replaces the old, so nothing is left half-changed.
      outOfMemory(call.unit.text);
    }
    if (call.retryAt >= 0) return call.retryAt;
    ++conv.next;
  }
}

void Instrument::reportQueryUnterminated() { status_.raise(kQueryUnterminated, "nothing was asked"); }

void Instrument::groupExecuteTrigger(double now) {
  Conversation trigger;
  receiveLine(trigger, "*TRG");
  run(trigger, now);  // a trigger never waits
}

int Instrument::statusByte(const Conversation& conv, double now) {
  // A serial poll runs no command: the registers are brought up to now here (a sweep that has
  // ended since the last command sets its bits now, not at the next command).
  followInstrumentState(status_, analyser_, now);
  return status_.statusByte(!conv.out().empty());
}

void Instrument::deviceClear(Conversation& conv) { conv.clear(); }

std::string Instrument::execute(const std::string& line, double now) {
  scratch_.dropOutput();
  receiveLine(scratch_, line);
  std::string replies;
  // A test clock: waiting jumps ahead to when the instrument would go on.
  for (double at = now; at != kUntilWoken;) {
    at = run(scratch_, at);
    for (const OutChunk& c : scratch_.out()) replies += c.bytes;
    scratch_.dropOutput();
  }
  return replies;
}

DataReply Instrument::traceData(bool formatted) {
  Channel& ch = analyser_.activeChannel();
  DataReply d = readTrace(ch, *ch.settings.selectedTrace(), analyser_.global().rfOn, formatted, ch.meas.completesAt());
  d.format = analyser_.global().format;
  d.swapped = analyser_.global().swapped;
  return d;
}

}  // namespace sim
