/*
 * Turns the command line into one Options value and builds the text of --help. parseOptions walks
 * argv once from left to right, writes settings straight into the result and returns at the first
 * mistake, so what follows is not looked at. Number texts go through small converters that take
 * the whole text or refuse it. A Touchstone file and a storage directory are opened during the
 * walk, so their errors surface as command line errors. The noise seed is settled after the walk,
 * once it is known whether one was given.
 */
#include "server/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include "devices/touchstone.h"
#include "server/reference_tables.h"

namespace sim {
namespace {

// A finite number, the whole text of it: nan and inf are no figure a setting can take.
bool toNumber(std::string_view text, double& v) {
  // strtod needs a terminating null, which a string_view does not promise.
  std::string s(text);
  char* end = nullptr;
  // Exponents and hexadecimal pass too: "8e3" is 8000. v is written even when the text is then
  // refused, so callers must test the result first.
  v = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it cannot use: "12abc" leaves end at 'a' and is refused.
  // Empty text would pass the end test, so it has its own. "1e999" overflows to infinity and fails
  // isfinite.
  return !s.empty() && end && *end == '\0' && std::isfinite(v);
}

// A seed is a whole number in decimal digits that fits 64 bits: 1e30 or -1 would have no value
// as an integer.
bool toSeed(std::string_view text, unsigned long long& v) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits. Leading zeros count towards the
  // length as well.
  if (text.empty() || text.size() > 20) return false;
  // strtoull alone would skip blanks and accept a sign, wrapping "-1" round to the largest value.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  std::string s(text);
  // A successful strtoull leaves errno as it was, so an older error would read as an overflow
  // here. The length test does not replace this one: 99999999999999999999 has 20 digits and is out
  // of range.
  errno = 0;
  v = std::strtoull(s.c_str(), nullptr, 10);
  return errno == 0;
}

// Bytes, or KiB, MiB, GiB with K, M or G: a whole number of them.
bool toBytes(std::string_view text, std::size_t& v) {
  // A shift of 0 means plain bytes; K, M and G multiply by 2 to the power 10, 20 and 30.
  int shift = 0;
  if (!text.empty()) {
    // toupper is undefined for a negative char, hence the step through unsigned char.
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    shift = last == 'K' ? 10 : last == 'M' ? 20 : last == 'G' ? 30 : 0;
    // "256M" goes on as "256". A lone "M" leaves nothing, which toSeed refuses; any other letter
    // stays in the text and fails its digit test.
    if (shift) text.remove_suffix(1);
  }
  unsigned long long n = 0;
  // The limit is shifted down before the value is shifted up, so no high bits can be lost: with a
  // 64-bit size_t and G, n may be at most 17179869183. On failure v keeps its old value.
  if (!toSeed(text, n) || n > (std::numeric_limits<std::size_t>::max() >> shift)) return false;
  v = static_cast<std::size_t>(n) << shift;
  return true;
}

// Judges by the last four characters alone, in either case: "a.S2P" matches, "a.s3p" does not and
// is then tried as a built-in device name. The file itself is not touched.
bool looksLikeTouchstone(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext.size() == 4 && ext[0] == '.' && (ext[1] == 's' || ext[1] == 'S') && (ext[2] == '1' || ext[2] == '2') &&
         (ext[3] == 'p' || ext[3] == 'P');
}

}  // namespace

// Joins fixed prose with three generated parts: the options, the error ranges and the faults.
// Figures in the prose, such as 1152M or the connection limits, are plain text here and must be
// changed by hand along with the values they describe. The sweep time example is 101 x (100 us +
// 20 us) = 12.12 ms.
std::string usage() {
  return "usage: vnasim [options]\n"
         "A simulated two-port vector network analyser: a SCPI server on a raw TCP socket and over\n"
         "VXI-11 (TCPIP::host::inst0::INSTR), one instrument behind both.\n\n" +
         optionsHelp() +
         "\nError model:\n"
         "  Every raw measurement passes through the analyser's own errors, the 12-term model of a\n"
         "  two-port analyser: per port, directivity, source match and reflection tracking; per\n"
         "  direction, load match, transmission tracking and isolation. Each term is\n"
         "    10^((L + s*F)/20) * (1 + m*sin(2 pi F/P + phi)) * e^(j(theta - 2 pi f tau)),\n"
         "  F = f in GHz, its parameters drawn once from --seed (the same for every --dut),\n"
         "  uniformly in:\n" +
         errorRangesHelp() +
         "  and phi, theta in -pi..pi. Noise (--noise, drawn from --noise-seed) is added to the raw\n"
         "  measurement.\n"
         "\nFaults (--fault NAME):\n" +
         faultsHelp() +
         "\nExamples:\n"
         "  vnasim                          serve on port 8888 (and VXI-11), as s11sweep expects\n"
         "  vnasim --dut open --noise -50   an open with noise\n"
         "  vnasim --dut FILE.s1p           replay a measured one-port, e.g. one of the sample\n"
         "                                  files in share/s11sweep/examples of the installation\n"
         "  vnasim --fault opc-late=7       answer *OPC? 7 s after each sweep\n\n"
         "Sweep time: with SENS:SWE:TIME:AUTO ON (*RST) points x (1 / IF bandwidth + 20 us settling),\n"
         "101 points at 10 kHz take 12.12 ms; SENS:SWE:TIME sets a longer one. vnasim takes that time\n"
         "x the scale. *OPC? and *WAI wait for the sweep; a data query during a sweep waits for its\n"
         "end. Changing a channel's sweep setting (frequencies, points, sweep type or time, bandwidth,\n"
         "power, trigger source, traces) during its sweep aborts it; RF output, *RST, *RCL,\n"
         "SYSTem:PRESet and ABORt abort every channel's; a waiting *OPC? then answers.\n"
         "Channels: CONF:CHAN<n> ON|OFF makes or deletes channel n (1-16), each with its own sweep\n"
         "settings and traces; SENS<n>, CALC<n>, SOUR<n>, INIT<n>, TRIG<n> address channel n, and\n"
         "without a suffix the active one (INST:NSEL). INIT sweeps every single-sweep channel one\n"
         "after another (INIT:SCOP ALL, *RST) or the active one (SING); *OPC? waits for all.\n"
         "CALC<n>:DATA:CALL? reads every trace of channel n in one block, CALC:DATA:ALL? of all.\n"
         "Markers: CALC<n>:MARK<m> (1-10) on the selected trace; X, Y? (display format, linear\n"
         "between points), FUNC:EXEC MAX|MIN|TARG|RTAR|LTAR|BFIL (TARG stops where the line between\n"
         "two points crosses the target); BWID:DATA? gives bandwidth, centre, Q, dB at the centre,\n"
         "lower and upper edge, the edges BWID dB (3) under the maximum.\n"
         "Saved states: *SAV/*RCL 0-9 (channels, traces, markers, calibrations, display set-up; not\n"
         "the status).\n"
         "Calibration: SENS<n>:CORR ON (*RST, with the factory calibration: the analyser's own terms,\n"
         "so traces read the device) or OFF (raw). SENS<n>:CORR:COLL:METH:DEF 'name',REFL|FOP|TOSM,\n"
         "<port>[,<port>], COLL:SEL OPEN|SHOR|MATC|THR,<port>[,<port>] measures an ideal standard\n"
         "(overlapped; *OPC? waits; not with OUTP OFF; REFL takes an open or a short), COLL:SAVE:SEL\n"
         "solves and applies the terms, COLL:DEL drops the standards; SENS<n>:CORR:CDAT[?] '<term>',\n"
         "<a>,<b>[,values] reads or writes DIRECTIVITY, SRCMATCH, REFLTRACK (b = 0), LOADMATCH,\n"
         "TRANSTRACK, ISOLATION (b = receiving port); a tracking under 1e-6 in magnitude, or a value\n"
         "that is not finite, is -222. A new stimulus sets a user calibration aside (CORR? 0,\n"
         "STAT:QUES bit 8) until it is back.\n"
         "Values that are not finite read 9.91E37 (not a number) and +-9.9E37 (infinity) in ASCII,\n"
         "the IEEE value in REAL formats; searches skip them and a Touchstone export refuses them.\n"
         "Files (MMEMory): state files, Touchstone export of a channel (MMEM:STOR:TRAC:CHAN n,'f.s2p'),\n"
         "calibration files (MMEM:STOR:CORR n,'f.cal' and LOAD:CORR), MMEM:DATA up- and download\n"
         "(DATA? 'f',offset,length in parts), CAT?, DEL; names UTF-8 without a path (-257), one file\n"
         "whatever the case of their ASCII letters; 64 MiB and 1,000 files in all, 20,000,000 bytes\n"
         "a file (larger: -255).\n"
         "Trigger: TRIG:SOUR IMMediate (*RST) sweeps at INIT; BUS and MANual arm at INIT and sweep on\n"
         "*TRG or TRIG[:IMM] from any connection; EXTernal waits until ABORt (no trigger input).\n"
         "Status: STAT:OPER bit 3 (8) sweeping, bit 5 (32) waiting for trigger; STAT:QUES bit 3 (8)\n"
         "RF output off, bit 8 (256) a calibration set aside; their summaries are bits 7 and 3 of\n"
         "*STB?.\n"
         "Traces: one sweep measures S11, S21, S12 and S22; CALC:PAR:DEF picks one per trace, and\n"
         "CALC:FORM (MLOG MLIN PHAS UPH REAL IMAG SWR SMIT POL GDEL) sets what its FDATA shows.\n"
         "SENS:FREQ:DATA? and CALC:X? give the frequency of each point.\n"
         "VXI-11: device inst0; links share the instrument with the raw socket; device_trigger is\n"
         "*TRG, device_clear empties the link's input and output (a waiting *OPC? too),\n"
         "device_readstb is *STB?; locks are exclusive between links (not the raw socket); a read\n"
         "with nothing asked puts -420 in the error queue. No SRQ: create_intr_chan, device_enable_srq\n"
         "and device_docmd answer error 8 (operation not supported). A link is its connection's own:\n"
         "from another its id is error 4; 64 links, 16 per connection. Credentials other than\n"
         "AUTH_NONE and AUTH_SYS are denied; over UDP the portmapper answers GETPORT and NULL only.\n"
         "Limits: 256 connections (when all are taken, a newcomer is served and the connection idle\n"
         "longest of those that never sent a whole command, else of all, is closed); TCP keepalive\n"
         "ends a vanished peer's connection (and frees its lock) within 90 s; one line's replies\n"
         "and all unsent replies together at most 16 MiB (a reply that finds no room for 1 s, or\n"
         "would pass that alone, is -225); lines up to 64 KiB (longer: -363; an MMEM:DATA upload up\n"
         "to 20,000,000 bytes, larger -255, all uploads at once sharing 80 MiB); 16 channels, 256 traces, 10 markers "
         "per\n"
         "trace, 16 windows of 32 traces; error entries up to 255 characters, what a client sent\n"
         "shown as printable ASCII. Memory: --memory-budget (1152M) bounds what channels, traces,\n"
         "calibrations, standards measured, saved states, the store in memory, uploads and replies\n"
         "hold together; a command that would pass it is -225 and changes nothing; SYST:MEM? shows\n"
         "bytes used, free, and by use.\n"
         "Averaging: with SENS:AVER ON the trace is the mean of the sweeps since the last\n"
         "SENS:AVER:CLE, up to SENS:AVER:COUN of them; beyond that each new sweep enters with weight\n"
         "1/COUN (an exponential running mean); SENS:AVER:COUN:CURR? counts them (0 after a CLE).\n"
         "SENS:SWE:COUN n makes one INIT run n sweeps.\n"
         "See --commands for every command.\n";
}

Result<Options> parseOptions(int argc, char** argv) {
  Options o;
  // A flag of its own, because each 64-bit value, 0 included, is a legal seed and none could stand
  // for "not given".
  bool noiseSeedGiven = false;
  // Starts at 1 to pass over the program's name. value() also advances i, so an option's value is
  // not read again as an option.
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // The argument after the option, which must be there.
    auto value = [&]() -> Result<std::string_view> {
      if (i + 1 >= argc) return Failure{kMissingParameter, std::string(a) + " needs a value"};
      // The next argument is taken whatever it looks like: "--listen --port" makes "--port" the
      // address.
      return std::string_view(argv[++i]);
    };
    // A port: a whole number from 0 to 65535.
    auto port = [&](int& out) -> Result<> {
      const Result<std::string_view> v = value();
      if (!v) return v.failure();
      double n = 0;
      // The order matters: converting a double outside int's range is undefined, so the range is
      // tested before the cast. The last comparison refuses fractions: 80.5 differs from 80.
      if (!toNumber(*v, n) || n < 0 || n > 65535 || n != static_cast<int>(n))
        return Failure{kIllegalParameterValue, std::string(a) + " takes a number from 0 to 65535"};
      out = static_cast<int>(n);
      return {};
    };
    if (a == "--help" || a == "-h") {
      // The walk goes on after this flag, so a mistake later on the line still fails the whole
      // parse.
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--commands") {
      o.listCommands = true;
    } else if (a == "-v") {
      o.verbose = true;
    } else if (a == "--delayed-ack") {
      o.quickAck = false;
    } else if (a == "--allow-remote") {
      o.allowRemote = true;
    } else if (a == "--port" || a == "--vxi11-port" || a == "--portmapper-port") {
      // All three fields are ints, so the conditional yields a reference to the chosen field
      // itself and port() writes into it directly.
      int& out = a == "--port" ? o.port : a == "--vxi11-port" ? o.vxi11Port : o.portmapperPort;
      if (const Result<> given = port(out); !given) return given.failure();
    } else if (a == "--no-vxi11") {
      o.vxi11 = false;
    } else if (a == "--listen") {
      const Result<std::string_view> v = value();
      if (!v) return v.failure();
      // Kept as text and not compared with allowRemote here, so --listen and --allow-remote may
      // come in either order.
      o.listen = std::string(*v);
    } else if (a == "--sweep-time-scale") {
      const Result<std::string_view> v = value();
      if (!v) return v.failure();
      double n = 0;
      if (!toNumber(*v, n) || n < 0) return Failure{kIllegalParameterValue, "--sweep-time-scale takes a number >= 0"};
      o.config.sweepTimeScale = n;
    } else if (a == "--dut") {
      const Result<std::string_view> v = value();
      if (!v) return v.failure();
      // The extension decides before the built-in names are tried, so a name ending in .s1p or
      // .s2p is taken as a file.
      if (looksLikeTouchstone(*v)) {
        Result<std::vector<TouchstonePoint>> points = loadTouchstone(std::string(*v));
        // The loader's code is kept and its detail gains the option's name, so the operator sees
        // which argument was at fault.
        if (!points) return Failure{points.failure().code, "--dut " + points.failure().detail};
        o.config.device = std::make_shared<TouchstoneDevice>(std::move(*points));
      } else if (!parseDeviceKind(*v, o.config.builtIn)) {
        return Failure{kIllegalParameterValue,
                       "unknown --dut " + std::string(*v) +
                           ": name a built-in device (series-rlc, parallel-rlc, open, short, match, through, "
                           "band-pass) or a .s1p/.s2p file"};
      }
    } else if (a == "--storage") {
      const Result<std::string_view> v = value();
      if (!v) return v.failure();
      Result<std::unique_ptr<FileStore>> store = FileStore::inDirectory(std::string(*v));
      if (!store) return Failure{store.failure().code, "--storage " + store.failure().detail};
      // The config takes over the store; the local pointer is empty afterwards.
      o.config.store = std::move(*store);
    } else if (a == "--noise") {
      const Result<std::string_view> v = value();
      if (!v) return v.failure();
      double n = 0;
      // 0 is refused as well as positive levels; a level must be strictly negative.
      if (!toNumber(*v, n) || n >= 0)
        return Failure{kIllegalParameterValue, "--noise takes a level in dB below 0, e.g. -60"};
      o.config.noiseDb = n;
    } else if (a == "--seed" || a == "--noise-seed") {
      const Result<std::string_view> v = value();
      if (!v) return v.failure();
      // Both seeds share one path; the reference picks the field that toSeed fills.
      unsigned long long& out = a == "--seed" ? o.config.seed : o.config.noiseSeed;
      if (!toSeed(*v, out))
        return Failure{kIllegalParameterValue, std::string(a) + " takes a whole number from 0 to 18446744073709551615"};
      // Accumulates, so that a later --seed does not clear it: with "--noise-seed 7 --seed 3" the
      // 7 must survive the end of the walk.
      noiseSeedGiven = noiseSeedGiven || a == "--noise-seed";
    } else if (a == "--memory-budget") {
      const Result<std::string_view> v = value();
      if (!v) return v.failure();
      // toBytes must succeed and fill the field before the minimum is compared; the || keeps that
      // order. The 256M in the message is plain text, apart from the constant.
      if (!toBytes(*v, o.config.memoryBudget) || o.config.memoryBudget < kMinMemoryBudgetBytes)
        return Failure{kIllegalParameterValue, "--memory-budget takes a size of at least 256M, e.g. 1G or 1536M"};
    } else if (a == "--fault") {
      const Result<std::string_view> v = value();
      if (!v) return v.failure();
      // NAME SECONDS and NAME=SECONDS are one option: the same checks, the same message.
      std::string name(*v);
      // Empty means that no '=' was seen. "opc-late=" is different: it gives an empty text, which
      // toNumber refuses, and does not reach for the next argument.
      std::optional<std::string_view> given;
      if (size_t eq = name.find('='); eq != std::string::npos) {
        // Split at the first '=': "opc-late=7" becomes the name "opc-late" and the value "7".
        given = v->substr(eq + 1);
        name.resize(eq);
      }
      // The name is checked first, with 0 as a placeholder for the seconds, so an unknown fault is
      // reported before any value is looked at.
      if (!selectFault(name, 0, o.config.fault)) return Failure{kIllegalParameterValue, "unknown --fault " + name};
      if (!faultTakesSeconds(name)) {
        // Even an empty value after '=' is refused here.
        if (given) return Failure{kParameterNotAllowed, "--fault " + name + " takes no value"};
        // Leaves the next argument alone: for a fault without seconds it is the next option, not a
        // value.
        continue;
      }
      const Failure noSeconds{kIllegalParameterValue, "--fault " + name + " takes a number of seconds >= 0"};
      if (!given) {
        const Result<std::string_view> next = value();
        // value()'s own missing-parameter failure is replaced, so a bare "opc-late" at the end of
        // the line reads like a bad number.
        if (!next) return noSeconds;
        given = *next;
      }
      double seconds = 0;
      if (!toNumber(*given, seconds) || seconds < 0) return noSeconds;
      o.config.fault.seconds = seconds;
    } else {
      // Stray words land here too, as does "--port=8888": arguments are compared whole, and only
      // --fault splits its value at '='.
      return Failure{kUndefinedHeader, "unknown option " + std::string(a)};
    }
  }
  // Noise differs from run to run, as a real receiver's does, unless a run is to be repeated.
  if (!noiseSeedGiven) {
    std::random_device entropy;
    // Each draw gives 32 bits and the two fill 64. The cast comes before the shift, since shifting
    // a 32-bit value by 32 is undefined.
    o.config.noiseSeed = (static_cast<unsigned long long>(entropy()) << 32) ^ entropy();
  }
  return o;
}

}  // namespace sim
