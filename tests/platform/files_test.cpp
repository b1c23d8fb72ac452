// Atomic writes: the temporaries a later write of the same file removes and those it
// leaves alone, writes through symbolic links, and the gate every write and removal
// passes.
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/files.h"
#include "tests/support/targets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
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
    ASSERT_EQ(writeFileAtomicStatus(path, "often", DiskSync::Skip, WriteKind::Document), WriteStatus::Ok);
    EXPECT_TRUE(fs::exists(dir / "doc.QVS.quav-tmp-Killed"));
    ASSERT_TRUE(writeFileAtomic(path, "saved", WriteKind::Document));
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
        ASSERT_TRUE(writeFileAtomic(written, "new", WriteKind::Document));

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

// A loop of links, or a chain longer than the kernel follows, leads to no file: every
// write, removal or rename through it is refused as opening it would be, and the links stay.
TEST(AtomicWrite, ALoopOfLinksOrATooLongChainIsRefusedAndStays)
{
    const quav::testing::TempFolder tmp;
    const fs::path dir = tmp.path();
    fs::create_symlink("g2.QVS", dir / "g.QVS");
    fs::create_symlink("g.QVS", dir / "g2.QVS");
    // Chains of 40 links (the kernel's bound) and of 41 to one file.
    quav::testing::writeBytes(dir / "end.QVS", "old");
    for (int k = 0; k < 41; ++k)
        fs::create_symlink(k == 40 ? "end.QVS" : "c" + std::to_string(k + 1) + ".QVS",
                           dir / ("c" + std::to_string(k) + ".QVS"));
    const std::string within = (dir / "c1.QVS").string(), beyond = (dir / "c0.QVS").string();
    for (const std::string& name : {within, beyond}) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(fd >= 0, name == within) << name << " (the kernel's own bound)";
        if (fd >= 0) ::close(fd);
    }
    quav::testing::writeBytes(dir / "job.Q$OUT", "this run");

    for (const std::string& name : {(dir / "g.QVS").string(), beyond}) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(resolvedWritePath(name), std::nullopt);
        EXPECT_EQ(errno, ELOOP);
        errno = 0;
        EXPECT_EQ(writeFileAtomicStatus(name, "new"), WriteStatus::CannotCreate);
        EXPECT_EQ(errno, ELOOP);
        errno = 0;
        EXPECT_FALSE(removeFile(name));
        EXPECT_EQ(errno, ELOOP);
        errno = 0;
        EXPECT_FALSE(renameOver((dir / "job.Q$OUT").string(), name));
        EXPECT_EQ(errno, ELOOP);
        EXPECT_EQ(removeStaleTemporaries(name), 0);
        EXPECT_EQ(canonicalFilePath(name), canonicalPath(name));
        EXPECT_TRUE(fs::is_symlink(name));
    }
    EXPECT_TRUE(fs::is_symlink(dir / "g2.QVS"));
    EXPECT_EQ(readFile((dir / "job.Q$OUT").string()), "this run");
    EXPECT_EQ(readFile((dir / "end.QVS").string()), "old");
    EXPECT_EQ(namesIn(dir).size(), 2u + 41u + 2u) << "a temporary was left behind";

    ASSERT_TRUE(writeFileAtomic(within, "new", WriteKind::Document));
    EXPECT_TRUE(fs::is_symlink(within));
    EXPECT_EQ(readFile((dir / "end.QVS").string()), "new");
}

// A file that its user may not write is not replaced by a write (nor removed before one),
// whatever its folder allows: the write fails as opening the file for writing would.
// Root may write it, as root may open it. Run as an ordinary user: root's test takes the
// user "nobody" in a child process for it.
TEST(AtomicWrite, AFileItsUserMayNotWriteIsRefusedAndKept)
{
    const quav::testing::TempFolder tmp;
    const fs::path dir = tmp.path() / "own";
    fs::create_directories(dir);
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    quav::testing::writeBytes(dir / "keep.DAT", "old");
    quav::testing::writeBytes(dir / "free.DAT", "old");
    fs::create_symlink("keep.DAT", dir / "link.DAT");
    fs::permissions(dir / "keep.DAT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (root) {
        for (const char* name : {"", "keep.DAT", "free.DAT"}) ASSERT_EQ(::chown((dir / name).c_str(), kNobody, kNobody), 0);
    }
    // Relative names from the folder itself: the way to it may be closed to "nobody".
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    // The number of the first check that failed; 0 when all held.
    const auto checks = [] {
        for (const char* name : {"keep.DAT", "link.DAT"}) {
            errno = 0;
            if (writeFileAtomicStatus(name, "new") != WriteStatus::CannotCreate || errno != EACCES) return 1;
            if (!writeFileAtomic("free.DAT", "new")) return 3;  // the folder takes writes
        }
        // Nor is it removed; a link to it goes as a link.
        errno = 0;
        if (removeFile("keep.DAT") || errno != EACCES) return 2;
        if (!fs::is_symlink("link.DAT") || !removeFile("link.DAT") || fs::is_symlink("link.DAT")) return 6;
        if (!writeFileAtomic("free.DAT", "new") || ::symlink("keep.DAT", "link.DAT") != 0) return 7;
        if (readFile("keep.DAT") != "old" || !fs::is_symlink("link.DAT")) return 4;
        if (namesIn(".") != std::vector<std::string>{"free.DAT", "keep.DAT", "link.DAT"}) return 5;
        return 0;
    };
    if (!root) {
        EXPECT_EQ(checks(), 0);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
        ::_exit(checks());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first check that failed as \"nobody\" (99: no such user taken)";
    EXPECT_EQ(readFile((dir / "keep.DAT").string()), "old");
    // Root opens any file for writing, so root's write goes through.
    EXPECT_TRUE(writeFileAtomic((dir / "link.DAT").string(), "root's"));
    EXPECT_EQ(readFile((dir / "keep.DAT").string()), "root's");
}

// Two names of one file, and names that lead to a document, as the programs compare a
// file they write with the files they keep.
TEST(FileNames, SameFileAndTheExtensionALinkLeadsTo)
{
    const quav::testing::TempFolder tmp;
    const fs::path dir = tmp.path();
    quav::testing::writeBytes(dir / "doc.QVS", "document");
    quav::testing::writeBytes(dir / "other.DAT", "job");
    fs::create_symlink("doc.QVS", dir / "link.DAT");
    fs::create_hard_link(dir / "doc.QVS", dir / "hard.DAT");
    fs::create_symlink("new.qvs", dir / "dangling.DAT");
    fs::create_symlink("loop.DAT", dir / "loop.DAT");
    fs::create_directory(dir / "sub");
    const auto at = [&](const char* name) { return (dir / name).string(); };
    EXPECT_TRUE(sameFile(at("doc.QVS"), at("doc.QVS")));
    EXPECT_TRUE(sameFile(at("doc.QVS"), at("link.DAT")));
    EXPECT_TRUE(sameFile(at("hard.DAT"), at("doc.QVS")));
    EXPECT_TRUE(sameFile(at("doc.QVS"), tmp.dir() + "sub/../doc.QVS"));
    EXPECT_FALSE(sameFile(at("doc.QVS"), at("other.DAT")));
    EXPECT_FALSE(sameFile(at("missing.QVS"), at("missing.QVS")));
    EXPECT_FALSE(sameFile(at("loop.DAT"), at("loop.DAT")));

    EXPECT_TRUE(leadsToExtension(at("doc.QVS"), ".QVS"));
    EXPECT_TRUE(leadsToExtension(at("missing.qvs"), ".QVS"));
    EXPECT_TRUE(leadsToExtension(at("link.DAT"), ".QVS"));
    EXPECT_TRUE(leadsToExtension(at("dangling.DAT"), ".QVS"));  // the write would make new.qvs
    EXPECT_FALSE(leadsToExtension(at("hard.DAT"), ".QVS"));     // a name of its own
    EXPECT_FALSE(leadsToExtension(at("other.DAT"), ".QVS"));
    EXPECT_FALSE(leadsToExtension(at("loop.DAT"), ".QVS"));
}

// A finished file put in place under a linked name keeps the link; a removal of that
// name takes the link alone.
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

    // A removal takes the link, never what it leads to.
    EXPECT_TRUE(removeFile(link));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readFile((dir / "real/job.OUT").string()), "this run");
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

// The gate on each kind of thing a name can be, for each way of writing it and for a
// removal: a device or FIFO is written into and stays, a FIFO without a reader and a
// full device fail as writes fail, a block device, socket or folder is refused and stays;
// only a document's save writes a document; a removal takes the name itself.
TEST(Gate, EachKindOfTargetMeetsWritesRenamesAndRemovals)
{
    using quav::testing::TargetKind;
    const quav::testing::TempFolder tmp;
    const fs::path dir = tmp.path();
    const bool root = ::geteuid() == 0;
    const auto device = [&](const char* name, const char* machines, mode_t type, unsigned major, unsigned minor) {
        return quav::testing::plantDevice(dir, name, machines, type, major, minor);
    };
    const auto kindOf = [](const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    };
    const std::string full = device("full", "/dev/full", S_IFCHR, 1, 7);
    const std::string null = device("null", "/dev/null", S_IFCHR, 1, 3);
    const std::string block = device("block", "/dev/loop0", S_IFBLK, 7, 0);
    const std::string lonely = (dir / "lonely").string();
    ::mkfifo(lonely.c_str(), 0666);
    const std::string socketPath = (dir / "socket").string();
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(dir / "folder");
    quav::testing::writeBytes(dir / "doc.QVS", "document");
    fs::create_symlink("doc.QVS", dir / "job.DAT");

    // Refused, or failed as a write fails, and left as it was.
    struct Refusal {
        const char* name;
        std::string path;
        int error;
        const char* reason;  // failureReason's words; empty: the system's
    };
    const Refusal refusals[] = {
        {"a full device", full, ENOSPC, ""},
        {"a FIFO that no program reads", lonely, ENXIO, "no program reads the FIFO"},
        {"a block device", block, EPERM, "it is a block device, which is never written"},
        {"a socket", socketPath, EPERM, "it is a socket, which is never written"},
        {"a folder", (dir / "folder").string(), EISDIR, ""},
        {"a document for an output", (dir / "doc.QVS").string(), EPERM, "it is a document, which only its own save writes"},
        {"a link to a document for an output", (dir / "job.DAT").string(), EPERM, ""},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        if (r.path == block && !root && !fs::exists("/dev/loop0")) continue;
        const auto before = kindOf(r.path);
        const std::string reason = *r.reason ? std::string(r.reason)
                                   : r.path == (dir / "job.DAT").string()
                                       ? "it leads to the document " + (dir / "doc.QVS").string() + ", which only its own save writes"
                                       : std::strerror(r.error);
        errno = 0;
        EXPECT_FALSE(writeFileAtomic(r.path, "new"));
        EXPECT_EQ(errno, r.error);
        EXPECT_EQ(failureReason(), reason);
        if (r.error != ENOSPC) {
            errno = 0;
            EXPECT_EQ(openForWriting(r.path, false), -1);
            EXPECT_EQ(errno, r.error);
        }
        quav::testing::writeBytes(dir / "scratch", "results");
        errno = 0;
        EXPECT_FALSE(renameOver((dir / "scratch").string(), r.path));
        EXPECT_EQ(errno, r.error);
        EXPECT_TRUE(fs::exists(dir / "scratch")) << "the scratch file stays for the next try";
        EXPECT_EQ(kindOf(r.path), before);
    }
    EXPECT_EQ(readFile((dir / "doc.QVS").string()), "document");
    EXPECT_TRUE(writeFileAtomic((dir / "job.DAT").string(), "saved", WriteKind::Document));
    EXPECT_EQ(readFile((dir / "doc.QVS").string()), "saved");

    // A device and a FIFO with a reader take the bytes and stay.
    const std::string fifo = (dir / "fifo").string();
    ::mkfifo(fifo.c_str(), 0666);
    quav::testing::FifoReader reader(fifo);
    for (const std::string& path : {null, fifo}) {
        SCOPED_TRACE(path);
        const auto before = kindOf(path);
        EXPECT_TRUE(writeFileAtomic(path, "whole;"));
        AtomicFileWriter pieces(path);
        EXPECT_TRUE(pieces.write("piece;"));
        EXPECT_EQ(pieces.commit(), WriteStatus::Ok);
        const int fd = openForWriting(path, true);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "log;", 4), 4);
        ::close(fd);
        quav::testing::writeBytes(dir / "scratch", "renamed;");
        EXPECT_TRUE(renameOver((dir / "scratch").string(), path));
        EXPECT_FALSE(fs::exists(dir / "scratch"));
        EXPECT_EQ(kindOf(path), before);
        EXPECT_FALSE(truncateWritten(path, 0)) << "only a regular file is cut";
    }
    EXPECT_EQ(reader.stop(), "whole;piece;log;renamed;");

    // A removal takes the name; a device, FIFO, socket or folder stays.
    quav::testing::writeBytes(dir / "real/notes.txt", "notes");
    fs::create_symlink("real/notes.txt", dir / "out.DAT");
    EXPECT_TRUE(removeFile((dir / "out.DAT").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out.DAT")));
    EXPECT_EQ(readFile((dir / "real/notes.txt").string()), "notes");
    for (const std::string& path : {null, fifo, socketPath, (dir / "folder").string()}) {
        SCOPED_TRACE(path);
        const auto before = kindOf(path);
        errno = 0;
        const bool removed = removeFile(path);
        // A link to the machine's device goes as a link, as any link.
        if (!root && path == null) {
            EXPECT_TRUE(removed);
            continue;
        }
        EXPECT_FALSE(removed);
        EXPECT_EQ(errno, EPERM);
        EXPECT_NE(failureReason().find("which is never removed"), std::string::npos) << failureReason();
        EXPECT_EQ(kindOf(path), before);
    }
    ::close(sock);
}
