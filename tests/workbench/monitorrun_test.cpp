// The execution monitor's run without a window: the layout of the watch list, the texts
// of the figures, and runs of a stand-in solver whose refreshes the test delivers as the
// window's thread would (in order, or late), with stops, refusals and failures.
#include "workbench/monitorrun.h"

#include "platform/namedevent.h"
#include "workbenchkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Allocations beyond 1 GB fail instead of ending the program, so a work area that cannot
// be had can be tested under the address sanitizer.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=1024"; }
#endif

namespace quav {
namespace {

namespace fs = std::filesystem;

// Three dummy points, then job nodes at x = 0, 0.25, ... (y = 10 x).
Document lineDocument(int nodes, int parmx, int parmy)
{
    Document doc;
    doc.g.PARMX = parmx;
    doc.g.PARMY = parmy;
    doc.g.named = true;
    doc.g.name = "line.QVS";
    doc.vnam[0] = {"u", "v"};
    doc.coordName = {"t", "s", "h"};
    doc.GP.resize(size_t(nodes) + 3);
    for (int k = 0; k < nodes; ++k) {
        doc.GP[size_t(k) + 3].x = 0.25 * k;
        doc.GP[size_t(k) + 3].y = 2.5 * k;
    }
    return doc;
}

TEST(MonitorLayout, CaptionsAndWatchedNodesFollowTheSpaceSwitches)
{
    const struct {
        const char* name;
        int nodes, parmx, parmy;
        std::array<int, 3> watched;
        std::array<const char*, 3> columns;
    } cases[] = {
        {"no space", 5, 0, 0, {0, 0, 0}, {"", "", ""}},
        {"along x", 5, 1, 0, {0, 2, 4}, {"s= 0.000E+00", "s= 5.000E-01", "s= 1.000E+00"}},
        {"along y", 4, 0, 1, {0, 2, 3}, {"h= 0.000E+00", "h= 5.000E+00", "h= 7.500E+00"}},
        {"x and y", 3, 1, 1, {0, 1, 2}, {" 0.00E+00, 0.00E+00", " 2.50E-01, 2.50E+00", " 5.00E-01, 5.00E+00"}},
        {"one node", 1, 1, 0, {0, 0, 0}, {"s= 0.000E+00", "s= 0.000E+00", "s= 0.000E+00"}},
        {"no job node", 0, 1, 0, {-1, -1, -1}, {"", "", ""}},
    };
    for (const auto& c : cases) {
        const MonitorLayout l = monitorLayout(lineDocument(c.nodes, c.parmx, c.parmy));
        EXPECT_EQ(l.nodes, c.watched) << c.name;
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(l.columns[i], c.columns[i]) << c.name << " column " << i;
        EXPECT_EQ(l.rows, (std::vector<std::string>{"u", "v"})) << c.name;
        EXPECT_EQ(l.caption, "Execution : line.QVS");
    }
    Document untitled;
    EXPECT_EQ(monitorLayout(untitled).caption, "Execution : Untitled");
}

TEST(MonitorTexts, ShowTheFiguresAndTheStopNotice)
{
    run::RunFigures f;
    f.tstep = 0.0125;
    f.istep = 3;
    f.maxError = 2.5e-7;
    f.nerr = 1;
    f.nwrn = 2;
    f.isolve = 10;
    MonitorTexts t = monitorTexts(f);
    EXPECT_EQ(t.time, " 1.2500000e-02");
    EXPECT_EQ(t.iteration, "3");
    EXPECT_EQ(t.error, " 2.50000e-07");
    EXPECT_EQ(t.status, "1 error(s), 2 warning(s) [10]");
    f.istop = 1;
    EXPECT_EQ(monitorTexts(f).status, "Execution stopped by user action");
    EXPECT_EQ(watchCell(-1.5), "-1.50000E+00");
    EXPECT_EQ(watchCell(std::nan("")), "-");
}

// What the stand-in solver does in a run.
struct Script {
    int signals = 3;
    bool waitForStop = false;
    bool throwAtEnd = false;
    int nvar = 2;
    std::string note;  // left on the run event, as a log that could not take its text leaves one
};
Script script;

// Newton errors at word 100, solution at word 200: variable v of node k is 10 k + v.
void standIn(QVSOLVER_ARGUMENTS)
{
    (void)jobPath, (void)pathLength, (void)kpmem, (void)iarray, (void)barray, (void)input, (void)rparm0;
    *iperro = 100;
    *ipphi1 = 200;
    iparm0[20] = script.nvar;
    rarray[100] = 1e-3;
    rarray[101] = 4e-3;
    for (int k = 0; k < 10; ++k)
        for (int v = 0; v < script.nvar; ++v) rarray[200 + k * script.nvar + v] = 10 * k + v;
    *nwrn = 1;
    for (int s = 1; s <= script.signals || (script.waitForStop && !*istop); ++s) {
        *tstep = 0.5 * s;
        *istep = s;
        quav::platform::quavSetRunEvent(*hEvent);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    *isolve = 7;
    if (!script.note.empty()) quav::platform::quavNoteRunEvent(*hEvent, script.note.c_str());
    if (script.throwAtEnd) throw std::runtime_error("solver failure");
    (void)iptime, (void)ipx, (void)ipy, (void)ipnrmx, (void)ipnrmy, (void)ipinp, (void)ipcons, (void)ipireg,
        (void)ipmcon, (void)ipmpjt, (void)ipixcn, (void)ipmequ, (void)ipphi0, (void)ipphi2, (void)ipsphi,
        (void)ipsph2, (void)ipcfx, (void)ipcfxx, (void)ipcfy, (void)ipcfyy, (void)ipcfxy, (void)ipdfdp, (void)ipf,
        (void)ipphi, (void)ipphx, (void)ipphy, (void)ippht, (void)ipphxx, (void)ipphyy, (void)ipphxy, (void)iptemp,
        (void)ipvar, (void)ipsphd, (void)ipfd, (void)ipprm, (void)ipncon, (void)ipixcf, (void)ipirow, (void)ipjcol,
        (void)ipp3xx, (void)ipp3yy, (void)ipp3xy, (void)ipfd2, (void)ipgrid1, (void)ipgdp1, (void)ipgrid2,
        (void)ipgdp2, (void)nerr;
}

class MonitorRunTest : public ::testing::Test {
protected:
    void SetUp() override { script = Script{}; }

    // The tasks posted for the window's thread, run here in the order given.
    void deliver(bool reversed = false)
    {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex);
            now.swap(tasks);
        }
        if (reversed) std::reverse(now.begin(), now.end());
        for (auto& task : now) task();
    }
    size_t posted()
    {
        std::lock_guard lock(mutex);
        return tasks.size();
    }
    // Waits for the run's threads, then delivers what they posted.
    void finish(bool reversed = false)
    {
        run.close();
        deliver(reversed);
    }

    testing::WorkbenchHome home;  // lock files of the run events
    testing::RecordingSink sink;
    Document doc = lineDocument(5, 1, 0);
    std::string job = home.file("line.Q$DAT");
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
    MonitorRun run{run::SolverBinding(&standIn),
                   [this](std::function<void()> task) {
                       std::lock_guard lock(mutex);
                       tasks.push_back(std::move(task));
                   },
                   100000};
};

TEST_F(MonitorRunTest, RunShowsItsFiguresAndEndsFinishedWithCloseEnabled)
{
    int changes = 0;
    run.changed = [&changes] { ++changes; };
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    EXPECT_EQ(run.screen().caption, "Execution : line.QVS");
    EXPECT_TRUE(run.screen().stopEnabled);
    EXPECT_FALSE(run.screen().closeEnabled);
    EXPECT_FALSE(run.canClose());
    EXPECT_EQ(run.screen().state, kExecuting);
    finish();
    const MonitorScreen& s = run.screen();
    EXPECT_EQ(s.state, kFinished);
    EXPECT_FALSE(s.stopEnabled);
    EXPECT_TRUE(s.closeEnabled);
    EXPECT_EQ(s.time, " 1.5000000e+00");
    EXPECT_EQ(s.iteration, "3");
    EXPECT_EQ(s.error, " 4.00000e-03");
    EXPECT_EQ(s.status, "0 error(s), 1 warning(s) [7]");
    EXPECT_GE(changes, 2);  // at least one refresh, then the end
    // The watch list was hidden: its cells never changed.
    for (const auto& row : s.cells) EXPECT_EQ(row, (std::array<std::string, 3>{"-", "-", "-"}));
}

TEST_F(MonitorRunTest, TheEndWinsOverARefreshThatArrivesAfterIt)
{
    script.signals = 1;
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    run.close();
    ASSERT_GE(posted(), 2u);
    deliver(/*reversed=*/true);  // the end first, the refresh of the run after it
    EXPECT_EQ(run.screen().state, kFinished);
    EXPECT_EQ(run.screen().status, "0 error(s), 1 warning(s) [7]");
    EXPECT_TRUE(run.screen().closeEnabled);
}

TEST_F(MonitorRunTest, WatchCellsAreReadOnlyWhileTheWatchListShows)
{
    run.setWatching(true);
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    finish();
    // Along x: nodes 0, 2 and 4 of five.
    EXPECT_EQ(run.screen().cells[0], (std::array<std::string, 3>{" 0.00000E+00", " 2.00000E+01", " 4.00000E+01"}));
    EXPECT_EQ(run.screen().cells[1], (std::array<std::string, 3>{" 1.00000E+00", " 2.10000E+01", " 4.10000E+01"}));

    // Without a space coordinate all three columns show node 0.
    doc = lineDocument(5, 0, 0);
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    EXPECT_EQ(run.screen().cells[1], (std::array<std::string, 3>{"-", "-", "-"}));  // fresh rows at the show
    finish();
    EXPECT_EQ(run.screen().cells[1], (std::array<std::string, 3>{" 1.00000E+00", " 1.00000E+00", " 1.00000E+00"}));
}

TEST_F(MonitorRunTest, AWatchListOpenedAfterTheEndShowsTheValuesTheRunEndedWith)
{
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    finish();
    EXPECT_EQ(run.screen().cells[0], (std::array<std::string, 3>{"-", "-", "-"})) << "hidden during the run";
    run.setWatching(true);
    EXPECT_EQ(run.screen().cells[0], (std::array<std::string, 3>{" 0.00000E+00", " 2.00000E+01", " 4.00000E+01"}));
    EXPECT_EQ(run.screen().cells[1], (std::array<std::string, 3>{" 1.00000E+00", " 2.10000E+01", " 4.10000E+01"}));

    // A refused run has no values to show: the cells stay as the show laid them out.
    run.setWatching(false);
    auto elsewhere = platform::RunEvent::create(run::runEventName(job));
    ASSERT_NE(elsewhere, nullptr);
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::AlreadyRunning);
    run.setWatching(true);
    EXPECT_EQ(run.screen().cells[1], (std::array<std::string, 3>{"-", "-", "-"}));
}

TEST_F(MonitorRunTest, StopEndsTheRunWithTheStopNotice)
{
    script.waitForStop = true;
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    for (int i = 0; i < 500 && posted() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    deliver();
    EXPECT_EQ(run.screen().state, kExecuting);
    run.stop();
    finish();
    EXPECT_EQ(run.screen().status, "Execution stopped by user action");
    EXPECT_EQ(run.screen().state, kFinished);
    EXPECT_FALSE(run.screen().stopEnabled);
    EXPECT_TRUE(run.screen().closeEnabled);
}

TEST_F(MonitorRunTest, ASecondRunOfTheJobIsRefusedUntilTheFirstHasEnded)
{
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    finish();
    {
        // The job runs elsewhere (another monitor or the batch driver) under another spelling.
        std::string upper = job;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        auto elsewhere = platform::RunEvent::create(run::runEventName(upper));
        ASSERT_NE(elsewhere, nullptr);
        EXPECT_EQ(run.show(doc, job), MonitorRun::Start::AlreadyRunning);
        EXPECT_EQ(run.screen().status, kAlreadyRunning);
        EXPECT_FALSE(run.screen().stopEnabled);
        EXPECT_TRUE(run.screen().closeEnabled);
        EXPECT_EQ(run.screen().state, kFinished);  // left as the last run left it
        EXPECT_EQ(run.screen().time, "");
        EXPECT_EQ(posted(), 0u);  // no thread started
    }
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    finish();
    EXPECT_EQ(run.screen().state, kFinished);
}

TEST_F(MonitorRunTest, ALockThatCannotBeTriedIsItsOwnRefusal)
{
    // The lock folder's place is taken by a plain file.
    testing::writeBytes(home.file("run/quav"), "");
    EXPECT_EQ(run.show(doc, job), MonitorRun::Start::LockFailed);
    EXPECT_EQ(run.screen().status.rfind(std::string(kRunLockFailed), 0), 0u) << run.screen().status;
    EXPECT_GT(run.screen().status.size(), kRunLockFailed.size());
    EXPECT_TRUE(run.screen().closeEnabled);
    EXPECT_FALSE(run.screen().stopEnabled);
}

// A file of the run that leads to a document would be written over: the run is refused
// before it opens, with the reason in a message and in the status line.
TEST_F(MonitorRunTest, ARunWhoseLogLeadsToADocumentOrItsJobIsRefusedBeforeItStarts)
{
    testing::writeBytes(home.file("keep.QVS"), "document");
    testing::writeBytes(job, "the job");
    const struct {
        const char* to;
        std::string why;
    } cases[] = {
        {"keep.QVS", "cannot write " + home.file("line.LOG") + ": it leads to the document " + home.file("keep.QVS") +
                         ", which only its own save writes"},
        {"line.Q$DAT", "cannot write " + home.file("line.LOG") + ": it is the file it is made from, " + job},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::filesystem::remove(home.file("line.LOG"));
        ASSERT_EQ(::symlink(c.to, home.file("line.LOG").c_str()), 0);
        sink.messages.clear();
        setMessageSink(&sink);
        EXPECT_EQ(run.show(doc, job), MonitorRun::Start::RunFileRefused);
        setMessageSink(nullptr);
        EXPECT_EQ(sink.messages, std::vector<std::string>{c.why});
        EXPECT_EQ(run.screen().status, c.why);
        EXPECT_TRUE(run.screen().closeEnabled);
        EXPECT_FALSE(run.screen().stopEnabled);
        EXPECT_EQ(posted(), 0u) << "no run started";
    }
    EXPECT_EQ(testing::readBytes(home.file("keep.QVS")), "document");
    EXPECT_EQ(testing::readBytes(job), "the job");
}

TEST_F(MonitorRunTest, AnExceptionInTheSolverIsReportedAndTheRunEnds)
{
    script.throwAtEnd = true;
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    finish();
    EXPECT_EQ(run.screen().status, "1 error(s), 1 warning(s) [99]");
    EXPECT_EQ(run.screen().state, kFinished);
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(kUnexpectedError)});
    EXPECT_EQ(sink.captions, std::vector<std::string>{"QUAV"});
}

TEST_F(MonitorRunTest, WhatTheLogCouldNotTakeIsShownAtTheEnd)
{
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    finish();
    EXPECT_TRUE(sink.messages.empty()) << "a run whose log took everything shows no message";

    script.note = "cannot write /a/line.LOG: No space left on device";
    ASSERT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    finish();
    EXPECT_EQ(run.screen().state, kFinished);
    EXPECT_EQ(sink.messages, std::vector<std::string>{script.note});
    EXPECT_EQ(sink.captions, std::vector<std::string>{"QUAV"});
}

TEST_F(MonitorRunTest, AWorkAreaThatCannotBeHadRefusesTheRun)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the address sanitizer's allocator can be made to refuse an allocation";
#endif
    MonitorRun big(run::SolverBinding(&standIn), [](std::function<void()>) {}, 400'000'000);  // 3.2 GB
    // The sanitizer warns of the refused allocation on standard error: not this test's output.
    const int savedError = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    const MonitorRun::Start start = big.show(doc, job);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    ::close(null);
    EXPECT_EQ(start, MonitorRun::Start::NoMemory);
    EXPECT_EQ(big.screen().status, kNoWorkArea);
    EXPECT_TRUE(big.screen().closeEnabled);
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(kNoWorkArea)});
    // The refusal kept nothing: the job can run at once.
    EXPECT_EQ(run.show(doc, job), MonitorRun::Start::Running);
    finish();
}

}  // namespace
}  // namespace quav
