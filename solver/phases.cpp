// This build of the solver ends every run after its set-up: no initial phase, no time
// loop, empty result files.
#include "solver/phases.h"

namespace quav::solver {

void writeResultHeaders(RunContext&) {}

void writeTriangleTable(RunContext&, std::span<const int>) {}

void flushResultLine(RunContext&) {}

int PrepareInitial(RunContext&) { return kPhaseNotBuilt; }

void rstout(RunContext&, double) {}

bool filout(RunContext&, double) { return true; }

LoopEnd timeLoop(RunContext&) { return LoopEnd::normal; }

}  // namespace quav::solver
