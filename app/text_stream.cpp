#include "text_stream.h"

size_t translateLineFeeds(const char* buf, size_t size, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < size; ++i) {
    if (buf[i] == '\n') out[n++] = '\r';
    out[n++] = buf[i];
  }
  return n;
}
