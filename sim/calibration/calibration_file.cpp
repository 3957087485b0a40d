/*
 * Turns a calibration into a string of bytes and back. The writer appends its fields one after
 * another while the reader takes them from fixed offsets, so a change of layout has to be made in
 * both and in the size constants. The reader checks the magic, the least length, the version, the
 * exact length and the checksum before it interprets any other field, and each step relies on the
 * ones before. Both sides walk the terms with forEachTerm, which keeps their order the same.
 */
#include "calibration/calibration_file.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace sim {
namespace {

// Table-driven, lowest bit first: each entry is the effect of one byte value, worked out once on
// the first call. The text "123456789" gives 0xcbf43926.
std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) c = kTable[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// Appends the low `bytes` bytes, lowest first: 0x1234 in 4 bytes becomes 34 12 00 00. Higher bits
// are dropped.
void putLittle(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Starts at the highest byte and shifts down to the lowest. The caller must know that at + bytes
// lies within `in`; the unsigned cast keeps bytes from 0x80 up from extending their sign.
std::uint64_t getLittle(std::string_view in, size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
  return v;
}

void putDouble(std::string& out, double v) { putLittle(out, std::bit_cast<std::uint64_t>(v), 8); }
double getDouble(std::string_view in, size_t at) { return std::bit_cast<double>(getLittle(in, at, 8)); }

// Indexed by the file's method byte, so the order must match the numbers writeCalibrationFile
// gives the methods.
constexpr CalMethod kMethods[] = {CalMethod::Refl, CalMethod::OnePort, CalMethod::TwoPort};

}  // namespace

std::string writeCalibrationFile(const Calibration& cal) {
  std::string out;
  out.reserve(calibrationFileBytes(cal.terms.size()));
  out += kCalibrationFileMagic;
  putLittle(out, kCalibrationFileVersion, 4);
  putLittle(out,
            static_cast<std::uint64_t>(cal.method == CalMethod::Refl      ? 0
                                       : cal.method == CalMethod::OnePort ? 1
                                                                          : 2),
            1);
  putLittle(out, static_cast<std::uint64_t>(cal.port), 1);
  putLittle(out, cal.stimulus.logSweep ? 1 : 0, 1);
  // Fills the header up to offset 16, where the doubles start; the reader refuses anything but 0
  // here.
  putLittle(out, 0, 1);
  putDouble(out, cal.stimulus.startHz);
  putDouble(out, cal.stimulus.stopHz);
  putLittle(out, cal.terms.size(), 4);
  for (const ErrorTerms& e : cal.terms)
    forEachTerm(e, [&](int, const Complex& v) {
      putDouble(out, v.real());
      putDouble(out, v.imag());
    });
  // The checksum is computed before its own bytes are appended, so it covers all that precedes
  // them.
  putLittle(out, crc32(out), 4);
  return out;
}

Result<Calibration> readCalibrationFile(std::string_view in) {
  auto bad = [](const std::string& why) { return Failure{kMassStorageError, why}; };
  if (in.size() < kCalibrationFileMagic.size() || in.substr(0, kCalibrationFileMagic.size()) != kCalibrationFileMagic)
    return bad("not a vnasim calibration file");
  // With no points a file is 36 + 4 = 40 bytes, so past this line every header field can be read.
  if (in.size() < calibrationFileBytes(0)) return bad("the calibration file is cut short");
  const std::uint64_t version = getLittle(in, 8, 4);
  if (version == 0 || version > kCalibrationFileVersion)
    return bad("a calibration file of version " + std::to_string(version) + ", which this vnasim does not read");
  const std::uint64_t points = getLittle(in, 32, 4);
  // The count is at most 32 bits wide, so the size cannot overflow 64 bits. For 201 points it must
  // be 36 + 201 * 192 + 4 = 38632 bytes.
  if (in.size() != calibrationFileBytes(points))
    return bad(in.size() < calibrationFileBytes(points) ? "the calibration file is cut short"
                                                        : "the calibration file is longer than its points");
  if (crc32(in.substr(0, in.size() - 4)) != getLittle(in, in.size() - 4, 4))
    return bad("the calibration file is damaged (its checksum does not match)");
  Calibration cal;
  const std::uint64_t method = getLittle(in, 12, 1), port = getLittle(in, 13, 1), log = getLittle(in, 14, 1);
  if (method > 2 || port < 1 || port > 2 || log > 1 || getLittle(in, 15, 1) != 0)
    return bad("the calibration file's method, port or sweep is not one vnasim knows");
  cal.method = kMethods[method];
  cal.port = static_cast<int>(port);
  cal.stimulus.logSweep = log == 1;
  cal.stimulus.startHz = getDouble(in, 16);
  cal.stimulus.stopHz = getDouble(in, 24);
  // Equal start and stop frequencies are accepted, and so is a single point.
  if (!(std::isfinite(cal.stimulus.startHz) && std::isfinite(cal.stimulus.stopHz) && cal.stimulus.startHz > 0 &&
        cal.stimulus.stopHz >= cal.stimulus.startHz) ||
      points < 1 || points > 100'001)
    return bad("the calibration file's stimulus is out of bounds");
  cal.stimulus.points = static_cast<int>(points);
  cal.terms.resize(points);
  size_t at = kCalibrationFileHeaderBytes;
  // The walk cannot be left from inside the lambda, so the flag gathers the result for all terms.
  bool finite = true;
  for (ErrorTerms& e : cal.terms)
    forEachTerm(e, [&](int, Complex& v) {
      v = Complex(getDouble(in, at), getDouble(in, at + 8));
      finite = finite && std::isfinite(v.real()) && std::isfinite(v.imag());
      at += 16;
    });
  // Covers all 12 terms of each point, also those the method does not use, which firstUnusableTerm
  // skips.
  if (!finite) return bad("the calibration file holds a term that is not a finite number");
  // Terms CORR:CDAT would refuse are refused here too: a file is no way around the guards.
  if (const std::optional<std::string> why = firstUnusableTerm(cal)) return bad("the calibration file holds " + *why);
  return cal;
}

}  // namespace sim
