/*
 * Gathers vnasim's reference lists and renders them for two readers: fixed-width text for --help
 * and roff for the manual page. Options, devices and faults are first brought into the common form
 * of groups and rows, which helpText and manText then lay out. The error ranges skip that form and
 * have one formatter per output, sharing rangeText for the figures. Nothing is kept between calls;
 * each one builds its lists afresh.
 */
#include "server/reference_tables.h"

#include <cstdio>

#include "calibration/error_model.h"
#include "devices/built_in_devices.h"
#include "instrument/faults.h"
#include "server/reference_rows.h"

namespace sim {
namespace {

// The option that the devices follow in --help; its line ends in a colon there.
constexpr const char* kDeviceOption = "--dut NAME|FILE";

// Fields are the term, the text for both outputs and an optional addition for the manual. helpText
// does not wrap, so long texts carry their own line breaks, to fit beside a text column that
// starts after 25 characters. The defaults quoted are plain text and must follow the initial
// values in Options by hand.
std::vector<ReferenceRow> optionRows() {
  return {
      {"--port N", "TCP port (default 8888; 0 picks a free one)", "The start-up line names the port 0 picked."},
      {"--listen ADDR", "address to listen on (default 127.0.0.1; loopback only)", "A numeric IPv4 or IPv6 address."},
      {"--allow-remote", "allow --listen on an address beyond loopback"},
      {"--vxi11-port N", "VXI-11 core channel port (default 8889; 0 picks a free one)",
       "The start-up lines name the port 0 picked."},
      {"--no-vxi11", "serve the raw socket only"},
      {"--portmapper-port N",
       "portmapper (TCP and UDP) that VXI-11 clients ask for the core\n"
       "channel (default 111; 0: none). Port 111 needs root; if it\n"
       "cannot be bound vnasim says so and serves the rest",
       "A system rpcbind may hold it; the message is one line on standard error."},
      {"--sweep-time-scale X", "multiply sweep durations by X (0: instant; default 1)"},
      {kDeviceOption, "the device under test (default series-rlc)",
       "One of the built-in devices under DEVICES UNDER TEST, or a Touchstone file to replay."},
      {"--noise DB",
       "add trace noise at this level, e.g. -60 (default none); drawn once\n"
       "per sweep for each S-parameter, so every read of a held sweep\n"
       "gives the same trace",
       "The noise is complex and Gaussian."},
      {"--seed N",
       "seed of the analyser's error model (below), a whole number\n"
       "(default 1)"},
      {"--noise-seed N",
       "seed of the noise, a whole number (default: a new one each run,\n"
       "which -v prints, so a run's noise can be repeated)",
       "Standards measured in separate runs then carry independent noise, as on an analyser."},
      {"--storage DIR",
       "keep the MMEMory file store in DIR (made if missing), so that its\n"
       "files outlive vnasim; by default the store is in memory, private\n"
       "to this vnasim and gone when it ends"},
      {"--memory-budget SIZE",
       "what channels, traces, calibrations, standards measured, saved\n"
       "states, the file store in memory, uploads and replies may hold\n"
       "together: bytes, or with K, M or G (KiB, MiB, GiB); at least\n"
       "256M (default 1152M, for a machine of 2 GiB). A command that would\n"
       "pass it is -225, Out of memory, and changes nothing; SYST:MEM?\n"
       "shows what is held and left",
       "A command's working memory while it runs comes on top: a few times its reply at most."},
      {"--delayed-ack",
       "leave TCP acknowledgements to the system's delayed-ACK timer (by\n"
       "default each receive is acknowledged at once, so that a client\n"
       "with Nagle's algorithm on does not wait 40 ms per query)",
       "Such clients are pyvisa-py and lxi-tools; the option is there to measure the difference."},
      {"--fault NAME",
       "misbehave on purpose; NAME is one of the faults below, and\n"
       "opc-late takes seconds: --fault opc-late 7 or opc-late=7"},
      {"--commands", "list the SCPI commands vnasim answers, and exit", "One line per command, with its parameters."},
      {"-v",
       "log each command and reply to standard error (raw and VXI-11;\n"
       "control bytes as \\xHH, lines cut at 200 characters)",
       "Connections are logged too, and a cut line or reply says its length: ... (cut: 60005 bytes)."},
      {"--version", "vnasim's version, and exit"},
      {"-h, --help", "list the options, and exit"},
  };
}

std::vector<ReferenceGroup> deviceGroups() {
  std::vector<ReferenceGroup> groups;
  for (const DeviceHelpGroup& g : builtInDevicesHelp()) {
    // The reference is good until the vector grows again, so it is used within this turn only.
    ReferenceGroup& out = groups.emplace_back(ReferenceGroup{g.leadIn, {}});
    for (const DeviceHelpRow& d : g.rows) out.rows.push_back({d.name, d.text});
  }
  return groups;
}

std::vector<ReferenceGroup> faultGroups() {
  ReferenceGroup g;
  // SECONDS is in capitals because roffTerm sets words of capitals as placeholders, in italics;
  // the fault's own name comes out bold.
  for (const FaultDescription& f : faultDescriptions())
    g.rows.push_back({std::string(f.name) + (f.takesSeconds ? " SECONDS" : ""), std::string(f.help)});
  return {g};
}

// "lo..hi", or the one value of a range that is none.
std::string rangeText(const DrawRange& r) {
  // Ample room: %g prints at most six significant digits, so a double takes 13 characters or so
  // even with sign and exponent.
  char text[64];
  // Equal ends print once: 1.5 and 1.5 give "1.5", while 0.1 and 0.4 give "0.1..0.4".
  if (r.lo == r.hi) std::snprintf(text, sizeof text, "%g", r.lo);
  else std::snprintf(text, sizeof text, "%g..%g", r.lo, r.hi);
  return text;
}

std::string padded(std::string text, size_t width) {
  // Text that fills or exceeds the width still gets one space, so neighbouring columns never run
  // together: 14 characters in a width of 14 become 15, and the rest of that line moves right.
  text.resize(text.size() < width ? width : text.size() + 1, ' ');
  return text;
}

// One line per kind of term: "directivity L \-31.5..\-28.5, m 0.1..0.3, P 1.5..4, \*(ta 0.1..0.4;"
// (a slope only where it has one).
std::string errorRangesRoff() {
  std::string out;
  for (const TermRanges& t : errorTermRanges()) {
    const ShapeRanges& r = t.ranges;
    std::string line = std::string(t.term) + " L " + rangeText(r.level);
    // Skipped when both ends are 0. The --help table prints the slope regardless, since its column
    // has to be filled.
    if (r.slope.lo != 0 || r.slope.hi != 0) line += ", s " + rangeText(r.slope);
    line += ", m " + rangeText(r.ripple) + ", P " + rangeText(r.period) + ", ";
    // \*(ta is a roff string reference and must stay outside roffEscape, which would turn its
    // backslash into a printed character.
    out += roffEscape(line) + "\\*(ta " + roffEscape(rangeText(r.delayNs)) + ";\n";
  }
  return out;
}

}  // namespace

std::string optionsHelp() {
  // Lead-in indent, row indent and term width: option texts start after 2 + 23 = 25 characters,
  // device texts after 4 + 14 = 18.
  constexpr HelpLayout kOptions{0, 2, 23};
  constexpr HelpLayout kDevices{2, 4, 14};
  std::vector<ReferenceRow> rows = optionRows();
  std::string out;
  // Rows are rendered one at a time so that the device list can be slipped in right after its
  // option.
  for (ReferenceRow& r : rows) {
    const bool devicesFollow = r.term == kDeviceOption;
    // Changes this call's copy only; manualTables fetches fresh rows, so the manual's text has no
    // colon.
    if (devicesFollow) r.text += ":";
    ReferenceGroup one{"", {r}};
    // A span over the single group, which lives until the end of this turn.
    out += helpText({&one, 1}, kOptions);
    if (devicesFollow) out += helpText(deviceGroups(), kDevices);
  }
  return out;
}

std::string errorRangesHelp() {
  // The widths here must equal those in the loop below, or the headings leave their columns. The
  // last column needs no padding.
  std::string out = "    " + padded("term", 24) + padded("L dB", 14) + padded("s dB/GHz", 14) + padded("m", 11) +
                    padded("P GHz", 8) + "tau ns\n";
  for (const TermRanges& t : errorTermRanges()) {
    const ShapeRanges& r = t.ranges;
    out += "    " + padded(t.term, 24) + padded(rangeText(r.level), 14) + padded(rangeText(r.slope), 14) +
           padded(rangeText(r.ripple), 11) + padded(rangeText(r.period), 8) + rangeText(r.delayNs) + "\n";
  }
  return out;
}

// Texts start after 24 characters; "opc-late SECONDS" takes 16 of the 20 for a term, which leaves
// four spaces.
std::string faultsHelp() { return helpText(faultGroups(), HelpLayout{0, 4, 20}); }

std::vector<ManualTable> manualTables() {
  std::vector<ReferenceGroup> options{{"", optionRows()}};
  // Unlike --help, the manual gets the devices as a block of their own and not inside the options.
  // The names must match the markers in the manual page.
  return {
      {"options", manText(options)},
      {"devices", manText(deviceGroups())},
      {"faults", manText(faultGroups())},
      {"error-model-ranges", errorRangesRoff()},
  };
}

}  // namespace sim
