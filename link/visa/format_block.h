#pragma once
// The elements of binary blocks (%b %B %y): their size from the size modifier and their byte
// order on the wire, whatever the host's.
#include <cstddef>
#include <string>

#include "format_conversion.h"

namespace visa {

// Bytes per element: none or b 1, h 2, l 4, ll 8, z 4 (float), Z 8 (double).
size_t blockElementSize(SizeModifier size);

// Appends count elements of the caller's array (elementSize bytes each) in the wire's byte order.
void appendElements(std::string& out, const void* array, size_t count, size_t elementSize, bool littleEndian);

// Stores one element read from the wire at index of the caller's array.
void storeElement(void* array, size_t index, const unsigned char* wire, size_t elementSize, bool littleEndian);

}  // namespace visa
