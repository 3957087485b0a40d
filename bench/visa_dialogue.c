/* The VISA library from C against vnasim: the median time of one *IDN? round trip and of the
 * client's whole S11 dialogue (open, set-up, sweep, 101-point binary read, close), over a raw
 * socket and over VXI-11, and how much longer VXI-11 takes.
 *
 *   visa_dialogue SOCKET-RESOURCE INSTR-RESOURCE [ROUNDS]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "timing.h"
#include "visa.h"

/* Sorts v in place, so the order of measurement is lost. For 500 values it averages v[249] and
   v[250]; n must be at least 1. */
static double median(double* v, int n) {
  sortTimes(v, n);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static void fail(const char* what, ViStatus st) {
  fprintf(stderr, "%s failed: 0x%08X\n", what, (unsigned)st);
  exit(1);
}

static void dialogue(ViSession rm, const char* rsrc) {
  ViSession vi;
  /* The open waits up to 5000 ms for the exclusive lock. */
  ViStatus st = viOpen(rm, rsrc, VI_EXCLUSIVE_LOCK, 5000, &vi);
  if (st != VI_SUCCESS) fail("viOpen", st);
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000);
  viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  viPrintf(vi, "*RST\r\n");
  viPrintf(vi, "*CLS\r\n");
  viPrintf(vi, ":CALCulate:PARameter:DELete:ALL\n");
  viPrintf(vi, ":CALCulate:PARameter:DEFine \"Trc_S11\",S11\n");
  viPrintf(vi, ":SENSe:BANDwidth %d;:SOURce:POWer %d\n", 10000, -10);
  viPrintf(vi, "SENSe:FREQuency:STARt %lfMHz;STOP %lfMHz\n", 100.0, 12000.0);
  viPrintf(vi, "SENSe:SWEep:POINts %d\n", 101);
  char reply[128];
  viQueryf(vi, "SYSTem:ERRor?\n", "%127t", reply);
  viPrintf(vi, "INITiate:CONTinuous OFF;:SENSe:SWEep:TYPE LINear;:INITiate:IMMediate\n");
  /* The reply comes once the sweep is complete, so the data query below reads a finished sweep. */
  if ((st = viQueryf(vi, "*OPC?\n", "%127t", reply)) != VI_SUCCESS) fail("*OPC?", st);
  viPrintf(vi, ":CALCulate:PARameter:SELect \"Trc_S11\";:FORMat REAL,64;:FORMat:BORDer SWAPped\n");
  viPrintf(vi, ":CALCulate:DATA? SDATA\n");
  /* Binary data may hold the termination character: read the block by its length. */
  viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_FALSE);
  unsigned char block[4096];
  ViUInt32 got = 0;
  /* A read that stops because its count is reached returns a positive completion code, so only
     negative values are failures. */
  if ((st = viRead(vi, block, 2, &got)) < VI_SUCCESS) fail("block header", st);
  /* The block begins with # and one digit giving the width of the length: #41616 makes digits 4,
     and the next read takes 1616. */
  int digits = block[1] - '0';
  if ((st = viRead(vi, block, (ViUInt32)digits, &got)) < VI_SUCCESS) fail("block length", st);
  block[got] = 0;
  ViUInt32 length = (ViUInt32)atoi((const char*)block);
  /* Each of the 101 points is two 8-byte doubles. On a mismatch the length itself is printed in
     the place of the status. */
  if (length != 101 * 16) fail("block of 1616 bytes", (ViStatus)length);
  /* The extra byte takes the LF that follows the data, leaving nothing unread before the close. */
  if ((st = viRead(vi, block, length + 1, &got)) < VI_SUCCESS) fail("block data", st);
  viClose(vi);
}

static void measure(ViSession rm, const char* name, const char* rsrc, int rounds, double* dialogueMs, double* idnMs) {
  /* Both series use this buffer in turn, so it holds the larger of rounds and 500. */
  double* t = malloc(sizeof(double) * (size_t)(rounds > 500 ? rounds : 500));
  dialogue(rm, rsrc); /* warm-up */
  for (int i = 0; i < rounds; ++i) {
    double t0 = nowMs();
    dialogue(rm, rsrc);
    t[i] = nowMs() - t0;
  }
  *dialogueMs = median(t, rounds);
  ViSession vi;
  /* One session serves all 500 queries, so opening and closing stay out of these times, whereas
     each dialogue above includes its own. */
  viOpen(rm, rsrc, VI_NO_LOCK, 0, &vi);
  char reply[256];
  for (int i = 0; i < 500; ++i) {
    double t0 = nowMs();
    viQueryf(vi, "*IDN?\n", "%255t", reply);
    t[i] = nowMs() - t0;
  }
  viClose(vi);
  *idnMs = median(t, 500);
  free(t);
  printf("  %-8s dialogue %7.3f ms   *IDN? %6.3f ms   (medians of %d dialogues, 500 queries)\n", name, *dialogueMs,
         *idnMs, rounds);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s SOCKET-RESOURCE INSTR-RESOURCE [ROUNDS]\n", argv[0]);
    return 2;
  }
  int rounds = argc > 3 ? atoi(argv[3]) : 100;
  /* atoi gives 0 for text that is not a number; at least one round is needed for a median. */
  if (rounds < 1) rounds = 1;
  ViSession rm;
  viOpenDefaultRM(&rm);
  double socketDialogue, socketIdn, instrDialogue, instrIdn;
  measure(rm, "SOCKET", argv[1], rounds, &socketDialogue, &socketIdn);
  measure(rm, "INSTR", argv[2], rounds, &instrDialogue, &instrIdn);
  /* A ratio above 1 means VXI-11 took longer. The goal is only printed: the exit status does not
     depend on it. */
  printf("  INSTR / SOCKET: dialogue %.2f x, *IDN? %.2f x (goal: within 1.5 x)\n", instrDialogue / socketDialogue,
         instrIdn / socketIdn);
  viClose(rm);
  return 0;
}
