// vnasim: a simulated vector network analyser with a SCPI server on a raw TCP socket.
#include <cstdio>
#include <string>

#include "instrument/command_table.h"
#include "instrument/instrument.h"
#include "server/options.h"
#include "platform/platform.h"
#include "server/server.h"

int main(int argc, char** argv) {
  sim::tuneMemory();
  sim::Options options;
  std::string error;
  if (!sim::parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "vnasim: %s\n%s", error.c_str(), sim::usage().c_str());
    return 2;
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

  sim::Instrument instrument(options.config);
  sim::Server server(instrument, options);
  if (!server.listen(error)) {
    std::fprintf(stderr, "vnasim: %s\n", error.c_str());
    return 1;
  }
  const bool v6 = options.listen.find(':') != std::string::npos;
  std::printf("vnasim: listening on %s%s%s:%d\n", v6 ? "[" : "", options.listen.c_str(), v6 ? "]" : "",
              server.boundPort());
  std::fflush(stdout);
  server.serve(sim::stopRequested);
  std::printf("vnasim: stopped\n");
  std::fflush(stdout);
  sim::stopCompleted();
  return 0;
}
