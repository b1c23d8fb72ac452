// What stops a run from outside the way the Stop button does.
//
// Signals: SIGINT (Ctrl-C), SIGTERM (kill, a service manager, a shutdown) and SIGHUP (the
// terminal went away). The first of them asks the solver to end the run, so the run
// summary says the run was stopped and the results of earlier runs stay in place; the
// handlers reset themselves, so a second one ends the program the usual way. A handler
// can only set a flag; the program's loop takes it and presses Stop.
//
// A console that went away: standard output or standard error leads to a pipe or socket
// that nobody reads any more (`qvdriver job.DAT | head -1` once head has ended). SIGPIPE,
// which would end the program in the middle of its run with no summary and its scratch
// files left behind, is ignored; a write there fails with EPIPE instead, and the loop,
// which asks the system about both streams without writing, stops the run.
#pragma once

namespace quav::driver {

// Installs the handlers and ignores SIGPIPE. Signals that came before are not seen.
void installStopSignals();

// True when a stop signal has come since the last call (and forgets it).
bool takeStopSignal();

// True when standard output or standard error leads to a pipe or socket whose reading end
// has closed. A terminal, a file or a stream that is not open at all never counts.
bool consoleClosed();

}  // namespace quav::driver
