#pragma once
#include <cstdio>

#include "run_state.h"

// Resets and configures the analyser, prints its first error-queue entry, runs one sweep to
// completion and, if the sweep completed, asks for the trace data. Never ends the run.
void runSetupScript(ViSession vi, ViStatus& lastStatus, SweepPlan& plan, char (&reply)[kReplyBufferSize],
                    std::FILE* console);
