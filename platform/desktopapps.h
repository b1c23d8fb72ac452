// Which program the desktop opens a file with, after the freedesktop.org databases
// (shared MIME-info and MIME applications associations) that xdg-open follows too.
//
// The file type comes from the "globs2" (or older "globs") files under mime/ of the data
// folders ($XDG_DATA_HOME, default ~/.local/share, then $XDG_DATA_DIRS, default
// /usr/local/share:/usr/share): of the patterns that match the file name, the heaviest
// wins, then the longest; patterns match without regard to case unless flagged "cs".
// The application comes from the "mimeapps.list" files ($XDG_CONFIG_HOME, then
// $XDG_CONFIG_DIRS, then applications/ under the data folders; each also in the
// desktop-specific form "<desktop>-mimeapps.list" for $XDG_CURRENT_DESKTOP): the first
// listed default that is installed, else the first added association, else the first
// application of the "mimeinfo.cache" files; associations removed by a list are skipped.
// An application is installed when its desktop file exists under applications/ of a data
// folder (a "-" in its id may stand for a sub folder).
//
// Only files are read; nothing is started. Unreadable files count as absent.
#pragma once

#include <optional>
#include <string>

namespace quav::platform {

// The MIME type of a file named `fileName` by its name alone; nullopt when no pattern
// matches.
std::optional<std::string> mimeTypeOfFileName(const std::string& fileName);

// The desktop file id of the default application of `mimeType`; nullopt when none is
// installed.
std::optional<std::string> defaultApplicationOf(const std::string& mimeType);

}  // namespace quav::platform
