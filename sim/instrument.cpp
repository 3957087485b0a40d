#include "instrument.h"

#include <cmath>
#include <limits>

#include "command_table.h"

namespace sim {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// Sweep time model: each point takes one IF-filter period plus a fixed settling time.
constexpr double kSettlingPerPointS = 20e-6;
// Lines queued behind a waiting command; more are refused, so a stuck client cannot grow memory.
constexpr size_t kMaxQueuedLines = 1024;

int esrBitFor(int code) {
  if (code <= -100 && code > -200) return 32;  // command error
  if (code <= -200 && code > -300) return 16;  // execution error
  if (code <= -300 && code > -400) return 8;   // device-specific error
  if (code <= -400 && code > -500) return 4;   // query error
  return 0;
}

}  // namespace

void InstrumentState::reset() {
  ErrorQueue keep = std::move(errors);  // *RST leaves the error queue alone
  *this = InstrumentState{};
  errors = std::move(keep);
  startHz = kMinFrequencyHz;
  stopHz = kMaxFrequencyHz;
  points = 201;
  ifBandwidthHz = 1e4;
  powerDbm = 0;
  continuous = true;
  format = DataFormat::Ascii;
  swapped = true;
  traces = {{"Trc1", "S11"}};
  selected = "Trc1";
}

void InstrumentState::raise(int code, const std::string& detail) {
  errors.push(code, detail);
  esr |= esrBitFor(code);
}

Instrument::Instrument(const SimConfig& config)
    : config_(config), dut_(config.load, config.noiseDb, config.seed) {
  state_.reset();
}

double Instrument::sweepDuration() const {
  return config_.sweepTimeScale * state_.points * (1.0 / state_.ifBandwidthHz + kSettlingPerPointS);
}

DataReply Instrument::traceData(bool formatted) {
  DataReply d;
  d.format = state_.format;
  d.swapped = state_.swapped;
  d.valuesPerPoint = formatted ? 1 : 2;
  std::string param;
  for (const Trace& t : state_.traces)
    if (t.name == state_.selected) param = t.parameter;
  const bool reflection = param == "S11" || param == "S22";
  d.values.reserve(static_cast<size_t>(state_.points) * static_cast<size_t>(d.valuesPerPoint));
  for (int i = 0; i < state_.points; ++i) {
    double x = static_cast<double>(i) / (state_.points - 1);
    double f = state_.logSweep ? state_.startHz * std::pow(state_.stopHz / state_.startHz, x)
                               : state_.startHz + x * (state_.stopHz - state_.startHz);
    // The one-port model has nothing on port 2: transmission reads as zero.
    std::complex<double> s = reflection ? dut_.s11(f) : 0.0;
    if (formatted) {
      d.values.push_back(20 * std::log10(std::max(std::abs(s), 1e-10)));
    } else {
      d.values.push_back(s.real());
      d.values.push_back(s.imag());
    }
  }
  return d;
}

void Instrument::receiveLine(Conversation& conv, std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (conv.lines.size() >= kMaxQueuedLines) {
    state_.raise(kInputBufferOverrun, "too many commands waiting");
    return;
  }
  conv.lines.push_back(std::move(line));
}

double Instrument::run(Conversation& conv, double now) {
  for (;;) {
    if (conv.backlogged()) return now;  // go on once the replies have left
    if (conv.next >= conv.current.units.size()) {
      if (conv.lines.empty()) return kNever;
      conv.current = parseProgramLine(conv.lines.front());
      conv.lines.pop_front();
      conv.next = 0;
      if (conv.current.syntaxError) {
        state_.raise(kSyntaxError, conv.current.errorDetail);
        conv.current.units.clear();
      }
      continue;  // the line may hold no unit at all: an empty line is legal and does nothing
    }
    Call call{*this, state_, conv, conv.current.units[conv.next], now};
    dispatch(call);
    if (call.retryAt >= 0) return call.retryAt;
    ++conv.next;
  }
}

std::string Instrument::execute(const std::string& line, double now) {
  scratch_.out.clear();
  receiveLine(scratch_, line);
  std::string replies;
  // A test clock: waiting jumps ahead to when the instrument would go on.
  for (double at = now; at != kNever;) {
    at = run(scratch_, at);
    for (const OutChunk& c : scratch_.out) replies += c.bytes;
    scratch_.out.clear();
  }
  return replies;
}

}  // namespace sim
