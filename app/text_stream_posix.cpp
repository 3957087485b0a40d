// Standard output as a text stream on Linux: a stdio stream whose writes translate every LF into
// CR LF on their way to descriptor 1, as a text-mode console stream does.
#include <unistd.h>

#include <cerrno>

#include "text_stream.h"

namespace {

bool writeAll(int fd, const char* p, size_t len) {
  while (len > 0) {
    ssize_t w = write(fd, p, len);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      noteWriteFailure(w < 0 ? errno : EIO);
      return false;
    }
    p += w;
    len -= static_cast<size_t>(w);
  }
  return true;
}

ssize_t writeTranslated(void*, const char* buf, size_t size) {
  // A whole stdio buffer (BUFSIZ) translates into one write.
  constexpr size_t kChunk = 8192;
  char out[2 * kChunk];
  for (size_t done = 0; done < size;) {
    size_t chunk = size - done < kChunk ? size - done : kChunk;
    size_t n = translateLineFeeds(buf + done, chunk, out);
    if (!writeAll(STDOUT_FILENO, out, n)) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += chunk;
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

std::FILE* openTextStdout() {
  cookie_io_functions_t io{};
  io.write = writeTranslated;
  std::FILE* f = fopencookie(nullptr, "w", io);
  if (f != nullptr) setvbuf(f, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  return f;
}

// Line buffering writes each line out as it ends.
void endLine(std::FILE*) {}
