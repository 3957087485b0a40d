#pragma once
#include <cstdio>

#include "run_state.h"

// The frequency of point i in MHz, computed in extended precision and rounded once.
double sweepFrequencyMHz(const SweepPlan& plan, std::int32_t i);

void printListingLine(std::FILE* console, double frequencyMHz, const ComplexPoint& point);

// One line per point of the plan, read from the trace bytes in the host's byte order.
void printTraceListing(std::FILE* console, const SweepPlan& plan, const unsigned char* trace);
