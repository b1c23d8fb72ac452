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
    const std::string dir = dir_.string();
    const struct {
        const char* argument;
        std::string message;
        const char* summaryFile;
        int code;
    } cases[] = {
        {"missing.DAT", "File not found!", "missing.ERR", 61},
        {"empty.DAT", "File not found!", "empty.ERR", 61},
        {"nodest.QVD", "Error in QVDFile (code:58)", "nodest.ERR", 58},
        {"ontemplate.QVD", "Error in QVDFile (code:59)", "ontemplate.ERR", 59},
        {"badfolder.QVD",
         "Job file can not be written!\ncannot write " + dir + "/no/such/folder/out.DAT: No such file or directory",
         "badfolder.ERR", 63},
        {"filefolder.QVD", "Job file can not be written!\ncannot write " + dir + "/plain/out.DAT: Not a directory",
         "filefolder.ERR", 63},
    };
    for (const auto& c : cases) {
        RecordingView view;
        DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
        EXPECT_FALSE(s.start((dir_ / c.argument).string())) << c.argument;
        EXPECT_EQ(view.messages, (std::vector<std::string>{c.message})) << c.argument;
        EXPECT_EQ(read(c.summaryFile), summaryLine(c.code, 0, 0) + "\r\n") << c.argument;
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

// The run writes its log and scratch files in place: one of them already there and
// unwritable ends the run with a bare code, and the log that would say why is the very
// file that cannot be written. So it is refused before the run, with the file's reason.
TEST_F(Session, JobWhoseLogOrScratchFileCannotBeWrittenIsRefusedWithTheReason)
{
    const std::string job = (dir_ / "job.DAT").string();
    std::ofstream(job, std::ios::binary) << fixture("heat1d.DAT");
    const auto refusedFor = [&](const fs::path& path, const std::string& reason) {
        SCOPED_TRACE(path.filename().string());
        RecordingView view;
        DriverSession s(run::SolverBinding(&testing::standInSolver), view, kArea);
        EXPECT_FALSE(s.start(job));
        EXPECT_EQ(view.messages, (std::vector<std::string>{"Job folder can not be written!\ncannot write " +
                                                           path.string() + ": " + reason}));
        EXPECT_EQ(s.isolve(), kFolderNotWritable);
        EXPECT_TRUE(standInScript().jobPath.empty());  // no run started
    };

    const fs::path scratch = dir_ / "job.Q$OUT";
    fs::create_directory(scratch);  // refused to every user, on every file system
    refusedFor(scratch, std::strerror(EISDIR));
    fs::remove(scratch);

    const fs::path log = dir_ / "job.LOG";
    std::ofstream(log, std::ios::binary) << "the earlier run's log\r\n";
    const std::string reason = quav::testing::makeUnwritable(log);
    if (reason.empty()) GTEST_SKIP() << "not run: a log that cannot be written: no way to make a file unwritable here";
    refusedFor(log, reason);
    quav::testing::makeWritable(log);
    EXPECT_EQ(read("job.LOG"), "the earlier run's log\r\n");  // looked at, not touched
}

TEST_F(Session, SecondRunOfARunningJobIsRefusedAndTouchesNothing)
{
    standInScript().waitForStop = true;
    RecordingView firstView;
    DriverSession first(run::SolverBinding(&testing::standInSolver), firstView, kArea);
    ASSERT_TRUE(first.start(job_));
    waitUntil([] { return standInScript().inside.load(); });

    RecordingView secondView;
    DriverSession second(run::SolverBinding(&testing::standInSolver), secondView, kArea);
    EXPECT_FALSE(second.start(job_));
    EXPECT_EQ(secondView.messages, (std::vector<std::string>{"Already in execution ?"}));
    EXPECT_EQ(read("job.ERR"), summaryLine(62, 0, 0) + "\r\n");

    // A description whose destination is the running job: refused before it writes.
    write("same.QVD", "$QVDRIVER\n$TEMPLATE other.DAT\n$DESTINATION job.DAT\n$LMAX 7\n");
    write("other.DAT", fixture("heat1d.DAT"));
    RecordingView thirdView;
    DriverSession third(run::SolverBinding(&testing::standInSolver), thirdView, kArea);
    EXPECT_FALSE(third.start((dir_ / "same.QVD").string()));
    EXPECT_EQ(thirdView.messages, (std::vector<std::string>{"Already in execution ?"}));
    EXPECT_EQ(read("same.ERR"), summaryLine(62, 0, 0) + "\r\n");
    EXPECT_EQ(read("job.DAT"), fixture("heat1d.DAT"));

    EXPECT_TRUE(first.running());
    first.stop();
    waitUntil([&] { return first.ended(); });
    first.close();
    EXPECT_NE(read("job.ERR").find("(execution stopped by user action)"), std::string::npos);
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
