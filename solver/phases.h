// The steps of a run after its set-up: result files, initial phase, restart and result
// output, time loop. run.cpp calls them in the order of the run; each reports through
// its result and, where it ends the run, through RunContext::failWith.
#pragma once

#include "solver/context.h"

#include <span>

namespace quav::solver {

// Writes the headers of fresh result files (".Q$OUT", and ".Q$ASC" when the ASCII flag
// is 1), both already open in the file table, the encoder created. False (nothing
// written for the failing item on) when a header item does not fit the encoding.
bool writeResultHeaders(RunContext& c);
// Writes the triangle table (six integers per triangle) to both result files. False
// when a number does not fit the encoding (nothing written).
bool writeTriangleTable(RunContext& c, std::span<const int> triangles);
// Flushes the encoder's current line.
void flushResultLine(RunContext& c);

// The initial phase: stencils, Assume group, restart state, the initial solve. Sets c.t
// to the run's start time and the initial solution into ipphi1. 0 on success, r > 0 for
// a failure (the run ends with 4 + r): 1 the stencil table does not fit the encoding,
// 3 the initial solve failed, 17 it ended with evaluation errors, 94 an exception in it,
// otherwise the restart reader's result.
int PrepareInitial(RunContext& c);

// Writes the restart file ".Q$RST" for time t (through a temporary file). False when it
// could not be written (a full disk, say), with the file and the reason in failureDetail;
// the previous step's file then stays whole.
bool rstout(RunContext& c, double t);
// Writes one result record for time t; false when it could not be written, in which case
// no part of the record is in either file.
bool filout(RunContext& c, double t);

// Reads the next line of the parameter file into ipprm (c.nfilprm values): values
// converted before a failing item are kept. False (and W0004 in the log, one more
// warning) when there is no further line or an item is missing or not a number.
bool readParameterLine(RunContext& c);

enum class LoopEnd { Normal, Stopped, Failed };
// The time loop from c.t to TEND. On `failed` it has already ended the run (code,
// log line, error count, files closed).
LoopEnd timeLoop(RunContext& c);

}  // namespace quav::solver
