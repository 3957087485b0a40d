// viPrintf's format scanner and formatter on any format string: the input is the format. The
// arguments come from a source that stays in bounds whatever the format asks for (counts are
// small, arrays and strings point at guarded buffers), so a fault is the formatter's own.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "format_write.h"

namespace {

class BoundedArguments final : public visa::FormatArguments {
 public:
  std::int64_t nextSigned(visa::SizeModifier) override { return kIntegers[next_++ % 5]; }
  std::uint64_t nextUnsigned(visa::SizeModifier) override { return static_cast<std::uint64_t>(kIntegers[next_++ % 5]); }
  double nextDouble() override { return kDoubles[next_++ % 5]; }
  const char* nextString() override { return next_++ % 7 == 3 ? nullptr : "text"; }
  int nextCount() override { return kCounts[next_++ % 6]; }
  const void* nextArray(size_t bytes) override { return bytes <= sizeof pool_ ? pool_ : nullptr; }

 private:
  static constexpr std::int64_t kIntegers[] = {0, -1, 42, INT64_MIN, INT64_MAX};
  static constexpr double kDoubles[] = {0.0, -1.5, 1e308, std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN()};
  static constexpr int kCounts[] = {0, 1, 3, -1, 64, 2};
  unsigned next_ = 0;
  unsigned char pool_[64 * 8] = {};  // the largest count times the largest element
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 512) return 0;  // many wide fields in a long format only measure memory
  const std::string fmt(reinterpret_cast<const char*>(data), size);
  BoundedArguments args;
  std::string out;
  ViStatus st = visa::formatCommand(fmt.c_str(), args, out);
  if (st != VI_SUCCESS && st != VI_ERROR_INV_FMT && st != VI_ERROR_NSUP_FMT && st != VI_ERROR_USER_BUF)
    __builtin_trap();
  return 0;
}
