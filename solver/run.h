// The run sequence of one QVSolver call.
//
// reset -> job file checked -> parameter file -> job read -> log opened -> code and
// tables verified -> layout placed and checked -> run event signalled -> result files
// opened -> job closed -> stop check -> initial phase -> initial output -> time loop ->
// final renaming -> all files closed.
//
// Every way out closes every file of the table. Result and restart files are written
// under scratch names and renamed only at a normal end, so an interrupted run leaves
// the previous run's results intact. The run event is signalled only once the layout is
// known to fit the work area, so a watcher never follows an offset outside it.
#pragma once

#include "solver/context.h"

namespace quav::solver {

// Runs the job of c.call. Exceptions (a file that cannot be created, memory) leave it
// with the files still open; the caller closes them and reports code 99.
void runJob(RunContext& c);

}  // namespace quav::solver
