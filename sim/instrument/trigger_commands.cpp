// INITiate, ABORt and TRIGger: when sweeps start.
#include "instrument/parameters.h"

namespace sim {
namespace {

void initContinuous(Call& c) {
  if (c.unit.query) return c.reply(flag(c.settings.continuous));
  bool on;
  if (!booleanParam(c, on)) return;
  c.settings.continuous = on;
  // Sweeping continuously, nothing waits for an INITiate: a sweep it armed is no longer pending.
  if (on && c.meas.armed()) c.meas.abort(c.now);
}

void initImmediate(Call& c) {
  if (c.settings.continuous) return c.error(kInitIgnored, "continuous sweep is on");
  if (c.meas.running(c.now)) return c.error(kInitIgnored, "a sweep is running");
  if (!c.meas.initiate(c.settings, c.now)) c.error(kInitIgnored, "a sweep is armed");
}

void abortSweep(Call& c) { c.meas.abort(c.now); }

void triggerSource(Call& c) {
  static constexpr const char* kShort[] = {"IMM", "BUS", "MAN", "EXT"};
  if (c.unit.query) return c.reply(kShort[static_cast<int>(c.settings.trigger)]);
  int source;
  if (choiceParam(c, {"IMMediate", "BUS", "MANual", "EXTernal"}, source))
    c.settings.trigger = static_cast<TriggerSource>(source);
}

void triggerNow(Call& c) {
  if (c.meas.trigger(c.settings, c.now)) return;
  if (c.meas.running(c.now)) return c.error(kTriggerIgnored, "a sweep is running");
  if (c.settings.trigger == TriggerSource::External && c.meas.armed())
    return c.error(kTriggerIgnored, "the trigger source is EXTernal");
  c.error(kTriggerIgnored, "no sweep waits for a trigger");
}

constexpr CommandRow kRows[] = {
    {"INITiate#:CONTinuous", "INITIATE:CONTINUOUS", Allows::Both, 1, initContinuous, "ON|OFF|1|0"},
    {"INITiate#[:IMMediate]", "INITIATE:IMMEDIATE", Allows::Command, 0, initImmediate, ""},
    {"ABORt", "ABORT", Allows::Command, 0, abortSweep, ""},
    // A new source ends what waits for the old one, as ABORt does.
    {"TRIGger#[:SEQuence]:SOURce", "TRIGGER:SEQUENCE:SOURCE", Allows::Both, 1, triggerSource,
     "IMMediate|BUS|MANual|EXTernal", nullptr, true},
    {"TRIGger#[:SEQuence][:IMMediate]", "TRIGGER:SEQUENCE:IMMEDIATE", Allows::Command, 0, triggerNow, ""},
    {"*TRG", "*TRG", Allows::Command, 0, triggerNow, ""},
};

}  // namespace

std::span<const CommandRow> triggerCommands() { return kRows; }

}  // namespace sim
