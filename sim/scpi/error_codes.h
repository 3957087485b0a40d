#pragma once
// The SCPI error numbers the simulator raises, with their standard texts: one list, from which
// both the named constants and the text lookup are made.

namespace sim {

#define SIM_SCPI_ERRORS(X)                                       \
  X(kNoError, 0, "No error")                                     \
  X(kCommandError, -100, "Command error")                        \
  X(kSyntaxError, -102, "Syntax error")                          \
  X(kDataTypeError, -104, "Data type error")                     \
  X(kParameterNotAllowed, -108, "Parameter not allowed")         \
  X(kMissingParameter, -109, "Missing parameter")                \
  X(kUndefinedHeader, -113, "Undefined header")                  \
  X(kHeaderSuffixOutOfRange, -114, "Header suffix out of range") \
  X(kInvalidSuffix, -131, "Invalid suffix")                      \
  X(kInvalidCharacterData, -141, "Invalid character data")       \
  X(kInvalidStringData, -151, "Invalid string data")             \
  X(kTriggerIgnored, -211, "Trigger ignored")                    \
  X(kInitIgnored, -213, "Init ignored")                          \
  X(kSettingsConflict, -221, "Settings conflict")                \
  X(kDataOutOfRange, -222, "Data out of range")                  \
  X(kExecutionError, -200, "Execution error")                    \
  X(kIllegalParameterValue, -224, "Illegal parameter value")     \
  X(kOutOfMemory, -225, "Out of memory")                         \
  X(kMassStorageError, -250, "Mass storage error")               \
  X(kDirectoryFull, -255, "Directory full")                      \
  X(kFileNameNotFound, -256, "File name not found")              \
  X(kFileNameError, -257, "File name error")                     \
  X(kQueueOverflow, -350, "Queue overflow")                      \
  X(kInputBufferOverrun, -363, "Input buffer overrun")           \
  X(kQueryInterrupted, -410, "Query INTERRUPTED")                \
  X(kQueryUnterminated, -420, "Query UNTERMINATED")

enum ErrorCode : int {
#define SIM_ERROR_ENUM(name, code, text) name = (code),
  SIM_SCPI_ERRORS(SIM_ERROR_ENUM)
#undef SIM_ERROR_ENUM
};

// The standard text of a code; "Unknown error" for one not in the list.
const char* standardErrorText(int code);

}  // namespace sim
