#include "format_read.h"

#include <cstdint>
#include <cstdlib>

#include "ascii.h"
#include "size_modifier.h"

namespace visa {
namespace {

using ascii::isDigit;
using ascii::isSpace;

ViStatus skipSpaces(ByteSource& src) {
  unsigned char c = 0;
  for (;;) {
    ViStatus s = src.peek(c);
    if (s != VI_SUCCESS) return s;
    if (!isSpace(c)) return VI_SUCCESS;
    src.take();
  }
}

// Where a string conversion stores its characters, and how many it may store.
struct TextTarget {
  char* dst = nullptr;  // null when discarding
  size_t limit = SIZE_MAX;
  size_t stored = 0;
  bool full() const { return stored >= limit; }
  void put(unsigned char c) {
    if (dst) dst[stored] = static_cast<char>(c);
    ++stored;
  }
  void finish() {
    if (dst) dst[stored] = '\0';
  }
};

// %T: everything up to and including the line feed.
ViStatus readLine(ByteSource& src, TextTarget& t) {
  unsigned char c = 0;
  while (!t.full()) {
    ViStatus s = src.peek(c);
    if (s != VI_SUCCESS) return s;
    src.take();
    t.put(c);
    if (c == '\n') break;
  }
  return VI_SUCCESS;
}

// %s: one word, after leading white space.
ViStatus readWord(ByteSource& src, TextTarget& t) {
  ViStatus s = skipSpaces(src);
  if (s != VI_SUCCESS) return s;
  unsigned char c = 0;
  while (!t.full()) {
    s = src.peek(c);
    if (s != VI_SUCCESS) return t.stored > 0 ? VI_SUCCESS : s;
    if (isSpace(c)) break;
    src.take();
    t.put(c);
  }
  return VI_SUCCESS;
}

// Collects the characters of a number into text; stops at the first that cannot belong to it.
ViStatus collectNumber(ByteSource& src, bool floating, size_t width, char (&text)[64], size_t& n) {
  ViStatus s = skipSpaces(src);
  if (s != VI_SUCCESS) return s;
  n = 0;
  unsigned char c = 0;
  while (n + 1 < sizeof text && n < width) {
    if (src.peek(c) != VI_SUCCESS) break;  // a number at the very end of the data still counts
    bool sign = (c == '+' || c == '-') && (n == 0 || (floating && (text[n - 1] == 'e' || text[n - 1] == 'E')));
    bool ok = isDigit(c) || sign || (floating && (c == '.' || c == 'e' || c == 'E'));
    if (!ok) break;
    src.take();
    text[n++] = static_cast<char>(c);
  }
  text[n] = '\0';
  return VI_SUCCESS;
}

}  // namespace

ViStatus scanFormatted(ByteSource& src, const char* fmt, va_list* args) {
  if (fmt == nullptr) return VI_ERROR_USER_BUF;
  for (const char* p = fmt; *p;) {
    unsigned char f = static_cast<unsigned char>(*p);
    if (isSpace(f)) {
      ++p;
      ViStatus s = skipSpaces(src);
      if (s != VI_SUCCESS) return s;
      continue;
    }
    if (f != '%' || p[1] == '%') {
      p += f == '%' ? 2 : 1;
      unsigned char c = 0;
      ViStatus s = src.peek(c);
      if (s != VI_SUCCESS) return s;
      if (c != f) return VI_SUCCESS;  // a mismatch ends the scan, as in C
      src.take();
      continue;
    }
    ++p;
    bool discard = false, counted = false;
    for (;; ++p) {
      if (*p == '*') discard = true;
      else if (*p == '#') counted = true;
      else break;
    }
    size_t width = SIZE_MAX;
    if (isDigit(static_cast<unsigned char>(*p))) {
      width = 0;
      while (isDigit(static_cast<unsigned char>(*p))) {
        width = width * 10 + static_cast<size_t>(*p - '0');
        if (width > 0xFFFFFFF) return VI_ERROR_INV_FMT;
        ++p;
      }
      if (width == 0) return VI_ERROR_INV_FMT;
    }
    const bool isLong = takeLongModifier(p);
    char conv = *p;
    if (conv == '\0') return VI_ERROR_INV_FMT;
    ++p;

    switch (conv) {
      case 'T':
      case 't':
      case 's':
      case 'c': {
        TextTarget t;
        ViInt32* count = nullptr;
        if (!discard) {
          if (counted) {
            // '#': the count argument gives the array size (NUL included) and returns the length.
            count = va_arg(*args, ViInt32*);
            if (count == nullptr || *count <= 0) return VI_ERROR_USER_BUF;
            t.limit = static_cast<size_t>(*count) - 1;
          }
          t.dst = va_arg(*args, char*);
          if (t.dst == nullptr) return VI_ERROR_USER_BUF;
        }
        if (width < t.limit) t.limit = width;
        ViStatus s = VI_SUCCESS;
        if (conv == 's') {
          s = readWord(src, t);
        } else if (conv == 'c') {
          if (t.limit == SIZE_MAX) t.limit = 1;
          unsigned char c = 0;
          while (!t.full() && (s = src.peek(c)) == VI_SUCCESS) {
            src.take();
            t.put(c);
          }
        } else {
          s = readLine(src, t);
        }
        if (conv != 'c') t.finish();  // %c stores characters only, as in C
        if (count) *count = static_cast<ViInt32>(t.stored);
        if (s != VI_SUCCESS) return s;
        break;
      }
      case 'd':
      case 'i':
      case 'f':
      case 'e':
      case 'g': {
        bool floating = conv == 'f' || conv == 'e' || conv == 'g';
        char text[64];
        size_t n = 0;
        ViStatus s = collectNumber(src, floating, width, text, n);
        if (s != VI_SUCCESS) return s;
        if (n == 0 || (n == 1 && (text[0] == '+' || text[0] == '-'))) return VI_SUCCESS;  // no number: stop
        if (discard) break;
        if (floating) {
          double v = std::strtod(text, nullptr);
          if (isLong) *va_arg(*args, double*) = v;
          else *va_arg(*args, float*) = static_cast<float>(v);
        } else {
          long long v = std::strtoll(text, nullptr, 10);  // saturates instead of overflowing
          if (isLong) *va_arg(*args, long*) = static_cast<long>(v);
          else *va_arg(*args, int*) = static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
        }
        break;
      }
      default: return VI_ERROR_NSUP_FMT;
    }
  }
  return VI_SUCCESS;
}

}  // namespace visa
