// CONFigure:CHANnel and INSTrument: which channels exist, their names, and the active channel.
#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

// An omitted suffix counts as 1, so CONF:CHAN:NAME means channel 1, whichever channel is active.
// The handlers look this number up themselves, since it may name a channel that does not exist
// yet.
int channelNumber(Call& c) { return c.suffix(0); }

// ON creates the channel (without traces), OFF deletes it with its traces; the last channel stays.
void channelState(Call& c) {
  const int n = channelNumber(c);
  // A missing channel is an answer here, 0, and not an error.
  if (c.unit.query) return c.reply(flag(c.analyser.channel(n) != nullptr));
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  if (*on) {
    // OFF for a channel that does not exist falls through both branches and succeeds without
    // effect.
    if (Result<> added = c.analyser.addChannel(n); !added) c.error(added.failure());
  } else if (c.analyser.channel(n) && !c.analyser.removeChannel(n, c.now)) {
    c.error(kSettingsConflict, "channel " + std::to_string(n) + " is the only channel");
  }
}

void channelCatalog(Call& c) {
  std::string list;
  // Number and name pairs in one quoted string: channels 1 and 3 named A and B give '1,A,3,B'
  // inside the quotes.
  for (const auto& ch : c.analyser.channels())
    list += (list.empty() ? "" : ",") + std::to_string(ch->settings.number) + "," + ch->settings.name;
  c.reply(quoted(list));
}

void channelName(Call& c) {
  const int n = channelNumber(c);
  Channel* ch = c.analyser.channel(n);
  // Checked ahead of the query branch, so that reading and setting a name both fail on a missing
  // channel.
  if (!ch) return c.error(kSettingsConflict, "no channel " + std::to_string(n));
  if (c.unit.query) return c.reply(quoted(ch->settings.name));
  const Result<std::string> name = stringParam(c, 0);
  if (!name) return c.error(name.failure());
  ch->settings.name = *name;
}

void activeChannel(Call& c) {
  if (c.unit.query) return c.reply(std::to_string(c.global().activeChannel));
  const Result<double> v = numberParam(c, 0, Unit::None);
  if (!v) return c.error(v.failure());
  // Rounding serves only to test for a whole number: 2.5 rounds to 3, differs from it and is
  // refused, while 2.0 passes. The channel must also exist already; selecting never creates one.
  const long n = std::lround(*v);
  if (*v != static_cast<double>(n) || n < 1 || n > kMaxChannels || !c.analyser.channel(static_cast<int>(n)))
    return c.error(kDataOutOfRange, "no channel " + c.params()[0]);
  c.global().activeChannel = static_cast<int>(n);
}

constexpr CommandRow kRows[] = {
    {.pattern = "CONFigure:CHANnel#16[:STATe]",
     .allows = Allows::Both,
     .params = 1,
     .handler = channelState,
     .syntax = "ON|OFF|1|0"},
    // A suffix is allowed on CHANnel here and means nothing: the catalogue lists every channel.
    {.pattern = "CONFigure:CHANnel#999999:CATalog", .allows = Allows::Query, .handler = channelCatalog},
    {.pattern = "CONFigure:CHANnel#16:NAME",
     .allows = Allows::Both,
     .params = 1,
     .handler = channelName,
     .syntax = "'<name>'"},
    {.pattern = "INSTrument:NSELect",
     .allows = Allows::Both,
     .params = 1,
     .handler = activeChannel,
     .syntax = "<1..16>"},
};

}  // namespace

// The compiled table keeps pointers into these rows, so they need static storage.
std::span<const CommandRow> channelCommands() { return kRows; }

}  // namespace sim
