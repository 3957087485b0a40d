/*
 * Finds an error code's text by scanning a table expanded from the shared list; the result points
 * to a string literal, so no caller frees it.
 */
#include "scpi/error_codes.h"

namespace sim {
namespace {

struct ErrorText {
  int code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
#define SIM_ERROR_ROW(name, code, text) {code, text},
    SIM_SCPI_ERRORS(SIM_ERROR_ROW)
#undef SIM_ERROR_ROW
};

}  // namespace

const char* standardErrorText(int code) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return e.text;
  return "Unknown error";
}

}  // namespace sim
