// The run protocol shared by every caller of the solver.
//
// One run of a job goes through the same steps whichever window shows it (the batch
// driver's run window, its console form, or the interactive program's execution monitor):
//
//   open   allocate and zero the work area, zero the parameter blocks, set input = 1 and
//          the stop request to 0, and create the run event named after the files the job's
//          run writes, which refuses a second run writing them (of this job or of another
//          of its folder and name) in this process or any other;
//   start  start the watcher, then the worker;
//   worker call QVSolver with the run-call block; anything thrown becomes return code 99
//          with one more error; take the lines the solver left on the event for want of
//          a log that took them; clear the running flag; tell the watcher to end and
//          signal the event so it wakes for its last refresh; wait for the watcher; close
//          the event (a new run of the job may start from here on); report the end;
//   watch  until told to end: wait for the event, reset it, refresh; then refresh once more;
//   close  wait for both threads, then free the work area.
//
// The controller knows no window. It reports through RunObserver from its own threads;
// an observer never blocks on the thread that owns the controller (a window forwards the
// figures to its own thread with a queued call), so closing, which waits for the worker,
// can never deadlock. The refresh hands over a RunFigures value read from the cells at
// that moment, so a view never reads the work area itself and cannot read it after it has
// been freed.
//
// The cells are plain variables, written by the solver while the run goes on; the
// controller reads them through relaxed atomic views, so a reader sees whole values that
// may be a moment old. Work-area reads are bounds-checked against the capacity, since the
// offsets come from the running solver.
#pragma once

#include "platform/namedevent.h"
#include "runner/solverbinding.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quav::run {

// Capacity of the work area in 8-byte words (about 300 MB, zero pages until touched).
inline constexpr int kWorkAreaWords = 38'400'000;

// Positions of the offset cells a view reads, among the 49 in argument order.
inline constexpr int kCellPhi1 = 13;  // current solution, node-major: phi1 + node*nvar + variable
inline constexpr int kCellErro = 36;  // Newton error per variable
// Slot of the integer block that holds the job's number of state variables.
inline constexpr int kParmNvar = 20;

// The run-call block handed to QVSolver, in argument order.
struct RunCells {
    int kpmem = 0;
    std::array<int, 49> offsets{};  // iptime .. ipgdp2
    int input = 1;
    std::array<int, 100> iparm0{};
    std::array<double, 100> rparm0{};
    int nerr = 0;
    int nwrn = 0;
    int istep = 0;
    double tstep = 0.0;
    int istop = 0;
    void* hEvent = nullptr;
    int isolve = 0;
};

// What a run window shows, read from the cells at one moment.
struct RunFigures {
    double tstep = 0.0;
    int istep = 0;
    double maxError = 0.0;  // largest Newton error over the job's variables, never below 0
    int nerr = 0;
    int nwrn = 0;
    int isolve = 0;
    int istop = 0;
    bool running = false;  // false once the solver call has returned
};

// Hooks of one run, called on the controller's threads; none may block on the owner's thread.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // Worker, just before the solver call.
    virtual void started() {}
    // Watcher, after every signal of the event and once more at the end.
    virtual void update(const RunFigures& /*figures*/) {}
    // Worker, when the solver call threw (the cells already hold 99 and one more error).
    virtual void unexpectedError() {}
    // Worker, last: the watcher has ended and the event is closed.
    virtual void finished(const RunFigures& /*figures*/) {}
};

// The run event's name for a job. It stands for the files the run writes, each the job's
// path with its extension replaced (runfiles.h): the job's folder with its links resolved
// and the job's name without its extension, "\" as "/", upper-cased letter by letter (all
// of Unicode, not only a to z). So every job whose run would write the same files shares
// one event: doc.Q$DAT and doc.DAT, a.DAT and a.JOB, a folder reached through a link or
// spelled with "..", and on a file system blind to case, DOC.DAT and doc.dat.
std::string runEventName(std::string_view jobPath);

class RunController {
public:
    // `kpmem` is the work-area capacity in words (tests may pass less).
    explicit RunController(SolverBinding solver, int kpmem = kWorkAreaWords);
    ~RunController();  // closes
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    enum class Open { Ready, AlreadyRunning, LockFailed, NoMemory };
    // Prepares a run of `jobPath` (the path handed to the solver): fresh zeroed work area,
    // zeroed blocks, input 1, no stop request, and the run event. alreadyRunning: another
    // run that writes the same files holds the event; lockFailed: the event's lock cannot
    // be tried (lockFailure() says why); noMemory: no work area. On any of these nothing
    // is kept. A previous run must be closed first.
    Open open(const std::string& jobPath);
    // Why the last open ended with lockFailed.
    const std::string& lockFailure() const { return lockFailure_; }
    // Whether this controller holds the run event `name` (runEventName): from a ready open
    // until the run has ended. For the thread that opens and starts runs.
    bool holdsEvent(std::string_view name) const { return event_ && eventName_ == name; }

    // Starts the watcher and the worker of the opened run. `observer` (may be null) must
    // outlive the run, that is until wait() or close() has returned. False when the
    // threads cannot be started; the run is then closed with return code 99.
    bool start(RunObserver* observer);

    // Asks the solver to end the run at its next check (the stop request = 1).
    void requestStop();

    bool running() const { return running_.load(); }  // from start until the call returned
    bool ended() const { return ended_.load(); }      // the worker has done everything

    // Waits until both threads have ended.
    void wait();
    // Waits, then frees the work area. The cells keep their last values.
    void close();

    // The figures as a window shows them; zeros before open. The Newton error is 0 until
    // the solver has placed its arrays (the error array's offset is still 0 before that,
    // and word 0 holds the job's first output time).
    RunFigures figures() const;
    // Value of `variable` at job node `node` (both 0-based) of a job with `nvar` state
    // variables; NaN when that element lies outside the work area, or before the solver
    // has placed the solution, or when no work area is held.
    double value(int node, int variable, int nvar) const;

    // The lines the run could not put in its log (the reason a log FIFO or device did not
    // take it), as the solver left them on the run event; empty before the run has ended
    // (they are in place before RunObserver::finished), and after a run without such lines.
    const std::vector<std::string>& notes() const { return notes_; }
    // The notes one a line, for a message or the summary; empty without notes.
    std::string notesText() const;

    // The cells; stable once wait() has returned.
    const RunCells& cells() const { return cells_; }
    const std::string& jobPath() const { return jobPath_; }

private:
    void execute();  // the solver worker (RQVExec of the driver, TQVExec of the monitor)
    void watch();    // the progress watcher (TQVWatch)
    double readArea(long long index) const;

    SolverBinding solver_;
    int capacity_;
    std::string jobPath_;
    std::string eventName_;  // of the event held, while it is
    std::string lockFailure_;
    std::vector<std::string> notes_;  // of the run's event, taken when the solver call returned
    mutable RunCells cells_;  // written by the solver, read through atomic views
    double* area_ = nullptr;  // kpmem doubles from calloc
    std::unique_ptr<platform::RunEvent> event_;
    RunObserver* observer_ = nullptr;
    std::thread worker_;
    std::thread watcher_;
    std::atomic<bool> running_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> stopWatcher_{false};
};

}  // namespace quav::run
