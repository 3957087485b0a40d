#include "text_stream.h"

#include <cerrno>

namespace {

int gFirstWriteFailure = 0;

}  // namespace

void noteWriteFailure(int err) {
  if (gFirstWriteFailure == 0) gFirstWriteFailure = err != 0 ? err : EIO;
}

void flushText(std::FILE* text) {
  errno = 0;
  if (std::fflush(text) != 0) noteWriteFailure(errno);
}

int closeText(std::FILE* text) {
  flushText(text);
  // A failed write the stream made by itself (its buffer full) left only the error flag.
  if (std::ferror(text)) noteWriteFailure(EIO);
  errno = 0;
  if (std::fclose(text) != 0) noteWriteFailure(errno);
  return gFirstWriteFailure;
}

size_t translateLineFeeds(const char* buf, size_t size, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < size; ++i) {
    if (buf[i] == '\n') out[n++] = '\r';
    out[n++] = buf[i];
  }
  return n;
}
