#pragma once
#include <cstdio>

// Standard output as a text stream: every line feed written to it leaves as CR LF, the way a
// text-mode console stream writes it. Line-buffered on a terminal (each message appears as it is
// printed), fully buffered on a file or pipe. Falls back to stdout if the stream cannot be made.
std::FILE* openTextStdout();

// Translates buf into out, which must hold 2 * size bytes; returns the length written.
size_t translateLineFeeds(const char* buf, size_t size, char* out);
