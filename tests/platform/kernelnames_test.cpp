// Names mean the file the kernel opens for them: a ".." after a linked folder, a name for an
// open file of the program (/proc/self/fd/N, so /dev/stdout), a regular file with other
// names, a FIFO or device among a program's own outputs, and standard streams that were
// closed when the program started.
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stdstreams.h"
#include "tests/support/files.h"
#include "tests/support/targets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

using namespace quav::platform;

namespace {

namespace fs = std::filesystem;
using quav::testing::readBytes;
using quav::testing::TempFolder;
using quav::testing::writeBytes;

// A ".." is taken where the kernel takes it: after the folder a link leads to, not after
// the link's own name. Each name is compared with the file the system opens for it.
TEST(KernelNames, DotDotAfterALinkedFolderLeadsWhereTheLinkLeads)
{
    const TempFolder tmp;
    const fs::path dir = fs::canonical(tmp.path());
    fs::create_directories(dir / "a/b/c");
    fs::create_directory_symlink("a/b", dir / "lnk");      // one level down
    fs::create_directory_symlink("a/b/c", dir / "lnk2");   // two levels down
    fs::create_directory_symlink("../../lnk", dir / "a/b/back");  // a link through a link
    for (const char* name : {"x", "a/x", "a/b/x"}) writeBytes(dir / name, name);

    const struct {
        const char* given;  // relative to the test's folder
        const char* file;   // the file the kernel opens
    } cases[] = {
        {"lnk/../x", "a/x"},
        {"lnk2/../../x", "a/x"},
        {"lnk2/../x", "a/b/x"},
        {"lnk/../b/x", "a/b/x"},
        {"./lnk/./../x", "a/x"},
        {"lnk//..//x", "a/x"},
        {"a/b/back/../x", "a/x"},
        {"lnk/c/../../x", "a/x"},
        {"a/../x", "x"},
    };
    fs::current_path(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(readBytes(c.given), c.file) << "the kernel's own reading";
        EXPECT_EQ(canonicalPath(c.given), (dir / c.file).string());
        EXPECT_EQ(canonicalPath((dir / c.given).string()), (dir / c.file).string());
        EXPECT_TRUE(sameFile(canonicalPath(c.given), c.file));
    }
    // A name that ends in a linked folder's "..", or in the folder itself.
    EXPECT_EQ(canonicalPath("lnk/.."), (dir / "a").string());
    EXPECT_EQ(canonicalPath("lnk2/../.."), (dir / "a").string());
    EXPECT_EQ(canonicalPath("lnk/"), (dir / "a/b").string());

    // Past a folder that is not there, every name fails to open, and the text is not taken
    // back to a folder that is: "missing/../x" is no name of ./x.
    for (const char* given : {"missing/../x", "lnk/missing/../x", "x/../x"}) {
        SCOPED_TRACE(given);
        EXPECT_FALSE(fs::exists(given)) << "the kernel finds no file";
        EXPECT_FALSE(fs::exists(canonicalPath(given)));
    }
    EXPECT_EQ(canonicalPath("lnk/missing/../x"), (dir / "a/b/missing/../x").string());
}

// A name that ends in "/" (or in a "." part) is a folder's name, as the kernel takes it: one
// that leads, through links or the program's own descriptor, to a file that is no folder
// names nothing. Its canonical form keeps that ending, and the gate refuses it for every
// write, rename, removal and read-back with the kernel's reason; what the name without its
// ending would be stays as it was.
TEST(KernelNames, ANameEndingInASlashIsAFoldersName)
{
    const TempFolder tmp;
    const std::string dir = fs::canonical(tmp.path()).string();
    writeBytes(tmp.path() / "k.txt", "keep");
    writeBytes(tmp.path() / "open.txt", "old;");
    fs::create_symlink("k.txt", tmp.path() / "lnk");
    fs::create_directory(tmp.path() / "sub");
    fs::create_directory_symlink("sub", tmp.path() / "sublnk");
    const int open = ::open(tmp.file("open.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(open, 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(open), tmp.path() / "of");
    const struct {
        const char* given;
        int error;  // the kernel's reason; 0 for a folder
    } cases[] = {
        {"k.txt/", ENOTDIR},  {"k.txt//", ENOTDIR}, {"k.txt/.", ENOTDIR},   {"k.txt/./", ENOTDIR},
        {"lnk/", ENOTDIR},    {"lnk/.", ENOTDIR},   {"of/", ENOTDIR},       {"of/./", ENOTDIR},
        {"missing/", ENOENT}, {"sub/", 0},          {"sublnk/", 0},         {"sublnk/.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string name = tmp.file(c.given);
        EXPECT_EQ(folderNameRefusal(name), c.error);
        if (c.error == 0) {
            EXPECT_EQ(canonicalPath(name), dir + "/sub");
            continue;
        }
        EXPECT_EQ(canonicalPath(name), dir + "/" + c.given) << "the ending stays, and so does the link";
        EXPECT_EQ(resolvedWritePath(name), name);
        EXPECT_EQ(ownOpenFile(name), -1);
        EXPECT_EQ(writeRefusal(name), c.error);
        EXPECT_EQ(failureReason(), std::strerror(c.error));
        EXPECT_FALSE(writeFileAtomic(name, "new;"));
        errno = 0;
        EXPECT_EQ(openForWriting(name, true), -1);
        EXPECT_EQ(errno, c.error);
        writeBytes(tmp.path() / "from", "renamed;");
        EXPECT_FALSE(renameOver(tmp.file("from"), name));
        EXPECT_TRUE(fs::exists(tmp.path() / "from"));
        errno = 0;
        EXPECT_FALSE(removeFile(name));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(openForReadingBack(name), -1);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(readFile(name), std::nullopt);
    }
    EXPECT_EQ(readBytes(tmp.path() / "k.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "lnk"));
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "of"));
    EXPECT_EQ(readBytes(tmp.path() / "open.txt"), "old;");
    EXPECT_FALSE(fs::exists(tmp.path() / "missing"));
    ::close(open);
}

// Which names lead to an open file of this very program: the descriptor folder of this
// process under any spelling, and any chain of links to it; never another process's.
TEST(KernelNames, NamesForTheProgramsOwnOpenFilesAreKnownUnderEverySpelling)
{
    const TempFolder tmp;
    const std::string pid = std::to_string(::getpid());
    const std::string tid = std::to_string(::gettid());
    fs::create_symlink("/proc/self/fd/2", tmp.path() / "err");
    fs::create_symlink("/dev/stdout", tmp.path() / "out");
    fs::create_symlink("out", tmp.path() / "chain");
    fs::create_symlink("/proc/1/fd/1", tmp.path() / "init");
    writeBytes(tmp.path() / "plain", "x");
    const struct {
        std::string name;
        int descriptor;
    } cases[] = {
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/stdin", 0},
        {"/dev/fd/7", 7},  // whether it is open or not
        {"/proc/self/fd/1", 1},
        {"/proc/" + pid + "/fd/2", 2},
        {"/proc/thread-self/fd/1", 1},
        {"/proc/self/task/" + tid + "/fd/1", 1},
        {"/proc/self/../self/fd/1", 1},
        {tmp.file("err"), 2},
        {tmp.file("chain"), 1},
        {tmp.file("init"), -1},  // another process's
        {"/proc/1/fd/1", -1},
        {"/proc/self/fdinfo/1", -1},
        {"/proc/self/fd/", -1},
        {tmp.file("plain"), -1},
        {tmp.file("missing"), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ownOpenFile(c.name), c.descriptor) << c.name;
    // Any program's descriptor is a link of the process file system, which a reader of the
    // name follows to the open file itself, found on the way however it is reached.
    EXPECT_EQ(processLinkOnWay(tmp.file("err")), "/proc/self/fd/2");
    EXPECT_EQ(processLinkOnWay(tmp.file("chain")), "/proc/self/fd/1");
    EXPECT_EQ(processLinkOnWay("/proc/" + pid + "/fd/2"), "/proc/" + pid + "/fd/2");
    EXPECT_EQ(processLinkOnWay(tmp.file("plain")), "");
    EXPECT_EQ(processLinkOnWay(tmp.file("missing")), "");
}

// A name for an open file of the program is that stream, whatever its descriptor holds: it
// is written into through the descriptor, never replaced, removed, renamed or read back. A pipe
// gets the bytes; a regular file gets them after what it holds and stays the file the
// descriptor is open on; a descriptor open only for reading takes nothing.
TEST(KernelNames, ANameForAnOpenFileOfTheProgramIsWrittenIntoAndKept)
{
    const TempFolder tmp;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::string got;
    std::thread reader([&got, fd = ends[0]] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, size_t(n));
    });
    const std::string self = "/proc/self/fd/" + std::to_string(ends[1]);
    fs::create_symlink(self, tmp.path() / "so");
    fs::create_symlink("so", tmp.path() / "so2");
    EXPECT_EQ(resolvedWritePath(tmp.file("so")), self);
    EXPECT_EQ(writeRefusal(tmp.file("so")), 0);
    EXPECT_TRUE(writeFileAtomic(tmp.file("so"), "whole;"));
    EXPECT_TRUE(writeFileAtomic(tmp.file("so2"), "linked;"));
    const int fd = openForWriting(tmp.file("so"), false);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "log;", 4), 4);
    ::close(fd);
    writeBytes(tmp.path() / "from", "renamed;");
    EXPECT_TRUE(renameOver(tmp.file("from"), tmp.file("so")));
    EXPECT_FALSE(truncateWritten(tmp.file("so"), 0));
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "so"));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(got, "whole;linked;log;renamed;");

    // A regular file the program holds open for writing, as `> f.txt` opens it.
    writeBytes(tmp.path() / "open.txt", "old;");
    const int open = ::open(tmp.file("open.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(open, 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(open), tmp.path() / "of");
    struct stat before {}, after {};
    ASSERT_EQ(::stat(tmp.file("open.txt").c_str(), &before), 0);
    EXPECT_TRUE(writeFileAtomic(tmp.file("of"), "new;"));
    EXPECT_EQ(::write(open, "more;", 5), 5) << "the descriptor still writes into the named file";
    ASSERT_EQ(::stat(tmp.file("open.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
    EXPECT_EQ(readBytes(tmp.path() / "open.txt"), "old;new;more;");
    for (const char* name : {"of", "so"}) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_FALSE(removeFile(tmp.file(name)));
        EXPECT_EQ(errno, EPERM);
        EXPECT_EQ(failureReason(), "it leads to an open file of this program, which is never removed");
        EXPECT_TRUE(fs::is_symlink(tmp.path() / name));
        // Nor renamed away: the name would go, and the other would become one for the stream.
        writeBytes(tmp.path() / "results", "earlier;");
        errno = 0;
        EXPECT_FALSE(renameOver(tmp.file(name), tmp.file("results")));
        EXPECT_EQ(errno, EPERM);
        EXPECT_EQ(failureReason(), "it leads to an open file of this program, which is never renamed");
        EXPECT_TRUE(fs::is_symlink(tmp.path() / name));
        EXPECT_EQ(readBytes(tmp.path() / "results"), "earlier;");
    }
    errno = 0;
    EXPECT_EQ(openForReadingBack(tmp.file("of")), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(failureReason(), "it is an open file of this program, which is never read back");
    ::close(open);

    const int input = ::open(tmp.file("open.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(input), tmp.path() / "in");
    errno = 0;
    EXPECT_FALSE(writeFileAtomic(tmp.file("in"), "x"));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(failureReason(),
              "it leads to descriptor " + std::to_string(input) + " of this program, which is open only for reading");
    EXPECT_EQ(readBytes(tmp.path() / "open.txt"), "old;new;more;");
    ::close(input);
}

// A regular file with another name (a document) is never written in place: the name
// written gets a file of its own, with the old mode and, when appended to, the old bytes.
TEST(KernelNames, AHardLinkIsSplitBeforeItIsWrittenInPlace)
{
    const TempFolder tmp;
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "appended to" : "written from its start");
        const fs::path doc = tmp.path() / "doc.QVS", log = tmp.path() / "doc.LOG";
        fs::remove(doc);
        fs::remove(log);
        writeBytes(doc, "document;");
        fs::permissions(doc, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::create_hard_link(doc, log);
        const int fd = openForWriting(log.string(), append);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "log;", 4), 4);
        ::close(fd);
        EXPECT_EQ(readBytes(doc), "document;");
        EXPECT_EQ(readBytes(log), append ? "document;log;" : "log;");
        EXPECT_EQ(fs::hard_link_count(doc), 1U);
        EXPECT_EQ(fs::status(log).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2) << "no temporary left";
    }
    // A file of one name is written in place, so a reader of that name follows it.
    writeBytes(tmp.path() / "own.LOG", "old");
    const auto inode = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode(tmp.path() / "own.LOG");
    const int fd = openForWriting(tmp.file("own.LOG"), false);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(inode(tmp.path() / "own.LOG"), before);
}

// What a program reads back of its own outputs comes only from a regular file: a FIFO
// nobody writes is refused at once instead of waited on, and so is a device.
TEST(KernelNames, NothingIsReadBackFromAFifoOrDevice)
{
    const TempFolder tmp;
    const std::string fifo = tmp.file("h.LOG");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    fs::create_symlink("h.LOG", tmp.path() / "link.LOG");
    writeBytes(tmp.path() / "h.OUT", "results");
    const struct {
        std::string path;
        int error;
        const char* reason;
    } refused[] = {
        {fifo, EPERM, "it is a FIFO, which is never read back"},
        {tmp.file("link.LOG"), EPERM, "it is a FIFO, which is never read back"},
        {"/dev/zero", EPERM, "it is a character device, which is never read back"},
        {tmp.dir(), EISDIR, "it is a folder, which is never read back"},
        {tmp.file("missing"), ENOENT, "No such file or directory"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        errno = 0;
        EXPECT_EQ(openForReadingBack(r.path), -1);
        EXPECT_EQ(errno, r.error);
        EXPECT_EQ(failureReason(), r.reason);
        EXPECT_EQ(readBackFile(r.path), std::nullopt);
    }
    EXPECT_EQ(readBackFile(tmp.file("h.OUT")), "results");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A program started without its standard streams gives each a /dev/null of its own
// first, so the next file it opens never takes the place of standard output.
TEST(KernelNames, ClosedStandardStreamsAreReservedBeforeAnythingIsOpened)
{
    const TempFolder tmp;
    const std::string file = tmp.file("results");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        reserveStandardStreams();
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool apart = fd > STDERR_FILENO;
        const bool written = ::write(STDOUT_FILENO, "console\n", 8) == 8 && ::write(STDERR_FILENO, "error\n", 6) == 6;
        char c = 0;
        const bool emptyInput = ::read(STDIN_FILENO, &c, 1) == 0;
        ::_exit(apart && written && emptyInput ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBytes(file), "");
}

}  // namespace
