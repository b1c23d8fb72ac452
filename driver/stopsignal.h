// Signals that stop a run the way the Stop button does: SIGINT (Ctrl-C), SIGTERM (kill,
// a service manager, a shutdown) and SIGHUP (the terminal went away). The first of them
// asks the solver to end the run, so the run summary says the run was stopped and the
// results of earlier runs stay in place; the handlers reset themselves, so a second one
// ends the program the usual way.
//
// A handler can only set a flag; the program's loop takes it and presses Stop.
#pragma once

namespace quav::driver {

// Installs the handlers. Signals that came before are not seen.
void installStopSignals();

// True when a stop signal has come since the last call (and forgets it).
bool takeStopSignal();

}  // namespace quav::driver
