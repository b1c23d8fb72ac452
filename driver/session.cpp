#include "driver/session.h"

#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quav::driver {

namespace {

// Why the run could not write beside the job, where it makes its log, its scratch results
// and its restart file; empty when it can. A folder that takes no new file, or one of
// those files already there and unwritable (read-only, immutable, a folder of that name),
// would otherwise end the run with a bare code and no word of why: the run cannot report
// what it cannot write to its log. The probe is named like a temporary of the job's own
// writes, so one left by a killed driver is swept away with those.
std::string runFilesRefusal(const std::string& jobPath)
{
    std::string probe = platform::temporaryPrefix(jobPath) + "XXXXXX";
    int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return "cannot write " + platform::folderOf(jobPath) + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    // Written in place, or replaced by a rename that an immutable file refuses as well.
    for (const char* ext : {".LOG", ".Q$OUT", ".Q$ASC", ".Q$RST"}) {
        const std::string path = platform::changeExtension(jobPath, ext);
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        else if (errno != ENOENT) return "cannot write " + path + ": " + std::strerror(errno);
    }
    return {};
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

void DriverSession::close() { controller_.close(); }

void DriverSession::writeSummary(const std::string& path, int isolve, int nerr, int nwrn, int istop)
{
    std::string text = summaryLine(isolve, nerr, nwrn) + "\r\n";
    if (istop != 0) text += "(execution stopped by user action)\r\n";
    // A summary that cannot be written is no reason to fail the run: its figures are in
    // the exit status and the solver's log.
    platform::writeFileAtomic(path, text);
}

bool DriverSession::refuse(int code, const std::string& text)
{
    isolve_ = code;
    view_.message(text);
    writeSummary(platform::changeExtension(givenPath_, ".ERR"), code, 0, 0, 0);
    return false;
}

bool DriverSession::start(const std::optional<std::string>& argument)
{
    manualClose_ = 0;
    jobPath_.clear();
    clean_ = false;
    if (!argument || argument->empty()) return false;
    givenPath_ = platform::canonicalPath(*argument);

    const int type = CheckQVDFileType(givenPath_);
    if (type == FileUnreadable) return refuse(kFileNotFound, "File not found!");
    std::string job = givenPath_;
    bool writeJob = false;
    if (type == FileDescription) {
        const int d = LoadQVDFile(givenPath_, description_);
        if (d != DescriptionOk)
            return refuse(kDescriptionError + d, platform::format("Error in QVDFile (code:%d)", kDescriptionError + d));
        manualClose_ = description_.manualClose;
        job = description_.destination;
        writeJob = true;
    }

    switch (controller_.open(job)) {
    case run::RunController::Open::Ready: break;
    case run::RunController::Open::AlreadyRunning: return refuse(kAlreadyRunning, "Already in execution ?");
    case run::RunController::Open::LockFailed:
        return refuse(kLockFailed, "Run lock failed: " + controller_.lockFailure());
    case run::RunController::Open::NoMemory: return refuse(RunException, "unexpected error");
    }
    std::string why;
    if (writeJob && SaveTempFile(job, description_.job, &why)) {
        controller_.close();
        return refuse(kJobNotWritten, "Job file can not be written!\n" + why);
    }
    if (why = runFilesRefusal(job); !why.empty()) {
        controller_.close();
        return refuse(kFolderNotWritable, "Job folder can not be written!\n" + why);
    }
    jobPath_ = job;
    view_.caption("QVDriver : " + platform::fileNameOf(jobPath_));
    if (!controller_.start(this)) {
        // The controller has closed the run with return code 99.
        FinalProc(controller_.figures());
        return false;
    }
    return true;
}

void DriverSession::FinalProc(const run::RunFigures& f)
{
    isolve_ = f.isolve;
    if (jobPath_.empty()) return;
    const std::string path = platform::changeExtension(jobPath_, ".ERR");
    writeSummary(path, f.isolve, f.nerr, f.nwrn, f.istop);
    if (f.istop == 0 && f.isolve == RunOk && f.nerr + f.nwrn == 0) {
        platform::removeWrittenFile(path);
        clean_ = true;
    }
}

void DriverSession::finished(const run::RunFigures& figures)
{
    view_.indicator(false);
    FinalProc(figures);
    view_.finished(figures);
}

}  // namespace quav::driver
