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

/* Shared by all the checks: CHECK and every_function_answers add to it, exchange stops early on
   it, and main turns it into the exit status. */
static int failures = 0;

/* Reports and carries on, so one run shows as many failures as possible. The do/while wrapper
   makes it a single statement that takes a semicolon, even under an unbraced if. The condition is
   evaluated once, which matters because most conditions here make the VISA call themselves. */
#define CHECK(cond)                                                   \
  do {                                                                \
    if (!(cond)) {                                                    \
      printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

/* The functions no LAN resource can do, each called with plausible arguments. */
static ViStatus call_viIn8(ViSession vi) {
  /* Left unset on purpose in these wrappers: the call has to be refused, and the caller looks at
     the status alone, not at the value. */
  ViUInt8 v;
  return viIn8(vi, 1, 0, &v);
}
static ViStatus call_viIn16(ViSession vi) {
  /* The variable's width follows the function's, so a prototype of another width in visa.h would
     show up when this is compiled. */
  ViUInt16 v;
  return viIn16(vi, 1, 0, &v);
}
static ViStatus call_viIn32(ViSession vi) {
  ViUInt32 v;
  return viIn32(vi, 1, 0, &v);
}
static ViStatus call_viIn64(ViSession vi) {
  ViUInt64 v;
  return viIn64(vi, 1, 0, &v);
}
/* The Ex forms take a 64-bit offset; the prototype widens the plain 0. */
static ViStatus call_viIn8Ex(ViSession vi) {
  ViUInt8 v;
  return viIn8Ex(vi, 1, 0, &v);
}
static ViStatus call_viIn16Ex(ViSession vi) {
  ViUInt16 v;
  return viIn16Ex(vi, 1, 0, &v);
}
static ViStatus call_viIn32Ex(ViSession vi) {
  ViUInt32 v;
  return viIn32Ex(vi, 1, 0, &v);
}
static ViStatus call_viIn64Ex(ViSession vi) {
  ViUInt64 v;
  return viIn64Ex(vi, 1, 0, &v);
}
/* The output wrappers need no buffer: after address space 1 and offset 0 comes the value itself,
   1. */
static ViStatus call_viOut8(ViSession vi) { return viOut8(vi, 1, 0, 1); }
static ViStatus call_viOut16(ViSession vi) { return viOut16(vi, 1, 0, 1); }
static ViStatus call_viOut32(ViSession vi) { return viOut32(vi, 1, 0, 1); }
static ViStatus call_viOut64(ViSession vi) { return viOut64(vi, 1, 0, 1); }
static ViStatus call_viOut8Ex(ViSession vi) { return viOut8Ex(vi, 1, 0, 1); }
static ViStatus call_viOut16Ex(ViSession vi) { return viOut16Ex(vi, 1, 0, 1); }
static ViStatus call_viOut32Ex(ViSession vi) { return viOut32Ex(vi, 1, 0, 1); }
static ViStatus call_viOut64Ex(ViSession vi) { return viOut64Ex(vi, 1, 0, 1); }
static ViStatus call_viMoveIn8(ViSession vi) {
  /* The length argument 2 counts elements, not bytes, so the array has two elements of the
     function's width. */
  ViUInt8 b[2];
  return viMoveIn8(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveIn16(ViSession vi) {
  ViUInt16 b[2];
  return viMoveIn16(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveIn32(ViSession vi) {
  ViUInt32 b[2];
  return viMoveIn32(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveIn64(ViSession vi) {
  ViUInt64 b[2];
  return viMoveIn64(vi, 1, 0, 2, b);
}
/* Same arguments as the plain block reads, with the offset again 64 bits wide. */
static ViStatus call_viMoveIn8Ex(ViSession vi) {
  ViUInt8 b[2];
  return viMoveIn8Ex(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveIn16Ex(ViSession vi) {
  ViUInt16 b[2];
  return viMoveIn16Ex(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveIn32Ex(ViSession vi) {
  ViUInt32 b[2];
  return viMoveIn32Ex(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveIn64Ex(ViSession vi) {
  ViUInt64 b[2];
  return viMoveIn64Ex(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveOut8(ViSession vi) {
  /* Data going out is an input to the library, so it is initialised, unlike the arrays of the
     viMoveIn wrappers. */
  ViUInt8 b[2] = {0};
  return viMoveOut8(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveOut16(ViSession vi) {
  ViUInt16 b[2] = {0};
  return viMoveOut16(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveOut32(ViSession vi) {
  ViUInt32 b[2] = {0};
  return viMoveOut32(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveOut64(ViSession vi) {
  ViUInt64 b[2] = {0};
  return viMoveOut64(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveOut8Ex(ViSession vi) {
  ViUInt8 b[2] = {0};
  return viMoveOut8Ex(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveOut16Ex(ViSession vi) {
  ViUInt16 b[2] = {0};
  return viMoveOut16Ex(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveOut32Ex(ViSession vi) {
  ViUInt32 b[2] = {0};
  return viMoveOut32Ex(vi, 1, 0, 2, b);
}
static ViStatus call_viMoveOut64Ex(ViSession vi) {
  ViUInt64 b[2] = {0};
  return viMoveOut64Ex(vi, 1, 0, 2, b);
}
/* Four 8-bit elements from offset 0 to offset 16 of the same space, so source and destination do
   not overlap. */
static ViStatus call_viMove(ViSession vi) { return viMove(vi, 1, 0, 1, 1, 16, 1, 4); }
static ViStatus call_viMoveAsync(ViSession vi) {
  /* Receives a job id if a transfer were started; the test expects the refusal in the returned
     status instead. */
  ViJobId job;
  return viMoveAsync(vi, 1, 0, 1, 1, 16, 1, 4, &job);
}
static ViStatus call_viMapAddress(ViSession vi) {
  /* A 16-byte window with no suggested address; a is where the mapped address would be delivered. */
  ViAddr a;
  return viMapAddress(vi, 1, 0, 16, VI_FALSE, VI_NULL, &a);
}
/* Called without an earlier mapping, as the operation itself must be refused whatever the state of
   the session. */
static ViStatus call_viUnmapAddress(ViSession vi) { return viUnmapAddress(vi); }
static ViStatus call_viMemAlloc(ViSession vi) {
  ViBusAddress a;
  return viMemAlloc(vi, 16, &a);
}
static ViStatus call_viMemAllocEx(ViSession vi) {
  ViBusAddress64 a;
  return viMemAllocEx(vi, 16, &a);
}
/* No allocation comes before this, so 0 merely fills the offset argument. */
static ViStatus call_viMemFree(ViSession vi) { return viMemFree(vi, 0); }
static ViStatus call_viMemFreeEx(ViSession vi) { return viMemFreeEx(vi, 0); }
static ViStatus call_viGpibControlATN(ViSession vi) { return viGpibControlATN(vi, 1); }
static ViStatus call_viGpibSendIFC(ViSession vi) { return viGpibSendIFC(vi); }
static ViStatus call_viGpibCommand(ViSession vi) {
  ViUInt32 n;
  /* The cast is needed because ViConstBuf points to unsigned bytes, while a string literal is an
     array of char. */
  return viGpibCommand(vi, (ViConstBuf) "?", 1, &n);
}
static ViStatus call_viGpibPassControl(ViSession vi) { return viGpibPassControl(vi, 1, 0); }
static ViStatus call_viVxiCommandQuery(ViSession vi) {
  ViUInt32 r;
  return viVxiCommandQuery(vi, 1, 0, &r);
}
static ViStatus call_viAssertUtilSignal(ViSession vi) { return viAssertUtilSignal(vi, 1); }
static ViStatus call_viAssertIntrSignal(ViSession vi) { return viAssertIntrSignal(vi, 1, 0); }
static ViStatus call_viMapTrigger(ViSession vi) { return viMapTrigger(vi, 0, 1, 0); }
/* Names the same source and destination, 0 and 1, as call_viMapTrigger. */
static ViStatus call_viUnmapTrigger(ViSession vi) { return viUnmapTrigger(vi, 0, 1); }
/* The length is 0, so there is no data stage and the buffer may be null. */
static ViStatus call_viUsbControlOut(ViSession vi) { return viUsbControlOut(vi, 0x40, 1, 0, 0, 0, VI_NULL); }
static ViStatus call_viUsbControlIn(ViSession vi) {
  ViByte b[4];
  ViUInt16 n;
  /* 0xC0 has the direction bit 0x80 set, device to host, and the length 4 matches b. The cast
     makes the conversion to the signed 16-bit parameter explicit. */
  return viUsbControlIn(vi, (ViInt16)0xC0, 1, 0, 0, 4, b, &n);
}
static ViStatus call_viReadAsync(ViSession vi) {
  /* b and job end with this function, so the wrapper depends on the read being refused: a transfer
     that really started would write to them after the return. */
  ViByte b[4];
  ViJobId job;
  return viReadAsync(vi, b, 4, &job);
}
static ViStatus call_viWriteAsync(ViSession vi) {
  ViJobId job;
  return viWriteAsync(vi, (ViConstBuf) "?", 1, &job);
}

/* Pairs a function's name, for the failure message, with its wrapper. The wrappers share one
   signature so that a loop can call them all; a newly covered function needs a wrapper and a row
   here. */
static const struct {
  const char* name;
  ViStatus (*call)(ViSession);
} unsupported[] = {
    {"viIn8", call_viIn8},
    {"viIn16", call_viIn16},
    {"viIn32", call_viIn32},
    {"viIn64", call_viIn64},
    {"viIn8Ex", call_viIn8Ex},
    {"viIn16Ex", call_viIn16Ex},
    {"viIn32Ex", call_viIn32Ex},
    {"viIn64Ex", call_viIn64Ex},
    {"viOut8", call_viOut8},
    {"viOut16", call_viOut16},
    {"viOut32", call_viOut32},
    {"viOut64", call_viOut64},
    {"viOut8Ex", call_viOut8Ex},
    {"viOut16Ex", call_viOut16Ex},
    {"viOut32Ex", call_viOut32Ex},
    {"viOut64Ex", call_viOut64Ex},
    {"viMoveIn8", call_viMoveIn8},
    {"viMoveIn16", call_viMoveIn16},
    {"viMoveIn32", call_viMoveIn32},
    {"viMoveIn64", call_viMoveIn64},
    {"viMoveIn8Ex", call_viMoveIn8Ex},
    {"viMoveIn16Ex", call_viMoveIn16Ex},
    {"viMoveIn32Ex", call_viMoveIn32Ex},
    {"viMoveIn64Ex", call_viMoveIn64Ex},
    {"viMoveOut8", call_viMoveOut8},
    {"viMoveOut16", call_viMoveOut16},
    {"viMoveOut32", call_viMoveOut32},
    {"viMoveOut64", call_viMoveOut64},
    {"viMoveOut8Ex", call_viMoveOut8Ex},
    {"viMoveOut16Ex", call_viMoveOut16Ex},
    {"viMoveOut32Ex", call_viMoveOut32Ex},
    {"viMoveOut64Ex", call_viMoveOut64Ex},
    {"viMove", call_viMove},
    {"viMoveAsync", call_viMoveAsync},
    {"viMapAddress", call_viMapAddress},
    {"viUnmapAddress", call_viUnmapAddress},
    {"viMemAlloc", call_viMemAlloc},
    {"viMemAllocEx", call_viMemAllocEx},
    {"viMemFree", call_viMemFree},
    {"viMemFreeEx", call_viMemFreeEx},
    {"viGpibControlATN", call_viGpibControlATN},
    {"viGpibSendIFC", call_viGpibSendIFC},
    {"viGpibCommand", call_viGpibCommand},
    {"viGpibPassControl", call_viGpibPassControl},
    {"viVxiCommandQuery", call_viVxiCommandQuery},
    {"viAssertUtilSignal", call_viAssertUtilSignal},
    {"viAssertIntrSignal", call_viAssertIntrSignal},
    {"viMapTrigger", call_viMapTrigger},
    {"viUnmapTrigger", call_viUnmapTrigger},
    {"viUsbControlOut", call_viUsbControlOut},
    {"viUsbControlIn", call_viUsbControlIn},
    {"viReadAsync", call_viReadAsync},
    {"viWriteAsync", call_viWriteAsync},
};

/* Exists to be a valid handler argument. It carries _VI_FUNCH because the library expects that
   calling convention, and the casts to void quiet warnings about unused parameters. */
static ViStatus _VI_FUNCH handler(ViSession vi, ViEventType type, ViEvent event, ViAddr user) {
  (void)vi;
  (void)type;
  (void)event;
  (void)user;
  return VI_SUCCESS;
}

/* Every function is there to call: a handle that names nothing is VI_ERROR_INV_OBJECT, a live
 * session that cannot do the operation gets the standard's status, and nothing crashes. */
static void every_function_answers(ViSession rm, ViSession session) {
  /* Stands for a handle that was never opened; the checks rely on the library not handing out this
     value. */
  const ViSession stale = 0x12345678;
  for (size_t i = 0; i < sizeof unsupported / sizeof unsupported[0]; ++i) {
    /* Both calls are made for every row. The stale handle must be noticed before the question of
       support arises, otherwise both would return VI_ERROR_NSUP_OPER. */
    ViStatus bad = unsupported[i].call(stale), live = unsupported[i].call(session);
    if (bad != VI_ERROR_INV_OBJECT || live != VI_ERROR_NSUP_OPER) {
      /* Printed by hand rather than through CHECK, whose message would show the same expression
         for every row and not say which function failed. */
      printf("%s: 0x%08X on a stale handle, 0x%08X on a live one\n", unsupported[i].name, (unsigned)bad,
             (unsigned)live);
      ++failures;
    }
  }
  CHECK(viInstallHandler(stale, VI_EVENT_SERVICE_REQ, handler, VI_NULL) == VI_ERROR_INV_OBJECT);
  /* The handler is valid, so the refusal is about the event type. This has to hold for the
     resource manager as well as for an instrument session, since offline and exchange both pass
     theirs. */
  CHECK(viInstallHandler(session, VI_EVENT_SERVICE_REQ, handler, VI_NULL) == VI_ERROR_INV_EVENT);
  CHECK(viUninstallHandler(session, VI_EVENT_SERVICE_REQ, handler, VI_NULL) == VI_ERROR_INV_EVENT);
  CHECK(viTerminate(stale, VI_NULL, VI_NULL) == VI_ERROR_INV_OBJECT);
  /* No asynchronous job can have started, as viReadAsync and viWriteAsync are refused above, so 7
     names no job. */
  CHECK(viTerminate(session, VI_NULL, 7) == VI_ERROR_INV_JOB_ID);
  /* The degree is judged before the job: anything but VI_NULL is an error of its own. */
  CHECK(viTerminate(session, 1, VI_NULL) == VI_ERROR_INV_DEGREE);

  /* Peek and poke return nothing; a peek reads as zero. */
  ViUInt8 u8 = 0xEE;
  /* The targets start non-zero, so finding zeros afterwards proves that the peeks wrote them. */
  ViUInt16 u16 = 0xEEEE;
  ViUInt32 u32 = 0xEEEEEEEE;
  ViUInt64 u64 = 1;
  /* The address is null, so the library must not dereference it; doing so would crash the program
     here. */
  viPeek8(session, VI_NULL, &u8);
  viPeek16(session, VI_NULL, &u16);
  viPeek32(session, VI_NULL, &u32);
  viPeek64(session, VI_NULL, &u64);
  CHECK(u8 == 0 && u16 == 0 && u32 == 0 && u64 == 0);
  /* Pokes give back no status, so the check is simply that the program survives them. */
  viPoke8(session, VI_NULL, 1);
  viPoke16(session, VI_NULL, 1);
  viPoke32(session, VI_NULL, 1);
  viPoke64(session, VI_NULL, 1);

  /* The formatted I/O on caller buffers and remote control exist too. */
  ViByte text[64];
  /* The bad handle has to be reported in place of a formatting result, although the format and its
     argument are fine. */
  CHECK(viSPrintf(stale, text, "%d", 1) == VI_ERROR_INV_OBJECT);
  CHECK(viSScanf(stale, (ViConstBuf) "1", "%d", &u32) == VI_ERROR_INV_OBJECT);
  CHECK(viGpibControlREN(stale, VI_GPIB_REN_ASSERT) == VI_ERROR_INV_OBJECT);

  /* A file operation on no session neither creates nor empties the file. */
  const char* path = "s11visa_c_check_no_such_file.bin";
  /* Starts at 5 so that the zero checked below must have been written by the failing call. */
  ViUInt32 count = 5;
  CHECK(viReadToFile(stale, path, 16, &count) == VI_ERROR_INV_OBJECT && count == 0);
  /* Mode "rb" does not create a missing file, so the probe cannot cause what it is looking for. */
  FILE* f = fopen(path, "rb");
  CHECK(f == NULL);
  if (f) fclose(f);
  /* The file does not exist at this point, yet the handle is the error reported, which shows that
     the session is checked before the file is opened. */
  CHECK(viWriteFromFile(stale, path, 16, &count) == VI_ERROR_INV_OBJECT);
  (void)rm;
}

/* Runs before any exchange and needs no instrument. It does assume that nothing listens on port 1
   of the local host. */
static void offline(ViSession rm) {
  /* 99 is no board number used here, so reading 0 below shows that the call filled it in. */
  ViUInt16 type = 0, num = 99;
  ViChar cls[256], expanded[256], alias[256];
  CHECK(viParseRsrcEx(rm, "tcpip::192.0.2.1::INSTR", &type, &num, cls, expanded, alias) == VI_SUCCESS);
  CHECK(type == VI_INTF_TCPIP && num == 0);
  /* No alias is defined for this name, and that is reported as an empty string rather than by
     leaving the buffer alone. */
  CHECK(strcmp(cls, "INSTR") == 0 && strcmp(expanded, "TCPIP0::192.0.2.1::inst0::INSTR") == 0 && alias[0] == 0);
  CHECK(viParseRsrc(rm, "TCPIP3::[::1]::5025::SOCKET", &type, &num) == VI_SUCCESS && num == 3);
  /* Names of every interface parse; those the library does not drive are not present. */
  CHECK(viParseRsrcEx(rm, " gpib2::7\n", &type, &num, cls, expanded, alias) == VI_SUCCESS);
  CHECK(type == VI_INTF_GPIB && num == 2 && strcmp(cls, "INSTR") == 0 && strcmp(expanded, "GPIB2::7::INSTR") == 0);
  CHECK(viParseRsrcEx(rm, "USB::0x1234::0x5678::SN::RAW", &type, &num, cls, expanded, alias) == VI_SUCCESS);
  CHECK(type == VI_INTF_USB && strcmp(cls, "RAW") == 0 && strcmp(expanded, "USB0::0x1234::0x5678::SN::RAW") == 0);
  CHECK(viParseRsrc(rm, "ASRL1::INSTR", &type, &num) == VI_SUCCESS && type == VI_INTF_ASRL && num == 1);
  /* A GPIB INSTR name needs a primary address, so this one is malformed, not merely absent. */
  CHECK(viParseRsrc(rm, "GPIB0::INSTR", &type, &num) == VI_ERROR_INV_RSRC_NAME);
  CHECK(viParseRsrcEx(rm, "TCPIP::192.0.2.1::hislip0::INSTR", &type, &num, cls, expanded, alias) == VI_SUCCESS);
  CHECK(type == VI_INTF_TCPIP && strcmp(expanded, "TCPIP0::192.0.2.1::hislip0::INSTR") == 0);

  ViChar text[256];
  /* 14 is the length of "VI_ERROR_TMO: ", 12 characters of name plus the colon and the blank; the
     wording after it is left free. */
  CHECK(viStatusDesc(rm, VI_ERROR_TMO, text) == VI_SUCCESS && strncmp(text, "VI_ERROR_TMO: ", 14) == 0);
  CHECK(viStatusDesc(rm, (ViStatus)0x3FFF0FFF, text) == VI_WARN_UNKNOWN_STATUS);

  /* Attributes of the resource manager: its identity, at their own widths. */
  unsigned char wide[8];
  /* The version is 4 bytes wide. Filling all 8 with 0xEE lets the check on wide[4] catch a library
     that writes a wider value than the attribute has. */
  memset(wide, 0xEE, sizeof wide);
  CHECK(viGetAttribute(rm, VI_ATTR_RSRC_SPEC_VERSION, wide) == VI_SUCCESS);
  ViVersion version;
  /* Copied rather than read through a cast pointer, since a char array need not be aligned for a
     ViVersion. */
  memcpy(&version, wide, sizeof version);
  CHECK(version == VI_SPEC_VERSION && wide[4] == 0xEE);
  CHECK(viGetAttribute(rm, VI_ATTR_RSRC_MANF_NAME, text) == VI_SUCCESS && text[0] != 0);
  CHECK(viSetAttribute(rm, VI_ATTR_RSRC_MANF_NAME, 0) == VI_ERROR_ATTR_READONLY);

  /* Starts as 1 so that VI_NULL afterwards proves that a failed open clears the handle. */
  ViSession vi = 1;
  CHECK(viOpen(rm, "TCPIP::localhost::8888::BOGUS", VI_NO_LOCK, 0, &vi) == VI_ERROR_INV_RSRC_NAME && vi == VI_NULL);
  /* The name is well formed but the connection is refused, and that counts as a resource not
     found. */
  CHECK(viOpen(rm, "TCPIP::127.0.0.1::1::SOCKET", VI_NO_LOCK, 0, &vi) == VI_ERROR_RSRC_NFOUND);
  /* The same unreachable resource, yet the access mode is the error reported: arguments are judged
     before a connection is tried. */
  CHECK(viOpen(rm, "TCPIP::127.0.0.1::1::SOCKET", 3, 0, &vi) == VI_ERROR_INV_ACC_MODE);
  /* A valid name on an interface the library does not drive is "not found", not "invalid name". */
  CHECK(viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi) == VI_ERROR_RSRC_NFOUND && vi == VI_NULL);
  CHECK(viOpen(rm, "USB0::0x1234::0x5678::SN::INSTR", VI_NO_LOCK, 0, &vi) == VI_ERROR_RSRC_NFOUND);
  /* HiSLIP is not spoken yet: said at once, and no VXI-11 link to a device named "hislip0". */
  CHECK(viOpen(rm, "TCPIP::127.0.0.1::hislip0::INSTR", VI_NO_LOCK, 0, &vi) == VI_ERROR_NSUP_OPER);

  ViFindList list;
  ViUInt32 count = 5;
  ViChar found[VI_FIND_BUFLEN];
  /* The bracket is never closed, so the expression is rejected before any search. */
  CHECK(viFindRsrc(rm, "TCPIP[", &list, &count, found) == VI_ERROR_INV_EXPR);
  CHECK(viClose(0x12345678) == VI_ERROR_INV_OBJECT);
  /* The resource manager serves as the live session, so the refusals are tested even when no
     instrument is given. */
  every_function_answers(rm, rm);
}

/* Opens the resource twice, so that b can show what a second session sees while a holds a lock.
   The steps build on one another: the attributes set on a stay in force for the reads that follow. */
static void exchange(ViSession rm, const char* name) {
  ViSession a = VI_NULL, b = VI_NULL;
  CHECK(viOpen(rm, name, VI_NO_LOCK, 2000, &a) == VI_SUCCESS);
  CHECK(viOpen(rm, name, VI_NO_LOCK, 2000, &b) == VI_SUCCESS);
  /* The counter covers the whole run, so a failure in offline or with an earlier resource also
     ends the exchange here, before session handles that may be null are used. */
  if (failures) return;

  ViUInt32 count = 0;
  CHECK(viWrite(a, (ViConstBuf) "*IDN?\n", 6, &count) == VI_SUCCESS && count == 6);
  /* Makes a read end at the line feed, the default termination character, on a plain socket that
     has no other end-of-message mark. */
  CHECK(viSetAttribute(a, VI_ATTR_TERMCHAR_EN, VI_TRUE) == VI_SUCCESS);
  unsigned char reply[512];
  ViStatus st = viRead(a, reply, sizeof reply, &count);
  /* Which of the two comes back depends on whether the termination character or the end of the
     message is what ended the read. */
  CHECK(st == VI_SUCCESS_TERM_CHAR || st == VI_SUCCESS);
  /* The count is tested first, which keeps reply[count - 1] in range: with a count of 0 the
     unsigned index would wrap. 16 is the length of "Simulated,VNASIM". */
  CHECK(count > 16 && memcmp(reply, "Simulated,VNASIM", 16) == 0 && reply[count - 1] == '\n');

  ViChar line[256];
  /* %255t leaves room for the NUL in the 256-byte line. The line feed is part of what %t stores,
     hence "11\n" in the comparison. */
  CHECK(viQueryf(a, "SENS:SWE:POIN %d;:SENS:SWE:POIN?\n", "%255t", 11, line) == VI_SUCCESS);
  CHECK(strcmp(line, "11\n") == 0);

  /* A timeout: nothing is asked, nothing comes. */
  unsigned char pad[8];
  memset(pad, 0xEE, sizeof pad);
  /* The timeout is a 4-byte value, so pad[4] must still hold the fill byte. */
  CHECK(viGetAttribute(a, VI_ATTR_TMO_VALUE, pad) == VI_SUCCESS && pad[4] == 0xEE);
  /* Kept short because the read below has to wait it out in full. */
  CHECK(viSetAttribute(a, VI_ATTR_TMO_VALUE, 200) == VI_SUCCESS);
  CHECK(viRead(a, reply, sizeof reply, &count) == VI_ERROR_TMO && count == 0);

  /* Exclusive lock: the other session is kept out until it is released. */
  ViChar key[256];
  CHECK(viLock(a, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL) == VI_SUCCESS);
  /* A second lock by the owner nests instead of blocking, so two unlocks are needed before b can
     get in. */
  CHECK(viLock(a, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL) == VI_SUCCESS_NESTED_EXCLUSIVE);
  /* Waits its 100 ms and then fails, as a does not let go in the meantime. */
  CHECK(viLock(b, VI_SHARED_LOCK, 100, "k", key) == VI_ERROR_RSRC_LOCKED);
  /* The lock also stops ordinary I/O from the other session, not just its attempts to lock. */
  CHECK(viWrite(b, (ViConstBuf) "*CLS\n", 5, &count) == VI_ERROR_RSRC_LOCKED);
  /* Returns the nested status because one exclusive lock is still held; the next unlock frees the
     resource. */
  CHECK(viUnlock(a) == VI_SUCCESS_NESTED_EXCLUSIVE);
  CHECK(viUnlock(a) == VI_SUCCESS);
  /* With the resource free, the requested key "k" is granted and handed back in key. */
  CHECK(viLock(b, VI_SHARED_LOCK, 0, "k", key) == VI_SUCCESS && strcmp(key, "k") == 0);
  /* A shared lock admits another session that presents the same key. */
  CHECK(viLock(a, VI_SHARED_LOCK, 0, "k", key) == VI_SUCCESS);
  /* The && fixes the order: a and b release their locks, and then b, holding none, is refused. */
  CHECK(viUnlock(a) == VI_SUCCESS && viUnlock(b) == VI_SUCCESS && viUnlock(b) == VI_ERROR_SESN_NLOCKED);

  /* Placed after the unlocks and before the close, so the refusals come from a live, unlocked
     session. */
  every_function_answers(rm, a);
  /* No event was ever enabled, so the call succeeds with the status that says it was already
     disabled. */
  CHECK(viDisableEvent(a, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH) == VI_SUCCESS_EVENT_DIS);
  CHECK(viDiscardEvents(a, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH) == VI_SUCCESS_QUEUE_EMPTY);
  CHECK(viClose(a) == VI_SUCCESS);
  /* The handle must be dead after the close, giving the same error as one that never existed. */
  CHECK(viClose(a) == VI_ERROR_INV_OBJECT);
}

int main(int argc, char** argv) {
  ViSession rm = VI_NULL;
  /* Nothing else can be tested without a resource manager, so this returns directly instead of
     counting a failure. */
  if (viOpenDefaultRM(&rm) != VI_SUCCESS) {
    printf("viOpenDefaultRM failed\n");
    return 1;
  }
  offline(rm);
  /* The arguments are resource names, taken in the order given; with none, the program ends after
     the offline checks. */
  for (int i = 1; i < argc; ++i) exchange(rm, argv[i]);
  /* Closing the resource manager also ends the sessions opened through it, such as b from each
     exchange. */
  CHECK(viClose(rm) == VI_SUCCESS);
  if (failures == 0) printf("s11visa_c_check: all checks passed (%d resources)\n", argc - 1);
  return failures == 0 ? 0 : 1;
}
