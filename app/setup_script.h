#pragma once
#include <cstdio>

#include "run_state.h"

// The sweep the script sets up; the listing computes its frequencies from the same plan.
constexpr SweepPlan kSweepPlan{100.0, 12000.0, 101};

// Resets and configures the analyser, prints its first error-queue entry, runs one sweep to
// completion and, if the sweep completed, asks for the trace data. Never ends the run.
void runSetupScript(ViSession vi, ViStatus& lastStatus, char (&reply)[kReplyBufferSize], std::FILE* console);
