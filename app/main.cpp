// s11sweep: one S11 measurement per start. Opens the analyser, sets up and runs one sweep,
// reads the complex trace and lists it, then waits for a key.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console.h"
#include "run_state.h"
#include "setup_script.h"
#include "text_stream.h"
#include "trace_block_reader.h"
#include "trace_listing.h"
#include "visa.h"

namespace {

constexpr const char* kResource = "TCPIP::localhost::8888::SOCKET::VNA";
constexpr ViUInt32 kLockWaitMs = 5000;
constexpr ViUInt32 kIoTimeoutMs = 5000;

constexpr const char* kHelpText =
    "usage: s11sweep\n"
    "Measures S11 on a vector network analyser: opens TCPIP::localhost::8888::SOCKET::VNA (the\n"
    "analyser's raw SCPI socket on port 8888 of this machine, exclusively locked), sets up one S11\n"
    "trace and a 101-point sweep from 100 MHz to 12 GHz, runs one sweep and lists frequency, real\n"
    "and imaginary part per point, then waits for a key. It takes no other arguments.\n"
    "Exit status: 0 complete, 1 the analyser could not be opened, 2 the trace could not be read,\n"
    "3 standard output could not be written.\n"
    "Without an instrument, start vnasim first (it listens on port 8888). Sample Touchstone\n"
    "files for vnasim --dut are in share/s11sweep/examples where s11sweep is installed\n"
    "(/usr/share/s11sweep/examples from the .deb; the examples folder of the Windows zip).\n"
    "See man s11sweep (s11sweep.txt in the Windows zip).\n";

// The one line the program writes to standard error: its output could not be written, so the
// exit status cannot stand for what was printed.
int outputFailed(int err) {
  std::fprintf(stderr, "s11sweep: standard output: %s\n", std::strerror(err));
  return kExitOutputFailed;
}

// Everything printed is out before the program ends, also with a redirected output; output that
// did not reach its file, pipe or terminal overrides the run's own status.
int finish(std::FILE* console, int exitStatus) {
  const int err = closeText(console);
  return err != 0 ? outputFailed(err) : exitStatus;
}

// The program takes no arguments; these three are answered before anything else, so that asking
// what it is never reaches for an analyser or the terminal. Anything else is ignored as before.
bool answeredAboutItself(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string_view a = argv[1];
  if (a == "--version") {
    std::printf("s11sweep %s\n", S11_VERSION);
  } else if (a == "--help" || a == "-h") {
    std::fputs(kHelpText, stdout);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (answeredAboutItself(argc, argv)) return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kExitOutputFailed;
  claimStandardStreams();
  std::FILE* console = openTextStdout();
  if (console == nullptr) return outputFailed(errno);

  ViSession resourceManager = VI_NULL;
  ViSession analyser = VI_NULL;
  ViStatus lastStatus = VI_SUCCESS;
  char reply[kReplyBufferSize] = {};
  char description[kDescBufferSize] = {};
  alignas(ComplexPoint) unsigned char trace[kTraceBufferSize] = {};

  // Stored and overwritten unexamined: a failed resource manager shows as viOpen's status.
  lastStatus = viOpenDefaultRM(&resourceManager);
  lastStatus = viOpen(resourceManager, kResource, VI_EXCLUSIVE_LOCK, kLockWaitMs, &analyser);
  if (lastStatus != VI_SUCCESS) {
    viStatusDesc(resourceManager, lastStatus, description);
    std::fprintf(console, "viOpen: %s\r\n", description);
    flushText(console);
    waitForKey();
    return finish(console, kExitOpenFailed);
  }
  viSetAttribute(analyser, VI_ATTR_TMO_VALUE, kIoTimeoutMs);

  runSetupScript(analyser, lastStatus, reply, console);

  block::BlockReadResult block = block::readTraceBlock(analyser, reply, sizeof reply, trace, sizeof trace);
  if (block.fault != block::BlockFault::None) {
    if (block.fault == block::BlockFault::ReadFailed) {
      viStatusDesc(resourceManager, block.status, description);
      std::fprintf(console, "Trace read failed: %s\r\n", description);
    } else {
      block::describeBlockFault(block.fault, sizeof trace, description, sizeof description);
      std::fprintf(console, "Trace read failed: %s\r\n", description);
    }
    return finish(console, kExitTraceReadFailed);
  }

  printTraceListing(console, kSweepPlan, trace);
  flushText(console);
  waitForKey();

  // The closing statuses are not examined, as the set-up's are not: nothing is left to do about them.
  lastStatus = viClose(analyser);
  viClose(resourceManager);
  return finish(console, kExitComplete);
}
