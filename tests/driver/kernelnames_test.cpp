// The programs take every name as the kernel takes it: a ".." after a linked folder leads
// out of the folder the link leads to, for a document, an OUT, a job, a description's
// template and destination, and the lock two runs of one job share. And a program started
// with standard streams closed writes its console lines nowhere else.
#include "platform/files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quav::testing::readBytes;
using quav::testing::writeBytes;

std::string example(const std::string& name) { return readBytes(std::string(QUAV_SOURCE_DIR) + "/examples/" + name); }

// A folder where a/b and a/b/c are reached through links lnk and lnk2, and where a name
// taken as text ("lnk/../x" as ./x) finds a file other than the kernel's (a/x): the heat
// example in a/, the Poisson example and a file to keep beside the links.
struct LinkedFolders {
    quav::testing::TempFolder tmp;
    fs::path dir = fs::canonical(tmp.path());

    LinkedFolders()
    {
        fs::create_directories(dir / "a/b/c");
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        fs::create_directory_symlink("a/b", dir / "lnk");
        fs::create_directory_symlink("a/b/c", dir / "lnk2");
        writeBytes(dir / "a/doc.QVS", example("heat1d.QVS"));
        writeBytes(dir / "doc.QVS", example("poisson2d.QVS"));
        writeBytes(dir / "out.DAT", "keep");
        writeBytes(dir / "a/j.DAT", example("heat1d.DAT"));
        writeBytes(dir / "a/t.DAT", example("heat1d.DAT"));
    }
    quav::testing::ProcessOptions options() const
    {
        quav::testing::ProcessOptions o = quav::testing::withoutDisplay(dir.string(), (dir / "run").string());
        o.environment["XDG_RUNTIME_DIR"] = (dir / "run").string();
        o.stdoutFile = (dir / "run/stdout").string();
        o.stderrFile = (dir / "run/stderr").string();
        o.timeoutSeconds = 300;
        return o;
    }
    int program(const char* name, const std::vector<std::string>& args) const
    {
        return quav::testing::runProgram(std::string(QUAV_BIN_DIR) + "/" + name, args, options());
    }
    std::string said() const { return readBytes(dir / "run/stderr"); }
};

TEST(KernelNames, DotDotAfterALinkedFolderIsTakenWhereTheLinkLeads)
{
    const struct {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        const char* description;  // written as d.QVD in the folder first, when given
        std::vector<std::string> madeInA;  // files the kernel's names make in a/
    } cases[] = {
        {"qvs2dat, one level", "qvs2dat", {"lnk/../doc.QVS", "lnk/../out.DAT"}, nullptr, {"out.DAT"}},
        {"qvs2dat, two levels", "qvs2dat", {"lnk2/../../doc.QVS", "lnk2/../../out.DAT"}, nullptr, {"out.DAT"}},
        {"qvs2dat, its default job", "qvs2dat", {"lnk/../doc.QVS"}, nullptr, {"doc.Q$DAT", "doc.Q$SYM"}},
        {"qvdriver job, one level", "qvdriver", {"lnk/../j.DAT"}, nullptr, {"j.LOG", "j.OUT", "j.QVO"}},
        {"qvdriver job, two levels", "qvdriver", {"lnk2/../../j.DAT"}, nullptr, {"j.LOG", "j.OUT", "j.QVO"}},
        {"description's template and destination, one level", "qvdriver", {"d.QVD"},
         "$QVDRIVER\n$TEMPLATE lnk/../t.DAT\n$DESTINATION lnk/../dest.DAT\n", {"dest.DAT", "dest.QVO"}},
        {"description's template and destination, two levels", "qvdriver", {"d.QVD"},
         "$QVDRIVER\n$TEMPLATE lnk2/../../t.DAT\n$DESTINATION lnk2/../../dest.DAT\n", {"dest.DAT", "dest.QVO"}},
        {"description named so, its names from its folder", "qvdriver", {"lnk/../d.QVD"},
         "$QVDRIVER\n$TEMPLATE t.DAT\n$DESTINATION dest.DAT\n", {"dest.DAT", "dest.QVO"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkedFolders f;
        if (c.description) writeBytes(f.dir / (c.args[0] == "d.QVD" ? "d.QVD" : "a/d.QVD"), c.description);
        EXPECT_EQ(f.program(c.program, c.args), 0) << f.said();
        for (const std::string& made : c.madeInA) {
            EXPECT_TRUE(fs::exists(f.dir / "a" / made)) << made;
            if (made != "out.DAT") {  // ./out.DAT is planted, to be kept
                EXPECT_FALSE(fs::exists(f.dir / made)) << made << " beside the links";
            }
        }
        // What the text would name instead stays as it was.
        EXPECT_EQ(readBytes(f.dir / "out.DAT"), "keep");
        EXPECT_EQ(readBytes(f.dir / "doc.QVS"), example("poisson2d.QVS"));
        if (std::string(c.program) == "qvs2dat" && c.args.size() > 1) {
            EXPECT_EQ(readBytes(f.dir / "a/out.DAT"), example("heat1d.DAT")) << "the heat example's job";
        }
    }
}

// Two runs of one job under names that meet only in the kernel share one lock: the second
// is refused while the first goes on; a name that only the text makes alike is another job.
TEST(KernelNames, TheLockOfTwoRunsComparesTheKernelsNames)
{
    const LinkedFolders f;
    writeBytes(f.dir / "a/long.QVD", "$QVDRIVER\n$TEMPLATE t.DAT\n$DESTINATION long.DAT\n"
                                     "$TIME\n0\n1.0E+06\n$END\n$DELT 1.0E-04\n$AUTODELT 0\n$OUTPUTINTERVAL 100000000\n");
    writeBytes(f.dir / "long.DAT", example("heat1d.DAT"));  // ./long.DAT: what "lnk/../long.DAT" is as text
    quav::testing::ProcessOptions first = f.options();
    first.stdoutFile = (f.dir / "run/first").string();
    const pid_t pid = quav::testing::startProgram(QUAV_BIN_DIR "/qvdriver", {"lnk2/../../long.QVD"}, first);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readBytes(f.dir / "run/first").find("QVDriver : long.DAT") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const char* job : {"a/long.DAT", "lnk/../long.DAT", "lnk2/../../long.DAT"}) {
        SCOPED_TRACE(job);
        EXPECT_EQ(f.program("qvdriver", {job}), 1);
        EXPECT_EQ(f.said(), "Already in execution ?\n");
    }
    EXPECT_EQ(f.program("qvdriver", {"long.DAT"}), 0) << "another job: " << f.said();
    ::kill(pid, SIGINT);
    EXPECT_EQ(quav::testing::waitForProgram(pid), 1);
    EXPECT_NE(readBytes(f.dir / "a/long.ERR").find("(execution stopped by user action)"), std::string::npos);
}

// What each standard descriptor of the process `pid` is open on; empty for one not open.
std::string openOn(pid_t pid, int fd)
{
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec).string();
}

// A program started with standard streams closed, as `>&-` starts it, has /dev/null on
// them from its start: the files it opens next never take their places, so no console line
// lands in its results or restart file while it runs, and a name for its standard output
// (a link to /proc/self/fd/1, as /dev/stdout is one) is no file of its own either.
TEST(KernelNames, ClosedStandardStreamsAreDevNullWhileTheProgramRuns)
{
    for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
        SCOPED_TRACE(closed.size() == 3 ? "all three" : "standard output");
        const LinkedFolders f;
        writeBytes(f.dir / "a/long.QVD", "$QVDRIVER\n$TEMPLATE t.DAT\n$DESTINATION long.DAT\n"
                                         "$TIME\n0\n1.0E+06\n$END\n$DELT 1.0E-04\n$AUTODELT 0\n");
        quav::testing::ProcessOptions o = f.options();
        o.closedDescriptors = closed;
        o.folder = (f.dir / "a").string();
        const pid_t pid = quav::testing::startProgram(QUAV_BIN_DIR "/qvdriver", {"long.QVD"}, o);
        ASSERT_GT(pid, 0);
        // Mid-run: the restart file is rewritten after every step, the console told.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(f.dir / "a/long.Q$RST") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const int fd : closed) EXPECT_EQ(openOn(pid, fd), "/dev/null") << "descriptor " << fd;
        ::kill(pid, SIGINT);
        EXPECT_EQ(quav::testing::waitForProgram(pid), 1);
        for (const char* name : {"long.RST", "long.OUT", "long.Q$RST", "long.Q$OUT", "long.LOG"})
            EXPECT_EQ(readBytes(f.dir / "a" / name).find("Time "), std::string::npos) << name << " holds a console line";

        // The job file goes where standard output goes: nowhere. Named by a link of the
        // test's own, never by the machine's /dev/stdout.
        fs::create_symlink("/proc/self/fd/1", f.dir / "a/so");
        EXPECT_EQ(quav::testing::runProgram(QUAV_BIN_DIR "/qvs2dat", {"doc.QVS", "so"}, o), 0) << f.said();
        EXPECT_EQ(fs::read_symlink(f.dir / "a/so"), "/proc/self/fd/1");
        EXPECT_EQ(readBytes(f.dir / "a/doc.QVS"), example("heat1d.QVS"));
    }
}

}  // namespace
