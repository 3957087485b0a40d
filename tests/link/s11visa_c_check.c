/* A C program against the shared VISA library, as a user's program links it (the import library
 * s11visa.dll.a on Windows): the standard header compiles as C, and the library behaves.
 *
 *   s11visa_c_check                                  checks that need no instrument
 *   s11visa_c_check SOCKET-RESOURCE [INSTR-RESOURCE] and I/O with vnasim behind the resources
 *
 * Prints one line per failed check and exits 1 if any failed. */
#include <stdio.h>
#include <string.h>

#include "visa.h"

static int failures = 0;

#define CHECK(cond)                                                   \
  do {                                                                \
    if (!(cond)) {                                                    \
      printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

static void offline(ViSession rm) {
  ViUInt16 type = 0, num = 99;
  ViChar cls[256], expanded[256], alias[256];
  CHECK(viParseRsrcEx(rm, "tcpip::192.0.2.1::INSTR", &type, &num, cls, expanded, alias) == VI_SUCCESS);
  CHECK(type == VI_INTF_TCPIP && num == 0);
  CHECK(strcmp(cls, "INSTR") == 0 && strcmp(expanded, "TCPIP0::192.0.2.1::inst0::INSTR") == 0 && alias[0] == 0);
  CHECK(viParseRsrc(rm, "TCPIP3::[::1]::5025::SOCKET", &type, &num) == VI_SUCCESS && num == 3);
  CHECK(viParseRsrc(rm, "GPIB0::1::INSTR", &type, &num) == VI_ERROR_INV_RSRC_NAME);

  ViChar text[256];
  CHECK(viStatusDesc(rm, VI_ERROR_TMO, text) == VI_SUCCESS && strncmp(text, "VI_ERROR_TMO: ", 14) == 0);
  CHECK(viStatusDesc(rm, (ViStatus)0x3FFF0FFF, text) == VI_WARN_UNKNOWN_STATUS);

  /* Attributes of the resource manager: its identity, at their own widths. */
  unsigned char wide[8];
  memset(wide, 0xEE, sizeof wide);
  CHECK(viGetAttribute(rm, VI_ATTR_RSRC_SPEC_VERSION, wide) == VI_SUCCESS);
  ViVersion version;
  memcpy(&version, wide, sizeof version);
  CHECK(version == VI_SPEC_VERSION && wide[4] == 0xEE);
  CHECK(viGetAttribute(rm, VI_ATTR_RSRC_MANF_NAME, text) == VI_SUCCESS && text[0] != 0);
  CHECK(viSetAttribute(rm, VI_ATTR_RSRC_MANF_NAME, 0) == VI_ERROR_ATTR_READONLY);

  ViSession vi = 1;
  CHECK(viOpen(rm, "TCPIP::localhost::8888::BOGUS", VI_NO_LOCK, 0, &vi) == VI_ERROR_INV_RSRC_NAME && vi == VI_NULL);
  CHECK(viOpen(rm, "TCPIP::127.0.0.1::1::SOCKET", VI_NO_LOCK, 0, &vi) == VI_ERROR_RSRC_NFOUND);
  CHECK(viOpen(rm, "TCPIP::127.0.0.1::1::SOCKET", 3, 0, &vi) == VI_ERROR_INV_ACC_MODE);

  ViFindList list;
  ViUInt32 count = 5;
  ViChar found[VI_FIND_BUFLEN];
  CHECK(viFindRsrc(rm, "TCPIP[", &list, &count, found) == VI_ERROR_INV_EXPR);
  CHECK(viClose(0x12345678) == VI_ERROR_INV_OBJECT);
}

static void exchange(ViSession rm, const char* name) {
  ViSession a = VI_NULL, b = VI_NULL;
  CHECK(viOpen(rm, name, VI_NO_LOCK, 2000, &a) == VI_SUCCESS);
  CHECK(viOpen(rm, name, VI_NO_LOCK, 2000, &b) == VI_SUCCESS);
  if (failures) return;

  ViUInt32 count = 0;
  CHECK(viWrite(a, (ViConstBuf) "*IDN?\n", 6, &count) == VI_SUCCESS && count == 6);
  CHECK(viSetAttribute(a, VI_ATTR_TERMCHAR_EN, VI_TRUE) == VI_SUCCESS);
  unsigned char reply[512];
  ViStatus st = viRead(a, reply, sizeof reply, &count);
  CHECK(st == VI_SUCCESS_TERM_CHAR || st == VI_SUCCESS);
  CHECK(count > 16 && memcmp(reply, "Simulated,VNASIM", 16) == 0 && reply[count - 1] == '\n');

  ViChar line[256];
  CHECK(viQueryf(a, "SENS:SWE:POIN %d;:SENS:SWE:POIN?\n", "%255t", 11, line) == VI_SUCCESS);
  CHECK(strcmp(line, "11\n") == 0);

  /* A timeout: nothing is asked, nothing comes. */
  unsigned char pad[8];
  memset(pad, 0xEE, sizeof pad);
  CHECK(viGetAttribute(a, VI_ATTR_TMO_VALUE, pad) == VI_SUCCESS && pad[4] == 0xEE);
  CHECK(viSetAttribute(a, VI_ATTR_TMO_VALUE, 200) == VI_SUCCESS);
  CHECK(viRead(a, reply, sizeof reply, &count) == VI_ERROR_TMO && count == 0);

  /* Exclusive lock: the other session is kept out until it is released. */
  ViChar key[256];
  CHECK(viLock(a, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL) == VI_SUCCESS);
  CHECK(viLock(a, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL) == VI_SUCCESS_NESTED_EXCLUSIVE);
  CHECK(viLock(b, VI_SHARED_LOCK, 100, "k", key) == VI_ERROR_RSRC_LOCKED);
  CHECK(viWrite(b, (ViConstBuf) "*CLS\n", 5, &count) == VI_ERROR_RSRC_LOCKED);
  CHECK(viUnlock(a) == VI_SUCCESS_NESTED_EXCLUSIVE);
  CHECK(viUnlock(a) == VI_SUCCESS);
  CHECK(viLock(b, VI_SHARED_LOCK, 0, "k", key) == VI_SUCCESS && strcmp(key, "k") == 0);
  CHECK(viLock(a, VI_SHARED_LOCK, 0, "k", key) == VI_SUCCESS);
  CHECK(viUnlock(a) == VI_SUCCESS && viUnlock(b) == VI_SUCCESS && viUnlock(b) == VI_ERROR_SESN_NLOCKED);

  CHECK(viDisableEvent(a, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH) == VI_SUCCESS_EVENT_DIS);
  CHECK(viDiscardEvents(a, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH) == VI_SUCCESS_QUEUE_EMPTY);
  CHECK(viClose(a) == VI_SUCCESS);
  CHECK(viClose(a) == VI_ERROR_INV_OBJECT);
}

int main(int argc, char** argv) {
  ViSession rm = VI_NULL;
  if (viOpenDefaultRM(&rm) != VI_SUCCESS) {
    printf("viOpenDefaultRM failed\n");
    return 1;
  }
  offline(rm);
  for (int i = 1; i < argc; ++i) exchange(rm, argv[i]);
  CHECK(viClose(rm) == VI_SUCCESS);
  if (failures == 0) printf("s11visa_c_check: all checks passed (%d resources)\n", argc - 1);
  return failures == 0 ? 0 : 1;
}
