// One run of the batch driver, without any window.
//
// The start takes the command-line path, turns a job description into a job file, and
// hands the job to the run controller; the end writes the run summary. A window (or the
// console) is a DriverView over it: it shows the texts and forwards the button.
//
// Start, in order; every refusal ends the start, shows its message and leaves a summary
// file beside the given path (its extension replaced by ".ERR") with its return code and,
// on the lines after, the reason the message gives.
// A summary that would replace the given file, or a description's template or
// destination (d.ERR, say), is not written: its lines follow the message instead. So
// are they when a run of the summary's folder and name goes on (the summary is one of
// its files), and a refusal because of such a run (62) writes nothing at all.
//   no argument                                   nothing at all
//   a relative path while the current folder      61  "File not found!" and "the current
//   cannot be named (too long, removed)               folder cannot be named: <reason>";
//                                                     no summary
//   the file is missing, unreadable or empty      61  "File not found!" and the reason ("cannot
//                                                     open <path>: <reason>", "<path> is empty")
//   a job file that its own run would write       66  "Job file would be overwritten by its
//   over, rename over or remove (job.LOG, or a        own run!" and "the run writes <file>,
//   job.OUT that links to the job file)               which is the job file"
//   a description that does not load (code d)     50+d "Error in QVDFile (code:50+d)" and what
//                                                     the code stands for ("<description> names
//                                                     no $DESTINATION")
//   a run that writes the job's files goes on     62  "Already in execution ?"; nothing is
//   (of this job, or of another of its folder         written
//   and name: doc.DAT beside doc.Q$DAT)
//   the run lock cannot be tried                  64  "Run lock failed: " and the reason, on one
//                                                     line, which the summary repeats
//   no new file can be made in the job's folder,  65  "Job folder can not be written!" and
//   or a file there that this run opens for           "cannot write <folder or file>: <reason>"
//   writing in place cannot be (its log when
//   IPRN is nonzero, the scratch results of a
//   run that does not carry on earlier results)
//   the job file cannot be written                63  "Job file can not be written!" and
//                                                     "cannot write <job>: <reason>"
//   no memory for the work area                   99  "unexpected error"
// For a description the run event is taken and the folder checked before the job file is
// written, so a refused start never rewrites the file of a job, running or not.
//
// A console that goes away (abandon()) stops the run as the Stop button does; as nobody is
// left to read what the stopped run leaves, its scratch results go with it.
//
// The run summary (FinalProc) is the job path with ".ERR": "return code :%3d, %6d
// error(s), %6d warning(s)", and "(execution stopped by user action)" when stopped; then
// the lines the solver could not put in its log (the run controller's notes: "cannot write
// <log>: Broken pipe" for a log FIFO whose reader went), which are also reported. It is
// deleted again after a clean run (return code 0, no errors or warnings, not stopped),
// which is also the only outcome whose exit status is 0. A clean run whose summary file
// stays (one of an earlier run that can be neither replaced nor removed, say) would leave
// it beside fresh results: it says so and its exit status is 1.
#pragma once

#include "driver/qvdfile.h"
#include "runner/runcontroller.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace quav::driver {

// Return codes of refused starts.
inline constexpr int kFileNotFound = 61;
inline constexpr int kAlreadyRunning = 62;
inline constexpr int kJobNotWritten = 63;
inline constexpr int kLockFailed = 64;
inline constexpr int kFolderNotWritable = 65;
inline constexpr int kJobIsRunFile = 66;
inline constexpr int kJobNotReadBack = 67;  // a description's job went into a device or FIFO
inline constexpr int kDescriptionError = 50;  // + the loader's code

// The texts of the run window for one set of figures.
struct ExecTexts {
    std::string time;       // "%14.7E"
    std::string iteration;  // decimal
    std::string error;      // "%12.5E"
    std::string status;     // counts and return code, " (Canceled)" when stopped
};
ExecTexts UpdateCaptionTexts(const run::RunFigures& figures);

// The first summary line.
std::string summaryLine(int isolve, int nerr, int nwrn);

// What shows a run. message() and caption() come on the thread that calls start();
// the others on the controller's threads and must not block.
class DriverView {
public:
    virtual ~DriverView() = default;
    virtual void message(const std::string& text) = 0;
    virtual void caption(const std::string& /*text*/) {}
    virtual void indicator(bool /*on*/) {}
    virtual void update(const run::RunFigures& /*figures*/) {}
    // After the summary has been written.
    virtual void finished(const run::RunFigures& /*figures*/) {}
    // Before finished(), for a run that keeps its summary, the words on why, one a line:
    // the error lines the solver wrote at the end of its log (its marker, " ! E0008 !",
    // and the lines under it), when the log has them; the lines the log could not take
    // (why it lost text, "cannot write <log>: No space left on device"); and when the summary cannot be
    // written (a full disk), "Summary file can not be written!", "cannot write <path>:
    // <reason>" and the summary's lines, which else nothing would tell; and after a clean
    // run whose summary file cannot be removed, "Summary file can not be removed!" (of an
    // earlier run, when this run could not write it either) and the reasons. Not called
    // when there is none of these.
    virtual void failureReport(const std::string& /*text*/) {}
};

class DriverSession : private run::RunObserver {
public:
    // `kpmem`: work-area words (tests may pass less).
    DriverSession(run::SolverBinding solver, DriverView& view, int kpmem = run::kWorkAreaWords);
    ~DriverSession() override;
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    // The start steps for the command-line argument (none: nullopt). True when the run
    // has started; false when the start ended (exitStatus() is then 1).
    bool start(const std::optional<std::string>& argument);

    // Button1 "Stop": asks the solver to end the run.
    void stop() { controller_.requestStop(); }
    // Stops the run for a console that went away: as stop(), and when the run ends stopped
    // (without an error of its own) the scratch results it wrote (.Q$OUT, .Q$ASC, .Q$RST)
    // are removed before its summary is written. Any thread, any number of times.
    void abandon();
    // Waits until the worker has ended (the summary is complete), then frees the work area.
    void close();

    bool running() const { return controller_.running(); }
    bool ended() const { return controller_.ended(); }
    int manualClose() const { return manualClose_; }
    // 0 only after a clean run that left no summary; 1 after anything else.
    int exitStatus() const { return clean_ ? 0 : 1; }
    // Return code of the start or the run.
    int isolve() const { return isolve_.load(); }

    const std::string& givenPath() const { return givenPath_; }
    const std::string& jobPath() const { return jobPath_; }
    const run::RunController& controller() const { return controller_; }

private:
    // Ends a refused start with `code`: shows `text` and leaves the summary, whose lines
    // after the first give `reason`, or else the lines of `text` after its first.
    bool refuse(int code, const std::string& text, const std::string& reason = {});
    // False when the file cannot be written; `message` (a refusal's words) follows the
    // summary's lines, `text` receives its lines and `why` the reason ("cannot write
    // <path>: <reason>").
    bool writeSummary(const std::string& path, int isolve, int nerr, int nwrn, int istop, const std::string& message,
                      std::string* text = nullptr, std::string* why = nullptr);
    // Closes the log FIFO held open for the run, if any. Any thread, any number of times.
    void releaseLog();
    void FinalProc(const run::RunFigures& figures);

    // RunObserver
    void started() override { view_.indicator(true); }
    void update(const run::RunFigures& figures) override { view_.update(figures); }
    void finished(const run::RunFigures& figures) override;

    DriverView& view_;
    run::RunController controller_;
    std::string givenPath_;
    std::string jobPath_;
    JobDescription description_;
    int manualClose_ = 0;
    bool logged_ = false;  // the job's run makes a log (IPRN nonzero)
    std::atomic<int> heldLog_{-1};  // a log that is a FIFO, held open from the start to the run's end
    std::vector<std::string> scratch_;  // the scratch results the job's run writes
    std::atomic<bool> abandoned_{false};
    std::atomic<int> isolve_{0};
    std::atomic<bool> clean_{false};
};

}  // namespace quav::driver
