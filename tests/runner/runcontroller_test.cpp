// The run protocol with stand-in solvers (exact control over signals, stops and throws)
// and once with the real library bound by name.
#include "runner/runcontroller.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace quav::run {
namespace {

namespace fs = std::filesystem;

constexpr int kSmallArea = 100000;

// What the stand-in solver does, set by each test before its run.
struct Script {
    int signals = 0;           // signals of the event, each after a step
    bool waitForStop = false;  // loop until the stop request
    bool throwAtEnd = false;
    bool placeArrays = true;  // false: ends after reading the job, as an unreadable job does
    int nvar = 2;
    double errors[2] = {3e-7, 5e-6};
    bool sawZeroArea = false;  // the area was all zero at the call
    bool sawInput = false;     // input == 1 and blocks zeroed
    std::string path;
};
Script script;

void standIn(QVSOLVER_ARGUMENTS)
{
    script.path = jobPath;
    script.sawZeroArea = true;
    for (int k = 0; k < *kpmem; ++k)
        if (rarray[k] != 0.0) script.sawZeroArea = false;
    script.sawInput = *input == 1 && iparm0[20] == 0 && rparm0[7] == 0.0 && *istop == 0;
    (void)iarray, (void)barray;
    iparm0[20] = script.nvar;
    rarray[0] = 0.25;  // the job's first output time
    if (!script.placeArrays) {
        platform::quavSetRunEvent(*hEvent);
        *isolve = 10;
        return;
    }
    // Offsets as a solver publishes them: the Newton errors at word 100, solution at 200.
    *iperro = 100;
    *ipphi1 = 200;
    iparm0[20] = script.nvar;
    for (int v = 0; v < script.nvar; ++v) rarray[100 + v] = script.errors[v];
    for (int k = 0; k < 10; ++k) rarray[200 + k] = 1000 + k;
    *nerr = 0;
    *nwrn = 1;
    for (int s = 1; s <= script.signals || (script.waitForStop && !*istop); ++s) {
        *tstep = 0.5 * s;
        *istep = s;
        platform::quavSetRunEvent(*hEvent);
        std::this_thread::sleep_for(std::chrono::milliseconds(script.waitForStop ? 5 : 1));
    }
    (void)iptime, (void)ipx, (void)ipy, (void)ipnrmx, (void)ipnrmy, (void)ipinp, (void)ipcons, (void)ipireg,
        (void)ipmcon, (void)ipmpjt, (void)ipixcn, (void)ipmequ, (void)ipphi0, (void)ipphi2, (void)ipsphi,
        (void)ipsph2, (void)ipcfx, (void)ipcfxx, (void)ipcfy, (void)ipcfyy, (void)ipcfxy, (void)ipdfdp, (void)ipf,
        (void)ipphi, (void)ipphx, (void)ipphy, (void)ippht, (void)ipphxx, (void)ipphyy, (void)ipphxy, (void)iptemp,
        (void)ipvar, (void)ipsphd, (void)ipfd, (void)ipprm, (void)ipncon, (void)ipixcf, (void)ipirow, (void)ipjcol,
        (void)ipp3xx, (void)ipp3yy, (void)ipp3xy, (void)ipfd2, (void)ipgrid1, (void)ipgdp1, (void)ipgrid2,
        (void)ipgdp2, (void)pathLength;
    *isolve = 7;
    // A stop leaves a stale value behind, as a run does.
    rarray[5] = 1.0;
    if (script.throwAtEnd) throw std::runtime_error("solver failure");
}

// Records every report with the thread it came on.
struct Recorder : RunObserver {
    std::mutex m;
    std::vector<RunFigures> updates;
    std::vector<std::string> order;
    RunFigures last;
    int unexpected = 0;
    void started() override { note("started"); }
    void update(const RunFigures& f) override
    {
        std::lock_guard lk(m);
        updates.push_back(f);
        order.push_back("update");
    }
    void unexpectedError() override { note("unexpected"), ++unexpected; }
    void finished(const RunFigures& f) override
    {
        std::lock_guard lk(m);
        last = f;
        order.push_back("finished");
    }
    void note(const char* what)
    {
        std::lock_guard lk(m);
        order.push_back(what);
    }
};

class RunControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        script = Script{};
        job_ = ::testing::TempDir() + "runner_job_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".DAT";
    }
    std::string job_;
};

TEST_F(RunControllerTest, RunsTheProtocolInOrderAndReportsTheFigures)
{
    script.signals = 5;
    Recorder rec;
    RunController rc(SolverBinding(&standIn), kSmallArea);
    ASSERT_EQ(rc.open(job_), RunController::Open::Ready);
    ASSERT_TRUE(rc.start(&rec));
    rc.wait();

    EXPECT_EQ(script.path, job_);
    EXPECT_TRUE(script.sawZeroArea);
    EXPECT_TRUE(script.sawInput);
    ASSERT_GE(rec.order.size(), 3u);
    EXPECT_EQ(rec.order.front(), "started");
    EXPECT_EQ(rec.order.back(), "finished");
    EXPECT_EQ(rec.order[rec.order.size() - 2], "update");  // the last refresh comes before the end
    ASSERT_FALSE(rec.updates.empty());
    const RunFigures& final = rec.updates.back();
    EXPECT_FALSE(final.running);
    EXPECT_EQ(final.istep, 5);
    EXPECT_DOUBLE_EQ(final.tstep, 2.5);
    EXPECT_DOUBLE_EQ(final.maxError, 5e-6);
    EXPECT_EQ(final.isolve, 7);
    EXPECT_EQ(final.nwrn, 1);
    EXPECT_FALSE(rec.last.running);
    EXPECT_TRUE(rc.ended());
    EXPECT_EQ(rc.value(2, 1, 2), 1005.0);  // node 2, variable 1 of 2: phi1 + 2*2 + 1
}

TEST_F(RunControllerTest, ErrorNeverBelowZeroAndReadsStayInsideTheArea)
{
    script.signals = 1;
    script.errors[0] = -4.0;
    script.errors[1] = -1.0;
    Recorder rec;
    RunController rc(SolverBinding(&standIn), kSmallArea);
    ASSERT_EQ(rc.open(job_), RunController::Open::Ready);
    ASSERT_TRUE(rc.start(&rec));
    rc.wait();
    EXPECT_EQ(rec.last.maxError, 0.0);
    EXPECT_TRUE(std::isnan(rc.value(kSmallArea, 0, 1)));  // past the end of the area
    EXPECT_TRUE(std::isnan(rc.value(0, 2, 2)));           // no such variable
    EXPECT_TRUE(std::isnan(rc.value(-1, 0, 2)));
    rc.close();
    EXPECT_TRUE(std::isnan(rc.value(0, 0, 2)));  // the area is gone
}

TEST_F(RunControllerTest, NoErrorOrValueIsShownBeforeTheSolverPlacesItsArrays)
{
    // The job is read (its variables counted, its times at word 0) but the run ends
    // before the work arrays get their offsets.
    script.placeArrays = false;
    Recorder rec;
    RunController rc(SolverBinding(&standIn), kSmallArea);
    ASSERT_EQ(rc.open(job_), RunController::Open::Ready);
    ASSERT_TRUE(rc.start(&rec));
    rc.wait();
    ASSERT_FALSE(rec.updates.empty());
    for (const RunFigures& f : rec.updates) EXPECT_EQ(f.maxError, 0.0);
    EXPECT_EQ(rec.last.maxError, 0.0);
    EXPECT_EQ(rec.last.isolve, 10);
    EXPECT_TRUE(std::isnan(rc.value(0, 0, 2)));
}

TEST_F(RunControllerTest, ExceptionBecomesCode99WithOneMoreError)
{
    script.throwAtEnd = true;
    Recorder rec;
    RunController rc(SolverBinding(&standIn), kSmallArea);
    ASSERT_EQ(rc.open(job_), RunController::Open::Ready);
    ASSERT_TRUE(rc.start(&rec));
    rc.wait();
    EXPECT_EQ(rec.last.isolve, 99);
    EXPECT_EQ(rec.last.nerr, 1);
    EXPECT_EQ(rec.unexpected, 1);
    EXPECT_EQ(rec.order.back(), "finished");
}

TEST_F(RunControllerTest, StopRequestEndsTheRun)
{
    script.waitForStop = true;
    Recorder rec;
    RunController rc(SolverBinding(&standIn), kSmallArea);
    ASSERT_EQ(rc.open(job_), RunController::Open::Ready);
    ASSERT_TRUE(rc.start(&rec));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(rc.running());
    rc.requestStop();
    rc.wait();
    EXPECT_EQ(rc.cells().istop, 1);
    EXPECT_EQ(rec.last.istop, 1);
    EXPECT_FALSE(rc.running());
}

TEST_F(RunControllerTest, SecondRunOfTheSameJobIsRefusedUntilTheFirstHasEnded)
{
    script.waitForStop = true;
    Recorder rec;
    RunController first(SolverBinding(&standIn), kSmallArea);
    ASSERT_EQ(first.open(job_), RunController::Open::Ready);
    ASSERT_TRUE(first.start(&rec));

    RunController second(SolverBinding(&standIn), kSmallArea);
    EXPECT_EQ(second.open(job_), RunController::Open::AlreadyRunning);
    // Another spelling of the same path names the same event.
    std::string upper = job_;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(second.open(upper), RunController::Open::AlreadyRunning);
    EXPECT_FALSE(second.start(&rec));

    first.requestStop();
    first.wait();
    // The event closes when the worker ends, before the first controller is closed.
    script.waitForStop = false;
    EXPECT_EQ(second.open(job_), RunController::Open::Ready);
    ASSERT_TRUE(second.start(nullptr));
    second.wait();
    EXPECT_TRUE(script.sawZeroArea);
}

TEST_F(RunControllerTest, EveryOpenStartsFromAZeroedArea)
{
    RunController rc(SolverBinding(&standIn), kSmallArea);
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(rc.open(job_), RunController::Open::Ready);
        ASSERT_TRUE(rc.start(nullptr));
        rc.wait();
        EXPECT_TRUE(script.sawZeroArea) << "run " << run;
        EXPECT_TRUE(script.sawInput) << "run " << run;
    }
}

TEST(RunEventName, IsTheJobWithoutItsExtensionUpperCasedWithBackslashesTurned)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/nonexistent-quav/job.dat", "/NONEXISTENT-QUAV/JOB"},
        {"/C:\\work\\Job.Q$DAT", "/C:/WORK/JOB"},
        // ä -> Ä, alpha -> Alpha
        {"/nonexistent-quav/\xc3\xa4rger/\xce\xb1.dat", "/NONEXISTENT-QUAV/\xc3\x84RGER/\xce\x91"},
        {"/nonexistent-quav/\xff.dat", "/NONEXISTENT-QUAV/\xff"},  // not UTF-8: kept
        {"/nonexistent-quav/a.b/job", "/NONEXISTENT-QUAV/A.B/JOB"},
        // No folder x: the kernel opens no job there, and the name is not taken back as text.
        {"/nonexistent-quav/./x/../job.a.DAT", "/NONEXISTENT-QUAV/X/../JOB.A"},
    };
    for (const auto& c : cases) EXPECT_EQ(runEventName(c.path), c.name) << c.path;
}

// The interactive program runs a document's job DOC.Q$DAT, the driver any job file; both
// open their runs here. Runs that write the same files (the job's folder and name with
// another extension) share one event, whoever starts them and however the job is spelled;
// runs that write other files do not.
TEST_F(RunControllerTest, RunsThatWriteTheSameFilesShareOneEvent)
{
    const fs::path dir = fs::path(::testing::TempDir()) / "runner_share";
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    fs::create_directory_symlink(dir, dir / "link");
    fs::create_directories(dir / "a/b");
    fs::create_directory_symlink(dir / "a/b", dir / "lnk");
    const struct {
        const char* name;
        fs::path job;
        bool shared;
    } cases[] = {
        {"the same job", dir / "doc.Q$DAT", true},
        {"a job file of the document's name", dir / "doc.DAT", true},
        {"another extension", dir / "doc.JOB", true},
        {"no extension", dir / "doc", true},
        {"through a link to the folder", dir / "link" / "doc.DAT", true},
        {"with a folder left again", dir / "sub" / ".." / "doc.DAT", true},
        // ".." after a link is taken in the folder the link leads to, as the kernel takes it.
        {"two levels up from a link to a/b", dir / "lnk" / ".." / ".." / "doc.DAT", true},
        {"one level up from a link to a/b, which is a", dir / "lnk" / ".." / "doc.DAT", false},
        {"other case, as a file system blind to case takes it", dir.string() + "/DOC.DAT", true},
        {"another name", dir / "doc2.DAT", false},
        {"a name that only begins alike", dir / "doc.x.DAT", false},
        {"the same name in another folder", dir / "sub" / "doc.DAT", false},
    };
    script.waitForStop = true;
    RunController monitor(SolverBinding(&standIn), kSmallArea);
    ASSERT_EQ(monitor.open((dir / "doc.Q$DAT").string()), RunController::Open::Ready);
    ASSERT_TRUE(monitor.start(nullptr));
    for (const auto& c : cases) {
        RunController driver(SolverBinding(&standIn), kSmallArea);
        EXPECT_EQ(driver.open(c.job.string()),
                  c.shared ? RunController::Open::AlreadyRunning : RunController::Open::Ready)
            << c.name;
    }
    monitor.requestStop();
    monitor.wait();
    fs::remove_all(dir);
}

TEST(SolverBinding, LoadsTheLibraryByNameAndReportsAMissingOne)
{
    std::string why;
    EXPECT_FALSE(SolverBinding::load("/nonexistent/libqvsolver.so", &why).bound());
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(SolverBinding::load(QUAV_LIB_DIR "/libqvsolver.so", &why).bound()) << why;
}

TEST(SolverBinding, RealSolverRunsAJobThroughTheController)
{
    const fs::path dir = fs::path(::testing::TempDir()) / "runner_real";
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    const quav::testing::EnvironmentGuard env("XDG_CONFIG_HOME", (dir / "config").string());
    fs::copy_file(fs::path(QUAV_TEST_DATA) / "jobs/heat1d.DAT", dir / "heat1d.DAT");
    std::string why;
    SolverBinding solver = SolverBinding::load(QUAV_LIB_DIR "/libqvsolver.so", &why);
    ASSERT_TRUE(solver.bound()) << why;

    Recorder rec;
    RunController rc(std::move(solver));
    ASSERT_EQ(rc.open((dir / "heat1d.DAT").string()), RunController::Open::Ready);
    ASSERT_TRUE(rc.start(&rec));
    rc.wait();
    EXPECT_EQ(rc.cells().isolve, 0);
    EXPECT_EQ(rc.cells().nerr, 0);
    EXPECT_EQ(rc.cells().iparm0[kParmNvar], 1);  // the job's one state variable
    EXPECT_FALSE(rec.updates.empty());
    std::ifstream log(dir / "heat1d.LOG");
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first, "\xef\xbb\xbfSOLVER for QUAV 2\r");
}

}  // namespace
}  // namespace quav::run
