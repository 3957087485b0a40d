// viReadToFile and viWriteFromFile: viRead and viWrite with a file at the other end. The data
// moves in pieces, so that a large transfer needs no buffer of its size; the pieces share the
// call's one timeout, and only the last piece of a write carries END. The file written is always
// created afresh (appending is not offered).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "api_call.h"
#include "session_table.h"
#include "visa.h"

using namespace visa;

namespace {

constexpr ViUInt32 kPieceSize = 64 * 1024;

bool isInstrument(ViSession vi) {
  SessionHold hold(vi);
  return hold.instrument() != nullptr;
}

// An attribute of the session changed for the call and given back its value at the end.
template <typename T>
class BorrowedAttribute {
 public:
  BorrowedAttribute(ViSession vi, ViAttr attr) : vi_(vi), attr_(attr) {
    held_ = viGetAttribute(vi, attr, &saved_) == VI_SUCCESS;
  }
  ~BorrowedAttribute() {
    if (changed_) viSetAttribute(vi_, attr_, static_cast<ViAttrState>(saved_));
  }
  BorrowedAttribute(const BorrowedAttribute&) = delete;
  BorrowedAttribute& operator=(const BorrowedAttribute&) = delete;
  bool held() const { return held_; }
  T saved() const { return saved_; }
  void set(T value) {
    if (held_ && viSetAttribute(vi_, attr_, static_cast<ViAttrState>(value)) == VI_SUCCESS) changed_ = true;
  }

 private:
  ViSession vi_;
  ViAttr attr_;
  T saved_{};
  bool held_ = false;
  bool changed_ = false;
};

// Each piece after the first is given what is left of the call's timeout.
class CallTimeout {
 public:
  explicit CallTimeout(ViSession vi) : timeout_(vi, VI_ATTR_TMO_VALUE), start_(std::chrono::steady_clock::now()) {}
  void beforeNextPiece() {
    if (!timeout_.held() || timeout_.saved() == VI_TMO_INFINITE) return;
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    auto ms = static_cast<unsigned long long>(spent.count());
    timeout_.set(ms >= timeout_.saved() ? VI_TMO_IMMEDIATE : static_cast<ViUInt32>(timeout_.saved() - ms));
  }

 private:
  BorrowedAttribute<ViUInt32> timeout_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

extern "C" {

ViStatus _VI_FUNC viReadToFile(ViSession vi, ViConstString filename, ViUInt32 count, ViPUInt32 retCount) {
  return apiCall(
      "viReadToFile",
      [&]() -> ViStatus {
        if (retCount) *retCount = 0;
        // The handle first: a call on no session must not create or empty the file.
        if (!isInstrument(vi)) return VI_ERROR_INV_OBJECT;
        std::FILE* file = filename ? std::fopen(filename, "wb") : nullptr;
        if (file == nullptr) return VI_ERROR_FILE_ACCESS;
        std::vector<unsigned char> piece(std::min(count, kPieceSize));
        CallTimeout timeout(vi);
        ViUInt32 total = 0;
        ViStatus st = VI_SUCCESS;
        for (;;) {
          if (total > 0) timeout.beforeNextPiece();
          ViUInt32 got = 0;
          st = viRead(vi, piece.data(), std::min(count - total, kPieceSize), &got);
          if (got > 0 && std::fwrite(piece.data(), 1, got, file) != got) {
            st = VI_ERROR_FILE_IO;
            break;
          }
          total += got;
          // A full piece is the only ending that says more may follow.
          if (st != VI_SUCCESS_MAX_CNT || total == count) break;
        }
        if (std::fclose(file) != 0 && st >= VI_SUCCESS) st = VI_ERROR_FILE_IO;
        if (retCount) *retCount = total;
        return st;
      },
      vi, filename, count, retCount);
}

ViStatus _VI_FUNC viWriteFromFile(ViSession vi, ViConstString filename, ViUInt32 count, ViPUInt32 retCount) {
  return apiCall(
      "viWriteFromFile",
      [&]() -> ViStatus {
        if (retCount) *retCount = 0;
        if (!isInstrument(vi)) return VI_ERROR_INV_OBJECT;
        std::FILE* file = filename ? std::fopen(filename, "rb") : nullptr;
        if (file == nullptr) return VI_ERROR_FILE_ACCESS;
        // A piece is read ahead, so that the one before it knows whether it is the last.
        std::vector<unsigned char> piece(std::min(count, kPieceSize)), next(piece.size());
        ViUInt32 left = count;
        auto readPiece = [&](std::vector<unsigned char>& into) {
          size_t n = std::fread(into.data(), 1, std::min(left, static_cast<ViUInt32>(into.size())), file);
          left -= static_cast<ViUInt32>(n);
          return n;
        };
        size_t have = readPiece(piece);
        BorrowedAttribute<ViBoolean> end(vi, VI_ATTR_SEND_END_EN);
        CallTimeout timeout(vi);
        ViUInt32 total = 0;
        ViStatus st = VI_SUCCESS;
        while (have > 0 && !std::ferror(file)) {
          size_t following = readPiece(next);
          if (std::ferror(file)) break;
          if (end.held()) end.set(following > 0 ? VI_FALSE : end.saved());
          if (total > 0) timeout.beforeNextPiece();
          ViUInt32 sent = 0;
          st = viWrite(vi, piece.data(), static_cast<ViUInt32>(have), &sent);
          total += sent;
          if (st != VI_SUCCESS) break;
          piece.swap(next);
          have = following;
        }
        if (std::ferror(file) && st == VI_SUCCESS) st = VI_ERROR_FILE_IO;
        std::fclose(file);
        if (retCount) *retCount = total;
        return st;
      },
      vi, filename, count, retCount);
}

}  // extern "C"
