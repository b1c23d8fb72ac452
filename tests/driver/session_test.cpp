// The driver's start, run and summary with a stand-in solver.
#include "driver/session.h"
#include "platform/files.h"
#include "standin.h"
#include "tests/support/files.h"
#include "tests/support/unwritable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace quav::driver {
namespace {

namespace fs = std::filesystem;
using testing::resetStandIn;
using testing::standInScript;

constexpr int kArea = 10000;

struct RecordingView : DriverView {
    std::mutex m;
    std::vector<std::string> messages, captions;
    std::vector<run::RunFigures> updates;
    int finishedCount = 0;
    void message(const std::string& text) override { messages.push_back(text); }
    void caption(const std::string& text) override { captions.push_back(text); }
    void update(const run::RunFigures& f) override
    {
        std::lock_guard lk(m);
        updates.push_back(f);
    }
    void finished(const run::RunFigures&) override
    {
        std::lock_guard lk(m);
        ++finishedCount;
    }
};

std::string fixture(const std::string& name) { return *platform::readFile(std::string(QUAV_TEST_DATA) + "/jobs/" + name); }

// Waits until `done` holds, for at most a minute (a bound for what must happen on a loaded
// machine, no measure).
void waitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done());
}

class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetStandIn();
        dir_ = tmp_.path();
        job_ = write("job.DAT", fixture("heat1d.DAT"));
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string read(const std::string& name) { return platform::readFile((dir_ / name).string()).value_or("<none>"); }
    // Runs the session to its end; false when the start was refused.
    bool runToEnd(DriverSession& s, const std::optional<std::string>& argument)
    {
        if (!s.start(argument)) return false;
        waitUntil([&] { return s.ended(); });
        s.close();
        return true;
    }
    quav::testing::TempFolder tmp_;
    fs::path dir_;
    std::string job_;
};

TEST_F(Session, CleanRunLeavesNoSummaryAndExitsWithZero)
{
    write("job.ERR", "an old summary");
    RecordingView view;
    DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
    ASSERT_TRUE(runToEnd(s, job_));
    EXPECT_EQ(standInScript().jobPath, job_);
    EXPECT_EQ(view.captions, (std::vector<std::string>{"QVDriver : job.DAT"}));
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(fs::exists(dir_ / "job.ERR"));
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_EQ(view.finishedCount, 1);
    ASSERT_FALSE(view.updates.empty());
    EXPECT_FALSE(view.updates.back().running);
    EXPECT_EQ(view.updates.back().istep, 3);
    EXPECT_EQ(view.updates.back().maxError, 2.5e-7);
}

TEST_F(Session, SummaryStaysAfterWarningsErrorsAndExceptions)
{
    const struct {
        const char* name;
        int nerr, nwrn, isolve;
        bool throws;
        const char* summary;
    } cases[] = {
        {"one warning", 0, 1, 0, false, "return code :  0,      0 error(s),      1 warning(s)\r\n"},
        {"solver error", 1, 0, 9, false, "return code :  9,      1 error(s),      0 warning(s)\r\n"},
        {"negative code", 0, 1, -4, false, "return code : -4,      0 error(s),      1 warning(s)\r\n"},
        {"exception", 2, 0, 0, true, "return code : 99,      3 error(s),      0 warning(s)\r\n"},
    };
    for (const auto& c : cases) {
        resetStandIn();
        standInScript().nerr = c.nerr;
        standInScript().nwrn = c.nwrn;
        standInScript().isolve = c.isolve;
        standInScript().throws = c.throws;
        RecordingView view;
        DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
        ASSERT_TRUE(runToEnd(s, job_)) << c.name;
        EXPECT_EQ(read("job.ERR"), c.summary) << c.name;
        EXPECT_EQ(s.exitStatus(), 1) << c.name;
        EXPECT_TRUE(view.messages.empty()) << c.name;  // the driver shows no message for these
    }
}

TEST_F(Session, StopKeepsATwoLineSummaryAndCancelsTheStatus)
{
    standInScript().waitForStop = true;
    RecordingView view;
    DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
    ASSERT_TRUE(s.start(job_));
    waitUntil([] { return standInScript().inside.load(); });
    EXPECT_TRUE(s.running());
    s.stop();
    waitUntil([&] { return s.ended(); });
    s.close();
    EXPECT_EQ(read("job.ERR"), "return code :  0,      0 error(s),      0 warning(s)\r\n"
                               "(execution stopped by user action)\r\n");
    EXPECT_EQ(UpdateCaptionTexts(view.updates.back()).status, "0 error(s), 0 warning(s) [0] (Canceled)");
    EXPECT_EQ(s.exitStatus(), 1);
}

TEST_F(Session, RefusedStartsShowTheirMessageAndLeaveASummary)
{
    write("empty.DAT", "");
    write("nodest.QVD", "$QVDRIVER\n$TEMPLATE job.DAT\n");
    write("badfolder.QVD", "$QVDRIVER\n$TEMPLATE job.DAT\n$DESTINATION no/such/folder/out.DAT\n");
    // A folder that is a plain file: no one can write there, root included.
    write("plain", "a file");
    write("filefolder.QVD", "$QVDRIVER\n$TEMPLATE job.DAT\n$DESTINATION plain/out.DAT\n");
    write("ontemplate.QVD", "$QVDRIVER\n$TEMPLATE job.DAT\n$DESTINATION job.DAT\n");
    fs::create_directory(dir_ / "afolder.DAT");
    write("ontofolder.QVD", "$QVDRIVER\n$TEMPLATE job.DAT\n$DESTINATION afolder.DAT\n");
    // Every code of the description's loader, each with the reason it stands for.
    write("square.DAT", fixture("square2d.DAT"));
    write("steady.DAT", fixture("steady0d.DAT"));
    const std::string variant = "$QVDRIVER\n$TEMPLATE job.DAT\n$DESTINATION out.DAT\n";
    write("badline.QVD", variant + "$DELT fast\n");
    write("onetime.QVD", variant + "$TIME\n0\n$END\n");
    write("gridopen.QVD", variant + "$GRID\n0 0.5 1\n1 0 1\n0 0\n10 10\n0.5 0\n$DELT 0.5\n");
    write("grid2d.QVD", "$QVDRIVER\n$TEMPLATE square.DAT\n$DESTINATION out.DAT\n$GRID\n0 1\n1 1\n0\n10\n0\n$END\n");
    write("timesteady.QVD", "$QVDRIVER\n$TEMPLATE steady.DAT\n$DESTINATION out.DAT\n$DELT 0.5\n");
    write("notemplate.QVD", "$QVDRIVER\n$DESTINATION out.DAT\n");
    write("notplate.QVD", "$QVDRIVER\n$TEMPLATE none.DAT\n$DESTINATION out.DAT\n");
    write("ontolog.QVD", "$QVDRIVER\n$TEMPLATE job.DAT\n$DESTINATION out.LOG\n");
    const std::string dir = dir_.string();
    const struct {
        const char* argument;
        std::string message;
        const char* summaryFile;
        int code;
    } cases[] = {
        {"missing.DAT", "File not found!\ncannot open " + dir + "/missing.DAT: No such file or directory", "missing.ERR",
         61},
        {"empty.DAT", "File not found!\n" + dir + "/empty.DAT is empty", "empty.ERR", 61},
        {"afolder.DAT", "File not found!\ncannot open " + dir + "/afolder.DAT: Is a directory", "afolder.ERR", 61},
        {"badline.QVD",
         "Error in QVDFile (code:51)\na line of " + dir + "/badline.QVD cannot be read or used: a value that is no "
         "number, an input the template does not have, a grid or output times that break their rules, or a block "
         "the file ends in",
         "badline.ERR", 51},
        {"onetime.QVD", "Error in QVDFile (code:52)\na $TIME block of " + dir + "/onetime.QVD holds fewer than two times",
         "onetime.ERR", 52},
        {"gridopen.QVD",
         "Error in QVDFile (code:53)\na $GRID block of " + dir +
             "/gridopen.QVD is not closed by $END right after its five data lines",
         "gridopen.ERR", 53},
        {"grid2d.QVD",
         "Error in QVDFile (code:54)\n" + dir + "/grid2d.QVD gives $GRID for the template " + dir +
             "/square.DAT, which is not one-dimensional",
         "grid2d.ERR", 54},
        {"timesteady.QVD",
         "Error in QVDFile (code:55)\n" + dir + "/timesteady.QVD gives a time keyword ($DELT, $OUTPUTINTERVAL, "
         "$AUTODELT or $TIME) for the template " + dir + "/steady.DAT, which has no time",
         "timesteady.ERR", 55},
        {"notemplate.QVD", "Error in QVDFile (code:56)\nthe second line of " + dir +
                               "/notemplate.QVD is not \"$TEMPLATE\" with a path",
         "notemplate.ERR", 56},
        {"notplate.QVD", "Error in QVDFile (code:57)\ncannot open " + dir + "/none.DAT: No such file or directory",
         "notplate.ERR", 57},
        {"nodest.QVD", "Error in QVDFile (code:58)\n" + dir + "/nodest.QVD names no $DESTINATION", "nodest.ERR", 58},
        {"ontemplate.QVD", "Error in QVDFile (code:59)\nthe destination " + dir + "/job.DAT is the template",
         "ontemplate.ERR", 59},
        {"ontolog.QVD", "Error in QVDFile (code:59)\nthe destination " + dir + "/out.LOG is one of the files of its own run",
         "ontolog.ERR", 59},
        {"badfolder.QVD", "Job folder can not be written!\ncannot write " + dir + "/no/such/folder/: No such file or directory",
         "badfolder.ERR", 65},
        {"filefolder.QVD", "Job folder can not be written!\ncannot write " + dir + "/plain/: Not a directory",
         "filefolder.ERR", 65},
        {"ontofolder.QVD", "Job file can not be written!\ncannot write " + dir + "/afolder.DAT: Is a directory",
         "ontofolder.ERR", 63},
    };
    for (const auto& c : cases) {
        RecordingView view;
        DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
        EXPECT_FALSE(s.start((dir_ / c.argument).string())) << c.argument;
        EXPECT_EQ(view.messages, (std::vector<std::string>{c.message})) << c.argument;
        // The summary file gives the message's reason too, where it has one (after its title).
        const size_t reason = c.message.find('\n');
        const std::string why = reason == std::string::npos ? "" : c.message.substr(reason + 1) + "\r\n";
        EXPECT_EQ(read(c.summaryFile), summaryLine(c.code, 0, 0) + "\r\n" + why) << c.argument;
        EXPECT_EQ(s.isolve(), c.code);
        EXPECT_EQ(s.exitStatus(), 1) << c.argument;
        EXPECT_TRUE(view.captions.empty()) << c.argument;
    }
    EXPECT_EQ(read("job.DAT"), fixture("heat1d.DAT"));  // the template was never overwritten
    EXPECT_TRUE(standInScript().jobPath.empty());        // no run started

    RecordingView view;
    DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
    EXPECT_FALSE(s.start(std::nullopt));
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(s.exitStatus(), 1);
}

// The run makes its log, its results and its restart file beside the job: a folder that
// takes no new file is refused before the run, with the reason.
TEST_F(Session, JobInAFolderThatCannotBeWrittenIsRefusedWithTheReason)
{
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    const std::string job = (locked / "job.DAT").string();
    std::ofstream(job, std::ios::binary) << fixture("heat1d.DAT");
    const std::string reason = quav::testing::makeUnwritable(locked);
    if (reason.empty()) GTEST_SKIP() << "no way to make a folder unwritable here";

    RecordingView view;
    DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
    const bool started = s.start(job);
    quav::testing::makeWritable(locked);
    EXPECT_FALSE(started);
    EXPECT_EQ(view.messages,
              (std::vector<std::string>{"Job folder can not be written!\ncannot write " + locked.string() + "/: " + reason}));
    EXPECT_EQ(s.isolve(), kFolderNotWritable);
    EXPECT_EQ(s.exitStatus(), 1);
    EXPECT_TRUE(standInScript().jobPath.empty());  // no run started
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);  // the job alone

    // Writable again: the job runs.
    RecordingView again;
    DriverSession t(run::SolverBinding(&testing::standInSolver), again, kArea);
    EXPECT_TRUE(runToEnd(t, job));
    EXPECT_TRUE(again.messages.empty());
}

// What the run writes beside its job decides whether it can start: its log only when
// the job asks for one (IPRN), its plain-text results only when it asks for them, and
// only what it opens in place must take writing where it is; the restart file, and the
// results of a run that carries on earlier ones, are made anew and renamed, for which the
// folder suffices. A log that cannot be written is refused, since the run could not say
// why it failed; so is a result file in place that cannot be.
TEST_F(Session, RefusesOnlyFilesTheRunWritesInPlaceThatCannotBe)
{
    const std::string header = "0, 100, 2, 1, 1";  // RESTART, LMAX, IPRT, IPRN, plain-text results
    const std::string job = (dir_ / "job.DAT").string();
    const auto folderAt = [this](const char* name) {
        return [this, name] {
            fs::create_directory(dir_ / name);  // refused to writing by every user, on every file system
            return std::string(std::strerror(EISDIR));
        };
    };
    const auto unwritableAt = [this](const char* name) {
        return [this, name] {
            write(name, "an earlier run's\r\n");
            return quav::testing::makeUnwritable(dir_ / name);
        };
    };
    const struct {
        const char* name;
        const char* header;
        const char* file;
        std::function<std::string()> plant;  // the reason the file now refuses writing ("": cannot here)
        bool refused;
    } cases[] = {
        {"a log that is a folder", "0, 100, 2, 1, 1", "job.LOG", folderAt("job.LOG"), true},
        {"a log that cannot be written", "0, 100, 2, 1, 1", "job.LOG", unwritableAt("job.LOG"), true},
        {"a negative IPRN makes a log too", "0, 100, 2, -1, 1", "job.LOG", folderAt("job.LOG"), true},
        {"no log asked for", "0, 100, 2, 0, 1", "job.LOG", unwritableAt("job.LOG"), false},
        {"encoded results in place", "0, 100, 2, 1, 0", "job.Q$OUT", folderAt("job.Q$OUT"), true},
        {"plain-text results in place", "0, 100, 2, 1, 1", "job.Q$ASC", folderAt("job.Q$ASC"), true},
        {"no plain-text results asked for", "0, 100, 2, 1, 0", "job.Q$ASC", folderAt("job.Q$ASC"), false},
        {"plain-text switch other than 1", "0, 100, 2, 1, 2", "job.Q$ASC", folderAt("job.Q$ASC"), false},
        {"a restart scratch file is renamed over", "0, 100, 2, 1, 1", "job.Q$RST", unwritableAt("job.Q$RST"), false},
        {"carried-on results are made anew", "1, 100, 2, 1, 1", "job.Q$OUT", unwritableAt("job.Q$OUT"), false},
    };
    std::string notRun;  // rows this user or file system cannot set up
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = fixture("heat1d.DAT");
        text.replace(text.find(header), header.size(), c.header);
        write("job.DAT", text);
        const std::string reason = c.plant();
        if (reason.empty()) {
            notRun += std::string(c.name) + ": no way to make a file unwritable here; ";
        } else {
            resetStandIn();
            RecordingView view;
            DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
            const bool started = runToEnd(s, job);
            EXPECT_EQ(started, !c.refused);
            if (c.refused) {
                EXPECT_EQ(view.messages, (std::vector<std::string>{"Job folder can not be written!\ncannot write " +
                                                                   (dir_ / c.file).string() + ": " + reason}));
                EXPECT_EQ(s.isolve(), kFolderNotWritable);
                EXPECT_TRUE(standInScript().jobPath.empty());  // no run started
            } else {
                EXPECT_TRUE(view.messages.empty());
                EXPECT_EQ(s.exitStatus(), 0);
            }
        }
        if (fs::is_directory(dir_ / c.file)) {
            fs::remove(dir_ / c.file);
        } else if (fs::exists(dir_ / c.file)) {
            quav::testing::makeWritable(dir_ / c.file);
            EXPECT_EQ(read(c.file), "an earlier run's\r\n");  // looked at, not touched
            fs::remove(dir_ / c.file);
        }
        fs::remove(dir_ / "job.ERR");
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run: " << notRun;
}

// A description refused for its folder has written nothing: the job file of the run
// before stays as that run wrote it, beside that run's results.
TEST_F(Session, DescriptionRefusedForItsFolderLeavesItsDestinationAsItWas)
{
    write("earlier.DAT", "the job of the run before\r\n");
    fs::create_directory(dir_ / "earlier.LOG");
    write("variant.QVD", "$QVDRIVER\n$TEMPLATE job.DAT\n$DESTINATION earlier.DAT\n$DELT 0.005\n");
    RecordingView view;
    DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
    EXPECT_FALSE(s.start((dir_ / "variant.QVD").string()));
    EXPECT_EQ(s.isolve(), kFolderNotWritable);
    EXPECT_EQ(read("earlier.DAT"), "the job of the run before\r\n");
}

// After a failed run the view hears why: the error lines that end the log this run
// made, and the summary when it cannot be written to its file.
TEST_F(Session, FailedRunReportsTheLogsErrorsAndASummaryThatCannotBeWritten)
{
    const std::string log = "\xEF\xBB\xBFSOLVER for QUAV 2\r\n* [  1]   0.0E+00\r\n";
    const std::string errors = " ! E0008 !\r\n  job.Q$ASC could not be written completely (No space left on device)\r\n";
    const std::string summary9 = summaryLine(9, 1, 0);
    const struct {
        const char* name;
        const char* header;  // line 1 of the job
        std::string logText;
        bool summaryBlocked;
        int isolve, nerr;
        std::string report;  // empty: none
    } cases[] = {
        {"errors at the log's end", "0, 100, 2, 1, 1", log + errors, false, 8, 1,
         " ! E0008 !\n  job.Q$ASC could not be written completely (No space left on device)"},
        {"no errors in the log", "0, 100, 2, 1, 1", log + " ?  W0004  ?\r\n", false, 9, 1, ""},
        {"a log of an earlier run (no log asked for)", "0, 100, 2, 0, 1", log + errors, false, 8, 1, ""},
        {"a summary that cannot be written", "0, 100, 2, 0, 1", log, true, 9, 1,
         "Summary file can not be written!\ncannot write " + (dir_ / "job.ERR").string() + ": Is a directory\n" + summary9},
        {"both", "0, 100, 2, 1, 1", log + " ! E0009 !\r\n", true, 9, 1,
         " ! E0009 !\nSummary file can not be written!\ncannot write " + (dir_ / "job.ERR").string() +
             ": Is a directory\n" + summary9},
        {"a clean run", "0, 100, 2, 1, 1", log + errors, true, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = fixture("heat1d.DAT");
        text.replace(text.find("0, 100, 2, 1, 1"), 15, c.header);
        write("job.DAT", text);
        write("job.LOG", c.logText);  // the stand-in leaves the log as it finds it
        if (c.summaryBlocked) fs::create_directories(dir_ / "job.ERR" / "inside");
        resetStandIn();
        standInScript().isolve = c.isolve;
        standInScript().nerr = c.nerr;
        struct ReportingView : RecordingView {
            std::vector<std::string> reports;
            void failureReport(const std::string& text) override { reports.push_back(text); }
        } view;
        DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
        ASSERT_TRUE(runToEnd(s, job_));
        EXPECT_EQ(view.reports, c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report});
        fs::remove_all(dir_ / "job.ERR");
    }
}

// Every file of the folder with a hash of its bytes (links as what they lead to, folders
// passed over).
std::map<std::string, size_t> contents(const fs::path& dir)
{
    std::map<std::string, size_t> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            out[e.path().filename().string()] = std::hash<std::string>{}(quav::testing::readBytes(e.path()));
    return out;
}

// A run writes the files named like its job with another extension: any start that would
// write them while it goes on is refused, under any spelling, and writes nothing at all,
// neither a description's job nor a summary, which would be the running job's own.
TEST_F(Session, AStartThatWouldWriteTheFilesOfARunningJobIsRefusedAndWritesNothing)
{
    standInScript().waitForStop = true;
    RecordingView firstView;
    DriverSession first(run::SolverBinding(&testing::standInSolver), firstView, kArea);
    ASSERT_TRUE(first.start(job_));
    waitUntil([] { return standInScript().inside.load(); });

    write("job.Q$DAT", fixture("heat1d.DAT"));
    write("other.DAT", fixture("heat1d.DAT"));
    write("same.QVD", "$QVDRIVER\n$TEMPLATE other.DAT\n$DESTINATION job.DAT\n$LMAX 7\n");
    write("alike.QVD", "$QVDRIVER\n$TEMPLATE other.DAT\n$DESTINATION job.JOB\n$LMAX 7\n");
    write("job.QVD", "$QVDRIVER\n$TEMPLATE other.DAT\n");  // no destination: code 58
    fs::create_directory_symlink(dir_, dir_ / "link");
    const std::string busy = "Summary file not written: " + (dir_ / "job.ERR").string() +
                             " is one of the files of a run in execution\n";
    const struct {
        const char* name;
        std::string argument;
        std::string message;
    } cases[] = {
        {"the running job", job_, "Already in execution ?"},
        {"the job of its document, beside it", (dir_ / "job.Q$DAT").string(), "Already in execution ?"},
        {"the job through a link to its folder", (dir_ / "link/sub/../job.DAT").string(), "Already in execution ?"},
        {"a description whose destination is the job", (dir_ / "same.QVD").string(), "Already in execution ?"},
        {"a description whose destination has the job's name", (dir_ / "alike.QVD").string(),
         "Already in execution ?"},
        {"a refused description whose summary is the job's", (dir_ / "job.QVD").string(),
         "Error in QVDFile (code:58)\n" + (dir_ / "job.QVD").string() + " names no $DESTINATION\n" + busy +
             summaryLine(58, 0, 0)},
    };
    fs::create_directory(dir_ / "sub");
    const auto before = contents(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingView view;
        DriverSession second(run::SolverBinding(&testing::standInSolver), view, kArea);
        const bool started = second.start(c.argument);
        EXPECT_FALSE(started);
        if (started) second.stop();  // the stand-in runs until stopped
        EXPECT_EQ(second.exitStatus(), 1);
        EXPECT_EQ(view.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(contents(dir_), before);
    }

    EXPECT_TRUE(first.running());
    first.stop();
    waitUntil([&] { return first.ended(); });
    first.close();
    EXPECT_NE(read("job.ERR").find("(execution stopped by user action)"), std::string::npos);

    // Once the run has ended, the same files are free for the next.
    resetStandIn();
    RecordingView view;
    DriverSession next(run::SolverBinding(&testing::standInSolver), view, kArea);
    ASSERT_TRUE(runToEnd(next, (dir_ / "job.Q$DAT").string()));
    EXPECT_EQ(next.exitStatus(), 0);
}

TEST_F(Session, DescriptionWritesItsJobAndRunsIt)
{
    write("variant.QVD", "$QVDRIVER\n$TEMPLATE job.DAT\n$DESTINATION out.DAT\n$DELT 0.005\n$MANUALCLOSE 1\n");
    RecordingView view;
    DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
    ASSERT_TRUE(runToEnd(s, (dir_ / "variant.QVD").string()));
    EXPECT_EQ(s.manualClose(), 1);
    EXPECT_EQ(s.jobPath(), (dir_ / "out.DAT").string());
    EXPECT_EQ(standInScript().jobPath, s.jobPath());
    EXPECT_EQ(view.captions, (std::vector<std::string>{"QVDriver : out.DAT"}));
    std::string expected = fixture("heat1d.DAT");
    expected.replace(expected.find("1.00000000000000E-02"), 20, "5.00000000000000E-03");
    EXPECT_EQ(read("out.DAT"), expected);
    EXPECT_EQ(s.exitStatus(), 0);
}

TEST_F(Session, RelativeArgumentIsResolvedAgainstTheCurrentFolder)
{
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_);
    fs::create_directory(dir_ / "sub");
    RecordingView view;
    DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
    const bool started = runToEnd(s, std::string("./sub/../job.DAT"));
    fs::current_path(cwd);
    ASSERT_TRUE(started);
    EXPECT_EQ(s.jobPath(), job_);
    EXPECT_EQ(view.captions, (std::vector<std::string>{"QVDriver : job.DAT"}));
}

TEST(UpdateCaptionTexts, FormatsTheWindowTexts)
{
    run::RunFigures f;
    f.tstep = 0.0125;
    f.istep = 4;
    f.maxError = 1.5e-9;
    f.nerr = 1;
    f.nwrn = 2;
    f.isolve = 9;
    const ExecTexts t = UpdateCaptionTexts(f);
    EXPECT_EQ(t.time, " 1.2500000E-02");
    EXPECT_EQ(t.iteration, "4");
    EXPECT_EQ(t.error, " 1.50000E-09");
    EXPECT_EQ(t.status, "1 error(s), 2 warning(s) [9]");
    EXPECT_EQ(summaryLine(0, 0, 1), "return code :  0,      0 error(s),      1 warning(s)");
}

}  // namespace
}  // namespace quav::driver
