// vnasim: a simulated vector network analyser with a SCPI server on a raw TCP socket.
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "command_table.h"
#include "instrument.h"
#include "options.h"
#include "server.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void requestStop(int) { gStop = 1; }

}  // namespace

int main(int argc, char** argv) {
  // Replies of a large trace are megabytes each and short-lived. Kept out of the heap (malloc
  // would otherwise raise its threshold and keep them there), they go back to the system when
  // sent instead of leaving the heap fragmented at its high-water mark.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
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
  std::signal(SIGPIPE, SIG_IGN);
  // SIGINT and SIGTERM are blocked except while the server waits in ppoll, so a stop request is
  // never lost between checking the flag and going to sleep.
  struct sigaction act{};
  act.sa_handler = requestStop;
  sigemptyset(&act.sa_mask);
  sigaction(SIGINT, &act, nullptr);
  sigaction(SIGTERM, &act, nullptr);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, nullptr);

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
  server.serve(gStop);
  std::printf("vnasim: stopped\n");
  return 0;
}
