// Handing a file or a web address to the desktop's opener (xdg-open): the manual for
// Help, the product page for Visit Website, an installer's address for "Download now",
// the plot file for "Nuvex ...".
//
// xdg-open starts at once, but it may learn only afterwards that no application takes
// the file or address (a PDF without a PDF viewer, a desktop without a browser); it then
// ends with status 3 and writes its reason to standard error, where nobody looks. On some
// desktops it also runs as long as the application it started. So it is never waited
// for on the caller's thread: a thread of its own awaits its end, and when the status is
// not 0 the caller's failure step runs on the caller's thread, however late that is. The
// step is dropped when the one who made the opener is gone by then (its post drops it),
// and when the program ends first.
#pragma once

#include "platform/launch.h"

#include <functional>
#include <string>

namespace quav {

// Hands `target` to the desktop's opener: 0 when the opener started, else an error
// number for the caller to report at once. When the opener started and ends with a
// status other than 0, `failed` (may be empty) runs later on the caller's thread. It is
// kept, and destroyed, on another thread: it should hold nothing that must be destroyed
// on the caller's thread.
using OpenFunction = std::function<int(const std::string& target, std::function<void()> failed)>;

// Runs a call later on the thread of whoever made it (the main thread); called from any
// thread, and may drop the call when that thread's owner is going away.
using PostFunction = std::function<void(std::function<void()> call)>;

// The opener over xdg-open (platform::openWithDesktop), with failures handed back through
// `post`.
OpenFunction makeDesktopOpener(PostFunction post);

}  // namespace quav
