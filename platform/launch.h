// Starting other programs: the text viewer and the desktop's opener.
//
// Programs are started by argument vector with posix_spawnp, never through a shell, and
// never waited for on the caller's thread. A program that cannot be started is an error
// result, not a crash. Every started program is reaped by a detached thread of its own,
// which can also report how it ended; so no zombie is left and no process-wide signal
// setting changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quav::platform {

// How a started program ended: its exit code, or 128 + the signal's number when a signal
// ended it.
using ExitWatch = std::function<void(int status)>;

// Starts argv[0] (looked up on PATH) with the arguments; 0 on success, else errno. When
// it started, `onExit` (may be empty) runs on the reaping thread with the program's
// status once it ends, which may be long after, or never when this process ends first.
int spawnWatched(const std::vector<std::string>& argv, ExitWatch onExit);

// spawnWatched without a report.
int spawnDetached(const std::vector<std::string>& argv);

// The user's text viewer $VISUAL for `path`: its first word the program, further words
// its leading arguments, then the path as one argument. Empty when VISUAL is unset or
// blank.
std::vector<std::string> visualCommand(const std::string& path);

// Shows a text file in the user's viewer: $VISUAL when set, else xdg-open.
int openTextViewer(const std::string& path);

// Opens a file or web address with the desktop's opener (xdg-open); 0 when it started,
// else errno. xdg-open may find no application only after it started (it then ends with
// status 3), and on some desktops it runs as long as the application it started:
// `onExit` (may be empty) hears how it ended, as with spawnWatched.
int openWithDesktop(const std::string& pathOrUrl, ExitWatch onExit = {});

}  // namespace quav::platform
