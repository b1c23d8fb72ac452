/*
 * Runs CompileRun end to end on a small document in a temporary folder and checks what it leaves:
 * the compiled groups, the listing (Q$SYM), the error list (Q$ERR), the job file (Q$DAT), the run
 * log and the document's change level. runDocument builds a page set that compiles clean, and each
 * test changes one thing. RecordingProgress records every Progress report with its thread id under
 * a mutex, so the worker-thread test can check where the reports came from.
 */
#include "equations/compilerun.h"

#include "document/jobfile.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quav;
using Lines = std::vector<std::string>;

namespace {

using quav::testing::readBytes;
using quav::testing::TempFolder;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Records every report in order, with the thread it came from.
struct RecordingProgress : Progress {
    // Guards both vectors, because reports may arrive from a worker thread.
    std::mutex m;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    void add(std::string e)
    {
        std::lock_guard lock(m);
        events.push_back(std::move(e));
        threads.push_back(std::this_thread::get_id());
    }
    void position(int p) override { add("position " + std::to_string(p)); }
    void logLine(std::string_view line) override { add("log " + std::string(line)); }
    void enableOk(bool enabled) override { add(enabled ? "ok on" : "ok off"); }
};

// A problem in t and x: state variable u, sub variable s, temporary q, input k; a grid
// of three points on a line.
Document runDocument(const TempFolder& tmp)
{
    Document d;
    gReset(d);
    d.g.dir = tmp.dir();
    d.g.name = "heat.QVS";
    // A nonzero level lets the tests see it cleared to 0 when a job is written and kept when none
    // is.
    d.g.changeLevel = 2;
    d.g.PARMT = d.g.PARMX = 1;
    d.vnam[0] = {"u"};
    d.vnam[1] = {"s"};
    d.vnam[2] = {"k"};
    d.vnam[3] = {"q"};
    d.nv[0] = d.nv[1] = d.nv[2] = 1;
    d.ncv.inputs = 1;
    d.ncv.rows = {{1.5}};
    d.GP.resize(3);
    for (int i = 0; i < 3; ++i) {
        RGridPoint p;
        p.x = 0.5 * i;
        p.nbrs = i == 0 ? std::vector<int>{4, 5} : i == 1 ? std::vector<int>{3, 5} : std::vector<int>{3, 4};
        d.GP.push_back(p);
    }
    d.pages[Assume] = {"# start", "u = 1"};
    d.pages[SubVariable] = {"s = k*u"};
    // Initial has one local, a, and one %equ for the single unknown, so the equation count
    // matches.
    d.pages[Initial] = {"a = u - 1", "%equ: a"};
    d.pages[Equation] = {"%equ: u[t] - u[x,2]"};
    return d;
}

// Execute runs synchronously; with an empty jobPath the job lands as heat.Q$DAT in d.g.dir, as the
// tests expect.
CompileRunResult run(Document& d, Progress* p = nullptr, std::string jobPath = {})
{
    return CompileRun(d, p, std::move(jobPath)).Execute();
}

}  // namespace

TEST(CompileRun, CleanRunWritesTheListingsAndTheJob)
{
    TempFolder tmp;
    Document d = runDocument(tmp);
    // Leftovers of an earlier run are replaced or removed.
    std::ofstream(tmp.file("heat.Q$ERR")) << "old";
    // A stale local table, constant pool and code must all be replaced, and the old error file
    // removed.
    d.vt = {{"stale", 0}};
    d.ncv.constants = {99.0};
    d.equcode[Equation] = {1, 2, 3};

    RecordingProgress progress;
    const CompileRunResult r = run(d, &progress);
    EXPECT_EQ(r.errCount, 0);
    EXPECT_EQ(r.wrnCount, 0);
    EXPECT_TRUE(r.jobWritten);
    EXPECT_EQ(d.g.changeLevel, 0);
    // Goes to 1 here but stays 0 after a failed run, in step with the Local Variables statistic.
    EXPECT_EQ(d.nv[3], 1);
    EXPECT_EQ(d.vt.size(), 1u);
    EXPECT_FALSE(exists(tmp.file("heat.Q$ERR")));

    std::string job;
    ASSERT_EQ(jobFileText(d, job), JobOk);
    // The job file must hold exactly the text jobFileText makes from the compiled document.
    EXPECT_EQ(readBytes(tmp.file("heat.Q$DAT")), job);
    EXPECT_EQ(r.log, (Lines{"> Compiling ASSUME...", "> Completed", "> Compiling Sub Variable...", "> Completed",
                            "> Compiling Initial...", "> Completed", "> Compiling Equation...", "> Completed",
                            "> 0 error(s), 0 warning(s)", "> Creating data for Solver...", "> Completed"}));

    // Lines end in CRLF; each group has a heading, a column header, its statements and a blank
    // line, followed by the symbols and the statistics.
    EXPECT_EQ(readBytes(tmp.file("heat.Q$SYM")),
              "* EQUATION GROUP 1 : Assume\r\n"
              "___ISN@___PNT:__STATEMENT____________\r\n"
              "     1@000001:  # start\r\n"
              "     2@000001:  u = 1\r\n"
              "\r\n"
              "* EQUATION GROUP 2 : Sub Variable\r\n"
              "___ISN@___PNT:__STATEMENT____________\r\n"
              "     1@000001:  s = k*u\r\n"
              "\r\n"
              "* EQUATION GROUP 3 : Initial\r\n"
              "___ISN@___PNT:__STATEMENT____________\r\n"
              "     1@000001:  a = u - 1\r\n"
              "     2@000009:  %equ: a\r\n"
              "\r\n"
              "* EQUATION GROUP 4 : Equation\r\n"
              "___ISN@___PNT:__STATEMENT____________\r\n"
              "     1@000001:  %equ: u[t] - u[x,2]\r\n"
              "\r\n"
              "* SYMBOLS\r\n"
              "TYPE_________SCOPE_____No.___SYMBOL______\r\n"
              "Parameter-t  global          t\r\n"
              "Parameter-x  global          x\r\n"
              "Variable     global      1   u\r\n"
              "Sub Variable global      1   s\r\n"
              "Temporary    global      1   q\r\n"
              "Input        global      1   k\r\n"
              "Local        Initial     1   a\r\n"
              "\r\n"
              "* STATISTICS\r\n"
              "Variables       :      1\r\n"
              "Sub Variables   :      1\r\n"
              "Input           :      1\r\n"
              "Temporary       :      1\r\n"
              "Local Variables :      1\r\n"
              "Constants       :      2\r\n"
              "Equation buffer :     34\r\n");

    // The OK button is off first and on last; the position ends at 100.
    ASSERT_GE(progress.events.size(), 3u);
    EXPECT_EQ(progress.events.front(), "ok off");
    EXPECT_EQ(progress.events.back(), "ok on");
    EXPECT_EQ(progress.events[progress.events.size() - 2], "position 100");
}

TEST(CompileRun, TimeOffLeavesTheEquationGroupOut)
{
    TempFolder tmp;
    Document d = runDocument(tmp);
    d.g.PARMT = 0;
    // With t off the Equation group is skipped altogether: its uncompilable page gives no error
    // and its old code is cleared.
    d.pages[Equation] = {"this would not compile"};
    d.equcode[Equation] = {1, -1};
    RecordingProgress progress;
    const CompileRunResult r = run(d, &progress);
    EXPECT_TRUE(r.jobWritten);
    EXPECT_TRUE(d.equcode[Equation].empty());
    EXPECT_EQ(readBytes(tmp.file("heat.Q$SYM")).find("GROUP 4"), std::string::npos);
    // Three groups plus the job data each log one "> Completed".
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "> Completed"), 4);
    EXPECT_EQ(progress.events[progress.events.size() - 2], "position 100");
}

TEST(CompileRun, EmptyPagesGiveHeadingsOnly)
{
    TempFolder tmp;
    Document d = runDocument(tmp);
    // No unknowns, so empty Initial and Equation pages pass the equation-count check.
    d.nv[0] = 0;
    d.vnam[0].clear();
    for (auto& page : d.pages) page.clear();
    const CompileRunResult r = run(d);
    EXPECT_TRUE(r.jobWritten);
    const std::string sym = readBytes(tmp.file("heat.Q$SYM"));
    EXPECT_EQ(sym.substr(0, sym.find("* SYMBOLS")),
              "* EQUATION GROUP 1 : Assume\r\n___ISN@___PNT:__STATEMENT____________\r\n\r\n"
              "* EQUATION GROUP 2 : Sub Variable\r\n___ISN@___PNT:__STATEMENT____________\r\n\r\n"
              "* EQUATION GROUP 3 : Initial\r\n___ISN@___PNT:__STATEMENT____________\r\n\r\n"
              "* EQUATION GROUP 4 : Equation\r\n___ISN@___PNT:__STATEMENT____________\r\n\r\n");
}

TEST(CompileRun, WarningsKeepTheErrorListAndTheJob)
{
    TempFolder tmp;
    Document d = runDocument(tmp);
    d.pages[Initial] = {"a = u - b", "%equ: a"};
    const CompileRunResult r = run(d);
    EXPECT_EQ(r.errCount, 0);
    EXPECT_EQ(r.wrnCount, 1);
    EXPECT_TRUE(r.jobWritten);
    EXPECT_EQ(d.g.changeLevel, 0);
    // A warning alone still writes the job, and the error file holds the messages, a blank line
    // and the summary.
    EXPECT_EQ(readBytes(tmp.file("heat.Q$ERR")), "(W) Refer undefined variable :b\r\n\r\n0 error(s), 1 warning(s)\r\n");
}

TEST(CompileRun, AnErrorLeavesNoJob)
{
    TempFolder tmp;
    Document d = runDocument(tmp);
    // An old job is deleted when the run fails, not left behind.
    std::ofstream(tmp.file("heat.Q$DAT")) << "old job";
    d.pages[Equation] = {"u = 1", "%equ: u[t]"};
    const CompileRunResult r = run(d);
    EXPECT_EQ(r.errCount, 1);
    EXPECT_FALSE(r.jobWritten);
    EXPECT_FALSE(exists(tmp.file("heat.Q$DAT")));
    EXPECT_EQ(d.g.changeLevel, 2);
    EXPECT_EQ(d.nv[3], 0);
    // The statement text follows a blank line and comes before its message.
    EXPECT_EQ(readBytes(tmp.file("heat.Q$ERR")),
              "\r\nu = 1\r\n(E) Invalid assignment :u\r\n\r\n1 error(s), 0 warning(s)\r\n");
    const std::string sym = readBytes(tmp.file("heat.Q$SYM"));
    EXPECT_NE(sym.find("Local        Initial     1   a\r\n"), std::string::npos);
    EXPECT_NE(sym.find("Local Variables :      0\r\n"), std::string::npos);
    EXPECT_EQ(r.log.back(), "> 1 error(s), 0 warning(s)");
}

TEST(CompileRun, StatementMessagesKeepTheirLinesInTheErrorList)
{
    TempFolder tmp;
    Document d = runDocument(tmp);
    d.pages[Assume] = {"u = 1 + &", "  (2", "u = 2"};
    const CompileRunResult r = run(d);
    EXPECT_EQ(r.errCount, 1);
    EXPECT_EQ(readBytes(tmp.file("heat.Q$ERR")),
              "\r\nu = 1 + &\r\n  (2\r\n(E) Illegal equation (code:5)\r\n\r\n1 error(s), 0 warning(s)\r\n");
}

TEST(CompileRun, FailuresOfTheRunsOwnFilesAreErrors)
{
    // Each case breaks one of the run's own outputs. A file standing where the work folder must go
    // also stops the error list; the jobPath argument moves the job; clearing GP makes the job
    // text fail; a folder named Q$SYM blocks the listing.
    const struct {
        const char* name;
        void (*prepare)(const TempFolder&, Document&, std::string& jobPath);
        const char* message;
        bool errorFile;  // the error list could still be written
    } cases[] = {
        {"work folder cannot be created",
         [](const TempFolder& tmp, Document& d, std::string&) {
             std::ofstream(tmp.file("file")) << "x";
             d.g.dir = tmp.file("file/sub/");
         },
         "(E) Cannot create the work folder : ", false},
        {"job file cannot be written",
         [](const TempFolder& tmp, Document&, std::string& job) { job = tmp.file("missing/job.DAT"); },
         "(E) File I/O error : ", true},
        {"document cannot make a job",
         [](const TempFolder&, Document& d, std::string&) { d.GP.clear(); }, "(E) File I/O error : ", true},
        {"symbol list cannot be written",
         [](const TempFolder& tmp, Document&, std::string&) {
             std::filesystem::create_directory(tmp.file("heat.Q$SYM"));
         },
         "(E) Cannot write the file : ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        Document d = runDocument(tmp);
        std::string jobPath;
        c.prepare(tmp, d, jobPath);
        RecordingProgress progress;
        const CompileRunResult r = run(d, &progress, jobPath);
        EXPECT_EQ(r.errCount, 1);
        EXPECT_FALSE(r.jobWritten);
        EXPECT_EQ(d.g.changeLevel, 2);
        EXPECT_FALSE(exists(tmp.file("heat.Q$DAT")));
        const auto hasMessage = [&](const Lines& lines) {
            // rfind with position 0 checks that the line starts with the message.
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.rfind(c.message, 0) == 0; });
        };
        EXPECT_TRUE(hasMessage(r.log));
        EXPECT_TRUE(hasMessage(r.errorList));
        if (c.errorFile) {
            const std::string err = readBytes(tmp.file("heat.Q$ERR"));
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
            EXPECT_NE(err.find("\r\n\r\n1 error(s), 0 warning(s)\r\n"), std::string::npos) << err;
        }
        // Even after a failure, the OK button is turned back on last.
        EXPECT_EQ(progress.events.back(), "ok on");
    }
}

TEST(CompileRun, JobFailureIsLoggedAsFileIoError)
{
    TempFolder tmp;
    Document d = runDocument(tmp);
    const CompileRunResult r = run(d, nullptr, tmp.file("missing/job.DAT"));
    const auto at = std::find(r.log.begin(), r.log.end(), "> Creating data for Solver...");
    ASSERT_NE(at, r.log.end());
    ASSERT_NE(at + 1, r.log.end());
    // The log entry after the step is plain "File I/O error", with no "(E)" prefix.
    EXPECT_EQ(*(at + 1), "File I/O error");
}

TEST(CompileRun, OnAWorkerThread)
{
    TempFolder tmp;
    Document d = runDocument(tmp);
    RecordingProgress progress;
    CompileRunResult r;
    {
        CompileThread ec(d, &progress);
        // wait returns the result of the run the constructor started.
        r = ec.wait();
    }
    EXPECT_TRUE(r.jobWritten);
    EXPECT_TRUE(exists(tmp.file("heat.Q$DAT")));
    ASSERT_FALSE(progress.threads.empty());
    // Every report must come from a thread other than the test's.
    for (const auto& id : progress.threads) EXPECT_NE(id, std::this_thread::get_id());

    // A second run over the same document gives the same job.
    const std::string first = readBytes(tmp.file("heat.Q$DAT"));
    // Set back to 2 so the second run shows that it clears it again.
    d.g.changeLevel = 2;
    { CompileThread again(d, nullptr); }
    EXPECT_EQ(readBytes(tmp.file("heat.Q$DAT")), first);
    EXPECT_EQ(d.g.changeLevel, 0);
}
