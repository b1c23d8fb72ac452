// What a program without a window shows of a mesh job that takes long: the job's phase
// (the caption the "Generate mesh" dialog would show) and its progress, as text.
//
// Nothing is shown for a job that ends within the delay (a second): most meshes are made
// faster than that, and a harness that prints their statistics should print nothing else.
// After it, on a terminal one line is rewritten in place ("\r", padded over the previous
// text) whenever the phase or the position has changed, and the line is ended when the
// job ends; elsewhere (a log, a pipe) one line is written for each phase, with the
// position it had when it was first shown, so a log holds one line per phase.
//
// The mesh job reports from its worker thread (caption, position); what it reports is
// written out by tick(), which a ProgressTicker calls every tenth of a second from a thread
// of its own, so a phase that reports rarely is still shown on time. Both sides take the
// one lock of the object; the writer is called under it, never from the worker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/progress.h"

namespace quav {

class ConsoleProgress : public Progress {
public:
    using Clock = std::chrono::steady_clock;

    // `write` receives the text to show, pieces of lines included (it must not throw);
    // `terminal` chooses the rewritten line; `now` is the clock (tests give their own). The
    // delay starts now.
    ConsoleProgress(std::function<void(std::string_view)> write, bool terminal,
                    std::function<Clock::time_point()> now = Clock::now,
                    Clock::duration delay = std::chrono::seconds(1));

    void caption(std::string_view text) override;
    void position(int percent) override;

    // Writes what has changed since the last call, once the delay has passed.
    void tick();
    // The job has ended: a terminal line that was shown is ended with a line break. Nothing
    // is written afterwards.
    void finish();

private:
    std::string lineText() const;

    std::mutex mutex_;
    const std::function<void(std::string_view)> write_;
    const bool terminal_;
    const std::function<Clock::time_point()> now_;
    const Clock::time_point showFrom_;
    std::string caption_;
    int position_ = 0;
    bool changed_ = false;       // caption or position since the last line written
    bool newPhase_ = true;       // caption since the last line written
    std::size_t shownLength_ = 0;  // terminal: length of the line on screen
    bool shown_ = false;
    bool finished_ = false;
};

// Calls progress.tick() every tenth of a second on a thread of its own while it lives; its
// destructor ticks once more and calls finish(). `progress` must outlive it.
class ProgressTicker {
public:
    explicit ProgressTicker(ConsoleProgress& progress);
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

private:
    ConsoleProgress& progress_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace quav
