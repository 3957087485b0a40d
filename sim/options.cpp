/*
 * Turns the command line into an Options object and supplies the help text. The arguments are
 * walked once, left to right, and values go straight into the caller's Options, so an option not
 * given keeps what was there and a repeated one takes its last value. Numbers pass through one
 * helper that judges only their form; ranges are left to the option's own branch. The first
 * mistake ends the walk with a message.
 */
#include "options.h"

#include <cstdlib>
#include <string_view>

namespace sim {
namespace {

// The copy gives strtod the terminating null that a string_view may lack. The end pointer must
// reach that null, so "12x" fails while "1e3" gives 1000. v is written even when the result is
// false.
bool toNumber(std::string_view text, double& v) {
  std::string s(text);
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == '\0';
}

}  // namespace

// The defaults quoted here are plain text, so a changed default must be changed here too.
std::string usage() {
  return "usage: vnasim [options]\n"
         "A simulated vector network analyser: a SCPI server on a raw TCP socket.\n\n"
         "  --port N               TCP port (default 8888; 0 picks a free one)\n"
         "  --listen ADDR          address to listen on (default 127.0.0.1; loopback only)\n"
         "  --allow-remote         allow --listen on an address beyond loopback\n"
         "  --sweep-time-scale X   multiply sweep durations by X (0: instant; default 1)\n"
         "  --dut NAME             series-rlc (default), parallel-rlc, open, short, match\n"
         "  --noise DB             add trace noise at this level, e.g. -60 (default none)\n"
         "  --seed N               seed of the noise (default 1)\n"
         "  --fault NAME [SECONDS] misbehave on purpose:\n" +
         faultList() +
         "  -v                     log each command and reply to standard error\n"
         "  --help                 this text\n";
}

// error must come in empty, because the number branches keep any text they find in it. On false, o
// may already hold the options read before the mistake. Asking for help does not end the walk: a
// bad option after --help still fails.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Advances the loop's own i, so the value is not read again as an option. The next argument is
    // taken whatever it looks like, which is what lets "--noise -60" work.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        error = std::string(a) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string_view v;
    double n = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "-v") {
      o.verbose = true;
    } else if (a == "--allow-remote") {
      o.allowRemote = true;
    } else if (a == "--port") {
      // The range is tested before the cast, which is undefined for a double that int cannot hold;
      // the last test refuses fractions such as 80.5.
      if (!value(v) || !toNumber(v, n) || n < 0 || n > 65535 || n != static_cast<int>(n)) {
        // A message already present is the one value() left for a missing argument, and it is
        // kept.
        error = error.empty() ? "--port takes a number from 0 to 65535" : error;
        return false;
      }
      o.port = static_cast<int>(n);
    } else if (a == "--listen") {
      if (!value(v)) return false;
      o.listen = std::string(v);
    } else if (a == "--sweep-time-scale") {
      if (!value(v) || !toNumber(v, n) || n < 0) {
        error = error.empty() ? "--sweep-time-scale takes a number >= 0" : error;
        return false;
      }
      o.config.sweepTimeScale = n;
    } else if (a == "--dut") {
      if (!value(v)) return false;
      if (!parseLoadKind(v, o.config.load)) {
        error = "unknown --dut " + std::string(v);
        return false;
      }
    } else if (a == "--noise") {
      if (!value(v) || !toNumber(v, n) || n >= 0) {
        error = error.empty() ? "--noise takes a level in dB below 0, e.g. -60" : error;
        return false;
      }
      o.config.noiseDb = n;
    } else if (a == "--seed") {
      if (!value(v) || !toNumber(v, n) || n < 0) {
        error = error.empty() ? "--seed takes a number" : error;
        return false;
      }
      o.config.seed = static_cast<unsigned long long>(n);
    } else if (a == "--fault") {
      if (!value(v)) return false;
      std::string name(v);
      double seconds = 0;
      // The seconds come either joined to the name or as the next argument: "NAME=5" is cut at the
      // '=' into NAME and 5.
      if (size_t eq = name.find('='); eq != std::string::npos) {
        if (!toNumber(std::string_view(name).substr(eq + 1), seconds)) {
          error = "--fault " + name + ": bad number of seconds";
          return false;
        }
        name.resize(eq);
      } else if (faultTakesSeconds(name)) {
        std::string_view s;
        if (!value(s) || !toNumber(s, seconds) || seconds < 0) {
          error = "--fault " + name + " takes a number of seconds";
          return false;
        }
      }
      if (!selectFault(name, seconds, o.config.fault)) {
        error = "unknown --fault " + name;
        return false;
      }
    } else {
      // A bare word that no option took as its value ends up here too.
      error = "unknown option " + std::string(a);
      return false;
    }
  }
  return true;
}

}  // namespace sim
