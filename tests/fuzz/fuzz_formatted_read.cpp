// viScanf's conversions on a session whose peer sent these bytes. The first byte picks a format
// (the arguments must match it, so formats are not taken from the input).
#include <cstring>

#include "session_from_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1 || size > 20000) return 0;
  SessionFromBytes s(data + 1, size - 1);
  if (!s.ok) return 0;
  char a[128], b[128];
  int i = 0;
  double d = 0;
  long l = 0;
  ViInt32 count = sizeof a;
  // Guard bytes after each buffer catch a conversion that writes past its bound.
  char guarded[16 + 4];
  std::memset(guarded, 'G', sizeof guarded);
  switch (data[0] % 15) {
    case 0: viScanf(s.vi, "%127T", a); break;
    case 1: viScanf(s.vi, "%*T%127t", a); break;
    case 2: viScanf(s.vi, "%#T", &count, a); break;
    case 3: viScanf(s.vi, "%d,%lf;%127s", &i, &d, a); break;
    case 4: viScanf(s.vi, "%127s %127s", a, b); break;
    case 5: viScanf(s.vi, "%ld%*d%c", &l, a); break;
    case 6: viScanf(s.vi, "#%1d%127T", &i, a); break;
    case 7: viScanf(s.vi, "%15T", guarded); break;
    case 8: {
      ViInt32 small = 16;
      viScanf(s.vi, "%#s", &small, guarded);
      break;
    }
    case 10: {
      ViInt32 n = 4;
      viScanf(s.vi, "%#b", &n, guarded);  // 4 bytes of 16: the guard is past them
      if (n > 4) __builtin_trap();
      break;
    }
    case 11: {
      double values[2];
      ViInt32 n = 2;
      viScanf(s.vi, "%2!olZb%*t", values);
      viScanf(s.vi, "%#hb", &n, values);
      break;
    }
    case 12: {
      int values[3];
      ViInt32 n = 3;
      viScanf(s.vi, "%,3d;%,#x", values, &n, values);
      if (n > 3) __builtin_trap();
      break;
    }
    case 13: viScanf(s.vi, "%15[^,],%*[a-z0-9]%i%o%u", guarded, &i, &i, &i); break;
    case 14: viScanf(s.vi, "%2hy\\n%3c%@3lf%llu", guarded, a, &d, &l); break;
    default: {
      unsigned char raw[64];
      ViUInt32 got = 0;
      viScanf(s.vi, "%3c", a);
      viRead(s.vi, raw, sizeof raw, &got);
      if (got > sizeof raw) __builtin_trap();
    }
  }
  for (size_t k = 16; k < sizeof guarded; ++k)
    if (guarded[k] != 'G') __builtin_trap();
  return 0;
}
