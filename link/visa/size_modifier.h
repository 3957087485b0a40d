#pragma once
// The one size modifier of VISA's formatted I/O that this layer takes, in both directions:
// 'l' (a long for %d/%i, a double for reads of %f/%e/%g). Others are left for the conversion
// letter check to refuse.

namespace visa {

// Steps past an 'l' at p and says whether there was one.
inline bool takeLongModifier(const char*& p) {
  if (*p != 'l') return false;
  ++p;
  return true;
}

}  // namespace visa
