// Starting other programs: the text viewer and the desktop's opener.
//
// Programs are started by argument vector with posix_spawnp, never through a shell, and
// not waited for. A program that cannot be started is an error result, not a crash.
#pragma once

#include <string>
#include <vector>

namespace quav::platform {

// Starts argv[0] (looked up on PATH) with the arguments; 0 on success, else errno.
int spawnDetached(const std::vector<std::string>& argv);

// Shows a text file in the user's viewer: $VISUAL when set (its first word the program,
// further words its leading arguments), else xdg-open.
int openTextViewer(const std::string& path);

// Opens a file or web address with the desktop's opener (xdg-open).
int openWithDesktop(const std::string& pathOrUrl);

}  // namespace quav::platform
