// The trace block path alone at growing sizes, against a running vnasim on port 8888: one data
// query and one block read per iteration. Receive calls are counted, to show that the cost grows
// with the bytes and not with the number of calls.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

#include "trace_block_reader.h"
#include "visa.h"

namespace {

long gReceives = 0;

}  // namespace

// Linked with --wrap=recv: every receive of the VISA layer passes here.
extern "C" ssize_t __real_recv(int fd, void* buf, size_t len, int flags);
extern "C" ssize_t __wrap_recv(int fd, void* buf, size_t len, int flags) {
  ++gReceives;
  return __real_recv(fd, buf, len, flags);
}

static void BlockRead(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  ViSession rm, vi;
  viOpenDefaultRM(&rm);
  if (viOpen(rm, "TCPIP::localhost::8888::SOCKET::VNA", VI_NO_LOCK, 0, &vi) != VI_SUCCESS) {
    state.SkipWithError("no vnasim on port 8888");
    return;
  }
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000);
  viPrintf(vi, "*RST;:INIT:CONT OFF;:FORM REAL,64;:CALC:PAR:SEL \"Trc1\";:SWE:POIN %d\n", points);
  char reply[128];
  static unsigned char trace[16000];
  const long before = gReceives;
  for (auto _ : state) {
    viPrintf(vi, ":CALCulate:DATA? SDATA\n");
    block::BlockReadResult r = block::readTraceBlock(vi, reply, sizeof reply, trace, sizeof trace);
    if (r.fault != block::BlockFault::None) {
      state.SkipWithError("block read failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * (points * 16 + 7));
  state.counters["block_bytes"] = points * 16;
  state.counters["recv_calls"] =
      benchmark::Counter(static_cast<double>(gReceives - before), benchmark::Counter::kAvgIterations);
  viClose(rm);
}
// 999 points is the most the 16,000-byte trace buffer holds with the terminator.
BENCHMARK(BlockRead)->Arg(101)->Arg(500)->Arg(999)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
