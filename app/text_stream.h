#pragma once
#include <cstdio>

// Standard output as a text stream: every line feed written to it leaves as CR LF, the way a
// text-mode console stream writes it. On a terminal each line appears as it is printed, in one
// write; on a file or pipe the stream is fully buffered. nullptr when the stream cannot be made
// (errno says why): the program's bytes depend on it, so there is no fallback.
std::FILE* openTextStdout();

// Called after every line printed to the stream: where the platform's stream cannot buffer by
// lines (the Windows console), the line is written out now.
void endLine(std::FILE* text);

// Writes out everything printed so far, before the program blocks.
void flushText(std::FILE* text);

// Flushes and closes the stream. 0 when every byte reached standard output, otherwise the errno of
// the first write that failed (also one made earlier by the stream itself).
int closeText(std::FILE* text);

// Records a failed write for closeText; the first one counts.
void noteWriteFailure(int err);

// Translates buf into out, which must hold 2 * size bytes; returns the length written.
size_t translateLineFeeds(const char* buf, size_t size, char* out);
