// The program as a process: a copy of quav that has a document open keeps every other
// copy, in any process and under any spelling of the path, from opening it.
#include "tests/support/process.h"
#include "tests/workbench/workbenchkit.h"
#include "workbench/documentcommands.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace quav::testing {
namespace {

namespace fs = std::filesystem;

// Whether process `pid` holds a flock on a file of `folder`: /proc/locks names each lock
// by its holder and the inode of its file ("1: FLOCK ADVISORY WRITE <pid> 08:01:<inode> 0 EOF").
bool holdsLockIn(pid_t pid, const std::string& folder)
{
    std::set<ino_t> inodes;
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(folder, ec)) {
        struct stat st;
        if (::stat(file.path().c_str(), &st) == 0) inodes.insert(st.st_ino);
    }
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::string number, kind, mode, access, file;
        long holder = 0;
        in >> number >> kind;
        if (kind == "->") in >> kind;  // a waiter for the lock of the line before
        if (!(in >> mode >> access >> holder >> file) || kind != "FLOCK" || holder != pid) continue;
        const auto colon = file.rfind(':');
        if (colon != std::string::npos && inodes.contains(std::stoull(file.substr(colon + 1)))) return true;
    }
    return false;
}

// A started program that is ended with SIGKILL, at the latest when the test leaves.
struct RunningCopy {
    explicit RunningCopy(pid_t started) : pid(started) {}
    ~RunningCopy() { kill(); }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    void kill()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        waitForProgram(pid);
        pid = -1;
    }
    pid_t pid;
};

// Started with its standard streams closed, quav has /dev/null on them from its start, so
// no file it opens takes their place.
TEST(QuavProcess, ClosedStandardStreamsAreDevNull)
{
    WorkbenchHome home;
    writeDocument(home.file("doc.QVS"), "1");
    ProcessOptions options;
    options.folder = home.folder().dir();
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.closedDescriptors = {0, 1, 2};
    RunningCopy copy(startProgram(std::string(QUAV_BIN_DIR) + "/quav", {"doc.QVS"}, options));
    ASSERT_GT(copy.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!holdsLockIn(copy.pid, home.file("run/quav")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(holdsLockIn(copy.pid, home.file("run/quav"))) << "quav did not start";
    for (int fd = 0; fd <= 2; ++fd) {
        std::error_code ec;
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(copy.pid) + "/fd/" + std::to_string(fd), ec),
                  "/dev/null")
            << "descriptor " << fd;
    }
}

TEST(QuavProcess, ADocumentOpenInOneCopyIsRefusedToAnotherAndFreedWhenItEnds)
{
    WorkbenchHome home;
    const std::string path = home.file("doc.QVS");
    writeDocument(path, "1");
    const std::string before = readBytes(path);

    ProcessOptions options;
    options.folder = home.folder().dir();
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    RunningCopy copy(startProgram(std::string(QUAV_BIN_DIR) + "/quav", {"doc.QVS"}, options));
    const pid_t quav = copy.pid;
    ASSERT_GT(quav, 0);

    // The copy holds its lock from its start-up on; wait until it does (a minute at most:
    // a program under the sanitizers on a loaded machine starts slowly).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!holdsLockIn(quav, home.file("run/quav")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(holdsLockIn(quav, home.file("run/quav"))) << "quav did not take the lock of its document";

    {
        ScriptedSink sink;
        Workbench wb;
        std::filesystem::create_directories(home.file("sub"));
        EXPECT_FALSE(startDocument(wb, home.folder().dir() + "./sub/../doc.QVS"));
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0], "'" + home.folder().dir() + "./sub/../doc.QVS' has been already opened.");
    }
    EXPECT_EQ(readBytes(path), before);

    copy.kill();  // even a copy that ends without closing frees the document
    RMutex lock;
    EXPECT_TRUE(lock.Inquire(path).held());
}

}  // namespace
}  // namespace quav::testing
