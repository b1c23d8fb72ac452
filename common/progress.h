// How a worker thread (compile run, mesh job) reports to whoever shows its progress.
//
// A worker never touches a widget. It calls these hooks from its own thread; the Qt side
// forwards each call to the main thread with a queued invocation, in order. The cancel
// flag is the one value both threads touch while the worker runs.
#pragma once

#include <atomic>
#include <string_view>

namespace quav {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void caption(std::string_view /*text*/) {}
    virtual void position(int /*percent*/) {}
    virtual void logLine(std::string_view /*line*/) {}
    // State of the window's OK button (the compile run disables it while it works).
    virtual void enableOk(bool /*enabled*/) {}

    bool cancelled() const { return cancel.load(std::memory_order_relaxed); }
    std::atomic<bool> cancel{false};
};

}  // namespace quav
