// Standard output as a text stream on Windows: the C runtime's own text mode writes every LF as
// CR LF, so the bytes are the Linux build's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "text_stream.h"

namespace {

bool gConsole = false;

}  // namespace

std::FILE* openTextStdout() {
  _setmode(_fileno(stdout), _O_TEXT);
  // The runtime has no line buffering (it takes _IOLBF for full buffering), and an unbuffered
  // stream is written one character at a time, which a console draws one by one. So the stream
  // is fully buffered everywhere, and on a console endLine writes each line out in one piece.
  DWORD mode = 0;
  gConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
  return stdout;
}

void endLine(std::FILE* text) {
  if (gConsole) flushText(text);
  else if (std::ferror(text)) noteWriteFailure(errno);  // the stream's own write when its buffer filled
}
