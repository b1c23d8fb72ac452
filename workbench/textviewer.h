// Showing a list or a result text to the user: the text viewer that the Result menu,
// the result text and the execution monitor hand their files to.
//
// A file is shown in the first of three ways that works:
//   1. $VISUAL, when it is set: shown once the program started, unless it ends within
//      its trial time (kVisualTrial) with a status other than 0. A terminal editor started
//      without a terminal does that (vim, for one, after about two seconds of warnings);
//      an editor that ends later has shown the file, however it ends. A graphical editor
//      may run for hours, so it too is awaited on a thread of its own.
//   2. The desktop's opener (xdg-open), when the desktop's MIME database names an
//      application for text files: shown when xdg-open ends with status 0. xdg-open may
//      find nothing to start only after it started, and may wait for the application it
//      started; so its end is awaited on a thread of its own, the window goes on, and a
//      status other than 0 leads on to the next way.
//   3. The program's own read-only window, which always exists.
// "can not use 'notepad'" is shown only when no way can show the file (the own window
// cannot read it), at once or when xdg-open's end is known.
//
// Nothing here goes through a shell; programs get their arguments as a vector.
#pragma once

#include "platform/launch.h"
#include "workbench/runcommands.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quav {

// How long after its start a $VISUAL that ends with a status other than 0 counts as not
// having shown the file.
inline constexpr std::chrono::milliseconds kVisualTrial{5000};

enum class ViewerWay {
    Visual,     // the user's $VISUAL
    Desktop,    // xdg-open, for the desktop's application for text files
    OwnWindow,  // the program's own window
};

// The ways to try, in order: $VISUAL when it is set, the desktop's opener when the
// desktop has an application for text files, and the own window last, always.
std::vector<ViewerWay> viewerWays(bool visualSet, bool desktopHasTextApplication);

// What the viewer reaches outside itself. Tests replace parts of it.
struct ViewerSystem {
    // The $VISUAL command line for a path; empty when VISUAL is unset.
    std::function<std::vector<std::string>(const std::string& path)> visualCommand;
    // Whether the desktop's MIME database names an installed application for text files.
    std::function<bool()> desktopHasTextApplication;
    // Starts a program without waiting (platform::spawnWatched); 0 when it started.
    std::function<int(const std::vector<std::string>& argv, platform::ExitWatch onExit)> spawn;
    // Runs `call` later on the thread the viewer is used on (the main thread). Called from
    // any thread; may drop the call when that thread is going away.
    std::function<void(std::function<void()> call)> post;
    // Shows the file in the program's own window; false when the file cannot be read.
    std::function<bool(const std::string& path)> ownWindow;
    // The trial time of $VISUAL.
    std::chrono::milliseconds visualTrial = kVisualTrial;
};

// $VISUAL, the MIME database's application for "text/plain" and platform::spawnWatched,
// with the caller's `post` and `ownWindow`.
ViewerSystem desktopViewerSystem(std::function<void(std::function<void()>)> post,
                                 std::function<bool(const std::string&)> ownWindow);

// The viewer as a launcher: 0 when a way showed the file or is still being tried (its
// failure is then reported by the viewer itself); an error number when no way can show
// it, for the caller to report. Copies share one system, which lives as long as the
// last copy; answers that come back after that are dropped.
LaunchFunction makeTextViewer(ViewerSystem system);

}  // namespace quav
