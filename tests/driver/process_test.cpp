// qvdriver as its users run it: a separate process without a display, with the real
// solver library.
#include "platform/files.h"
#include "platform/namedlock.h"
#include "platform/numfmt.h"
#include "runner/runcontroller.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/targets.h"
#include "tests/support/unnamedfolder.h"
#include "tests/support/unwritable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quav::testing::makeUnwritable;
using quav::testing::makeWritable;
using quav::testing::setImmutable;

std::string fixture(const std::string& name) { return *quav::platform::readFile(std::string(QUAV_TEST_DATA) + "/jobs/" + name); }

// The reason a description refused with code 51 gives.
std::string badLine(const fs::path& description)
{
    return "a line of " + description.string() + " cannot be read or used: a value that is no number, an input the "
           "template does not have, a grid or output times that break their rules, or a block the file ends in";
}

class Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = tmp_.path();
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        write("heat.DAT", fixture("heat1d.DAT"));
    }

    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) { return quav::platform::readFile((dir_ / name).string()).value_or("<none>"); }

    // Starts qvdriver in the test folder without a display; its output goes to
    // <tag>.stdout and <tag>.stderr there.
    // With `window` it shows its run window, on Qt's offscreen platform.
    pid_t spawn(const std::string& argument, const std::string& tag, std::optional<rlim_t> fileSizeLimit = {},
                bool window = false)
    {
        quav::testing::ProcessOptions options = programOptions(tag, window);
        options.fileSizeLimit = fileSizeLimit;
        return spawnWith(argument, options);
    }
    // How a program starts in the test folder: output to <tag>.stdout and <tag>.stderr
    // there, lock files of its own (so a test can look at them and plant what it needs),
    // and with `window` the run window on Qt's offscreen platform.
    quav::testing::ProcessOptions programOptions(const std::string& tag, bool window = false) const
    {
        quav::testing::ProcessOptions options = quav::testing::withoutDisplay(dir_.string(), (dir_ / "config").string());
        if (window) {
            options.environment["DISPLAY"] = ":0";
            options.environment["QT_QPA_PLATFORM"] = "offscreen";
        }
        options.stdoutFile = (dir_ / (tag + ".stdout")).string();
        options.stderrFile = (dir_ / (tag + ".stderr")).string();
        options.environment["XDG_RUNTIME_DIR"] = (dir_ / "run").string();
        return options;
    }
    pid_t spawnWith(const std::string& argument, const quav::testing::ProcessOptions& options)
    {
        const pid_t pid = quav::testing::startProgram(QUAV_BIN_DIR "/qvdriver", {argument}, options);
        running_.insert(pid);
        return pid;
    }
    int finish(pid_t pid)
    {
        running_.erase(pid);
        return quav::testing::waitForProgram(pid);
    }
    // A test that stops early leaves no run going.
    void TearDown() override
    {
        for (const pid_t pid : running_) {
            // Still a child of this process (not yet reaped), so the number is still its own.
            if (::waitpid(pid, nullptr, WNOHANG) != 0) continue;
            ::kill(pid, SIGKILL);
            quav::testing::waitForProgram(pid);
        }
    }
    int run(const std::string& argument, const std::string& tag = "run") { return finish(spawn(argument, tag)); }

    // Waits until `done` holds, for at most a minute: the program runs under the
    // sanitizers, maybe on a loaded machine, and the bound costs nothing when it holds.
    bool waitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    }
    // The lock folder of the driver's runs, and the lock file of the run event of `job`.
    fs::path lockFolder() const { return dir_ / "run" / "quav"; }
    fs::path eventLockFile(const std::string& job) const
    {
        return lockFolder() /
               quav::platform::NamedLock::lockFileName("EVENT_" + quav::run::runEventName((dir_ / job).string()));
    }
    // A job whose plain-text results are its largest file: no log lines per step, a few
    // hundred records of five nodes.
    void writeBigJob(const std::string& folder = "")
    {
        write(folder + "big.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION big.DAT\n$IPRT 0\n"
                                  "$TIME\n0\n0.5\n$END\n$DELT 0.001\n");
    }
    // The files of the test folder whose names mark them as temporaries of an atomic write,
    // sorted by name: a folder lists its files in an order of the file system's own.
    std::vector<std::string> temporaries(const fs::path& folder)
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".quav-tmp-") != std::string::npos)
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A job that runs until it is stopped: a fixed tiny step towards a far end time.
    void writeLongJob()
    {
        write("long.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION long.DAT\n"
                          "$TIME\n0\n1.0E+06\n$END\n$DELT 1.0E-04\n$AUTODELT 0\n$OUTPUTINTERVAL 100000000\n");
    }

    quav::testing::TempFolder tmp_;
    fs::path dir_;
    std::set<pid_t> running_;  // started and not yet waited for
};

TEST_F(Driver, RunsADescriptionCleanly)
{
    write("half.QVD", "$QVDRIVER\r\n$TEMPLATE heat.DAT\r\n$DESTINATION half.DAT\r\n$DELT 0.005\r\n");
    EXPECT_EQ(run("half.QVD"), 0) << read("run.stderr");
    EXPECT_FALSE(fs::exists(dir_ / "half.ERR"));
    EXPECT_TRUE(fs::exists(dir_ / "half.DAT"));
    const std::string log = read("half.LOG");
    EXPECT_EQ(log.rfind("\xef\xbb\xbfSOLVER for QUAV 2\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("Job finished normally."), std::string::npos) << log;
    EXPECT_EQ(log.find(" !  E"), std::string::npos) << log;
    const std::string out = read("run.stdout");
    EXPECT_EQ(out.rfind("QVDriver : half.DAT\n", 0), 0u) << out;
    EXPECT_NE(out.find("0 error(s), 0 warning(s) [0]\n"), std::string::npos) << out;
    EXPECT_EQ(read("run.stderr"), "");
}

// A value that fills its whole field (a negative one with a three-digit exponent) stands
// apart from the value before it in the job a description makes, whether the description
// gives it or the template holds it (as qvs2dat writes it) and the description changes
// something else: the solver reads the job and runs it.
TEST_F(Driver, AValueThatFillsItsFieldReadsBackInTheJobADescriptionMakes)
{
    // The heat job with a second input, which its equations do not use.
    const std::string inputs = "1 /input\r\n  5.00000000000000E-01\r\n";
    std::string two = fixture("heat1d.DAT"), tiny = two;
    ASSERT_NE(two.find(inputs), std::string::npos);
    two.replace(two.find(inputs), inputs.size(), "2 /input\r\n  5.00000000000000E-01  1.00000000000000E+00\r\n");
    tiny.replace(tiny.find(inputs), inputs.size(), "2 /input\r\n  5.00000000000000E-01 -1.00000000000000E-120\r\n");
    write("two.DAT", two);
    write("tiny.DAT", tiny);
    const struct {
        const char* name;
        const char* description;
    } cases[] = {
        {"given by the description", "$QVDRIVER\n$TEMPLATE two.DAT\n$DESTINATION b.DAT\n$INPUT\n2, -1e-120\n$END\n"},
        {"held by the template", "$QVDRIVER\n$TEMPLATE tiny.DAT\n$DESTINATION b.DAT\n$DELT 0.005\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("b.QVD", c.description);
        EXPECT_EQ(run("b.QVD"), 0) << read("run.stderr");
        EXPECT_NE(read("b.DAT").find("\r\n2 /input\r\n  5.00000000000000E-01 -1.00000000000000E-120\r\n2 /constant\r\n"),
                  std::string::npos)
            << read("b.DAT");
        const std::string log = read("b.LOG");
        EXPECT_EQ(log.find("E0010"), std::string::npos) << log;
        EXPECT_NE(log.find("Job finished normally."), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(dir_ / "b.ERR"));
    }
}

TEST_F(Driver, FailedRunKeepsItsSummaryAndExitsWithOne)
{
    std::string broken = fixture("heat1d.DAT");
    broken.replace(broken.find("5 /grid"), 7, "5 /grid\r\n  x");  // an unreadable grid value
    write("broken.DAT", broken);
    EXPECT_EQ(run("broken.DAT"), 1);
    EXPECT_EQ(read("broken.ERR"), "return code : 10,      1 error(s),      0 warning(s)\r\n");
    EXPECT_NE(read("broken.LOG").find(" !  E0010  !"), std::string::npos);
}

// A clean run that can neither rewrite nor remove the summary of an earlier run would
// leave it beside its fresh results, as if it were this run's: it says so and ends with 1.
TEST_F(Driver, ACleanRunBesideAStaleSummaryItCannotRemoveSaysSo)
{
    const std::string stale = "return code : 10,      1 error(s),      0 warning(s)\r\n";
    write("heat.ERR", stale);
    const std::string reason = makeUnwritable(dir_ / "heat.ERR");
    if (reason.empty()) GTEST_SKIP() << "no way to make a file unwritable here";
    const int status = run("heat.DAT");
    makeWritable(dir_ / "heat.ERR");
    EXPECT_EQ(status, 1);
    const std::string summary = (dir_ / "heat.ERR").string();
    EXPECT_EQ(read("run.stderr"), "Summary file of an earlier run can not be replaced or removed!\ncannot write " +
                                      summary + ": " + reason + "\ncannot remove " + summary + ": " + reason + "\n");
    EXPECT_EQ(read("heat.ERR"), stale);
    EXPECT_NE(read("heat.LOG").find("Job finished normally."), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "heat.OUT"));

    // Once it can go, it goes, and the run ends cleanly.
    EXPECT_EQ(run("heat.DAT"), 0) << read("run.stderr");
    EXPECT_FALSE(fs::exists(dir_ / "heat.ERR"));
}

TEST_F(Driver, RefusalsGoToStandardErrorAsWorded)
{
    write("nodest.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n");
    const std::string missing = "cannot open " + (dir_ / "missing.DAT").string() + ": No such file or directory";
    const std::string noDestination = (dir_ / "nodest.QVD").string() + " names no $DESTINATION";
    const struct {
        const char* argument;
        std::string stderrText;
        const char* summaryFile;
        std::string summary;
    } cases[] = {
        {"missing.DAT", "File not found!\n" + missing + "\n", "missing.ERR",
         "return code : 61,      0 error(s),      0 warning(s)\r\n" + missing + "\r\n"},
        {"nodest.QVD", "Error in QVDFile (code:58)\n" + noDestination + "\n", "nodest.ERR",
         "return code : 58,      0 error(s),      0 warning(s)\r\n" + noDestination + "\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.argument), 1) << c.argument;
        EXPECT_EQ(read("run.stderr"), c.stderrText) << c.argument;
        EXPECT_EQ(read(c.summaryFile), c.summary) << c.argument;
    }
    EXPECT_EQ(run(""), 1);  // nothing to run
}

// A run writes the files named like its job with another extension, so two jobs of one
// folder and name (a document's job beside a job file of that name, say) write the same
// files. While one runs, every start that would write them is refused and writes nothing:
// neither a summary (it would be the running job's) nor a description's job.
TEST_F(Driver, TwoJobsOfOneFolderAndNameNeverRunAtOnce)
{
    writeLongJob();
    write("long.Q$DAT", fixture("heat1d.DAT"));
    write("alike.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION long.JOB\n");
    fs::create_directory_symlink(dir_, dir_ / "link");
    const pid_t first = spawn("long.QVD", "first");
    // The caption is printed once the run event is held.
    ASSERT_TRUE(waitFor([&] { return read("first.stdout").find("QVDriver : long.DAT") != std::string::npos; }))
        << read("first.stderr");

    const struct {
        const char* name;
        const char* argument;
    } cases[] = {
        {"the running job", "long.DAT"},
        {"another job of its name", "long.Q$DAT"},
        {"another job of its name through a link to the folder", "link/long.Q$DAT"},
        {"a description whose destination has its name", "alike.QVD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.argument, "second"), 1) << c.name;
        EXPECT_EQ(read("second.stderr"), "Already in execution ?\n") << c.name;
        for (const char* unwritten : {"long.ERR", "long.JOB", "alike.ERR", "long.OUT", "long.QVO", "long.RST"})
            EXPECT_FALSE(fs::exists(dir_ / unwritten)) << c.name << ": " << unwritten;
        EXPECT_EQ(read("long.Q$DAT"), fixture("heat1d.DAT")) << c.name;
        int status = 0;
        ASSERT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first run ended before " << c.name << " was refused";
    }

    kill(first, SIGINT);  // the Stop button of the console
    EXPECT_EQ(finish(first), 1);
    EXPECT_EQ(read("long.ERR"), "return code :  0,      0 error(s),      0 warning(s)\r\n"
                                "(execution stopped by user action)\r\n");
    EXPECT_NE(read("first.stdout").find(" (Canceled)\n"), std::string::npos);
    // Now the files are free: the other job runs, and the results are its own.
    EXPECT_EQ(run("long.Q$DAT"), 0) << read("run.stderr");
    EXPECT_NE(read("long.LOG").find("Job finished normally."), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "long.ERR"));
}

TEST_F(Driver, StopSignalsEndTheRunAsTheStopButtonDoes)
{
    writeLongJob();
    const struct {
        int signal;
        bool window;
    } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGTERM, true}};
    std::string notRun;
    for (const auto& [signal, window] : cases) {
#ifndef QUAV_DRIVER_WINDOW
        if (window) {
            notRun += "signal " + std::to_string(signal) + " to the window: built without it; ";
            continue;
        }
#endif
        const std::string tag = "signal" + std::to_string(signal) + (window ? "window" : "");
        write("long.OUT", "results of an earlier run\r\n");
        fs::remove(dir_ / "long.Q$RST");
        const pid_t pid = spawn("long.QVD", tag, std::nullopt, window);
        // Mid-run: the restart file is rewritten after every step.
        ASSERT_TRUE(waitFor([&] { return fs::exists(dir_ / "long.Q$RST"); })) << read(tag + ".stderr");
        ASSERT_TRUE(fs::exists(eventLockFile("long.DAT")));
        kill(pid, signal);
        EXPECT_EQ(finish(pid), 1) << tag;  // ended by itself, not by the signal
        EXPECT_EQ(read("long.ERR"), "return code :  0,      0 error(s),      0 warning(s)\r\n"
                                    "(execution stopped by user action)\r\n")
            << signal;
        // The console shows the stop; the window (run offscreen) prints nothing.
        if (window) {
            EXPECT_EQ(read(tag + ".stdout"), "") << tag;
        } else {
            EXPECT_NE(read(tag + ".stdout").find(" (Canceled)\n"), std::string::npos) << tag;
        }
        // The earlier results stay where they were; the new ones stay in the scratch files.
        EXPECT_EQ(read("long.OUT"), "results of an earlier run\r\n") << signal;
        EXPECT_TRUE(fs::exists(dir_ / "long.Q$OUT")) << signal;
        EXPECT_EQ(read("long.LOG").find("Job finished normally."), std::string::npos) << signal;
        // The run's lock went with it.
        EXPECT_TRUE(fs::is_empty(lockFolder())) << signal;
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run: " << notRun;
}

// A console that goes away (the reader of its pipe has ended, as `qvdriver job.DAT | head -1`
// leaves it) stops the run as the Stop button does, whether the run writes there or not:
// the summary says so, the earlier results stay, and as nobody is left to look at what
// the stopped run made, no scratch file stays either. The run window's console likewise.
TEST_F(Driver, AConsoleThatGoesAwayStopsTheRunAndLeavesNoScratchFiles)
{
    writeLongJob();
    const struct {
        const char* name;
        bool onStderr;  // else standard output, read to its first line
        bool window;
    } cases[] = {
        {"standard output, read to its first line", false, false},
        {"standard error", true, false},
        {"the run window's standard error", true, true},
    };
    const fs::path fifo = dir_ / "console";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string notRun;
    for (const auto& c : cases) {
#ifndef QUAV_DRIVER_WINDOW
        if (c.window) {
            notRun += std::string(c.name) + ": built without the window; ";
            continue;
        }
#endif
        for (const char* ext : {".Q$OUT", ".Q$ASC", ".Q$RST", ".ERR", ".LOG"})
            fs::remove(dir_ / ("long" + std::string(ext)));
        for (const char* ext : {".OUT", ".QVO", ".RST"}) write("long" + std::string(ext), "an earlier run's\r\n");
        // The reading end first, so the program's open of the writing end does not wait.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        quav::testing::ProcessOptions options = programOptions("console", c.window);
        (c.onStderr ? options.stderrFile : options.stdoutFile) = fifo.string();
        const pid_t pid = spawnWith("long.QVD", options);
        if (c.onStderr) {
            // Nothing comes there during a run: the reader goes in its middle.
            EXPECT_TRUE(waitFor([&] { return fs::exists(dir_ / "long.Q$RST"); })) << c.name;
        } else {
            std::string line;
            EXPECT_TRUE(waitFor([&] {
                char ch = 0;
                while (::read(reader, &ch, 1) == 1) line += ch;
                return line.find('\n') != std::string::npos;
            })) << c.name;
            EXPECT_EQ(line.substr(0, line.find('\n')), "QVDriver : long.DAT") << c.name;
        }
        ::close(reader);
        int status = 0;
        bool reaped = false;  // waitFor asks once more at the end
        const bool ended = waitFor([&] { return reaped = reaped || ::waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        running_.erase(pid);
        ASSERT_TRUE(ended) << c.name << ": the run went on without its console";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
            << c.name << ": " << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
        EXPECT_EQ(read("long.ERR"), "return code :  0,      0 error(s),      0 warning(s)\r\n"
                                    "(execution stopped by user action)\r\n")
            << c.name;
        for (const char* ext : {".Q$OUT", ".Q$ASC", ".Q$RST"})
            EXPECT_FALSE(fs::exists(dir_ / ("long" + std::string(ext)))) << c.name << ": " << ext;
        for (const char* ext : {".OUT", ".QVO", ".RST"})
            EXPECT_EQ(read("long" + std::string(ext)), "an earlier run's\r\n") << c.name << ": " << ext;
        EXPECT_EQ(read("long.LOG").find("Job finished normally."), std::string::npos) << c.name;
        EXPECT_TRUE(temporaries(dir_).empty()) << c.name;
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run: " << notRun;
}

// A relative name given in a current folder that cannot be named (its path longer than
// PATH_MAX, or the folder removed) is refused with the reason; it is never taken from
// another folder, and nothing is written outside the current one.
TEST_F(Driver, ARelativeNameInAFolderThatCannotBeNamedIsRefusedWithTheReason)
{
    const std::string job = fixture("heat1d.DAT");
    const std::string doc = *quav::platform::readFile(std::string(QUAV_SOURCE_DIR) + "/examples/heat1d.QVS");
    const std::string stem = "zzquav-unnamed-" + std::to_string(::getpid());
    const std::vector<std::pair<std::string, std::string>> files = {{stem + ".DAT", job}, {stem + ".QVS", doc}};
    const struct {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        std::string said;  // standard error up to the reason
    } programs[] = {
        {"a job", "qvdriver", {stem + ".DAT"}, "File not found!\nthe current folder cannot be named: "},
        {"a compile", "qvs2dat", {stem + ".QVS", stem + ".DAT"},
         "qvs2dat: " + stem + ".QVS: the current folder cannot be named: "},
        {"a compile beside the document", "qvs2dat", {stem + ".QVS"},
         "qvs2dat: " + stem + ".QVS: the current folder cannot be named: "},
        {"a resave", "qvs2dat", {"--resave", stem + ".QVS", "x.QVS"},
         "qvs2dat: " + stem + ".QVS: the current folder cannot be named: "},
    };
    const auto outside = [&] {
        std::set<std::string> out;
        for (const fs::path& folder : {fs::path("/"), dir_})
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string().starts_with(stem)) out.insert(e.path().string());
        return out;
    };
    for (const bool removed : {false, true}) {
        for (const auto& p : programs) {
            const std::string name =
                std::string(removed ? "removed folder, " : "folder deeper than PATH_MAX, ") + p.name;
            std::unique_ptr<quav::testing::FolderByDescriptor> folder;
            if (removed) {
                folder = std::make_unique<quav::testing::RemovedFolder>(dir_ / "removed", files);
            } else {
                auto deep = std::make_unique<quav::testing::DeepFolder>(dir_);
                for (const auto& [file, bytes] : files) deep->write(file, bytes);
                folder = std::move(deep);
            }
            ASSERT_TRUE(folder->made()) << name;
            const std::set<std::string> before = folder->names();
            quav::testing::ProcessOptions options = programOptions("unnamed");
            options.folder.clear();  // the one entered below
            int status = 0;
            {
                const quav::testing::InFolder in(folder->fd());
                ASSERT_TRUE(in.entered()) << name;
                status = quav::testing::runProgram(std::string(QUAV_BIN_DIR) + "/" + p.program, p.args, options);
            }
            EXPECT_EQ(status, 1) << name;
            const std::string reason = std::strerror(removed ? ENOENT : ENAMETOOLONG);
            EXPECT_EQ(read("unnamed.stderr"), p.said + reason + "\n") << name;
            EXPECT_EQ(folder->names(), before) << name;
            EXPECT_EQ(outside(), std::set<std::string>{}) << name;
        }
    }
}

TEST_F(Driver, AnUntrustedLockFolderOrFileRefusesTheRunWithItsReason)
{
    const bool root = ::geteuid() == 0;
    const auto privateFolder = [this] {
        fs::create_directories(lockFolder());
        fs::permissions(lockFolder(), fs::perms::owner_all);
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        std::string reason;
        bool onlyAsRoot;
    } cases[] = {
        {"folder of another user",
         [&] {
             privateFolder();
             EXPECT_EQ(::chown(lockFolder().c_str(), 4242, 4242), 0);
         },
         "the lock folder " + lockFolder().string() + " belongs to another user", true},
        {"folder others can write",
         [&] {
             privateFolder();
             fs::permissions(lockFolder(), fs::perms::all);
         },
         "the lock folder " + lockFolder().string() + " can be written by other users", false},
        {"lock file a symbolic link",
         [&] {
             privateFolder();
             fs::create_symlink(dir_ / "planted", eventLockFile("heat.DAT"));
         },
         "the lock file " + eventLockFile("heat.DAT").string() + " is a symbolic link", false},
    };
    std::string notRun;  // rows that need root
    for (const auto& c : cases) {
        if (c.onlyAsRoot && !root) {
            notRun += std::string(c.name) + ": only root can give a folder to another user; ";
            continue;
        }
        fs::remove_all(lockFolder());
        c.plant();
        EXPECT_EQ(run("heat.DAT"), 1) << c.name;
        EXPECT_EQ(read("run.stderr"), "Run lock failed: " + c.reason + "\n") << c.name;
        EXPECT_EQ(read("heat.ERR"), "return code : 64,      0 error(s),      0 warning(s)\r\nRun lock failed: " + c.reason + "\r\n")
            << c.name;
        // Refused before the run: no solver file, and nothing where the link pointed.
        EXPECT_FALSE(fs::exists(dir_ / "heat.LOG")) << c.name;
        EXPECT_FALSE(fs::exists(dir_ / "heat.Q$OUT")) << c.name;
        EXPECT_FALSE(fs::exists(dir_ / "planted")) << c.name;
    }
    // A sound folder again: the run goes ahead and leaves no lock file behind.
    fs::remove_all(lockFolder());
    fs::remove(dir_ / "heat.ERR");
    EXPECT_EQ(run("heat.DAT"), 0) << read("run.stderr");
    EXPECT_FALSE(fs::exists(dir_ / "heat.ERR"));
    EXPECT_TRUE(fs::is_empty(lockFolder()));
    if (!notRun.empty()) GTEST_SKIP() << "not run: " << notRun;
}

// A destination that is a document, or a file the run of the destination writes itself
// (its results, which the run would write over the job it runs), is refused untouched.
TEST_F(Driver, ADescriptionThatWouldOverwriteADocumentOrItsOwnResultsIsRefused)
{
    write("doc.QVS", "$QUAV 2040200\r\n");
    ASSERT_EQ(run("heat.DAT"), 0) << read("run.stderr");
    const std::string results = read("heat.OUT");
    const struct {
        const char* destination;
        std::string content;
        const char* why;
    } cases[] = {{"doc.QVS", "$QUAV 2040200\r\n", " leads to a document, which only its own save writes"},
                 {"heat.OUT", results, " is one of the files of its own run"}};
    for (const auto& c : cases) {
        write("to.QVD", std::string("$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION ") + c.destination + "\n");
        EXPECT_EQ(run("to.QVD"), 1) << c.destination;
        EXPECT_EQ(read("run.stderr"),
                  "Error in QVDFile (code:59)\nthe destination " + (dir_ / c.destination).string() + c.why + "\n")
            << c.destination;
        EXPECT_EQ(read(c.destination), c.content) << c.destination;
    }
    EXPECT_FALSE(fs::exists(dir_ / "doc.LOG"));
}

// The run makes no file the job does not ask for, so one in the way of such a file is no
// reason to refuse the job: without a log (IPRN 0) it runs beside a log that cannot be
// written, without plain-text results beside a scratch name for them that cannot be.
TEST_F(Driver, JobsRunBesideFilesTheyDoNotWrite)
{
    const struct {
        const char* name;
        const char* header;  // RESTART, LMAX, IPRT, IPRN, plain-text results
        const char* inTheWay;
    } cases[] = {
        {"no log", "0, 100, 2, 0, 1", "job.LOG"},
        {"no plain-text results", "0, 100, 2, 1, 0", "job.Q$ASC"},
    };
    for (const auto& c : cases) {
        std::string job = fixture("heat1d.DAT");
        job.replace(job.find("0, 100, 2, 1, 1"), 15, c.header);
        write("job.DAT", job);
        // A folder that holds a file: nobody can write it, replace it or remove it.
        fs::create_directories(dir_ / c.inTheWay / "kept");
        EXPECT_EQ(run("job.DAT"), 0) << c.name << ": " << read("run.stderr");
        EXPECT_TRUE(fs::exists(dir_ / "job.OUT")) << c.name;
        EXPECT_TRUE(fs::exists(dir_ / c.inTheWay / "kept")) << c.name;
        fs::remove_all(dir_ / c.inTheWay);
        fs::remove(dir_ / "job.OUT");
    }
}

// Key points listed downwards run as the same key points listed upwards: the same job,
// the same results.
TEST_F(Driver, AGridListedDownwardsRunsAsListedUpwards)
{
    const std::string head = "$QVDRIVER\n$TEMPLATE heat.DAT\n$ASCIIOUTPUT 1\n";
    write("down.QVD", head + "$DESTINATION down.DAT\n$GRID\n1 0.5 0\n1 0 2\n0 0\n10 10\n0.5 0\n$END\n");
    write("up.QVD", head + "$DESTINATION up.DAT\n$GRID\n0 0.5 1\n2 0 1\n0 0\n10 10\n0 -0.5\n$END\n");
    ASSERT_EQ(run("down.QVD"), 0) << read("run.stderr");
    ASSERT_EQ(run("up.QVD"), 0) << read("run.stderr");
    EXPECT_EQ(read("down.DAT"), read("up.DAT"));
    EXPECT_EQ(read("down.OUT"), read("up.OUT"));
    EXPECT_EQ(read("down.QVO"), read("up.QVO"));
}

TEST_F(Driver, ResultsThatCannotTakeTheirFinalNamesEndTheRunWithAnError)
{
    writeBigJob();
    const auto folderNamed = [this](const char* name) { return [this, name] { fs::create_directory(dir_ / name); }; };
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* scratch;
        const char* final;
        bool immutable;
    } cases[] = {
        {"a folder in place of the plain-text results", folderNamed("big.QVO"), "big.Q$ASC", "big.QVO", false},
        {"a folder in place of the encoded results", folderNamed("big.OUT"), "big.Q$OUT", "big.OUT", false},
        {"a folder in place of the restart file", folderNamed("big.RST"), "big.Q$RST", "big.RST", false},
        {"immutable plain-text results", [this] { write("big.QVO", "earlier\r\n"); }, "big.Q$ASC", "big.QVO", true},
    };
    std::string notRun;  // rows this file system or user cannot set up
    for (const auto& c : cases) {
        for (const char* ext : {".QVO", ".OUT", ".RST", ".Q$ASC", ".Q$OUT", ".Q$RST", ".ERR", ".LOG"})
            fs::remove_all(dir_ / (std::string("big") + ext));
        c.plant();
        if (c.immutable && !setImmutable(dir_ / c.final, true)) {
            notRun += std::string(c.name) + ": the immutable flag cannot be set here; ";
            continue;
        }
        const int status = run("big.QVD");
        if (c.immutable) setImmutable(dir_ / c.final, false);

        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(read("big.ERR"), "return code : 12,      1 error(s),      0 warning(s)\r\n") << c.name;
        const std::string log = read("big.LOG");
        const std::string told = std::string(" !  E0012  !\r\n  ") + c.scratch + " could not replace " + c.final +
                                 " (";
        EXPECT_NE(log.find(told), std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find(std::string("this run's results stay in ") + c.scratch + "\r\n"), std::string::npos)
            << c.name;
        EXPECT_EQ(log.find("Job finished normally."), std::string::npos) << c.name;
        // The results are where the log says, and the other files took their names.
        EXPECT_GT(fs::file_size(dir_ / c.scratch), 0u) << c.name;
        for (const auto& [scratch, final] : {std::pair{"big.Q$ASC", "big.QVO"}, {"big.Q$OUT", "big.OUT"},
                                             {"big.Q$RST", "big.RST"}}) {
            if (std::string(scratch) == c.scratch) continue;
            EXPECT_FALSE(fs::exists(dir_ / scratch)) << c.name << ": " << scratch;
            EXPECT_TRUE(fs::is_regular_file(dir_ / final)) << c.name << ": " << final;
        }
        if (c.immutable) {
            EXPECT_EQ(read("big.QVO"), "earlier\r\n");
        }
        EXPECT_TRUE(temporaries(dir_).empty()) << c.name;
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run: " << notRun;
}

// Another program removes the run's scratch results before its end. They are lost: the
// run ends with E0012 and says so, and puts none of its files in place, so the final
// files stay together as the earlier run left them (its restart file with its results)
// and the log says they are not this run's.
TEST_F(Driver, ScratchResultsThatVanishBeforeTheEndAreLostAndSaidSo)
{
    write("short.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION job.DAT\n$IPRT 0\n");
    // The same job with a fine fixed step: long enough to be held in the middle.
    write("long.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION job.DAT\n$IPRT 0\n$DELT 2.0E-04\n$AUTODELT 0\n");
    const struct {
        const char* name;
        std::vector<std::string> vanish;
        const char* kept;  // this run's scratch files that stay
    } cases[] = {
        {"both result files", {"job.Q$OUT", "job.Q$ASC"}, "job.Q$RST"},
        {"the plain-text results", {"job.Q$ASC"}, "job.Q$RST, job.Q$OUT"},
    };
    for (const auto& c : cases) {
        for (const char* ext : {".OUT", ".QVO", ".RST", ".Q$OUT", ".Q$ASC", ".Q$RST", ".ERR", ".LOG"})
            fs::remove(dir_ / (std::string("job") + ext));
        ASSERT_EQ(run("short.QVD"), 0) << read("run.stderr");
        const std::string earlierOut = read("job.OUT"), earlierQvo = read("job.QVO"), earlierRst = read("job.RST");

        const pid_t pid = spawn("long.QVD", "long");
        ASSERT_TRUE(waitFor([this] { return fs::exists(dir_ / "job.Q$ASC"); })) << c.name;
        // Held while the other program works, so that it works in the middle of the run.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        bool removed = true;
        for (const std::string& name : c.vanish) removed = fs::remove(dir_ / name) && removed;
        ::kill(pid, SIGCONT);
        const int status = finish(pid);
        ASSERT_TRUE(removed) << c.name << ": the run ended before it could be held";

        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(read("job.ERR"), "return code : 12,      1 error(s),      0 warning(s)\r\n") << c.name;
        const std::string log = read("job.LOG");
        std::string told = " !  E0012  !\r\n";
        for (const std::string& name : c.vanish) told += "  " + name + " is gone: this run's results are lost\r\n";
        told += "  job.RST, job.OUT, job.QVO are not this run's: they stay as an earlier run left them\r\n";
        told += std::string("  this run's other files stay in ") + c.kept + "\r\n";
        EXPECT_TRUE(log.ends_with(told)) << c.name << "\n" << log;
        EXPECT_EQ(log.find("Job finished normally."), std::string::npos) << c.name;
        EXPECT_EQ(read("job.OUT"), earlierOut) << c.name;
        EXPECT_EQ(read("job.QVO"), earlierQvo) << c.name;
        EXPECT_EQ(read("job.RST"), earlierRst) << c.name;
        for (const char* name : {"job.Q$RST", "job.Q$OUT", "job.Q$ASC"})
            EXPECT_EQ(fs::exists(dir_ / name), std::string(c.kept).find(name) != std::string::npos) << c.name << " " << name;
    }
}

// The files of a run named by symbolic links, the links dangling at first: the run writes
// the linked files and every link stays, but the summary's: a clean run removes that name,
// a link as a link, and never writes what it leads to.
TEST_F(Driver, FilesOfARunNamedByLinksAreWrittenThroughThem)
{
    write("short.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION job.DAT\n$IPRT 0\n");
    fs::create_directory(dir_ / "real");
    const std::vector<std::string> linked = {"job.DAT", "job.LOG", "job.OUT", "job.QVO", "job.RST", "job.ERR"};
    for (const std::string& name : linked) fs::create_symlink("real/" + name, dir_ / name);
    ASSERT_EQ(run("short.QVD"), 0) << read("run.stderr");
    for (const std::string& name : linked) {
        EXPECT_EQ(fs::is_symlink(dir_ / name), name != "job.ERR") << name;
        EXPECT_EQ(fs::exists(dir_ / "real" / name), name != "job.ERR") << name;
    }
    EXPECT_NE(read("job.LOG").find("Job finished normally."), std::string::npos);
    EXPECT_TRUE(temporaries(dir_ / "real").empty());
}

// A grid in a description that breaks the rules of the figure's segments, or output
// times that go backwards or end before they start, are refused as an unusable line (code
// 51) before anything is written: neither the job nor the earlier results of the job
// change. Such a run would end as if all had gone well without the results asked for.
TEST_F(Driver, GridsAndTimesThatCannotRunAsAskedWriteNothing)
{
    const std::string head = "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION grid.DAT\n$ASCIIOUTPUT 1\n";
    write("good.QVD", head + "$GRID\n0 0.5 1\n1 0 1\n0 0\n10 10\n0.5 0\n$END\n");
    ASSERT_EQ(run("good.QVD"), 0) << read("run.stderr");
    const std::string job = read("grid.DAT"), out = read("grid.OUT"), qvo = read("grid.QVO"), log = read("grid.LOG");
    const struct {
        const char* name;
        const char* grid;
    } cases[] = {
        {"bias 5", "$GRID\n0 0.5 1\n1 0 1\n0 0\n10 10\n5 0\n"},
        {"bias -1", "$GRID\n0 0.5 1\n1 0 1\n0 0\n10 10\n-1 0\n"},
        {"repeated key points", "$GRID\n0 0.5 0.5 1\n1 0 0 1\n0 0 0\n10 10 10\n0 0 0\n"},
        {"an interval without divisions", "$GRID\n0 0.5 1\n1 0 1\n0 0\n10 0\n0 0\n"},
        {"output times out of order", "$TIME\n0\n0.1\n0.05\n"},
        {"an end time before the start", "$TIME\n0\n-1\n"},
    };
    for (const auto& c : cases) {
        write("bad.QVD", head + c.grid + "$END\n");
        EXPECT_EQ(run("bad.QVD"), 1) << c.name;
        const std::string why = badLine(dir_ / "bad.QVD");
        EXPECT_EQ(read("run.stderr"), "Error in QVDFile (code:51)\n" + why + "\n") << c.name;
        EXPECT_EQ(read("bad.ERR"), "return code : 51,      0 error(s),      0 warning(s)\r\n" + why + "\r\n") << c.name;
        EXPECT_EQ(read("grid.DAT"), job) << c.name;
        EXPECT_EQ(read("grid.OUT"), out) << c.name;
        EXPECT_EQ(read("grid.QVO"), qvo) << c.name;
        EXPECT_EQ(read("grid.LOG"), log) << c.name;
    }
}

// A UTF-16 description without byte-order mark and of an odd byte count is a
// description: its half character at the end is a line that cannot be read.
TEST_F(Driver, Utf16DescriptionWithAnOddByteCountIsReadAsADescription)
{
    write("tpl.DAT", fixture("heat1d.DAT"));
    write("u16le_odd.QVD", fixture("u16le_odd.QVD"));
    EXPECT_EQ(run("u16le_odd.QVD"), 1);
    const std::string why = badLine(dir_ / "u16le_odd.QVD");
    EXPECT_EQ(read("run.stderr"), "Error in QVDFile (code:51)\n" + why + "\n");
    EXPECT_EQ(read("u16le_odd.ERR"), "return code : 51,      0 error(s),      0 warning(s)\r\n" + why + "\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.DAT"));
    EXPECT_FALSE(fs::exists(dir_ / "u16le_odd.LOG"));
}

// Where the run cannot make its files the driver says why, and exits with 1. Root
// ignores permissions: the folder is then made immutable, and the description's case
// names a folder that is a plain file, which stops everyone.
TEST_F(Driver, AFolderThatCannotBeWrittenIsRefusedWithTheReason)
{
    write("plain", "a file");
    write("under.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION plain/out.DAT\n");
    EXPECT_EQ(run("under.QVD"), 1);
    EXPECT_EQ(read("run.stderr"),
              "Job folder can not be written!\ncannot write " + (dir_ / "plain").string() + "/: Not a directory\n");
    EXPECT_EQ(read("under.ERR"), "return code : 65,      0 error(s),      0 warning(s)\r\ncannot write " +
                                     (dir_ / "plain").string() + "/: Not a directory\r\n");

    fs::create_directory(dir_ / "locked");
    write("locked/heat.DAT", fixture("heat1d.DAT"));
    const std::string reason = makeUnwritable(dir_ / "locked");
    if (reason.empty()) GTEST_SKIP() << "no way to make a folder unwritable here";
    const int status = run("locked/heat.DAT");
    makeWritable(dir_ / "locked");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read("run.stderr"),
              "Job folder can not be written!\ncannot write " + (dir_ / "locked").string() + "/: " + reason + "\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "locked"), fs::directory_iterator()), 1);
}

// A full disk, stood in for by a limit on the size of a file: the results that did not
// reach it whole are never put in place, the run says which and why, in its log and on
// standard error, once, and the cut file keeps its whole records for a look at them.
TEST_F(Driver, AResultFileCutShortByAFullDiskIsNeverPutInPlace)
{
    writeBigJob();
    // Records of 201 nodes, longer than a write buffer: they go to the disk as written.
    write("wide.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION wide.DAT\n$IPRT 0\n"
                      "$GRID\n0 1\n1 2\n0\n200\n0\n$END\n");
    const struct {
        const char* name;
        const char* job;
        size_t shortBy;  // bytes the limit leaves out of the plain-text results of a clean run
    } cases[] = {
        // Buffered, the last byte only goes to the disk when the file is closed.
        {"the last byte, at the close", "big", 1},
        // Half its last record, which is found short as it is written.
        {"a record as it is written", "wide", 2500},
    };
    for (const auto& c : cases) {
        const std::string job = c.job;
        ASSERT_EQ(run(job + ".QVD"), 0) << read("run.stderr");
        const std::string earlierQvo = read(job + ".QVO"), earlierOut = read(job + ".OUT");
        ASSERT_GT(earlierQvo.size(), fs::file_size(dir_ / (job + ".OUT")));  // the largest file of the run

        EXPECT_EQ(finish(spawn(job + ".QVD", "full", rlim_t(earlierQvo.size() - c.shortBy))), 1) << c.name;
        EXPECT_EQ(read(job + ".ERR"), "return code :  8,      1 error(s),      0 warning(s)\r\n") << c.name;
        const std::string log = read(job + ".LOG");
        const std::string told = " ! E0008 !\r\n  " + job + ".Q$ASC could not be written completely (File too large)\r\n";
        EXPECT_TRUE(log.ends_with(told)) << c.name << "\n" << log;
        EXPECT_EQ(log.find("Job finished normally."), std::string::npos) << c.name;
        EXPECT_EQ(read("full.stderr"),
                  " ! E0008 !\n  " + job + ".Q$ASC could not be written completely (File too large)\n") << c.name;
        // The earlier results are untouched; the cut one stays under its scratch name,
        // cut back to its whole records, all but the last: its header and each record
        // are a line of the grid's shape or the time, then a line for each node.
        EXPECT_EQ(read(job + ".QVO"), earlierQvo) << c.name;
        EXPECT_EQ(read(job + ".OUT"), earlierOut) << c.name;
        const std::string cut = read(job + ".Q$ASC");
        EXPECT_TRUE(earlierQvo.starts_with(cut)) << c.name;
        const auto lines = [](const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); };
        const size_t perRecord = 1 + size_t(std::stoi(earlierQvo.substr(earlierQvo.rfind(',', earlierQvo.find('\r')) + 1)));
        EXPECT_EQ(lines(cut), lines(earlierQvo) - perRecord) << c.name;
        EXPECT_TRUE(temporaries(dir_).empty()) << c.name;
    }
}

// A log that cannot take the run's text says why, naming itself and what the system said,
// on standard error and in the summary after its first line; one that is the driver's own
// standard output, a pipe that whoever started the driver made non-blocking, is waited on
// and arrives whole. Every log is made in the test's folder: a FIFO whose reader ends as
// `cat` or `head -c 100` would, a full device of the test's own (as root; else a link to
// the machine's), a link to the program's own standard output.
TEST_F(Driver, ALogThatCannotTakeItsTextSaysWhy)
{
    const fs::path log = dir_ / "heat.LOG";
    // A reader of the log FIFO: it opens the FIFO, waiting for the driver, which holds it
    // open from its start, takes `bytes` (none: it goes at once) and goes.
    const auto fifoReader = [log](size_t bytes) {
        return [log, bytes](std::vector<std::thread>& readers, quav::testing::ProcessOptions&) {
            EXPECT_EQ(::mkfifo(log.c_str(), 0600), 0);
            readers.emplace_back([log, bytes] {
                const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
                // A small pipe, so that the log cannot all wait in it after its reader went.
                ::fcntl(fd, F_SETPIPE_SZ, 4096);
                std::string got;
                char buffer[100];
                ssize_t n = 0;
                while (got.size() < bytes && (n = ::read(fd, buffer, std::min(sizeof buffer, bytes - got.size()))) > 0)
                    got.append(buffer, size_t(n));
                ::close(fd);
            });
        };
    };
    std::string piped;  // what the driver's standard output took
    const auto ownOutput = [this, &piped, log](std::vector<std::thread>& readers,
                                               quav::testing::ProcessOptions& options) {
        fs::create_symlink("/proc/self/fd/1", log);
        fs::remove(dir_ / "heat.OUT");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
        ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
        // Full from the start: the log's first lines meet a pipe that takes nothing.
        const std::string filler(4096, '.');
        while (::write(ends[1], filler.data(), filler.size()) > 0) {
        }
        options.stdoutFile.clear();
        options.stdoutDescriptor = ends[1];
        readers.emplace_back([this, &piped, in = ends[0]] {
            // Drained once the run is past the log's first lines (its results are open), or
            // after two seconds when it waits for the pipe there, as it should.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!fs::exists(dir_ / "heat.Q$OUT") && !fs::exists(dir_ / "heat.OUT") &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            char buffer[65536];
            ssize_t n = 0;
            while ((n = ::read(in, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0) piped.append(buffer, size_t(n));
            ::close(in);
        });
    };
    using Told = std::pair<int, std::string>;  // the return code and the reason
    const Told unread{99, "cannot create " + log.string() + ": no program reads the FIFO"};
    const Told brokenPipe{8, "cannot write " + log.string() + ": Broken pipe"};
    const struct {
        const char* name;
        std::function<void(std::vector<std::thread>&, quav::testing::ProcessOptions&)> plant;
        // One of these, by what the reader had done when the solver opened the log; none: a clean run.
        std::vector<Told> told;
    } cases[] = {
        {"a FIFO whose reader opens it and goes at once", fifoReader(0), {unread, brokenPipe}},
        {"a FIFO whose reader takes 100 bytes and goes", fifoReader(100), {brokenPipe}},
        {"a full device",
         [this](std::vector<std::thread>&, quav::testing::ProcessOptions&) {
             quav::testing::plantDevice(dir_, "heat.LOG", "/dev/full", S_IFCHR, 1, 7);
         },
         {{8, "cannot write " + log.string() + ": No space left on device"}}},
        {"the driver's own standard output, a non-blocking pipe", ownOutput, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log);
        fs::remove(dir_ / "heat.ERR");
        piped.clear();
        std::vector<std::thread> readers;
        quav::testing::ProcessOptions options = programOptions("run");
        c.plant(readers, options);
        const pid_t pid = spawnWith("heat.DAT", options);
        if (options.stdoutDescriptor >= 0) ::close(options.stdoutDescriptor);
        const int status = finish(pid);
        // A reader still waiting for a writer, the driver having ended before it opened the
        // log, is let go.
        if (fs::is_fifo(fs::symlink_status(log)))
            if (const int fd = ::open(log.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
        for (std::thread& reader : readers) reader.join();
        const std::string said = read("run.stderr"), summary = read("heat.ERR");
        if (c.told.empty()) {
            EXPECT_EQ(status, 0) << said;
            EXPECT_EQ(summary, "<none>");
            EXPECT_NE(piped.find("SOLVER for QUAV 2\r\n"), std::string::npos) << piped;
            EXPECT_NE(piped.find("\r\nJob finished normally.\r\n"), std::string::npos) << piped;
            continue;
        }
        EXPECT_EQ(status, 1);
        const auto as = [&](const Told& t) {
            return said == t.second + "\n" &&
                   summary == quav::platform::format("return code :%3d,      1 error(s),      0 warning(s)\r\n",
                                                     t.first) + t.second + "\r\n";
        };
        EXPECT_TRUE(std::any_of(c.told.begin(), c.told.end(), as)) << "standard error:\n" << said << "summary:\n" << summary;
    }
}

TEST_F(Driver, AFullFileSystemLeavesTheEarlierResults)
{
    // A small file system of its own, in a mount namespace of this test process, so the
    // mount is gone with the process whatever happens. Not every machine allows it; the
    // test above injects the same failure everywhere.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace here";
    const fs::path disk = dir_ / "disk";
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=72k") != 0) GTEST_SKIP() << "no tmpfs here";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    write("disk/heat.DAT", fixture("heat1d.DAT"));
    writeBigJob("disk/");
    ASSERT_EQ(run("disk/big.QVD"), 0) << read("run.stderr");
    const std::string earlierQvo = read("disk/big.QVO"), earlierOut = read("disk/big.OUT");
    // The second run's scratch files do not fit beside the first run's results.
    EXPECT_EQ(run("disk/big.QVD"), 1);
    EXPECT_EQ(read("disk/big.QVO"), earlierQvo);
    EXPECT_EQ(read("disk/big.OUT"), earlierOut);
    EXPECT_EQ(read("disk/big.LOG").find("Job finished normally."), std::string::npos);
    EXPECT_TRUE(temporaries(disk).empty());
    // The reason is in the log, whose short text still has room in what the disk gave it
    // before, and on standard error, which lies on another disk here.
    const std::string log = read("disk/big.LOG"), stderrText = read("run.stderr");
    const size_t told = log.find(" ! E0008 !\r\n  big.Q$");
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_NE(log.find("(No space left on device)\r\n", told), std::string::npos) << log;
    std::string errors = log.substr(told);
    errors.erase(std::remove(errors.begin(), errors.end(), '\r'), errors.end());
    EXPECT_TRUE(stderrText.starts_with(errors)) << stderrText;
    // The summary, where the disk took it, or else on standard error with the reason.
    const std::string summary = read("disk/big.ERR");
    if (summary == "<none>") {
        EXPECT_NE(stderrText.find("Summary file can not be written!\ncannot write " + (disk / "big.ERR").string() + ": "),
                  std::string::npos)
            << stderrText;
        EXPECT_NE(stderrText.find("\nreturn code :  8, "), std::string::npos) << stderrText;
    } else {
        EXPECT_TRUE(summary.starts_with("return code :  8, ")) << summary;
    }
}

TEST_F(Driver, LeftoverTemporariesOfKilledWritesAreRemoved)
{
    writeBigJob();
    // Left by writes that were killed an hour ago, one a minute ago, and a file of the
    // user's that only looks alike.
    const auto plant = [this](const std::string& name, int ageSeconds) {
        write(name, "partial");
        const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds);
        fs::last_write_time(dir_ / name, when);
    };
    plant("big.Q$RST.quav-tmp-AbC123", 3600);
    plant("big.ERR.quav-tmp-xYz789", 3600);
    plant("big.DAT.quav-tmp-old000", 3600);
    plant("big.Q$RST.quav-tmp-new000", 10);
    plant("big.QVO.quav-tmp-toolong1", 3600);
    fs::create_directory(dir_ / "big.QVO");  // a failed run, so that the summary is written
    EXPECT_EQ(run("big.QVD"), 1);
    EXPECT_EQ(temporaries(dir_), std::vector<std::string>({"big.Q$RST.quav-tmp-new000", "big.QVO.quav-tmp-toolong1"}))
        << "only leftovers of the files written, older than a minute, are removed";
}

}  // namespace
