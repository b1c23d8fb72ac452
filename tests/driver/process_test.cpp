// qvdriver as its users run it: a separate process without a display, with the real
// solver library.
#include "platform/files.h"
#include "platform/namedlock.h"
#include "runner/runcontroller.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return *quav::platform::readFile(std::string(QUAV_TEST_DATA) + "/jobs/" + name); }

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
    pid_t spawn(const std::string& argument, const std::string& tag)
    {
        quav::testing::ProcessOptions options = quav::testing::withoutDisplay(dir_.string(), (dir_ / "config").string());
        options.stdoutFile = (dir_ / (tag + ".stdout")).string();
        options.stderrFile = (dir_ / (tag + ".stderr")).string();
        // Lock files of its own, so a test can look at them and plant what it needs.
        options.environment["XDG_RUNTIME_DIR"] = (dir_ / "run").string();
        return quav::testing::startProgram(QUAV_BIN_DIR "/qvdriver", {argument}, options);
    }
    int finish(pid_t pid) { return quav::testing::waitForProgram(pid); }
    int run(const std::string& argument, const std::string& tag = "run") { return finish(spawn(argument, tag)); }

    // Waits until `done` holds, for at most ten seconds.
    bool waitFor(const std::function<bool()>& done)
    {
        for (int k = 0; k < 5000 && !done(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    }
    // The lock folder of the driver's runs, and the lock file of the run event of `job`.
    fs::path lockFolder() const { return dir_ / "run" / "quav"; }
    fs::path eventLockFile(const std::string& job) const
    {
        return lockFolder() /
               quav::platform::NamedLock::lockFileName("EVENT_" + quav::run::runEventName((dir_ / job).string()));
    }
    // A job that runs until it is stopped: a fixed tiny step towards a far end time.
    void writeLongJob()
    {
        write("long.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION long.DAT\n"
                          "$TIME\n0\n1.0E+06\n$END\n$DELT 1.0E-04\n$AUTODELT 0\n$OUTPUTINTERVAL 100000000\n");
    }

    quav::testing::TempFolder tmp_;
    fs::path dir_;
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

TEST_F(Driver, FailedRunKeepsItsSummaryAndExitsWithOne)
{
    std::string broken = fixture("heat1d.DAT");
    broken.replace(broken.find("5 /grid"), 7, "5 /grid\r\n  x");  // an unreadable grid value
    write("broken.DAT", broken);
    EXPECT_EQ(run("broken.DAT"), 1);
    EXPECT_EQ(read("broken.ERR"), "return code : 10,      1 error(s),      0 warning(s)\r\n");
    EXPECT_NE(read("broken.LOG").find(" !  E0010  !"), std::string::npos);
}

TEST_F(Driver, RefusalsGoToStandardErrorAsWorded)
{
    write("nodest.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n");
    const struct {
        const char* argument;
        const char* stderrText;
        const char* summaryFile;
        const char* summary;
    } cases[] = {
        {"missing.DAT", "File not found!\n", "missing.ERR", "return code : 61,      0 error(s),      0 warning(s)\r\n"},
        {"nodest.QVD", "Error in QVDFile (code:58)\n", "nodest.ERR",
         "return code : 58,      0 error(s),      0 warning(s)\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.argument), 1) << c.argument;
        EXPECT_EQ(read("run.stderr"), c.stderrText) << c.argument;
        EXPECT_EQ(read(c.summaryFile), c.summary) << c.argument;
    }
    EXPECT_EQ(run(""), 1);  // nothing to run
}

TEST_F(Driver, SecondDriverOnARunningJobIsRefused)
{
    writeLongJob();
    const pid_t first = spawn("long.QVD", "first");
    // The caption is printed once the run event is held.
    for (int k = 0; k < 5000 && read("first.stdout").find("QVDriver : long.DAT") == std::string::npos; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_NE(read("first.stdout").find("QVDriver : long.DAT"), std::string::npos) << read("first.stderr");

    EXPECT_EQ(run("long.DAT", "second"), 1);
    EXPECT_EQ(read("second.stderr"), "Already in execution ?\n");
    EXPECT_EQ(read("long.ERR"), "return code : 62,      0 error(s),      0 warning(s)\r\n");
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first run ended before the second was refused";

    kill(first, SIGINT);  // the Stop button of the console
    EXPECT_EQ(finish(first), 1);
    EXPECT_EQ(read("long.ERR"), "return code :  0,      0 error(s),      0 warning(s)\r\n"
                                "(execution stopped by user action)\r\n");
    EXPECT_NE(read("first.stdout").find(" (Canceled)\n"), std::string::npos);
}

TEST_F(Driver, StopSignalsEndTheRunAsTheStopButtonDoes)
{
    writeLongJob();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        const std::string tag = "signal" + std::to_string(signal);
        write("long.OUT", "results of an earlier run\r\n");
        fs::remove(dir_ / "long.Q$RST");
        const pid_t pid = spawn("long.QVD", tag);
        // Mid-run: the restart file is rewritten after every step.
        ASSERT_TRUE(waitFor([&] { return fs::exists(dir_ / "long.Q$RST"); })) << read(tag + ".stderr");
        ASSERT_TRUE(fs::exists(eventLockFile("long.DAT")));
        kill(pid, signal);
        EXPECT_EQ(finish(pid), 1) << signal;  // ended by itself, not by the signal
        EXPECT_EQ(read("long.ERR"), "return code :  0,      0 error(s),      0 warning(s)\r\n"
                                    "(execution stopped by user action)\r\n")
            << signal;
        EXPECT_NE(read(tag + ".stdout").find(" (Canceled)\n"), std::string::npos) << signal;
        // The earlier results stay where they were; the new ones stay in the scratch files.
        EXPECT_EQ(read("long.OUT"), "results of an earlier run\r\n") << signal;
        EXPECT_TRUE(fs::exists(dir_ / "long.Q$OUT")) << signal;
        EXPECT_EQ(read("long.LOG").find("Job finished normally."), std::string::npos) << signal;
        // The run's lock went with it.
        EXPECT_TRUE(fs::is_empty(lockFolder())) << signal;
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
    for (const auto& c : cases) {
        if (c.onlyAsRoot && !root) continue;
        fs::remove_all(lockFolder());
        c.plant();
        EXPECT_EQ(run("heat.DAT"), 1) << c.name;
        EXPECT_EQ(read("run.stderr"), "Run lock failed: " + c.reason + "\n") << c.name;
        EXPECT_EQ(read("heat.ERR"), "return code : 64,      0 error(s),      0 warning(s)\r\n") << c.name;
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
}

TEST_F(Driver, ADescriptionThatWouldOverwriteADocumentIsRefused)
{
    write("doc.QVS", "$QUAV 2040200\r\n");
    write("todoc.QVD", "$QVDRIVER\n$TEMPLATE heat.DAT\n$DESTINATION doc.QVS\n");
    EXPECT_EQ(run("todoc.QVD"), 1);
    EXPECT_EQ(read("run.stderr"), "Error in QVDFile (code:59)\n");
    EXPECT_EQ(read("doc.QVS"), "$QUAV 2040200\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "doc.LOG"));
}

}  // namespace
