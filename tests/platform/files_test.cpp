// Temporaries of atomic writes: what a later write of the same file removes, and what it
// leaves alone.
#include "platform/files.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace quav::platform;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

void age(const fs::path& path, int seconds)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

TEST(AtomicWrite, LeavesNoTemporaryAndNamesItsTemporariesAfterTheFile)
{
    const quav::testing::TempFolder tmp;
    const std::string path = tmp.file("JOB.Q$RST");
    EXPECT_EQ(temporaryPrefix(path), path + ".quav-tmp-");
    ASSERT_EQ(writeFileAtomicStatus(path, "one"), WriteStatus::Ok);
    ASSERT_EQ(writeFileAtomicStatus(path, "two", DiskSync::Skip), WriteStatus::Ok);
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"JOB.Q$RST"});
    EXPECT_EQ(readFile(path), "two");
}

TEST(AtomicWrite, RemovesOnlyTheLeftoversOfItsOwnFile)
{
    const quav::testing::TempFolder tmp;
    const fs::path dir = tmp.path();
    const std::string path = (dir / "doc.QVS").string();
    const auto plant = [&](const std::string& name, int seconds) {
        quav::testing::writeBytes(dir / name, "partial");
        age(dir / name, seconds);
    };
    plant("doc.QVS.quav-tmp-Killed", 3600);   // a killed write: removed
    plant("doc.QVS.quav-tmp-JustNw", 5);      // a write that may still be going on
    plant("doc.QVS.quav-tmp-Held01", 3600);   // a writer that holds it
    plant("other.QVS.quav-tmp-Killed", 3600); // another file's
    plant("doc.QVS.quav-tmp-Longer1", 3600);  // not a name this writer makes
    plant("doc.QVS.XXXXXX", 3600);            // nor this
    fs::create_directory(dir / "doc.QVS.quav-tmp-Folder");
    age(dir / "doc.QVS.quav-tmp-Folder", 3600);
    fs::create_symlink(dir / "target", dir / "doc.QVS.quav-tmp-Linked");
    quav::testing::writeBytes(dir / "target", "the user's");
    age(dir / "target", 3600);

    const int held = ::open((dir / "doc.QVS.quav-tmp-Held01").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    // A write rewritten all the time leaves the search to its caller.
    ASSERT_EQ(writeFileAtomicStatus(path, "often", DiskSync::Skip), WriteStatus::Ok);
    EXPECT_TRUE(fs::exists(dir / "doc.QVS.quav-tmp-Killed"));
    ASSERT_TRUE(writeFileAtomic(path, "saved"));
    ::close(held);

    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"doc.QVS", "doc.QVS.XXXXXX", "doc.QVS.quav-tmp-Folder",
                                                      "doc.QVS.quav-tmp-Held01", "doc.QVS.quav-tmp-JustNw",
                                                      "doc.QVS.quav-tmp-Linked", "doc.QVS.quav-tmp-Longer1",
                                                      "other.QVS.quav-tmp-Killed", "target"}));
    EXPECT_EQ(readFile((dir / "target").string()), "the user's");
    // Once its writer has let go, the held one is a leftover as well.
    EXPECT_EQ(removeStaleTemporaries(path), 1);
    EXPECT_FALSE(fs::exists(dir / "doc.QVS.quav-tmp-Held01"));
}

}  // namespace
