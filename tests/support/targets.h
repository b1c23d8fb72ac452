// The kinds of thing a name given to a program as an output can be, planted in a test's
// folder, and what each must still be after the program wrote or removed that name.
//
// A character device is a node of the null device made in the test's folder when the test
// runs as root (so a program that replaced it would replace the test's node, never the
// machine's /dev/null), else a link to /dev/null, which an ordinary user cannot replace.
// A FIFO has a reader from the moment it is planted until the end of the check: a thread
// that takes every connection's bytes, as `cat` on the FIFO would, again and again; or one
// that ends at the first end-of-file, as a single `cat` does, so that a writer who closes
// the FIFO before the program's work is done leaves no reader for the rest.
#pragma once

#include "tests/support/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace quav::testing {

enum class TargetKind {
    RegularFile,     // "old" in a plain file
    LinkToFile,      // a link to real/NAME holding "old"
    LinkToDocument,  // a link to keep.QVS, a document
    CharDevice,      // the null device (see above)
    FifoWithReader,  // a FIFO read by the test
    FifoReadOnce,    // a FIFO read by the test to its first end-of-file only
    Folder,          // an empty folder
    ReadOnlyFile,    // "old" in a file of mode 0444
    InRemovedFolder, // a name in a folder that is gone
    HardLinkToDocument,  // a second name of keep.QVS, a document
    // Not among the kinds every output meets: the document itself, in a file not named
    // ".QVS", for a program given the same file as its input and its output; a link to the
    // file an output is made from (its results, its job); a link to a FIFO with a reader
    // (real/NAME); a link to the program's own standard output, /proc/self/fd/1, which
    // the program started with a pipe to the test; a FIFO that nobody reads; a FIFO read
    // once. And links of the folder's own to the program's standard output or error
    // (ownStreamOf) while that descriptor holds a pipe to the test (also one made
    // non-blocking and nearly full, which the test drains only after a while), a regular
    // file holding "old" (appended to, as `>> f.txt` opens it) or the null device: never
    // the machine's /dev/stdout.
    TheDocument,
    LinkToInput,
    LinkToFifo,
    LinkToOpenFile,
    FifoWithoutReader,
    LinkToOwnOutputFile,
    LinkToOwnOutputNull,
    LinkToOwnErrorPipe,
    LinkToOwnErrorFile,
    LinkToOwnErrorNull,
    LinkToOwnOutputNearlyFullPipe,
    // A link to the program's own standard output while that descriptor is appended to the
    // document doc.QVS of the folder, the program's input (`so` with `>> doc.QVS`).
    LinkToOwnOutputOnDocument,
    // A link to real/NAME holding "old", and one to the program's standard output appended
    // to a stream file, each given to the program with a closing "/": a folder's name.
    LinkToFileNamedAsFolder,
    LinkToOwnOutputNamedAsFolder,
    // A link to a descriptor of another program (the test's own, /proc/PID/fd/N) that
    // holds real/NAME ("old") open: the file itself, whatever becomes of its name.
    LinkToAnotherProgramsFile,
};

// What the descriptor of the program's own stream holds.
enum class StreamHolds { Pipe, File, Null };
struct OwnStream {
    int descriptor;  // 1 or 2
    StreamHolds holds;
    // A pipe that is non-blocking and has room for a few hundred bytes only when the
    // program starts: its writes meet EAGAIN until the test drains it, after a while.
    bool nearlyFull = false;
};
// The stream a kind of target leads to, for the links to the program's own streams.
inline std::optional<OwnStream> ownStreamOf(TargetKind k)
{
    switch (k) {
    case TargetKind::LinkToOpenFile: return OwnStream{1, StreamHolds::Pipe};
    case TargetKind::LinkToOwnOutputFile: return OwnStream{1, StreamHolds::File};
    case TargetKind::LinkToOwnOutputNull: return OwnStream{1, StreamHolds::Null};
    case TargetKind::LinkToOwnErrorPipe: return OwnStream{2, StreamHolds::Pipe};
    case TargetKind::LinkToOwnErrorFile: return OwnStream{2, StreamHolds::File};
    case TargetKind::LinkToOwnErrorNull: return OwnStream{2, StreamHolds::Null};
    case TargetKind::LinkToOwnOutputNearlyFullPipe: return OwnStream{1, StreamHolds::Pipe, true};
    case TargetKind::LinkToOwnOutputOnDocument:
    case TargetKind::LinkToOwnOutputNamedAsFolder: return OwnStream{1, StreamHolds::File};
    default: return std::nullopt;
    }
}

// Every kind of link to the program's own standard output or error.
inline constexpr TargetKind kLinksToOwnStreams[] = {
    TargetKind::LinkToOpenFile,     TargetKind::LinkToOwnOutputFile, TargetKind::LinkToOwnOutputNull,
    TargetKind::LinkToOwnErrorPipe, TargetKind::LinkToOwnErrorFile,  TargetKind::LinkToOwnErrorNull};

inline const char* targetKindName(TargetKind k)
{
    switch (k) {
    case TargetKind::RegularFile: return "RegularFile";
    case TargetKind::LinkToFile: return "LinkToFile";
    case TargetKind::LinkToDocument: return "LinkToDocument";
    case TargetKind::CharDevice: return "CharDevice";
    case TargetKind::FifoWithReader: return "FifoWithReader";
    case TargetKind::FifoReadOnce: return "FifoReadOnce";
    case TargetKind::Folder: return "Folder";
    case TargetKind::ReadOnlyFile: return "ReadOnlyFile";
    case TargetKind::InRemovedFolder: return "InRemovedFolder";
    case TargetKind::TheDocument: return "TheDocument";
    case TargetKind::LinkToInput: return "LinkToInput";
    case TargetKind::HardLinkToDocument: return "HardLinkToDocument";
    case TargetKind::LinkToFifo: return "LinkToFifo";
    case TargetKind::LinkToOpenFile: return "LinkToOpenFile";
    case TargetKind::FifoWithoutReader: return "FifoWithoutReader";
    case TargetKind::LinkToOwnOutputFile: return "LinkToOwnOutputFile";
    case TargetKind::LinkToOwnOutputNull: return "LinkToOwnOutputNull";
    case TargetKind::LinkToOwnErrorPipe: return "LinkToOwnErrorPipe";
    case TargetKind::LinkToOwnErrorFile: return "LinkToOwnErrorFile";
    case TargetKind::LinkToOwnErrorNull: return "LinkToOwnErrorNull";
    case TargetKind::LinkToOwnOutputNearlyFullPipe: return "LinkToOwnOutputNearlyFullPipe";
    case TargetKind::LinkToOwnOutputOnDocument: return "LinkToOwnOutputOnDocument";
    case TargetKind::LinkToFileNamedAsFolder: return "LinkToFileNamedAsFolder";
    case TargetKind::LinkToOwnOutputNamedAsFolder: return "LinkToOwnOutputNamedAsFolder";
    case TargetKind::LinkToAnotherProgramsFile: return "LinkToAnotherProgramsFile";
    }
    return "?";
}

// The kinds given to a program as a folder's name.
inline constexpr TargetKind kNamesAsFolders[] = {TargetKind::LinkToFileNamedAsFolder,
                                                 TargetKind::LinkToOwnOutputNamedAsFolder};
inline bool namedAsFolder(TargetKind k)
{
    return k == TargetKind::LinkToFileNamedAsFolder || k == TargetKind::LinkToOwnOutputNamedAsFolder;
}

inline constexpr TargetKind kAllTargetKinds[] = {
    TargetKind::RegularFile,    TargetKind::LinkToFile, TargetKind::LinkToDocument, TargetKind::CharDevice,
    TargetKind::FifoWithReader, TargetKind::Folder,     TargetKind::ReadOnlyFile,   TargetKind::InRemovedFolder,
    TargetKind::HardLinkToDocument};

// How long a FIFO's reader reads: every writer's bytes until it is stopped, or up to the
// first end-of-file (the last writer has closed it), after which the FIFO has no reader.
enum class FifoReading { EveryWriter, ToFirstEnd };

// Reads a FIFO until stopped, keeping what every writer wrote. It is a reader from its
// construction on, so a writer that opens the FIFO without waiting finds one at once.
class FifoReader {
public:
    explicit FifoReader(std::string path, FifoReading reading = FifoReading::EveryWriter)
        : path_(std::move(path)), reading_(reading), fd_(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          thread_([this] { run(); })
    {
    }
    ~FifoReader() { stop(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Ends the reader; what it read.
    std::string stop()
    {
        if (thread_.joinable()) {
            stopping_ = true;
            thread_.join();
        }
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        return got_;
    }

private:
    void run()
    {
        while (fd_ >= 0) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, 50);
            if (ready <= 0) {
                // The stop may have been asked after bytes came in, since the poll: what
                // the FIFO holds is taken first.
                if (stopping_) {
                    take();
                    return;
                }
                continue;
            }
            const ssize_t n = take();
            if (n == 0 && reading_ == FifoReading::ToFirstEnd) {
                ::close(std::exchange(fd_, -1));
                return;
            }
            if (n == 0) {
                // Its writer has gone: a fresh open waits for the next one, and is open
                // before the old one closes, so the FIFO never lacks a reader.
                const int next = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ::close(fd_);
                fd_ = next;
            }
        }
    }

    // Reads what the FIFO holds now; the last read's result (0: no writer is left).
    ssize_t take()
    {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) got_.append(buffer, size_t(n));
        return n;
    }

    std::string path_;
    FifoReading reading_;
    int fd_;
    std::atomic<bool> stopping_{false};
    std::string got_;  // the thread's until it has ended
    std::thread thread_;
};

// A descriptor this process holds open, closed with it.
struct HeldDescriptor {
    int fd = -1;
    explicit HeldDescriptor(int opened) : fd(opened) {}
    ~HeldDescriptor()
    {
        if (fd >= 0) ::close(fd);
    }
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;
};

// One planted target: `given` is the name to give the program, `path` the one planted.
struct PlantedTarget {
    TargetKind kind;
    std::filesystem::path path;     // the name planted
    std::filesystem::path behind;   // what a link leads to (real/NAME, keep.QVS)
    std::string document;           // keep.QVS's bytes
    std::unique_ptr<FifoReader> reader;
    // For a link to the program's own stream: the file its descriptor is to hold (a regular
    // file, or the null device), beside the folder so that the folder's names stay apart;
    // the folder's doc.QVS for LinkToOwnOutputOnDocument.
    std::filesystem::path stream;
    std::string given;  // `path`, with a closing "/" for a folder's name
    std::unique_ptr<HeldDescriptor> held;  // what LinkToAnotherProgramsFile leads to
};

inline bool runningAsRoot() { return ::geteuid() == 0; }

// A device of the machine (`machines`, major:minor) planted as `name` in `dir` for a program
// to write: a node of the test's own with those numbers when it runs as root, else a link
// to the machine's own, which an ordinary user cannot replace. So a program that wrongly
// replaced or removed what it was given never reaches the machine's /dev. The name.
inline std::string plantDevice(const std::filesystem::path& dir, const char* name, const char* machines, mode_t type,
                               unsigned major, unsigned minor)
{
    const std::filesystem::path path = dir / name;
    if (runningAsRoot()) ::mknod(path.c_str(), type | 0666, makedev(major, minor));
    else std::filesystem::create_symlink(machines, path);
    return path.string();
}

// Plants a target of `kind` named `name` in `dir`; `document` is the bytes of the document
// a LinkToDocument leads to (dir/keep.QVS), and of TheDocument; `input` the name in `dir` of
// the file a LinkToInput leads to.
inline PlantedTarget plantTarget(const std::filesystem::path& dir, const std::string& name, TargetKind kind,
                                 const std::string& document, const std::string& input = {})
{
    namespace fs = std::filesystem;
    PlantedTarget t{kind, dir / name, {}, document, nullptr, {}, {}, nullptr};
    fs::create_directories(t.path.parent_path());
    switch (kind) {
    case TargetKind::RegularFile: writeBytes(t.path, "old"); break;
    case TargetKind::LinkToAnotherProgramsFile:
        t.behind = dir / "real" / t.path.filename();
        writeBytes(t.behind, "old");
        t.held = std::make_unique<HeldDescriptor>(::open(t.behind.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        fs::create_symlink("/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(t.held->fd), t.path);
        break;
    case TargetKind::LinkToFile:
    case TargetKind::LinkToFileNamedAsFolder:
        t.behind = dir / "real" / t.path.filename();
        writeBytes(t.behind, "old");
        fs::create_symlink(t.behind, t.path);
        break;
    case TargetKind::LinkToDocument:
        t.behind = dir / "keep.QVS";
        writeBytes(t.behind, document);
        fs::create_symlink(t.behind, t.path);
        break;
    case TargetKind::CharDevice:
        plantDevice(t.path.parent_path(), t.path.filename().c_str(), "/dev/null", S_IFCHR, 1, 3);
        break;
    case TargetKind::FifoWithReader:
    case TargetKind::FifoReadOnce:
        ::mkfifo(t.path.c_str(), 0666);
        t.reader = std::make_unique<FifoReader>(
            t.path.string(), kind == TargetKind::FifoReadOnce ? FifoReading::ToFirstEnd : FifoReading::EveryWriter);
        break;
    case TargetKind::Folder: fs::create_directory(t.path); break;
    case TargetKind::ReadOnlyFile:
        writeBytes(t.path, "old");
        fs::permissions(t.path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
    case TargetKind::InRemovedFolder:
        t.path = dir / "gone" / name;
        fs::create_directories(dir / "gone");
        fs::remove(dir / "gone");
        break;
    case TargetKind::TheDocument: writeBytes(t.path, document); break;
    case TargetKind::LinkToInput:
        t.behind = dir / input;
        fs::create_symlink(input, t.path);
        break;
    case TargetKind::HardLinkToDocument:
        t.behind = dir / "keep.QVS";
        writeBytes(t.behind, document);
        fs::create_hard_link(t.behind, t.path);
        break;
    case TargetKind::LinkToFifo:
        t.behind = dir / "real" / t.path.filename();
        fs::create_directories(t.behind.parent_path());
        ::mkfifo(t.behind.c_str(), 0666);
        t.reader = std::make_unique<FifoReader>(t.behind.string());
        fs::create_symlink(t.behind, t.path);
        break;
    case TargetKind::FifoWithoutReader: ::mkfifo(t.path.c_str(), 0666); break;
    case TargetKind::LinkToOpenFile:
    case TargetKind::LinkToOwnOutputFile:
    case TargetKind::LinkToOwnOutputNull:
    case TargetKind::LinkToOwnErrorPipe:
    case TargetKind::LinkToOwnErrorFile:
    case TargetKind::LinkToOwnErrorNull:
    case TargetKind::LinkToOwnOutputNearlyFullPipe:
    case TargetKind::LinkToOwnOutputOnDocument:
    case TargetKind::LinkToOwnOutputNamedAsFolder: {
        const OwnStream own = *ownStreamOf(kind);
        fs::create_symlink("/proc/self/fd/" + std::to_string(own.descriptor), t.path);
        if (kind == TargetKind::LinkToOwnOutputOnDocument) {
            t.stream = dir / "doc.QVS";
        } else if (own.holds == StreamHolds::File) {
            t.stream = dir.parent_path() / (dir.filename().string() + ".stream");
            writeBytes(t.stream, "old");
        }
        if (own.holds == StreamHolds::Null) {
            // As root a node of the test's own, so that no fault reaches the machine's.
            t.stream = runningAsRoot() ? fs::path(plantDevice(dir.parent_path(), "null", "/dev/null", S_IFCHR, 1, 3))
                                       : fs::path("/dev/null");
        }
        break;
    }
    }
    t.given = t.path.string() + (namedAsFolder(kind) ? "/" : "");
    return t;
}

// Whether the name is still the character device it was planted as.
inline bool stillCharDevice(const std::filesystem::path& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    if (runningAsRoot()) return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    return std::filesystem::is_symlink(path);
}

}  // namespace quav::testing
