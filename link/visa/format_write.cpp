#include "format_write.h"

#include <cstdio>
#include <cstring>

#include "ascii.h"
#include "size_modifier.h"

namespace visa {
namespace {

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

// Appends digits of a '*' argument to the conversion being rebuilt for snprintf.
bool appendStarArg(va_list* args, char* spec, size_t& specLen, size_t specCap) {
  int v = va_arg(*args, int);
  int n = std::snprintf(spec + specLen, specCap - specLen, "%d", v);
  if (n < 0 || static_cast<size_t>(n) >= specCap - specLen) return false;
  specLen += static_cast<size_t>(n);
  return true;
}

}  // namespace

ViStatus formatCommand(const char* fmt, va_list* args, char* out, size_t cap, size_t& len) {
  len = 0;
  if (cap == 0) return VI_ERROR_ALLOC;
  out[0] = '\0';
  if (fmt == nullptr) return VI_ERROR_USER_BUF;
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      if (len + 1 >= cap) return VI_ERROR_ALLOC;
      out[len++] = *p++;
      continue;
    }
    ++p;
    if (*p == '%') {
      if (len + 1 >= cap) return VI_ERROR_ALLOC;
      out[len++] = '%';
      ++p;
      continue;
    }
    // Rebuild the conversion as a plain C one and let snprintf do the digits.
    char spec[48] = "%";
    size_t specLen = 1;
    auto put = [&](char c) {
      if (specLen + 1 >= sizeof spec) return false;
      spec[specLen++] = c;
      spec[specLen] = '\0';
      return true;
    };
    // A field width or precision: digits, or '*' for an int argument.
    auto count = [&] {
      if (*p == '*') {
        ++p;
        return appendStarArg(args, spec, specLen, sizeof spec);
      }
      while (ascii::isDigit(*p))
        if (!put(*p++)) return false;
      return true;
    };
    while (isFlag(*p))
      if (!put(*p++)) return VI_ERROR_INV_FMT;
    if (!count()) return VI_ERROR_INV_FMT;
    if (*p == '.' && (!put(*p++) || !count())) return VI_ERROR_INV_FMT;
    const bool isLong = takeLongModifier(p);
    char conv = *p;
    if (conv == '\0') return VI_ERROR_INV_FMT;
    ++p;
    int n = 0;
    char* dst = out + len;
    size_t room = cap - len;
    switch (conv) {
      case 'd':
      case 'i':
        if (isLong) {
          if (!put('l') || !put(conv)) return VI_ERROR_INV_FMT;
          n = std::snprintf(dst, room, spec, va_arg(*args, long));
        } else {
          if (!put(conv)) return VI_ERROR_INV_FMT;
          n = std::snprintf(dst, room, spec, va_arg(*args, int));
        }
        break;
      case 'f':
      case 'e':
      case 'g':
      case 'E':
      case 'G':
        // %f and %lf both take a double: a float argument is promoted on the way in.
        if (!put(conv)) return VI_ERROR_INV_FMT;
        n = std::snprintf(dst, room, spec, va_arg(*args, double));
        break;
      case 's': {
        if (isLong) return VI_ERROR_NSUP_FMT;
        const char* s = va_arg(*args, const char*);
        if (s == nullptr) return VI_ERROR_USER_BUF;
        if (!put('s')) return VI_ERROR_INV_FMT;
        n = std::snprintf(dst, room, spec, s);
        break;
      }
      case 'c':
        if (isLong) return VI_ERROR_NSUP_FMT;
        if (!put('c')) return VI_ERROR_INV_FMT;
        n = std::snprintf(dst, room, spec, va_arg(*args, int));
        break;
      default: return VI_ERROR_NSUP_FMT;
    }
    if (n < 0) return VI_ERROR_INV_FMT;
    if (static_cast<size_t>(n) >= room) return VI_ERROR_ALLOC;
    len += static_cast<size_t>(n);
  }
  out[len] = '\0';
  return VI_SUCCESS;
}

}  // namespace visa
