// The driver without a display: the run window's texts go to standard output, one line
// per refresh (at most ten a second, never the same line twice in a row, the last one
// always), and every message to standard error exactly as the window would word it;
// so are, after a failed run, the error lines that end the solver's log and a run
// summary that cannot be written to its file, with the reason.
// Ctrl-C, SIGTERM and SIGHUP are the Stop button, and so is a console that went away
// (stopsignal.h), whose run leaves no scratch results.
#pragma once

#include "driver/session.h"

#include <optional>
#include <string>

namespace quav::driver {

// The refresh line: "Time <t>  Iteration <i>  Error <e>  <status>".
std::string consoleLine(const run::RunFigures& figures);

// Runs the start and the whole run; returns the exit status.
int runConsole(const std::optional<std::string>& argument, run::SolverBinding solver);

}  // namespace quav::driver
