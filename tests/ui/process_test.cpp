// The program as a process: a copy of quav that has a document open keeps every other
// copy, in any process and under any spelling of the path, from opening it.
#include "tests/support/process.h"
#include "tests/workbench/workbenchkit.h"
#include "workbench/documentcommands.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace quav::testing {
namespace {

namespace fs = std::filesystem;

// Whether process `pid` has a file of `folder` open.
bool hasFileIn(pid_t pid, const std::string& folder)
{
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec && target.string().starts_with(folder)) return true;
    }
    return false;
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
    const pid_t quav = startProgram(std::string(QUAV_BIN_DIR) + "/quav", {"doc.QVS"}, options);
    ASSERT_GT(quav, 0);

    // The copy holds its lock from its start-up on; wait until its lock file is open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!hasFileIn(quav, home.file("run")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    {
        ScriptedSink sink;
        Workbench wb;
        EXPECT_FALSE(startDocument(wb, home.folder().dir() + "./sub/../doc.QVS"));
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0], "'" + home.folder().dir() + "./sub/../doc.QVS' has been already opened.");
    }
    EXPECT_EQ(readBytes(path), before);

    ::kill(quav, SIGKILL);  // even a copy that ends without closing frees the document
    waitForProgram(quav);
    RMutex lock;
    EXPECT_TRUE(lock.Inquire(path).held());
}

}  // namespace
}  // namespace quav::testing
