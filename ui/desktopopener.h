// The desktop's opener for the windows: xdg-open (workbench/desktopopener.h), whose late
// failures come back to the main thread as long as the window that made it lives.
#pragma once

#include "workbench/desktopopener.h"

class QObject;

namespace quav::ui {

// Runs calls, handed over from any thread, on the thread of `owner` while `owner` lives.
// Calls handed over after `owner` went, or not yet run when it goes, are dropped.
PostFunction postTo(QObject* owner);

// The desktop's opener with failures handed back to the thread of `owner` (see postTo).
OpenFunction makeQtDesktopOpener(QObject* owner);

}  // namespace quav::ui
