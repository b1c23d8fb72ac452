// QVSolver as its callers use it: bound by name from the built library, with a work area
// of 38,400,000 words.
#include "boundsolver.h"
#include "jobdata.h"
#include "platform/namedevent.h"
#include "tests/support/files.h"
#include "tests/support/targets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quav::solver::testing {
namespace {

namespace fs = std::filesystem;

// Offsets in argument order: 12 read from the job, 33 working arrays, 4 tables.
enum Cell { iptime = 0, ipx = 1, ipireg = 7, ipmequ = 11, ipphi0 = 12, ipphi1 = 13, ipprm = 35, iperro = 36,
            ipncon = 37, ipgrid1 = 45, ipgdp1 = 46 };

class Solver : public BoundSolver {
protected:
    static void SetUpTestSuite()
    {
        bindSolver("qvsolver_config");
        area_ = static_cast<double*>(std::calloc(kAreaWords, sizeof(double)));
        ASSERT_NE(area_, nullptr);
    }
    static void TearDownTestSuite()
    {
        std::free(area_);
        BoundSolver::TearDownTestSuite();
    }

    void SetUp() override
    {
        dir_ = tmp_.path();
    }

    // Writes the job text as JOB.Q$DAT in the test's folder.
    std::string writeJob(const std::string& text)
    {
        const std::string path = (dir_ / "JOB.Q$DAT").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    void run(const std::string& job, Cells& c) { call(job, area_, c); }

    bool exists(const char* name) const { return fs::exists(dir_ / name); }
    std::string text(const char* name) const { return readText(dir_ / name); }

    static std::string banner()
    {
        const int v = QUAV_VERSION_NUMBER;
        return "\xEF\xBB\xBFSOLVER for QUAV 2\r\nVersion " + std::to_string(v / 1000000) + "." +
               std::to_string(v / 10000 % 100) + "." + std::to_string(v / 100 % 100) + "(build" +
               std::to_string(v % 100) + ")\r\n\r\n";
    }

    static inline double* area_ = nullptr;
    quav::testing::TempFolder tmp_;
    fs::path dir_;
};

TEST_F(Solver, MissingJobReturnsOneAndWritesNothing)
{
    Cells c;
    run((dir_ / "NONE.Q$DAT").string(), c);
    EXPECT_EQ(c.isolve, 1);
    EXPECT_EQ(c.nerr, 1);
    EXPECT_EQ(c.nwrn, 0);
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(Solver, ReadsLaysOutAndLogsTheHeatJob)
{
    platform::RunEvent event;
    Cells c;
    c.hEvent = &event;
    const std::string job = writeJob(jobFixture("heat1d.DAT"));
    run(job, c);
    EXPECT_EQ(c.isolve, 0);
    EXPECT_EQ(c.nerr, 0);
    EXPECT_EQ(c.nwrn, 0);
    EXPECT_EQ(c.istep, 2);    // the last Newton solve took two iterations
    EXPECT_EQ(c.tstep, 0.1);  // and reached the end time
    // Job data end at word 47; 245 words of real arrays follow, then 68 words of
    // integers (7 nn + 2 kmatrx with kmatrx = 50): 360 words, 3 KB.
    const std::string log = text("JOB.LOG");
    EXPECT_TRUE(log.starts_with(banner() + "Information: 3 KB used.\r\n\r\nL=     1 (1.0000): ")) << log;
    EXPECT_TRUE(log.ends_with("\r\nJob finished normally.\r\n")) << log;
    EXPECT_TRUE(event.wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(event.notes().empty());  // the log took every line

    EXPECT_EQ(c.iparm0[18], 5);
    EXPECT_EQ(c.iparm0[20], 1);
    EXPECT_EQ(c.iparm0[29], 1);
    EXPECT_EQ(c.rparm0[7], 0.1);
    EXPECT_EQ(c.o[iptime], 0);
    EXPECT_EQ(c.o[ipx], 2);
    EXPECT_EQ(c.o[ipireg], 50);
    EXPECT_EQ(c.o[ipmequ], 336);
    EXPECT_EQ(c.o[ipgdp1], 78);
    EXPECT_EQ(c.o[ipgrid1], 79);
    EXPECT_EQ(c.o[ipphi0], 47);
    EXPECT_EQ(c.o[ipphi1], 52);
    EXPECT_EQ(c.o[ipncon], 2 * 292);
    EXPECT_EQ(area_[1], 0.1);  // the last output time, where iptime says

    // A clean run leaves its results under their final names only.
    EXPECT_FALSE(exists("JOB.Q$OUT"));
    EXPECT_FALSE(exists("JOB.Q$ASC"));
    EXPECT_FALSE(exists("JOB.Q$RST"));
    EXPECT_TRUE(exists("JOB.OUT"));
    EXPECT_TRUE(exists("JOB.QVO"));
    EXPECT_TRUE(text("JOB.RST").starts_with("QUAV RESTART FILE  1.00000000000000E-01     1     5     0     0\r\n"));
}

TEST_F(Solver, LayoutFillingTheAreaExactlyFits)
{
    const std::string job = writeJob(jobFixture("heat1d.DAT"));
    platform::RunEvent fitsEvent;
    Cells fits;
    fits.kpmem = 360;
    fits.hEvent = &fitsEvent;
    run(job, fits);
    EXPECT_EQ(fits.isolve, 0);
    EXPECT_EQ(fits.nerr, 0);
    EXPECT_TRUE(fitsEvent.wait(std::chrono::milliseconds(0)));

    platform::RunEvent shortEvent;
    Cells tooSmall;
    tooSmall.kpmem = 359;
    tooSmall.hEvent = &shortEvent;
    run(job, tooSmall);
    EXPECT_EQ(tooSmall.isolve, 3);
    EXPECT_EQ(tooSmall.nerr, 1);
    EXPECT_EQ(text("JOB.LOG"), banner() + "Information: 3 KB used.\r\n\r\n !  E0003  !  max area: 2 KB\r\n");
    // No signal and no working-array offsets: a watcher has nothing to follow outside the area.
    EXPECT_FALSE(shortEvent.wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(tooSmall.o[ipphi1], -7);
    EXPECT_EQ(tooSmall.o[ipx], 2);
    EXPECT_FALSE(exists("JOB.Q$OUT") && fs::file_size(dir_ / "JOB.Q$OUT") > 0);
}

TEST_F(Solver, HugeCountsEndWithE0003NotACrash)
{
    platform::RunEvent event;
    Cells c;
    c.hEvent = &event;
    run(writeJob(edited(jobFixture("heat1d.DAT"), "1, 1, 0, 1\r\n", "2000000000, 1, 0, 2000000000\r\n")), c);
    EXPECT_EQ(c.isolve, 3);
    EXPECT_EQ(c.nerr, 1);
    EXPECT_FALSE(event.wait(std::chrono::milliseconds(0)));
    EXPECT_NE(text("JOB.LOG").find(" !  E0003  !  max area: 300000 KB\r\n"), std::string::npos);
}

TEST_F(Solver, JobLargerThanTheAreaEndsWithE0002)
{
    Cells c;
    c.kpmem = 47;
    run(writeJob(jobFixture("heat1d.DAT")), c);
    EXPECT_EQ(c.isolve, 2);
    EXPECT_EQ(c.nerr, 1);
    EXPECT_EQ(text("JOB.LOG"),
              banner() + " !  E0002  !\r\n  the work area is too small for the code group Equation\r\n");
}

struct Broken {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* detail;
};

class UnreadableJobRun : public Solver, public ::testing::WithParamInterface<Broken> {};

TEST_P(UnreadableJobRun, EndsWithE0010AndSaysWhy)
{
    const Broken& b = GetParam();
    platform::RunEvent event;
    Cells c;
    c.hEvent = &event;
    run(writeJob(edited(jobFixture(b.file), b.from, b.to)), c);
    EXPECT_EQ(c.isolve, 10);
    EXPECT_EQ(c.nerr, 1);
    EXPECT_EQ(text("JOB.LOG"), banner() + " !  E0010  !\r\n  " + b.detail + "\r\n");
    EXPECT_FALSE(event.wait(std::chrono::milliseconds(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableJobRun,
    ::testing::Values(
        Broken{"BadItem", "heat1d.DAT", "2 /constant", "2x /constant", "unreadable item in the constants"},
        Broken{"NegativeCount", "heat1d.DAT", "1 /input", "-1 /input", "negative count in the inputs"},
        Broken{"UnknownOpcode", "heat1d.DAT", "  002 -002  006 -002  032", "  002 -002  006 -002  046",
               "code group equation, byte 5: unknown opcode 46"},
        Broken{"StoreBeyondEquations", "heat1d.DAT", "  006 -002  032  121  019 -002",
               "  006 -002  032  121  019 -003", "code group equation, byte 6: store into element 2 of a "
                                                "class with 1 elements"},
        Broken{"NeighbourOutside", "heat1d.DAT", "     5     4\r\n", "     5     9\r\n",
               "node list of node 5 names node 9"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Solver, CutTriangleTableEndsTheRunAfterTheLayout)
{
    platform::RunEvent event;
    Cells c;
    c.hEvent = &event;
    run(writeJob(edited(jobFixture("square2d.DAT"), "     4     1     5     1     3     0\r\n",
                        "     4     1     5     1     3\r\n")),
        c);
    EXPECT_EQ(c.isolve, 10);
    EXPECT_EQ(c.nerr, 1);
    EXPECT_EQ(text("JOB.LOG"),
              banner() + "Information: 4 KB used.\r\n\r\n !  E0010  !\r\n  unreadable item in the triangle table\r\n");
    EXPECT_TRUE(event.wait(std::chrono::milliseconds(0)));
}

TEST_F(Solver, TriangleNumberBeyondTheEncodingEndsTheRun)
{
    // 94^3 = 830584 does not fit three base-94 digits.
    Cells c;
    run(writeJob(edited(jobFixture("square2d.DAT"), "     4     1     5     1     3     0\r\n",
                        "     4     1     5     1     3 830584\r\n")),
        c);
    EXPECT_EQ(c.isolve, 8);
    EXPECT_EQ(c.nerr, 1);
    EXPECT_TRUE(text("JOB.LOG").ends_with(" ! E0008 !\r\n  a triangle number does not fit the encoded result file\r\n"))
        << text("JOB.LOG");
    // The header went out whole; no part of the triangle table did.
    EXPECT_EQ(text("JOB.Q$OUT").size() % 80, 0u);
    EXPECT_FALSE(exists("JOB.OUT"));
}

// A file of the run that cannot be written ends the run with the file and the reason in
// the log: the restart file, rewritten after every step, with E0008 as a result record
// that cannot be written; a result file that cannot even be made with E0099.
TEST_F(Solver, AFileTheRunCannotWriteEndsItWithWhichAndWhy)
{
    const struct {
        const char* name;
        const char* inTheWay;  // a folder that holds a file: nothing can write, replace or remove it
        int code;
        std::string told;
    } cases[] = {
        {"the restart file", "JOB.Q$RST", 8, " ! E0008 !\r\n  JOB.Q$RST could not be written (Is a directory)\r\n"},
        {"the encoded results", "JOB.Q$OUT", 99,
         " ! E0099 !\r\n  cannot create " + (dir_ / "JOB.Q$OUT").string() + ": Is a directory\r\n"},
    };
    for (const auto& c : cases) {
        for (const char* name : {"JOB.Q$RST", "JOB.Q$OUT", "JOB.Q$ASC"}) fs::remove_all(dir_ / name);
        fs::create_directories(dir_ / c.inTheWay / "kept");
        Cells cells;
        run(writeJob(jobFixture("heat1d.DAT")), cells);
        EXPECT_EQ(cells.isolve, c.code) << c.name;
        EXPECT_EQ(cells.nerr, 1) << c.name;
        EXPECT_TRUE(text("JOB.LOG").ends_with(c.told)) << c.name << "\n" << text("JOB.LOG");
        EXPECT_FALSE(exists("JOB.OUT")) << c.name;
    }
}

// A file of the run that leads to a document (its log, a result, a scratch file), or to
// the job itself, would be written over: the run ends with E0099 before it writes
// anything, whoever called it.
TEST_F(Solver, ARunWhoseFileLeadsToADocumentOrItsJobWritesNothing)
{
    for (const char* name : {"JOB.LOG", "JOB.OUT", "JOB.Q$ASC"}) {
        SCOPED_TRACE(name);
        std::ofstream(dir_ / "keep.QVS", std::ios::binary) << "document";
        fs::create_symlink("keep.QVS", dir_ / name);
        const std::string job = writeJob(jobFixture("heat1d.DAT"));
        Cells cells;
        run(job, cells);
        EXPECT_EQ(cells.isolve, 99);
        EXPECT_EQ(text("keep.QVS"), "document");
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"JOB.Q$DAT", name, "keep.QVS"}));
        fs::remove(dir_ / name);
    }
    const std::string job = writeJob(jobFixture("heat1d.DAT"));
    fs::create_symlink("JOB.Q$DAT", dir_ / "JOB.LOG");
    Cells cells;
    run(job, cells);
    EXPECT_EQ(cells.isolve, 99);
    EXPECT_EQ(text("JOB.Q$DAT"), jobFixture("heat1d.DAT"));
}

// A log that cannot take the run's text (a FIFO that nobody reads, or whose reader went; a
// full device) ends the run with its code, and the reason, naming the log and what the
// system said, is left on the run event, since the log cannot tell it. A reader that went
// never ends the calling program with SIGPIPE: this one keeps the signal's default action.
TEST_F(Solver, ALogThatCannotTakeItsTextLeavesTheReasonOnTheRunEvent)
{
    const fs::path log = dir_ / "JOB.LOG";
    const auto oldAction = std::signal(SIGPIPE, SIG_DFL);
    const struct {
        const char* name;
        std::function<std::thread()> plant;  // makes the log; a thread that reads it, if any
        int code;
        std::string note;
    } cases[] = {
        {"a FIFO that nobody reads",
         [&] {
             EXPECT_EQ(::mkfifo(log.c_str(), 0600), 0);
             return std::thread();
         },
         99, "cannot create " + log.string() + ": no program reads the FIFO"},
        {"a FIFO whose reader takes 100 bytes and goes",
         [&] {
             EXPECT_EQ(::mkfifo(log.c_str(), 0600), 0);
             // A reader from now on, in a pipe too small for the whole log.
             const int fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ::fcntl(fd, F_SETPIPE_SZ, 4096);
             return std::thread([fd] {
                 char buffer[100];
                 size_t got = 0;
                 while (got < sizeof buffer) {
                     pollfd ready{fd, POLLIN, 0};
                     if (::poll(&ready, 1, 60000) == 0) break;  // no writer came: a failed run
                     const ssize_t n = ::read(fd, buffer, sizeof buffer - got);
                     if (n == 0) break;
                     if (n > 0) got += size_t(n);
                 }
                 ::close(fd);
             });
         },
         8, "cannot write " + log.string() + ": Broken pipe"},
        {"a full device",
         [&] {
             quav::testing::plantDevice(dir_, "JOB.LOG", "/dev/full", S_IFCHR, 1, 7);
             return std::thread();
         },
         8, "cannot write " + log.string() + ": No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log);
        std::thread reader = c.plant();
        platform::RunEvent event;
        Cells cells;
        cells.hEvent = &event;
        run(writeJob(jobFixture("heat1d.DAT")), cells);
        if (reader.joinable()) reader.join();
        EXPECT_EQ(cells.isolve, c.code);
        EXPECT_EQ(cells.nerr, 1);
        EXPECT_EQ(event.notes(), std::vector<std::string>{c.note});
    }
    std::signal(SIGPIPE, oldAction);
}

TEST_F(Solver, LogLevelZeroLeavesAnOldLogAlone)
{
    std::ofstream(dir_ / "JOB.LOG", std::ios::binary) << "old";
    Cells c;
    c.kpmem = 359;
    run(writeJob(edited(jobFixture("heat1d.DAT"), "0, 100, 2, 1, 1", "0, 100, 2, 0, 1")), c);
    EXPECT_EQ(c.isolve, 3);
    EXPECT_EQ(c.nerr, 1);
    EXPECT_EQ(text("JOB.LOG"), "old");
}

TEST_F(Solver, NegativeLogLevelWritesOnlyTheBanner)
{
    Cells c;
    c.kpmem = 359;
    run(writeJob(edited(jobFixture("heat1d.DAT"), "0, 100, 2, 1, 1", "0, 100, 2, -1, 1")), c);
    EXPECT_EQ(c.isolve, 3);
    EXPECT_EQ(c.nerr, 1);
    EXPECT_EQ(text("JOB.LOG"), banner());
}

TEST_F(Solver, StopBeforeTheCallLeavesOnlyScratchFiles)
{
    Cells c;
    c.istop = 1;
    run(writeJob(jobFixture("square2d.DAT")), c);
    EXPECT_EQ(c.isolve, 0);
    EXPECT_EQ(c.nerr, 0);
    EXPECT_TRUE(exists("JOB.Q$OUT"));
    EXPECT_FALSE(exists("JOB.Q$ASC"));  // the square job asks for no ASCII results
    EXPECT_FALSE(exists("JOB.OUT"));
    EXPECT_EQ(text("JOB.LOG").find("Job finished normally."), std::string::npos);
}

TEST_F(Solver, InvalidParameterFileIsShownAndTheRunGoesOnUncounted)
{
    for (const char* prm : {"abc\r\n1 2\r\n", "", "-2\r\n"}) {
        std::ofstream(dir_ / "JOB.PRM", std::ios::binary) << prm;
        Cells c;
        run(writeJob(jobFixture("heat1d.DAT")), c);
        // An otherwise clean run: nothing counted, so its caller sees a clean run.
        EXPECT_EQ(c.isolve, 0) << prm;
        EXPECT_EQ(c.nerr, 0) << prm;
        EXPECT_EQ(c.nwrn, 0) << prm;
        EXPECT_TRUE(exists("JOB.OUT")) << prm;
        EXPECT_TRUE(text("JOB.LOG").starts_with(banner() +
                                                "Parameter file is invalid.\r\nInformation: 3 KB used.\r\n\r\nL="));
        EXPECT_EQ(c.o[iperro] - c.o[ipprm], 0);
    }
}

TEST_F(Solver, ParameterFileCountSizesItsLine)
{
    std::ofstream(dir_ / "JOB.PRM", std::ios::binary) << "3\r\n1 2 3\r\n";
    Cells c;
    run(writeJob(jobFixture("heat1d.DAT")), c);
    EXPECT_EQ(c.o[iperro] - c.o[ipprm], 3);
    // One line for eleven steps: the ten steps after it warn, and the run says so.
    EXPECT_EQ(c.isolve, -4);
    EXPECT_EQ(c.nerr, 0);
    EXPECT_EQ(c.nwrn, 10);
    EXPECT_NE(text("JOB.LOG").find(" ?  W0004  ?\r\n"), std::string::npos);
}

TEST_F(Solver, RunAfterAFailedRunStartsClean)
{
    Cells c;
    run(writeJob(edited(jobFixture("heat1d.DAT"), "1 /input", "-1 /input")), c);
    EXPECT_EQ(c.isolve, 10);
    EXPECT_EQ(c.nerr, 1);
    run(writeJob(jobFixture("heat1d.DAT")), c);
    EXPECT_EQ(c.isolve, 0);
    EXPECT_EQ(c.nerr, 0);
    EXPECT_TRUE(text("JOB.LOG").starts_with(banner() + "Information: 3 KB used.\r\n\r\nL="));
    EXPECT_TRUE(text("JOB.LOG").ends_with("Job finished normally.\r\n"));
}

TEST_F(Solver, ContinuedRunStartsFromThePreviousResults)
{
    // The state at t = 0.05 as an earlier run left it, and that run's encoded results.
    std::ofstream(dir_ / "JOB.RST", std::ios::binary)
        << "QUAV RESTART FILE  5.00000000000000E-02     1     5     0     0\r\n\r\n\r\n"
           "  0.00000000000000E+00  4.00000000000000E-01  5.00000000000000E-01  4.00000000000000E-01"
           "  0.00000000000000E+00\r\n";
    std::ofstream(dir_ / "JOB.OUT", std::ios::binary) << "earlier\r\n";
    Cells c;
    run(writeJob(edited(jobFixture("heat1d.DAT"), "0, 100, 2, 1, 1", "1, 100, 2, 1, 1")), c);
    EXPECT_EQ(c.isolve, 0);
    EXPECT_EQ(c.nerr, 0);
    // No header, no initial record: one record per step from 0.05 on, appended; t and
    // two values at five nodes take 88 digits, two lines.
    const std::string out = text("JOB.OUT");
    EXPECT_TRUE(out.starts_with("earlier\r\n")) << out;
    EXPECT_EQ(out.size(), 9 + 6 * 160u) << out;
    // No earlier plain-text results: the new file holds the records alone.
    EXPECT_TRUE(text("JOB.QVO").starts_with("  6.00000000000000E-02\r\n")) << text("JOB.QVO");
    EXPECT_TRUE(text("JOB.RST").starts_with("QUAV RESTART FILE  1.00000000000000E-01")) << text("JOB.RST");
}

TEST_F(Solver, RestartWithoutARestartFileEndsWithE0005)
{
    Cells c;
    run(writeJob(edited(jobFixture("heat1d.DAT"), "0, 100, 2, 1, 1", "1, 100, 2, 1, 1")), c);
    EXPECT_EQ(c.isolve, 5);
    EXPECT_EQ(c.nerr, 1);
    EXPECT_NE(text("JOB.LOG").find(" !  E0005  !\r\n  the restart file does not match this job or cannot be read\r\n"),
              std::string::npos);
    EXPECT_FALSE(exists("JOB.OUT"));
}

}  // namespace
}  // namespace quav::solver::testing
