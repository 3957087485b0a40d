// Standard output as a text stream on Windows: the C runtime's own text mode writes every LF as
// CR LF, so the bytes are the Linux build's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "text_stream.h"

std::FILE* openTextStdout() {
  _setmode(_fileno(stdout), _O_TEXT);
  // On a console each message appears as it is printed; the runtime has no line buffering (it
  // takes _IOLBF for full buffering), so the console gets none. Redirected, the stream is fully
  // buffered and written out before every key wait and at the end.
  DWORD mode = 0;
  const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  std::setvbuf(stdout, nullptr, console ? _IONBF : _IOFBF, BUFSIZ);
  return stdout;
}
