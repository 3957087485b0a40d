#pragma once
// Record marking on a TCP stream (RFC 5531, section 11): a record is one or more fragments, each
// after a four-byte header whose top bit marks the last fragment and whose other 31 bits give its
// length.
#include <cstddef>
#include <string>
#include <string_view>

namespace rpc {

class RecordReader {
 public:
  explicit RecordReader(std::size_t maxRecordBytes) : max_(maxRecordBytes) {}
  enum class State { NeedMore, Complete, TooLarge };
  // Takes bytes until a record is complete (then takeRecord) or data runs out; consumed says how
  // many it took. TooLarge as soon as a fragment header announces more than the bound allows in
  // all: nothing of that size is allocated, and the stream cannot be trusted after it.
  State feed(const char* data, std::size_t n, std::size_t& consumed);
  std::string takeRecord();
  bool midRecord() const { return headerHave_ > 0 || fragmentLeft_ > 0 || !record_.empty(); }

 private:
  std::size_t max_;
  unsigned char header_[4] = {};
  std::size_t headerHave_ = 0;
  std::size_t fragmentLeft_ = 0;
  bool last_ = false;
  std::string record_;
};

// The record as one (last) fragment.
std::string frameRecord(std::string_view record);

}  // namespace rpc
