// The execution monitor's run of one job, without a window.
//
// The monitor (TForm25) is a view of the screen kept here: the caption, the figures of
// the run (time, Newton iteration, largest Newton error), the status line, the state
// label, which buttons work, and the watch list (every state variable at the first,
// middle and last job node). The run itself is the run controller's (runner/): show
// opens it (fresh zeroed work area, the run event that refuses a second run of the job
// anywhere) and starts its watcher and worker.
//
// Threads. The controller reports on its own threads; MonitorRun turns each report into
// a task handed to `post`, which the window runs on its own thread in the order posted,
// and which must never wait for that thread. The work area is read only on the
// controller's threads, while it is certain to exist (the watch cells are read there,
// when the watch list shows, and once more at the end of the run, whether it shows or
// not), so nothing on the window's side can touch it after close has freed it. A watch
// list opened after the run has ended shows the values read at its end. Refreshes are coalesced: while one is waiting to be shown, a newer one
// replaces it, so a slow window never builds a queue behind a fast solver. The end of a
// run is posted after every refresh of that run and always wins: a refresh that arrives
// after it changes nothing, so the screen ends on "Finished" and the final figures.
// What the run's own log could not take (its reason: a FIFO whose reader went, a full
// device) is shown in a message at the end, since the log, where a user would look, lacks it.
#pragma once

#include "common/document.h"
#include "runner/runcontroller.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quav {

// What the show steps lay out from the document before the run starts.
struct MonitorLayout {
    std::string caption;                  // "Execution : NAME" or "Execution : Untitled"
    std::vector<std::string> rows;        // the state variables, in declaration order
    std::array<std::string, 3> columns;   // captions of the three location columns
    std::array<int, 3> nodes{-1, -1, -1};  // job nodes watched by the columns; -1: none
    int nvar = 0;                         // state variables of the document
};

// The layout for `doc`: job nodes are its grid points without the mesher's three
// enclosing points; the columns watch the first, middle (N/2) and last of N nodes and
// are captioned "%9.2E,%9.2E" (x, y) when both space switches are 1, "NAME=%10.3E" with
// x for x alone, with y otherwise while a switch is set; without a space coordinate the
// captions are empty and all three columns show node 0. A spatial document without job
// nodes watches none.
MonitorLayout monitorLayout(const Document& doc);

// The figures' texts: time "%14.7e", iteration in decimal, error "%12.5e", and the status
// line "Execution stopped by user action" once a stop was asked for, else
// "%d error(s), %d warning(s) [%d]" with the return code.
struct MonitorTexts {
    std::string time;
    std::string iteration;
    std::string error;
    std::string status;
};
MonitorTexts monitorTexts(const run::RunFigures& figures);

// A watch cell: "%12.5E", or "-" for a value the solver has not placed yet.
std::string watchCell(double value);

inline constexpr std::string_view kExecuting = "Executing ...";
inline constexpr std::string_view kFinished = "Finished";
inline constexpr std::string_view kAlreadyRunning = "Already in execution ?";
inline constexpr std::string_view kRunLockFailed = "Run lock failed: ";
inline constexpr std::string_view kNoWorkArea = "Not enough memory for the work area";
inline constexpr std::string_view kUnexpectedError = "unexpected error";

// Everything the window shows of a run.
struct MonitorScreen {
    std::string caption;
    std::string time;
    std::string iteration;
    std::string error;
    std::string status;
    std::string state;  // kExecuting, kFinished, or what an earlier run left
    bool stopEnabled = false;
    bool closeEnabled = true;
    std::vector<std::array<std::string, 3>> cells;  // per state variable
};

class MonitorRun : private run::RunObserver {
public:
    // Hands a task to the window's thread, to run there in the order posted; called on
    // the controller's threads, it must not wait for the window's thread.
    using Post = std::function<void(std::function<void()> task)>;

    // `kpmem`: work-area words (tests may pass less).
    MonitorRun(run::SolverBinding solver, Post post, int kpmem = run::kWorkAreaWords);
    ~MonitorRun() override;  // waits for a run still going
    MonitorRun(const MonitorRun&) = delete;
    MonitorRun& operator=(const MonitorRun&) = delete;

    enum class Start { Running, AlreadyRunning, LockFailed, NoMemory, RunFileRefused, NotStarted };

    // The show steps for the job `jobPath` of `doc`: lays out the screen, opens the run
    // and starts it. A refusal (the job runs elsewhere, its lock cannot be tried, no work
    // area, a file of the run that leads to a document or to the job) leaves Stop disabled
    // and Close enabled with the reason in the status line; no work area and a refused run
    // file also show a message. Threads that cannot start end the run at once
    // with return code 99 and "unexpected error". Window's thread only; the previous run
    // must be closed.
    Start show(const Document& doc, const std::string& jobPath);

    // Stop: asks the solver to end the run at its next check.
    void stop() { controller_.requestStop(); }
    // Whether the window may close: no run is going on.
    bool canClose() const { return screen_.closeEnabled; }
    // Close: waits for both threads, then frees the work area.
    void close() { controller_.close(); }

    // The watch list shows: the watch cells are read at every refresh (and not otherwise).
    // Opened after the end of the run, the cells show the values the run ended with.
    // Window's thread.
    void setWatching(bool on);
    bool watching() const { return watching_.load(); }

    const MonitorScreen& screen() const { return screen_; }
    // The screen shows the end of the run that the last show started (false after a
    // refusal, which started none).
    bool endShown() const { return ended_; }
    const MonitorLayout& layout() const { return layout_; }
    const run::RunController& controller() const { return controller_; }

    // Called on the window's thread after the screen changed (a refresh or the end).
    std::function<void()> changed;

private:
    // What a refresh carries from the controller's thread.
    struct Refresh {
        run::RunFigures figures;
        bool watched = false;  // the watch list showed: the cells take the values
        std::vector<std::array<double, 3>> values;  // read when watched, and at the end
    };
    // `always`: read the values even while the watch list is hidden.
    Refresh read(const run::RunFigures& figures, bool always = false) const;
    void apply(const Refresh& refresh);
    void showValues(const std::vector<std::array<double, 3>>& values);
    void applyPending(unsigned generation);
    void applyEnd(unsigned generation, const Refresh& refresh, const std::string& notes);

    // RunObserver, on the controller's threads.
    void update(const run::RunFigures& figures) override;
    void unexpectedError() override;
    void finished(const run::RunFigures& figures) override;

    Post post_;
    MonitorLayout layout_;
    MonitorScreen screen_;
    std::atomic<bool> watching_{false};
    // Counts runs; tasks of an earlier run are ignored. Written only while no run goes on.
    std::atomic<unsigned> generation_{0};
    bool ended_ = false;  // the end of the run has been shown (window's thread)
    std::vector<std::array<double, 3>> endValues_;  // the watch values at the end (window's thread)

    std::mutex pendingMutex_;
    std::optional<Refresh> pending_;  // the newest refresh not yet shown

    run::RunController controller_;  // last: its threads end before the rest goes
};

}  // namespace quav
