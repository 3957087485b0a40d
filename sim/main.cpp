// vnasim: a simulated vector network analyser with a SCPI server on a raw TCP socket.
#include <cstdio>
#include <string>

#include "instrument/command_table.h"
#include "instrument/instrument.h"
#include "platform/platform.h"
#include "scpi/printable.h"
#include "server/options.h"
#include "server/server.h"

// What clang-tidy finds may throw here is Result's checked access (std::get's bad_variant_access),
// and main reads each Result only after the check that rules the throw out. Nothing else in vnasim
// throws (its std::sto* calls get digits it has checked) but std::bad_alloc, which the instrument
// and the server catch where a command runs or a connection receives (-225: vnasim goes on).
// NOLINTNEXTLINE(bugprone-exception-escape): the throw it sees cannot happen (see above)
int main(int argc, char** argv) {
  sim::tuneMemory();
  const sim::Result<sim::Options> parsed = sim::parseOptions(argc, argv);
  if (!parsed) {
    // One line that names the mistake: the usage is a command away, not printed over it.
    std::fprintf(stderr, "vnasim: %s; try 'vnasim --help'\n", parsed.failure().detail.c_str());
    return 2;
  }
  const sim::Options& options = *parsed;
  if (options.version) {
    std::printf("vnasim %s\n", S11_VERSION);
    return 0;
  }
  if (options.help) {
    std::fputs(sim::usage().c_str(), stdout);
    return 0;
  }
  if (options.listCommands) {
    std::fputs(sim::commandListing().c_str(), stdout);
    return 0;
  }
  sim::installStopRequest();
  if (options.verbose && options.config.store)
    for (const std::string& names : options.config.store->caseClashes())
      std::fprintf(stderr, "vnasim: the store serves none of %s: their names differ only in case\n",
                   sim::printableAscii(names, 200).c_str());

  sim::Instrument instrument(options.config);
  sim::Server server(instrument, options);
  if (const sim::Result<> listening = server.listen(); !listening) {
    std::fprintf(stderr, "vnasim: %s\n", listening.failure().detail.c_str());
    return 1;
  }
  const bool v6 = options.listen.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + options.listen + "]" : options.listen;
  std::printf("vnasim: listening on %s:%d\n", host.c_str(), server.boundPort());
  if (server.corePort() != 0) {
    std::printf("vnasim: VXI-11 core channel on %s:%d, abort channel on port %d\n", host.c_str(), server.corePort(),
                server.abortPort());
    if (server.portmapperPort() != 0)
      std::printf("vnasim: portmapper on port %d: TCPIP::%s::inst0::INSTR\n", server.portmapperPort(),
                  options.listen.c_str());
  }
  if (!server.portmapperProblem().empty())
    std::fprintf(stderr, "vnasim: no portmapper: %s (VXI-11 clients must be given port %d)\n",
                 server.portmapperProblem().c_str(), server.corePort());
  if (options.verbose)
    std::fprintf(stderr, "vnasim: noise seed %llu (--noise-seed %llu repeats this run's noise)\n",
                 options.config.noiseSeed, options.config.noiseSeed);
  std::fflush(stdout);
  server.serve(sim::stopRequested);
  std::printf("vnasim: stopped\n");
  std::fflush(stdout);
  sim::stopCompleted();
  return 0;
}
