#include "driver/session.h"

#include "driver/codepage.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"
#include "runner/runfilegate.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quav::driver {

namespace {

// Which files a run of the job writes beside it, and how, as its header says.
struct RunFilePlan {
    bool log = false;         // IPRN nonzero: the log, rewritten in place
    bool results = false;     // the job reads through its output times: results follow
    bool ascii = false;       // the plain-text results as well (the switch is exactly 1)
    bool continuing = false;  // results carried on: their scratch files are removed and made anew
};

// `headerRead`: the job's header lines were read (the solver takes none of a header it
// cannot read whole, and then makes no file at all).
RunFilePlan planFor(const DriverJob& job, bool headerRead)
{
    RunFilePlan plan;
    if (!headerRead) return plan;
    plan.log = job.IPRN != 0;
    if (job.times.empty()) return plan;  // the run ends at its output times, before any result
    plan.results = true;
    plan.ascii = job.asciiOutput == 1;
    plan.continuing = job.RESTART > 0 && job.times.back() > job.TSTART;
    return plan;
}

// Why the run could not write beside the job; empty when it can. No name of the run may
// lead to a document: its run would write over it, so none of its files is written.
// Otherwise it looks only at what this run writes, in the way it writes it. Every run
// needs a folder that takes new files (its restart file is replaced by a rename, its
// results take their final names so); the log, when there is one, and the scratch
// results of a fresh run are opened in place, so one of them already there must take
// writing. A log that cannot be written would leave a run that fails without a word of
// why; what the run writes after its log is open, it reports there itself. Nothing is
// opened to ask: a FIFO's reader would take the question for the end of its input. The
// one exception is a log that is a FIFO: whether a program reads it is known only when it is
// opened, and the solver, meeting none, would end the run with no log left to say why. It is
// opened here and held (`heldLog`) until the run has ended, so that its reader never takes
// this open for the end of the log.
std::string runFilesRefusal(const std::string& jobPath, const RunFilePlan& plan, int& heldLog)
{
    if (std::string why = run::refusedRunFile(jobPath); !why.empty()) return why;
    if (!platform::canCreateBeside(jobPath)) return "cannot write " + platform::folderOf(jobPath) + ": " + std::strerror(errno);
    std::vector<const char*> inPlace;
    if (plan.log) inPlace.push_back(".LOG");
    if (plan.results && !plan.continuing) {
        inPlace.push_back(".Q$OUT");
        if (plan.ascii) inPlace.push_back(".Q$ASC");
    }
    for (const char* ext : inPlace) {
        const std::string path = platform::changeExtension(jobPath, ext);
        if (platform::writeRefusal(path) != 0) return "cannot write " + path + ": " + platform::failureReason();
    }
    if (plan.log) {
        const std::string log = platform::changeExtension(jobPath, ".LOG");
        struct stat st {};
        if (platform::ownOpenFile(log) < 0 && ::stat(log.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            heldLog = platform::openForWriting(log, true);
            if (heldLog < 0) return "cannot write " + log + ": " + platform::failureReason();
        }
    }
    return {};
}

// The error lines at the end of the solver's log: from its first error marker (" ! E0008 !",
// " !  E0010  !") on, CR LF ends dropped; empty when the log's end holds none (a clean
// or warned run, a log the disk did not take). Only the end is read: logs of value tables
// grow long, and a run's errors are its last lines. A log that went into a FIFO or device
// is not read back: that would wait for a writer forever, or take another program's bytes.
std::string closingErrors(const std::string& logPath)
{
    constexpr off_t kTail = 16384;
    const int fd = platform::openForReadingBack(logPath);
    if (fd < 0) return {};
    struct stat st {};
    const off_t size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    const off_t from = std::max<off_t>(0, size - kTail);
    std::string tail(size_t(size - from), '\0');
    size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, from + off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    tail.resize(got);
    std::vector<std::string> lines = platform::splitLines(tail);
    if (from > 0 && !lines.empty()) lines.erase(lines.begin());  // begun in its middle
    std::string out;
    bool inErrors = false;
    for (const std::string& line : lines) {
        inErrors = inErrors || line.starts_with(" ! E") || line.starts_with(" !  E");
        if (inErrors) out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

}  // namespace

ExecTexts UpdateCaptionTexts(const run::RunFigures& f)
{
    ExecTexts t;
    t.time = platform::format("%14.7E", f.tstep);
    t.iteration = std::to_string(f.istep);
    t.error = platform::format("%12.5E", f.maxError);
    t.status = platform::format("%d error(s), %d warning(s) [%d]", f.nerr, f.nwrn, f.isolve);
    if (f.istop != 0) t.status += " (Canceled)";
    return t;
}

std::string summaryLine(int isolve, int nerr, int nwrn)
{
    return platform::format("return code :%3d, %6d error(s), %6d warning(s)", isolve, nerr, nwrn);
}

DriverSession::DriverSession(run::SolverBinding solver, DriverView& view, int kpmem)
    : view_(view), controller_(std::move(solver), kpmem)
{
}

DriverSession::~DriverSession() { close(); }

void DriverSession::close()
{
    controller_.close();
    releaseLog();
}

bool DriverSession::writeSummary(const std::string& path, int isolve, int nerr, int nwrn, int istop,
                                 const std::string& message, std::string* text, std::string* why)
{
    std::string lines = summaryLine(isolve, nerr, nwrn) + "\n";
    if (istop != 0) lines += "(execution stopped by user action)\n";
    if (!message.empty()) lines += message + "\n";
    std::string bytes;
    for (const char ch : lines) bytes += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    if (text) *text = lines;
    if (platform::writeFileAtomicStatus(path, bytes) == platform::WriteStatus::Ok) return true;
    if (why) *why = "cannot write " + path + ": " + platform::failureReason();
    return false;
}

void DriverSession::releaseLog()
{
    if (const int fd = heldLog_.exchange(-1); fd >= 0) ::close(fd);
}

bool DriverSession::refuse(int code, const std::string& text, const std::string& reason)
{
    isolve_ = code;
    releaseLog();
    // Another run writes the files of this one, its summary among them; nor can a summary
    // go beside a given file that has no name.
    if (code == kAlreadyRunning || givenPath_.empty()) {
        view_.message(text);
        return false;
    }
    // The summary is named after the given file, which may itself be named so (d.ERR),
    // as may a description's template or destination: none of these is written over.
    const std::string path = platform::changeExtension(givenPath_, ".ERR");
    const auto unwritten = [&](const std::string& why) {
        view_.message(text + "\nSummary file not written: " + why + "\n" + summaryLine(code, 0, 0));
        return false;
    };
    for (const std::string& kept : {givenPath_, description_.templatePath, description_.destination})
        if (!kept.empty() && platform::sameFile(path, kept)) return unwritten("it would replace " + kept);
    // The summary is one of the files of the runs of its folder and name (a description's
    // differ from its job's): it is written only while none of them goes on. A lock that
    // cannot be tried keeps no run out, so it does not keep the summary out either.
    const std::string event = run::runEventName(givenPath_);
    std::unique_ptr<platform::RunEvent> own;
    if (!controller_.holdsEvent(event)) {
        std::string failure;
        own = platform::RunEvent::create(event, &failure);
        if (!own && failure.empty()) return unwritten(path + " is one of the files of a run in execution");
    }
    view_.message(text);
    // Whoever reads only the file learns why as well: the reason, which follows the
    // message's first line (the code names that one).
    const size_t titleEnd = text.find('\n');
    writeSummary(path, code, 0, 0, 0,
                 !reason.empty() || titleEnd == std::string::npos ? reason : text.substr(titleEnd + 1));
    return false;
}

bool DriverSession::start(const std::optional<std::string>& argument)
{
    manualClose_ = 0;
    jobPath_.clear();
    clean_ = false;
    abandoned_ = false;
    givenPath_.clear();
    description_ = JobDescription{};
    if (!argument || argument->empty()) return false;
    std::string unnamed;
    const std::optional<std::string> given = platform::checkedCanonicalPath(*argument, &unnamed);
    if (!given) return refuse(kFileNotFound, "File not found!\n" + unnamed);
    givenPath_ = *given;
    // "t.DAT/" is a folder's name: never the job t.DAT. Nothing is written beside it.
    if (platform::folderNameRefusal(givenPath_) != 0)
        return refuse(kFileNotFound, "File not found!\n" + givenPath_ + ": " + platform::failureReason());

    const int type = CheckQVDFileType(givenPath_);
    if (type == FileUnreadable) {
        const std::string why = noTextReason(givenPath_);
        return refuse(kFileNotFound, "File not found!" + (why.empty() ? std::string() : "\n" + why));
    }
    std::string job = givenPath_;
    bool writeJob = false;
    // A job that its run would destroy; a description's loader refuses such a
    // destination itself (code 9).
    if (type == FileJob) {
        if (const std::string file = runFileAt(job, job, false); !file.empty())
            return refuse(kJobIsRunFile,
                          "Job file would be overwritten by its own run!\nthe run writes " + file + ", which is the job file");
    }
    if (type == FileDescription) {
        const int d = LoadQVDFile(givenPath_, description_);
        if (d != DescriptionOk)
            return refuse(kDescriptionError + d, platform::format("Error in QVDFile (code:%d)", kDescriptionError + d) +
                                                     "\n" + loadFailureReason(d, givenPath_, description_));
        manualClose_ = description_.manualClose;
        job = description_.destination;
        writeJob = true;
        // The program's own output is no file to run: what the run read back there would
        // be whatever went to that stream before, and its folder (/dev/) is no job's home.
        if (const int fd = platform::ownOpenFile(job); fd >= 0)
            return refuse(kJobNotReadBack, "Job file can not be read back!\n" + job + " leads to descriptor " +
                                               std::to_string(fd) +
                                               " of this program, from which no run reads its job: none was written");
        // Nor is another program's open file (/proc/PID/fd/N): the job would replace the file
        // of the name its link shows, and the run, opening the link, would read the older one.
        if (const std::string link = platform::processLinkOnWay(job); !link.empty())
            return refuse(kJobNotReadBack, "Job file can not be read back!\n" + job + " leads to " + link +
                                               ", an open file of another program: the job would replace the file "
                                               "of the name it shows, and the run would read the older one there; "
                                               "none was written");
    }

    switch (controller_.open(job)) {
    case run::RunController::Open::Ready: break;
    case run::RunController::Open::AlreadyRunning: return refuse(kAlreadyRunning, "Already in execution ?");
    case run::RunController::Open::LockFailed: {
        // The message is its own reason: the summary repeats it.
        const std::string failed = "Run lock failed: " + controller_.lockFailure();
        return refuse(kLockFailed, failed, failed);
    }
    case run::RunController::Open::NoMemory: return refuse(RunException, "unexpected error");
    }
    // Checked before a description's job is written, so that a refused start leaves the
    // job file of an earlier run as it was.
    DriverJob header;
    const RunFilePlan plan = writeJob ? planFor(description_.job, true) : planFor(header, ReadJobHeader(job, header));
    int held = -1;
    std::string why = runFilesRefusal(job, plan, held);
    heldLog_ = held;
    if (!why.empty()) {
        controller_.close();
        return refuse(kFolderNotWritable, "Job folder can not be written!\n" + why);
    }
    if (writeJob && SaveTempFile(job, description_.job, &why)) {
        controller_.close();
        return refuse(kJobNotWritten, "Job file can not be written!\n" + why);
    }
    // A device or FIFO takes the job as any output, but gives nothing (or waits for a
    // writer) when the run reads it back.
    if (writeJob && !platform::fileExists(job)) {
        controller_.close();
        return refuse(kJobNotReadBack, "Job file can not be read back!\n" + job +
                                           " is no regular file: the job was written into it, and a run reads its job from a file");
    }
    jobPath_ = job;
    logged_ = plan.log;
    scratch_.clear();
    if (plan.results) {
        for (const char* ext : {".Q$OUT", ".Q$RST"}) scratch_.push_back(platform::changeExtension(job, ext));
        if (plan.ascii) scratch_.push_back(platform::changeExtension(job, ".Q$ASC"));
    }
    view_.caption("QVDriver : " + platform::fileNameOf(jobPath_));
    if (!controller_.start(this)) {
        // The controller has closed the run with return code 99.
        FinalProc(controller_.figures());
        return false;
    }
    return true;
}

void DriverSession::abandon()
{
    abandoned_ = true;
    stop();
}

void DriverSession::FinalProc(const run::RunFigures& f)
{
    isolve_ = f.isolve;
    releaseLog();
    if (jobPath_.empty()) return;
    // Partial results are kept for whoever stopped the run to look at; a run whose console
    // went away has nobody left to. A run that failed on its own keeps them: they may be
    // all there is of its results (one that could not take its final name).
    if (abandoned_ && f.istop != 0 && f.isolve == RunOk)
        for (const std::string& file : scratch_) platform::removeFile(file);
    const std::string path = platform::changeExtension(jobPath_, ".ERR");
    std::string text, why;
    if (f.istop == 0 && f.isolve == RunOk && f.nerr + f.nwrn == 0) {
        // A clean run leaves no summary: a stale one goes, a link to one as a link, and
        // what the link leads to is never written.
        const bool removed = platform::removeFile(path);
        const std::string removal = "cannot remove " + path + ": " + platform::failureReason();
        // What is there and is no file (a folder, a device, the program's own output)
        // tells no one of another run.
        if (removed || !platform::fileExists(path) || platform::ownOpenFile(path) >= 0) {
            clean_ = true;
            return;
        }
        // A summary that stays would tell whoever reads it of a run that is not this one
        // (or of a clean run, which leaves none): it says this run's as far as it can, and
        // the run does not end as a clean one.
        const bool written = writeSummary(path, f.isolve, f.nerr, f.nwrn, f.istop, {}, &text, &why);
        view_.failureReport(written ? "Summary file can not be removed!\n" + removal
                                    : "Summary file of an earlier run can not be replaced or removed!\n" + why + "\n" +
                                          removal);
        return;
    }
    // What the run's log could not take (a FIFO whose reader went, a full device) reaches
    // whoever started the run here alone: the summary gives it after its first lines.
    const std::string unlogged = controller_.notesText();
    const bool written = writeSummary(path, f.isolve, f.nerr, f.nwrn, f.istop, unlogged, &text, &why);
    // Only a log this run made: one of an earlier run is left untouched without IPRN.
    std::string report = logged_ ? closingErrors(platform::changeExtension(jobPath_, ".LOG")) : std::string();
    if (!unlogged.empty()) report += (report.empty() ? "" : "\n") + unlogged;
    if (!written) {
        // The run still ends with its exit status; whoever started it learns why there
        // is no summary, and what it would have said.
        text.pop_back();
        report += (report.empty() ? "" : "\n") + std::string("Summary file can not be written!\n") + why + "\n" + text;
    }
    if (!report.empty()) view_.failureReport(report);
}

void DriverSession::finished(const run::RunFigures& figures)
{
    view_.indicator(false);
    FinalProc(figures);
    view_.finished(figures);
}

}  // namespace quav::driver
