// Atomic writes: the temporaries a later write of the same file removes and those it
// leaves alone, and writes through symbolic links.
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// A write cut short keeps its own cause in errno for the caller's message, also for a
// file that did not exist before (the cause was once replaced by "No such file").
TEST(AtomicWrite, AFailedWriteReportsItsOwnCause)
{
    const quav::testing::TempFolder tmp;
    for (const bool existed : {false, true}) {
        const std::string path = tmp.file(existed ? "old.OUT" : "new.OUT");
        if (existed) {
            ASSERT_EQ(writeFileAtomicStatus(path, "old"), WriteStatus::Ok);
        }
        // A file-size limit stands in for a full disk: the write fails with EFBIG.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 16;
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        errno = 0;
        const WriteStatus status = writeFileAtomicStatus(path, std::string(4096, 'x'));
        const int cause = errno;
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(status, WriteStatus::WriteFailed) << path;
        EXPECT_EQ(cause, EFBIG) << path << ": " << std::strerror(cause);
        EXPECT_EQ(readFile(path), existed ? std::optional<std::string>("old") : std::nullopt);
        EXPECT_EQ(namesIn(tmp.path()).size(), existed ? 1u : 0u) << "a temporary was left behind";
    }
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

// Writing through a symbolic link replaces the linked file in its own folder and keeps the
// link, whatever shape the way to the file has.
TEST(AtomicWrite, ThroughALinkReplacesTheLinkedFileAndKeepsTheLink)
{
    struct Link {
        const char* name;
        const char* to;
    };
    struct Case {
        const char* label;
        std::vector<Link> links;  // made in this order
        const char* written;      // the name the write is given
        const char* file;         // the file it must replace
        bool exists;              // the file is there before the write (mode 0640)
    };
    const Case cases[] = {
        {"plain file", {}, "real/doc.QVS", "real/doc.QVS", true},
        {"absolute link", {{"link.QVS", "@/real/doc.QVS"}}, "link.QVS", "real/doc.QVS", true},
        {"relative link", {{"link.QVS", "real/doc.QVS"}}, "link.QVS", "real/doc.QVS", true},
        {"chain", {{"mid.QVS", "real/doc.QVS"}, {"link.QVS", "mid.QVS"}}, "link.QVS", "real/doc.QVS", true},
        {"dangling link", {{"link.QVS", "real/new.QVS"}}, "link.QVS", "real/new.QVS", false},
        {"link to a link in another folder",
         {{"b/via.QVS", "../real/doc.QVS"}, {"a/link.QVS", "../b/via.QVS"}},
         "a/link.QVS", "real/doc.QVS", true},
        {"link through a linked folder", {{"folder", "real"}, {"link.QVS", "folder/doc.QVS"}}, "link.QVS",
         "real/doc.QVS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const quav::testing::TempFolder tmp;
        const fs::path dir = tmp.path();
        fs::create_directories(dir / "real");
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        const fs::path file = dir / c.file;
        if (c.exists) {
            quav::testing::writeBytes(file, "old");
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        for (const Link& l : c.links) {
            const std::string to = l.to[0] == '@' ? (dir / (l.to + 2)).string() : std::string(l.to);
            fs::create_symlink(to, dir / l.name);
        }
        // A leftover of a killed write of the same file, beside that file.
        const fs::path leftover = dir / "real" / (file.filename().string() + ".quav-tmp-Killed");
        quav::testing::writeBytes(leftover, "partial");
        age(leftover, 3600);

        const std::string written = (dir / c.written).string();
        // The lock of a document follows the file, before and after the write.
        EXPECT_EQ(canonicalFilePath(written), canonicalFilePath(file.string()));
        ASSERT_TRUE(writeFileAtomic(written, "new"));

        EXPECT_EQ(readFile(file.string()), "new");
        EXPECT_EQ(fs::is_symlink(dir / c.written), !c.links.empty());
        for (const Link& l : c.links) EXPECT_TRUE(fs::is_symlink(dir / l.name)) << l.name;
        struct stat st;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        if (c.exists) {
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        // Temporaries in the file's folder only, and none left.
        EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{file.filename().string()});
        EXPECT_EQ(canonicalFilePath(written), canonicalFilePath(file.string()));
    }
}

// A cycle of links leads to no file: the name itself is written.
TEST(AtomicWrite, ACycleOfLinksIsReplacedByTheFile)
{
    const quav::testing::TempFolder tmp;
    const fs::path dir = tmp.path();
    fs::create_symlink("b.QVS", dir / "a.QVS");
    fs::create_symlink("a.QVS", dir / "b.QVS");
    EXPECT_EQ(resolvedWritePath((dir / "a.QVS").string()), (dir / "a.QVS").string());
    ASSERT_TRUE(writeFileAtomic((dir / "a.QVS").string(), "new"));
    EXPECT_FALSE(fs::is_symlink(dir / "a.QVS"));
    EXPECT_EQ(readFile((dir / "a.QVS").string()), "new");
}

// A finished file put in place under a linked name, and an old one removed before it is
// written again: the link stays in both.
TEST(RenameOver, ReplacesTheLinkedFileAndKeepsTheLink)
{
    const quav::testing::TempFolder tmp;
    const fs::path dir = tmp.path();
    quav::testing::writeBytes(dir / "real/job.OUT", "earlier");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(dir / "real/job.OUT", mode);
    fs::create_symlink("real/job.OUT", dir / "job.OUT");
    const std::string link = (dir / "job.OUT").string();
    quav::testing::writeBytes(dir / "job.Q$OUT", "this run");
    ASSERT_TRUE(renameOver((dir / "job.Q$OUT").string(), link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(link), "this run");
    EXPECT_EQ(fs::status(link).permissions(), mode);
    EXPECT_FALSE(fs::exists(dir / "job.Q$OUT"));

    errno = 0;
    EXPECT_FALSE(renameOver((dir / "job.Q$OUT").string(), link));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(readFile(link), "this run");

    EXPECT_TRUE(removeWrittenFile(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(dir / "real/job.OUT"));
}

// The linked file on another file system: no rename reaches it, a copy does.
TEST(RenameOver, CopiesToALinkedFileOnAnotherFileSystem)
{
    const quav::testing::TempFolder tmp;
    std::string other = "/dev/shm/quavtest-XXXXXX";
    struct stat here, there;
    if (::mkdtemp(other.data()) == nullptr) GTEST_SKIP() << "no second file system at /dev/shm";
    const struct Remove {
        std::string path;
        ~Remove() { fs::remove_all(path); }
    } remove{other};
    if (::stat(tmp.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the file system of the test folder";
    quav::testing::writeBytes(fs::path(other) / "job.OUT", "earlier");
    const fs::path link = tmp.path() / "job.OUT";
    fs::create_symlink(fs::path(other) / "job.OUT", link);
    quav::testing::writeBytes(tmp.path() / "job.Q$OUT", "this run");
    ASSERT_TRUE(renameOver((tmp.path() / "job.Q$OUT").string(), link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(link.string()), "this run");
    EXPECT_FALSE(fs::exists(tmp.path() / "job.Q$OUT"));
    EXPECT_EQ(namesIn(other), std::vector<std::string>{"job.OUT"});
}


// A write made piece by piece is the atomic write spread out: the old file stays whole
// until the commit, which replaces the linked file with the old one's mode; a writer that
// fails or is dropped before it leaves the old file and no temporary.
TEST(AtomicFileWriter, ReplacesTheFileOnlyWhenCommitted)
{
    const quav::testing::TempFolder tmp;
    const fs::path dir = tmp.path();
    fs::create_directories(dir / "real");
    const fs::path file = dir / "real" / "doc.Q$TXT";
    const std::string link = (dir / "doc.Q$TXT").string();
    fs::create_symlink("real/doc.Q$TXT", link);
    quav::testing::writeBytes(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A leftover of a killed write, which the next write removes.
    quav::testing::writeBytes(dir / "real" / "doc.Q$TXT.quav-tmp-Killed", "partial");
    age(dir / "real" / "doc.Q$TXT.quav-tmp-Killed", 3600);

    {
        AtomicFileWriter dropped(link);
        ASSERT_EQ(dropped.status(), WriteStatus::Ok);
        EXPECT_TRUE(dropped.write("never"));
        EXPECT_EQ(namesIn(dir / "real").size(), 2u) << "the temporary lies beside the linked file";
    }
    EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"doc.Q$TXT"});
    EXPECT_EQ(readFile(file.string()), "old");

    {
        AtomicFileWriter abandoned(link);
        EXPECT_TRUE(abandoned.write("never"));
        abandoned.abandon();
        EXPECT_EQ(abandoned.status(), WriteStatus::WriteFailed);
        EXPECT_FALSE(abandoned.write("more"));
        EXPECT_EQ(abandoned.commit(), WriteStatus::WriteFailed);
    }
    EXPECT_EQ(readFile(file.string()), "old");

    AtomicFileWriter writer(link);
    EXPECT_TRUE(writer.write("first "));
    EXPECT_TRUE(writer.write(std::string(100000, 'x')));
    EXPECT_TRUE(writer.write(" last"));
    EXPECT_EQ(readFile(file.string()), "old");
    EXPECT_EQ(writer.commit(), WriteStatus::Ok);
    EXPECT_EQ(readFile(link), "first " + std::string(100000, 'x') + " last");
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"doc.Q$TXT"});

    AtomicFileWriter nowhere((dir / "missing" / "doc.Q$TXT").string());
    EXPECT_EQ(nowhere.status(), WriteStatus::CannotCreate);
    EXPECT_FALSE(nowhere.write("x"));
    EXPECT_EQ(nowhere.commit(), WriteStatus::CannotCreate);
}

TEST(AtomicFileWriter, AFailedPieceKeepsItsCauseAndTheOldFile)
{
    const quav::testing::TempFolder tmp;
    const std::string path = tmp.file("old.Q$TXT");
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.write("0123456789"));
    // A file-size limit stands in for a full disk: the write fails with EFBIG.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 16;
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    errno = 0;
    const bool written = writer.write(std::string(4096, 'x'));
    const int cause = errno;
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(cause, EFBIG) << std::strerror(cause);
    EXPECT_EQ(writer.status(), WriteStatus::WriteFailed);
    EXPECT_EQ(writer.commit(), WriteStatus::WriteFailed);
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"old.Q$TXT"});
}

}  // namespace
