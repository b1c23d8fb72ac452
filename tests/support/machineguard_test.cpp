// The suite's guard fails when a watched file changes, and says how to put it back. It is
// pointed at stand-ins in a scratch folder, never at the machine's own files.
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/targets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quav::testing::readBytes;

const std::string kGuard = std::string(QUAV_BIN_DIR) + "/machine_guard";

struct Guarded {
    quav::testing::TempFolder tmp;
    fs::path dir = tmp.path();
    std::string state = (dir / "state").string();

    Guarded()
    {
        fs::create_symlink("/proc/self/fd/1", dir / "stdout");
        fs::create_directory_symlink("/proc/self/fd", dir / "fd");
        ::mkfifo((dir / "fifo").c_str(), 0644);
        // The null device as root; as an ordinary user a link stands for it.
        quav::testing::plantDevice(dir, "null", "/dev/null", S_IFCHR, 1, 3);
    }
    int guard(const std::vector<std::string>& args) const
    {
        quav::testing::ProcessOptions o;
        o.stdoutFile = (dir / "said").string();
        o.stderrFile = (dir / "said.err").string();
        return quav::testing::runProgram(kGuard, args, o);
    }
    int record() const
    {
        return guard({"record", state, (dir / "stdout").string(), (dir / "fd").string(), (dir / "fifo").string(),
                      (dir / "null").string(), (dir / "later").string()});
    }
    std::string said() const { return readBytes(dir / "said"); }
};

TEST(MachineGuard, PassesWhenNothingChanged)
{
    const Guarded g;
    ASSERT_EQ(g.record(), 0);
    EXPECT_EQ(g.guard({"check", g.state}), 0) << g.said();
    EXPECT_EQ(g.said(), "");
}

// One change at a time, as a faulty program would make it: the guard names the path, what
// it was and is, and the commands that put it back.
TEST(MachineGuard, NamesEachChangeAndHowToPutItBack)
{
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string path;  // in the scratch folder
        std::vector<std::string> said;
    } cases[] = {
        {"a link replaced by a job file",
         [](const fs::path& d) {
             fs::remove(d / "stdout");
             quav::testing::writeBytes(d / "stdout", std::string(3753, 'j'));
         },
         "stdout",
         {"it was a symbolic link to /proc/self/fd/1, it is now a regular file of 3753 bytes",
          "rm -f '@/stdout' && ln -s '/proc/self/fd/1' '@/stdout'"}},
        {"a link removed", [](const fs::path& d) { fs::remove(d / "fd"); }, "fd",
         {"it was a symbolic link to /proc/self/fd, it is now not there", "ln -s '/proc/self/fd' '@/fd'"}},
        {"a link that leads elsewhere",
         [](const fs::path& d) {
             fs::remove(d / "stdout");
             fs::create_symlink("/proc/self/fd/2", d / "stdout");
         },
         "stdout",
         {"it is now a symbolic link to /proc/self/fd/2"}},
        {"a FIFO replaced by a file",
         [](const fs::path& d) {
             fs::remove(d / "fifo");
             quav::testing::writeBytes(d / "fifo", "x");
         },
         "fifo",
         {"it was a FIFO", "rm -f '@/fifo' && mkfifo -m 644 '@/fifo'"}},
        {"a file where there was none", [](const fs::path& d) { quav::testing::writeBytes(d / "later", ""); }, "later",
         {"it was not there, it is now a regular file of 0 bytes", "rm -f '@/later'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Guarded g;
        ASSERT_EQ(g.record(), 0);
        c.change(g.dir);
        EXPECT_EQ(g.guard({"check", g.state}), 1);
        const std::string said = g.said();
        EXPECT_NE(said.find((g.dir / c.path).string() + " changed while the tests ran"), std::string::npos) << said;
        for (std::string words : c.said) {
            for (size_t at = words.find('@'); at != std::string::npos; at = words.find('@'))
                words.replace(at, 1, g.dir.string());
            EXPECT_NE(said.find(words), std::string::npos) << words << "\n" << said;
        }
        EXPECT_NE(said.find("1 file(s) of the machine changed"), std::string::npos) << said;
    }
}

// The null device replaced by a regular file, made of another mode, or given the numbers of
// another device: as root only (an ordinary user's stand-in is a link, which the first test
// covers, and changing its mode would change the machine's own device).
TEST(MachineGuard, NamesADeviceReplacedOrChanged)
{
    if (!quav::testing::runningAsRoot()) GTEST_SKIP() << "only root makes a device node of its own";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string now;  // what the guard says the device is now; "@" for its own mode
    } cases[] = {
        {"replaced by a file",
         [](const fs::path& null) {
             fs::remove(null);
             quav::testing::writeBytes(null, "job");
         },
         "a regular file of 3 bytes"},
        {"of another mode", [](const fs::path& null) { ::chmod(null.c_str(), 0600); },
         "a character device 1:3 of mode 0600"},
        {"with the numbers of the zero device",
         [](const fs::path& null) {
             fs::remove(null);
             quav::testing::plantDevice(null.parent_path(), "null", "/dev/zero", S_IFCHR, 1, 5);
         },
         "a character device 1:5 of mode 0@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Guarded g;
        const fs::path null = g.dir / "null";
        struct stat st {};
        ASSERT_EQ(::lstat(null.c_str(), &st), 0);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", unsigned(st.st_mode & 07777));
        ASSERT_EQ(g.record(), 0);
        c.change(null);
        EXPECT_EQ(g.guard({"check", g.state}), 1);
        std::string now = c.now;
        if (const size_t at = now.find('@'); at != std::string::npos) now.replace(at, 1, mode);
        EXPECT_NE(g.said().find("it was a character device 1:3 of mode 0" + std::string(mode) + ", it is now " + now),
                  std::string::npos)
            << g.said();
        EXPECT_NE(g.said().find("rm -f '" + null.string() + "' && mknod -m " + mode + " '" + null.string() + "' c 1 3"),
                  std::string::npos)
            << g.said();
    }
}

// Without paths, the guard notes the machine's standard stream names and its null, zero and
// full devices, and only reads them: the check right after finds them unchanged.
TEST(MachineGuard, WatchesTheMachinesStreamNamesAndDevicesByDefault)
{
    const Guarded g;
    ASSERT_EQ(g.guard({"record", g.state}), 0) << readBytes(g.dir / "said.err");
    std::vector<std::string> noted;
    std::istringstream lines(readBytes(g.state));
    for (std::string line; std::getline(lines, line);) noted.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(noted, (std::vector<std::string>{"/dev/stdin", "/dev/stdout", "/dev/stderr", "/dev/fd", "/dev/null",
                                               "/dev/zero", "/dev/full"}));
    EXPECT_EQ(g.guard({"check", g.state}), 0) << g.said();
}

// The check of the run's settings names every test that is outside the guard or has no
// time limit, and passes a build where each is inside with one. The tests are listed by a
// build folder of the test's own, whose tests are never run.
TEST(TestSettings, EachTestOutsideTheGuardOrWithoutATimeLimitIsNamed)
{
    const quav::testing::TempFolder tmp;
    const auto check = [&tmp](const std::string& tests) {
        quav::testing::writeBytes(tmp.path() / "build/CTestTestfile.cmake", tests);
        quav::testing::ProcessOptions o;
        o.stdoutFile = tmp.file("said");
        o.stderrFile = tmp.file("said.err");
        return quav::testing::runProgram(QUAV_CMAKE, {"-DCTEST=" QUAV_CTEST, "-DBUILD=" + tmp.file("build"),
                                                      "-DSCRATCH=" + tmp.file("scratch"), "-P", QUAV_TEST_SETTINGS},
                                         o);
    };
    // Each test runs this very cmake, were it run; the names and values have the characters
    // a listing of GoogleTest cases has (spaces, "#", "=", brackets, lists).
    const std::string guarded =
        "add_test([=[Rows/Gate.Case/Row  # GetParam() = Row]=] " QUAV_CMAKE ")\n"
        "set_tests_properties([=[Rows/Gate.Case/Row  # GetParam() = Row]=] PROPERTIES FIXTURES_REQUIRED "
        "\"other;machine_files\" TIMEOUT 120 ENVIRONMENT \"A=1;B=[2\" SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED\")\n"
        "add_test(Noted " QUAV_CMAKE ")\n"
        "set_tests_properties(Noted PROPERTIES FIXTURES_SETUP machine_files TIMEOUT 60)\n";
    EXPECT_EQ(check(guarded), 0) << readBytes(tmp.file("said.err"));
    EXPECT_NE(readBytes(tmp.file("said")).find("2 tests, each inside the guard"), std::string::npos)
        << readBytes(tmp.file("said"));

    EXPECT_EQ(check(guarded +
                    "add_test(Unguarded " QUAV_CMAKE ")\n"
                    "set_tests_properties(Unguarded PROPERTIES FIXTURES_REQUIRED other TIMEOUT 5)\n"
                    "add_test(Untimed " QUAV_CMAKE ")\n"
                    "set_tests_properties(Untimed PROPERTIES FIXTURES_REQUIRED machine_files)\n"
                    "add_test(Bare " QUAV_CMAKE ")\n"),
              1);
    const std::string said = readBytes(tmp.file("said.err"));
    for (const char* named : {"Unguarded: outside the guard (no FIXTURES_REQUIRED machine_files)", "Untimed: no TIMEOUT",
                              "Bare: outside the guard", "Bare: no TIMEOUT", "quav_add_test"})
        EXPECT_NE(said.find(named), std::string::npos) << named << "\n" << said;
    for (const char* kept : {"Row:", "Noted:", "Unguarded: no TIMEOUT", "Untimed: outside"})
        EXPECT_EQ(said.find(kept), std::string::npos) << kept << "\n" << said;
}

TEST(MachineGuard, ACheckWithoutItsRecordFailsAndSaysWhy)
{
    const Guarded g;
    EXPECT_EQ(g.guard({"check", g.state}), 2);
    EXPECT_NE(readBytes(g.dir / "said.err").find("the guard's first step (record) did not run"), std::string::npos);
}

}  // namespace