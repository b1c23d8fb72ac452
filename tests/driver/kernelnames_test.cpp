// The programs take every name as the kernel takes it: a ".." after a linked folder leads
// out of the folder the link leads to, and a name that ends in "/" names only a folder, for
// a document, an OUT, a job, a description's template and destination, and the lock two
// runs of one job share. And a program started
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
#include <set>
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

// A name that ends in "/" (or "//", "/.", "/./") is a folder's name: where it leads to a
// file (through a link too), every program refuses it with the kernel's reason before it
// writes or removes anything, and never takes the file for it. So for every name each
// program is given: qvs2dat's document and OUT (a compile, --resave, --mesh-stats),
// qvdriver's job and description, a description's template and destination.
TEST(KernelNames, ANameEndingInASlashIsAFoldersName)
{
    const struct {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        const char* description;  // written as d.QVD first, when given
        int code;                 // the driver's return code in d.ERR, when it writes one
    } cases[] = {
        {"a compile's document", "qvs2dat", {"a/doc.QVS/", "out.DAT"}, nullptr, 0},
        {"a compile's OUT", "qvs2dat", {"a/doc.QVS", "out.DAT//"}, nullptr, 0},
        {"a compile's OUT through a link", "qvs2dat", {"a/doc.QVS", "lnk.DAT/."}, nullptr, 0},
        {"--resave's document", "qvs2dat", {"--resave", "a/doc.QVS/./", "new.QVS"}, nullptr, 0},
        {"--resave's OUT", "qvs2dat", {"--resave", "a/doc.QVS", "doc.QVS/"}, nullptr, 0},
        {"--mesh-stats' document", "qvs2dat", {"--mesh-stats", "doc.QVS/."}, nullptr, 0},
        {"a job", "qvdriver", {"a/j.DAT/"}, nullptr, 0},
        {"a job through a link", "qvdriver", {"lnk.DAT//"}, nullptr, 0},
        {"a description", "qvdriver", {"d.QVD/."}, "$QVDRIVER\n$TEMPLATE a/t.DAT\n$DESTINATION dest.DAT\n", 0},
        {"a template", "qvdriver", {"d.QVD"}, "$QVDRIVER\n$TEMPLATE a/t.DAT/./\n$DESTINATION dest.DAT\n", 57},
        {"a destination", "qvdriver", {"d.QVD"}, "$QVDRIVER\n$TEMPLATE a/t.DAT\n$DESTINATION out.DAT/\n", 59},
        {"a destination through a link", "qvdriver", {"d.QVD"}, "$QVDRIVER\n$TEMPLATE a/t.DAT\n$DESTINATION lnk.DAT/\n", 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkedFolders f;
        fs::create_symlink("a/j.DAT", f.dir / "lnk.DAT");
        if (c.description) writeBytes(f.dir / "d.QVD", c.description);
        // The files of the folder, but for the program's streams and locks in run/.
        const auto files = [&f] {
            std::set<fs::path> out;
            for (const auto& e : fs::recursive_directory_iterator(f.dir))
                if (!e.path().string().starts_with((f.dir / "run").string())) out.insert(e.path());
            return out;
        };
        const std::set<fs::path> before = files();
        EXPECT_EQ(f.program(c.program, c.args), 1);
        EXPECT_NE(f.said().find(": Not a directory"), std::string::npos) << f.said();
        // Nothing was written or removed: only a description's summary is new.
        std::set<fs::path> after = files();
        if (c.code != 0) {
            EXPECT_TRUE(after.erase(f.dir / "d.ERR"));
            EXPECT_TRUE(readBytes(f.dir / "d.ERR").starts_with("return code : " + std::to_string(c.code)));
            EXPECT_NE(readBytes(f.dir / "d.ERR").find(": Not a directory"), std::string::npos) << "its reason";
        }
        EXPECT_EQ(after, before);
        EXPECT_EQ(readBytes(f.dir / "out.DAT"), "keep");
        EXPECT_EQ(readBytes(f.dir / "a/j.DAT"), example("heat1d.DAT"));
        EXPECT_EQ(readBytes(f.dir / "doc.QVS"), example("poisson2d.QVS"));
        EXPECT_TRUE(fs::is_symlink(f.dir / "lnk.DAT"));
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
