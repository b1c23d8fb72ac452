// The steps of a run after its set-up: result files, initial phase, restart and result
// output, time loop. run.cpp calls them in the order of the run; each reports through
// its result and, where it ends the run, through RunContext::endWith.
#pragma once

#include "solver/context.h"

#include <span>

namespace quav::solver {

// PrepareInitial's result when this build has no initial phase: the run ends after its
// set-up, cleanly, as a stopped run does.
inline constexpr int kPhaseNotBuilt = -1;

// Writes the headers of fresh result files (".Q$OUT", and ".Q$ASC" when the ASCII flag
// is 1), both already open in the file table.
void writeResultHeaders(RunContext& c);
// Writes the triangle table (six integers per triangle) to both result files.
void writeTriangleTable(RunContext& c, std::span<const int> triangles);
// Flushes the encoder's current line.
void flushResultLine(RunContext& c);

// The initial phase: sets c.t to the run's start time and the initial solution into
// ipphi1. 0 on success, r > 0 for a failure (the run ends with 4 + r), or kPhaseNotBuilt.
int PrepareInitial(RunContext& c);

// Writes the restart file ".Q$RST" for time t.
void rstout(RunContext& c, double t);
// Writes one result record for time t; false when it could not be written.
bool filout(RunContext& c, double t);

enum class LoopEnd { normal, stopped, failed };
// The time loop from c.t to TEND. On `failed` it has already ended the run (code,
// log line, error count, files closed).
LoopEnd timeLoop(RunContext& c);

}  // namespace quav::solver
