#include "format_read_block.h"

#include "ascii.h"
#include "format_block.h"

namespace visa {
namespace {

constexpr int kEnd = ByteSource::kEndOfInput;

// Block data: count bytes read and stored as elements, those beyond capacity dropped.
ViStatus readBlockData(FormatInput& in, const FormatDirective& directive, size_t bytes, size_t capacity, void* array,
                       size_t& stored) {
  const size_t size = blockElementSize(directive.size);
  unsigned char element[8];
  stored = 0;
  for (size_t i = 0; i < bytes; ++i) {
    int c = 0;
    ViStatus s = in.peek(c);
    if (s != VI_SUCCESS) return s;
    if (c == kEnd) return kFormatMismatch;  // the message ended inside the block
    in.take(c, false);
    element[i % size] = static_cast<unsigned char>(c);
    if (i % size == size - 1 && stored < capacity) {
      if (array) storeElement(array, stored, element, size, directive.littleEndian);
      ++stored;
    }
  }
  return VI_SUCCESS;
}

// An indefinite block's data: everything to the message's end but its final line feed.
ViStatus readIndefiniteData(FormatInput& in, const FormatDirective& directive, size_t capacity, void* array,
                            size_t& stored) {
  const size_t size = blockElementSize(directive.size);
  unsigned char element[8];
  size_t pending = 0;  // bytes of the element being gathered
  int held = -1;       // the last byte, kept until we know it is not the final line feed
  stored = 0;
  auto keep = [&](int c) {
    element[pending++] = static_cast<unsigned char>(c);
    if (pending == size) {
      if (stored < capacity) {
        if (array) storeElement(array, stored, element, size, directive.littleEndian);
        ++stored;
      }
      pending = 0;
    }
  };
  for (;;) {
    int c = 0;
    ViStatus s = in.peek(c);
    if (s != VI_SUCCESS) return s;
    if (c == kEnd) break;
    in.take(c);
    if (held >= 0) keep(held);
    held = c;
  }
  if (held >= 0 && !(in.lastEndedMessage() && held == '\n')) keep(held);
  return VI_SUCCESS;
}

}  // namespace

// %b %B: a 488.2 block of either form. %y: count elements of raw data.
ViStatus readBlock(FormatInput& in, const FormatDirective& directive, Capacity cap, void* array) {
  size_t stored = 0;
  ViStatus s = VI_SUCCESS;
  const size_t size = blockElementSize(directive.size);
  if (directive.conversion == 'y') {
    if (cap.value == SIZE_MAX) return VI_ERROR_INV_FMT;  // raw data has no length of its own
    if (cap.value > SIZE_MAX / size) return VI_ERROR_INV_FMT;
    s = readBlockData(in, directive, cap.value * size, cap.value, array, stored);
  } else {
    if ((s = in.skipSpaces()) != VI_SUCCESS) return s;
    int c = 0;
    if ((s = in.peek(c)) != VI_SUCCESS) return s;
    if (c != '#') return kFormatMismatch;
    in.take(c);
    if ((s = in.peek(c)) != VI_SUCCESS) return s;
    if (!ascii::isDigit(static_cast<unsigned char>(c))) return kFormatMismatch;
    in.take(c);
    const int digits = c - '0';
    if (digits == 0) {
      s = readIndefiniteData(in, directive, cap.value, array, stored);
    } else {
      size_t bytes = 0;
      for (int i = 0; i < digits; ++i) {
        if ((s = in.peek(c)) != VI_SUCCESS) return s;
        if (!ascii::isDigit(static_cast<unsigned char>(c))) return kFormatMismatch;
        in.take(c, false);
        bytes = bytes * 10 + static_cast<size_t>(c - '0');
      }
      s = readBlockData(in, directive, bytes, cap.value, array, stored);
    }
  }
  if (cap.pointer) *cap.pointer = static_cast<ViInt32>(stored);
  return s;
}

}  // namespace visa
