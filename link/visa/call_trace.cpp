/*
 * Turns a finished VISA call into one line of text and appends it to the trace file. traceFile
 * opens the file once and keeps the result for the life of the process. traceCall takes the times,
 * lets describeCall build the text from the arguments and the status, and writes the line under a
 * mutex shared by all threads. It uses the file without testing it, so it may be called only when
 * traceOn() is true.
 */
#include "call_trace.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "status_text.h"

namespace visa {
namespace {

constexpr std::size_t kTraceText = 256;  // an input string longer than this is cut

std::mutex& traceGuard() {
  static std::mutex m;
  return m;
}

// Keeps a traced call on one line and in plain ASCII whatever the data holds: the bytes 41 0A 00
// come out as A\n\x00. The pointer is to unsigned char so that 0x80 prints as \x80 and is not
// sign-extended, which would overflow the five-byte buffer.
void appendEscaped(std::string& out, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        }
    }
  }
}

void appendArg(std::string& out, const TraceArg& a) {
  char text[32];
  switch (a.kind) {
    // The mask drops the sign extension to 64 bits, so status -1073807339 shows as 0xBFFF0015.
    // 65535 is still decimal, 65536 becomes 0x10000.
    case TraceArg::Kind::Integer:
      // Attributes, statuses and handles read best in hex; counts and modes in decimal.
      if (a.integer < 0 || a.integer > 0xFFFF)
        std::snprintf(text, sizeof text, "0x%" PRIX64, static_cast<std::uint64_t>(a.integer) & 0xFFFFFFFFu);
      else std::snprintf(text, sizeof text, "%" PRId64, a.integer);
      out += text;
      return;
    case TraceArg::Kind::Pointer:
      if (a.pointer == nullptr) {
        out += "NULL";
      } else {
        std::snprintf(text, sizeof text, "%p", a.pointer);
        out += text;
      }
      return;
    case TraceArg::Kind::Text: {
      if (a.pointer == nullptr) {
        out += "NULL";
        return;
      }
      const char* s = static_cast<const char*>(a.pointer);
      // Reads at most 256 bytes of the caller's string. One of exactly that length also gets the
      // dots, since the byte after it is not looked at.
      const std::size_t n = strnlen(s, kTraceText);
      out += '"';
      appendEscaped(out, reinterpret_cast<const unsigned char*>(s), n);
      out += n == kTraceText ? "\"..." : "\"";
      return;
    }
    case TraceArg::Kind::Bytes: {
      // The count is an upper bound and *got can only lower it: a buffer of 100 with 5 bytes
      // received shows 5. *got is read here, hence after the call has filled it.
      std::size_t n = a.bytes.count;
      if (a.bytes.got != nullptr && *a.bytes.got < n) n = *a.bytes.got;
      if (a.bytes.data == nullptr) {
        out += "NULL";
        return;
      }
      out += '"';
      appendEscaped(out, static_cast<const unsigned char*>(a.bytes.data), n < kTraceBytes ? n : kTraceBytes);
      out += '"';
      // The figure is the full count, not the 64 bytes shown.
      if (n > kTraceBytes) {
        std::snprintf(text, sizeof text, "...(%zu bytes)", n);
        out += text;
      }
      return;
    }
  }
}

}  // namespace

// The static's initializer runs once, even with several threads calling, so a later change of the
// variable has no effect. Unset and empty both mean off. Append mode keeps the lines of earlier
// runs.
std::FILE* traceFile() {
  static std::FILE* const file = []() -> std::FILE* {
    const char* path = std::getenv("S11VISA_TRACE");
    if (path == nullptr || *path == '\0') return nullptr;
    std::FILE* f = std::fopen(path, "a");
    // A trace asked for and not to be had is said once, where a developer is looking.
    if (f == nullptr) std::fprintf(stderr, "libs11visa: cannot open the trace file %s; tracing is off\n", path);
    return f;
  }();
  return file;
}

std::string describeCall(const char* function, std::initializer_list<TraceArg> args, ViStatus status) {
  std::string line = function;
  line += '(';
  bool first = true;
  for (const TraceArg& a : args) {
    if (!first) line += ", ";
    first = false;
    appendArg(line, a);
  }
  line += ") = ";
  char desc[256];
  describeStatus(status, desc);
  // Only the part of the description before its first colon is kept; without a colon, all of it.
  const char* colon = std::strchr(desc, ':');
  line.append(desc, colon ? static_cast<std::size_t>(colon - desc) : std::strlen(desc));
  char code[16];
  std::snprintf(code, sizeof code, " 0x%08" PRIX32, static_cast<std::uint32_t>(status));
  line += code;
  return line;
}

void traceCall(const char* function, std::chrono::steady_clock::time_point start, ViStatus status,
               std::initializer_list<TraceArg> args) noexcept {
  try {
    using namespace std::chrono;
    // Taken before anything is formatted or locked, so the duration leaves out the cost of
    // tracing.
    const auto micros = duration_cast<microseconds>(steady_clock::now() - start).count();
    static std::atomic<unsigned> threads{0};
    // Threads are numbered from 1 in the order of their first traced call.
    thread_local const unsigned thread = ++threads;
    const auto wall = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(wall);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char stamp[40];
    std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(stamp + n, sizeof stamp - n, ".%06ldZ",
                  static_cast<long>(duration_cast<microseconds>(wall.time_since_epoch()).count() % 1000000));
    // Built before the lock is taken, so threads wait for each other only while a line is written.
    const std::string call = describeCall(function, args, status);
    std::lock_guard<std::mutex> lock(traceGuard());
    std::fprintf(traceFile(), "%s t%u %s %lld us\n", stamp, thread, call.c_str(), static_cast<long long>(micros));
    // Flushed per line: the trace is read most when a program has just died.
    std::fflush(traceFile());
  } catch (...) {
    // A trace that cannot be written never changes what the call returns.
  }
}

}  // namespace visa
