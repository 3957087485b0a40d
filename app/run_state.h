#pragma once
// The state of one measurement run. The entry function holds all of it on its stack for the
// whole run; the phases borrow it in turn.
#include <cstdint>

#include "visa.h"

struct SweepPlan {
  double start;         // MHz
  double stop;          // MHz
  std::int32_t points;  // at least 2: the listing divides by points - 1
};

// One trace point as the analyser sends it with REAL,64 and SDATA, in the host's byte order.
struct ComplexPoint {
  double re;
  double im;
};
static_assert(sizeof(ComplexPoint) == 16);

constexpr int kReplyBufferSize = 128;    // query replies and block header pieces
constexpr int kDescBufferSize = 256;     // what viStatusDesc may write
constexpr int kTraceBufferSize = 16000;  // 1,000 ComplexPoint
constexpr int kTraceCapacityPoints = kTraceBufferSize / static_cast<int>(sizeof(ComplexPoint));

// Exit statuses. A run that ends by itself after a complete measurement gives 0.
constexpr int kExitComplete = 0;
constexpr int kExitOpenFailed = 1;
constexpr int kExitTraceReadFailed = 2;
constexpr int kExitOutputFailed = 3;  // standard output could not be written; overrides the others
