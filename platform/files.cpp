#include "platform/files.h"

#include "platform/ansi.h"
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace quav::platform {

namespace {

constexpr size_t kRandomPart = 6;   // the XXXXXX of mkstemp
constexpr time_t kStaleSeconds = 60;  // a temporary untouched this long is no write in progress
constexpr int kMaxLinkHops = 40;      // the kernel's own bound on the links of one name

// Reads fd into `out` until its end, or until `out` is full unless it may grow, and closes
// fd; nothing on a read error.
std::optional<std::string> readAndClose(int fd, std::string out, bool grow)
{
    size_t done = 0;
    bool ok = true;
    for (;;) {
        if (done == out.size()) {
            if (!grow) break;
            out.resize(out.size() * 2);  // the file grew meanwhile, or is no regular file
        }
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        done += size_t(n);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}

}  // namespace

std::optional<std::string> readFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // One allocation for a regular file: a large mesh document is tens of megabytes, and
    // growing a string chunk by chunk costs more than parsing it. One byte more than the
    // file holds, so that the read seeing its end needs no growth.
    std::string out(S_ISREG(st.st_mode) ? size_t(st.st_size) + 1 : size_t(65536), '\0');
    return readAndClose(fd, std::move(out), true);
}

std::optional<std::string> readFilePrefix(const std::string& path, size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return readAndClose(fd, std::string(maxBytes, '\0'), false);
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, WriteKind kind)
{
    return writeFileAtomicStatus(path, bytes, DiskSync::Wait, kind) == WriteStatus::Ok;
}

std::string temporaryPrefix(const std::string& path) { return path + ".quav-tmp-"; }

namespace {

// Whether the link `path` lies in the process file system, whose links (/proc/self/fd/1,
// and so /dev/stdout) lead to open files rather than to names: "pipe:[1234]", a socket, a
// file that has lost its name, or the name a file had when it was opened.
bool inProcessFileSystem(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    struct statfs fs {};
    return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The text of the symbolic link `name`; nullopt when `name` is no link (or none at all),
// and for a text too long for any path, which leads to no file.
std::optional<std::string> linkText(const std::string& name)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(name.c_str(), target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target) return std::nullopt;
    return std::string(target, size_t(n));
}

// The name that the link `link`, holding `text`, leads to: a relative text counts from the
// folder of the link, as the kernel reads it.
std::string linkedName(const std::string& link, const std::string& text)
{
    const size_t slash = link.rfind('/');
    return text.front() == '/' || slash == std::string::npos ? text : link.substr(0, slash + 1) + text;
}

// The descriptor that `name` names when it lies in this process's own descriptor folder
// (/proc/PID/fd/N, or a thread's /proc/PID/task/TID/fd/N; /proc/self, /proc/thread-self
// and /dev/fd are links to those); else -1. Its folder is resolved by the kernel, so any
// spelling of that folder is found.
int descriptorNamed(const std::string& name)
{
    const size_t slash = name.rfind('/');
    const std::string number = slash == std::string::npos ? name : name.substr(slash + 1);
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    if (!inProcessFileSystem(name)) return -1;
    const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return -1;
    const std::string resolved = real;
    std::free(real);
    const std::string own = "/proc/" + std::to_string(::getpid());
    const bool ours = resolved == own + "/fd" ||
                      (resolved.starts_with(own + "/task/") && resolved.ends_with("/fd") &&
                       resolved.find('/', own.size() + 6) == resolved.size() - 3);
    return ours ? std::stoi(number) : -1;
}

}  // namespace

int ownOpenFile(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (const int fd = descriptorNamed(current); fd >= 0) return fd;
        const std::optional<std::string> to = linkText(current);
        // The links of another process's descriptors lead to its files, never to ours.
        if (!to || inProcessFileSystem(current)) return -1;
        current = linkedName(current, *to);
    }
    return -1;
}

std::optional<std::string> resolvedWritePath(const std::string& path)
{
    std::string current = path;
    for (int hop = 0;; ++hop) {
        const std::optional<std::string> to = linkText(current);
        // Not a link (or none at all): the file to write. A target too long for any path
        // is no file either; the write then fails at the link as it stands.
        if (!to) return current;
        if (hop == kMaxLinkHops) break;
        // A link to an open file is followed further only where its text names that very
        // file still; else the link's own name is the only way to it ("pipe:[1234]" is no
        // name in any folder), and it is opened so, as `cat > /dev/stdout` opens it.
        if (inProcessFileSystem(current)) {
            if (to->front() != '/' || !sameFile(current, *to)) return current;
            current = *to;
            continue;
        }
        current = linkedName(current, *to);
    }
    errno = ELOOP;
    return std::nullopt;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool leadsToExtension(const std::string& path, std::string_view ext)
{
    const std::string wanted = asciiUpper(ext);
    if (asciiUpper(extensionOf(path)) == wanted) return true;
    const std::optional<std::string> end = resolvedWritePath(path);
    return end && asciiUpper(extensionOf(*end)) == wanted;
}

namespace {

// removeStaleTemporaries for a name whose links are resolved already.
int removeStaleTemporariesAt(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = temporaryPrefix(slash == std::string::npos ? path : path.substr(slash + 1));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kRandomPart || name.compare(0, prefix.size(), prefix) != 0) continue;
        const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // Ours, a plain file, left alone for a while, and held by no writer.
        const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                           now - st.st_mtime >= kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale && ::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

// The gate's own refusals carry words of their own; the system's carry its text.
struct Refusal {
    int code = 0;
    std::string words;
};
thread_local Refusal lastRefusal;

// Sets errno to `code` and, for failureReason, the words that say why.
void refuse(int code, std::string words = {})
{
    lastRefusal = {code, std::move(words)};
    errno = code;
}

// Why this user may not write the file at `path` (links resolved): the reason opening it
// for writing would meet; 0 when that open would succeed, or when there is no file yet
// (the folder then decides).
int accessRefusal(const std::string& path)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) return 0;
    return errno;
}

bool isDocumentName(const std::string& path) { return asciiUpper(extensionOf(path)) == ".QVS"; }

// Refuses an output's write of `path`, whose links lead to the document `target`.
void refuseDocument(const std::string& path, const std::string& target)
{
    refuse(EPERM, (target == path ? std::string("it is a document") : "it leads to the document " + target) +
                      ", which only its own save writes");
}

// What a write of a name reaches, once the gate has let it through.
struct WriteTarget {
    // Stream: a character device, a FIFO, or an open file of this program
    enum Kind { NewFile, Regular, Stream };
    Kind kind = NewFile;
    std::string path;     // links resolved
    bool shared = false;  // a regular file with other names (hard links)
    int descriptor = -1;  // the program's own descriptor the name leads to, written through
};

const char* kindName(mode_t mode)
{
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "no regular file";
}

// The gate of every write: what `path` reaches and whether it may be written so; nullopt
// with errno (and the refusal's words) when not.
std::optional<WriteTarget> passWrite(const std::string& path, WriteKind kind)
{
    lastRefusal = {};
    if (folderNameRefusal(path) != 0) return std::nullopt;
    const std::optional<std::string> target = resolvedWritePath(path);
    if (!target) {
        refuse(ELOOP);
        return std::nullopt;
    }
    if (kind == WriteKind::Output && isDocumentName(*target)) {
        refuseDocument(path, *target);
        return std::nullopt;
    }
    // The program's own output is written into as it stands, whatever file the descriptor
    // holds: replacing a file it was redirected to would leave the descriptor on a file
    // without a name, and what the program writes there after would be lost.
    if (const int fd = ownOpenFile(path); fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1) {
            refuse(EBADF, "it leads to descriptor " + std::to_string(fd) + " of this program, which is not open");
            return std::nullopt;
        }
        if ((flags & O_ACCMODE) == O_RDONLY) {
            refuse(EBADF, "it leads to descriptor " + std::to_string(fd) +
                              " of this program, which is open only for reading");
            return std::nullopt;
        }
        return WriteTarget{WriteTarget::Stream, *target, false, fd};
    }
    struct stat st;
    if (::stat(target->c_str(), &st) != 0) {
        if (errno == ENOENT) return WriteTarget{WriteTarget::NewFile, *target};
        refuse(errno);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        refuse(EISDIR);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        refuse(EPERM, std::string("it is ") + kindName(st.st_mode) + ", which is never written");
        return std::nullopt;
    }
    if (const int refusal = accessRefusal(*target); refusal != 0) {
        refuse(refusal);
        return std::nullopt;
    }
    const bool regular = S_ISREG(st.st_mode);
    return WriteTarget{regular ? WriteTarget::Regular : WriteTarget::Stream, *target, regular && st.st_nlink > 1};
}

// Opens a device or FIFO that the gate let through, to be written into. A FIFO that no
// program reads would hold the writer until one came: it is refused instead. An open file
// of the program is written through a copy of its descriptor, after what it holds already.
int openStream(const WriteTarget& stream)
{
    if (stream.descriptor >= 0) return ::fcntl(stream.descriptor, F_DUPFD_CLOEXEC, 0);
    const std::string& target = stream.path;
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) {
            struct stat st;
            if (::stat(target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) refuse(ENXIO, "no program reads the FIFO");
        }
        return -1;
    }
    // Written as any file is: a reader that is slow makes the writer wait.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        const int cause = errno;
        ::close(fd);
        errno = cause;
        return -1;
    }
    return fd;
}

// Writes all of `bytes` to fd; false with errno on a failed write. A descriptor shared
// with whoever started the program may have been made non-blocking there: it is waited on.
bool writeAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd ready{fd, POLLOUT, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            return false;
        }
        p += w;
        left -= size_t(w);
    }
    return true;
}

// Writes everything `in` gives until its end to `out`; false with errno on a failed read
// or write.
bool copyAll(int in, int out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (!writeAll(out, std::string_view(buffer, size_t(n)))) return false;
    }
}

}  // namespace

bool writeWhole(int fd, std::string_view bytes) { return writeAll(fd, bytes); }

int removeStaleTemporaries(const std::string& path)
{
    const std::optional<std::string> target = resolvedWritePath(path);
    return target ? removeStaleTemporariesAt(*target) : 0;
}

int openForReadingBack(const std::string& path)
{
    lastRefusal = {};
    if (folderNameRefusal(path) != 0) return -1;
    if (ownOpenFile(path) >= 0) {
        refuse(EPERM, "it is an open file of this program, which is never read back");
        return -1;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    // Asked before the open: opening a FIFO to read waits for a writer, and would let a
    // writer that waits for a reader go on.
    if (!S_ISREG(st.st_mode)) {
        const int code = S_ISDIR(st.st_mode) ? EISDIR : EPERM;
        refuse(code, std::string("it is ") + kindName(st.st_mode) + ", which is never read back");
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // The name may have been given to another file in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse(EPERM, "it is no regular file, which is never read back");
        return -1;
    }
    return fd;
}

std::optional<std::string> readBackFile(const std::string& path)
{
    const int fd = openForReadingBack(path);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return readAndClose(fd, std::string(size_t(st.st_size) + 1, '\0'), true);
}

int documentRefusal(const std::string& path)
{
    lastRefusal = {};
    const std::optional<std::string> target = resolvedWritePath(path);
    if (!target || !isDocumentName(*target)) return 0;
    refuseDocument(path, *target);
    return EPERM;
}

int madeFromRefusal(const std::string& output, const std::string& input)
{
    lastRefusal = {};
    if (!sameFile(output, input)) return 0;
    refuse(EPERM, "it is the file it is made from, " + input);
    return EPERM;
}

int folderNameRefusal(const std::string& path)
{
    if (!namesFolder(path)) return 0;
    // The kernel walks the whole name, its links and its closing "/" with it: a folder at
    // its end is the only thing it finds.
    struct stat st;
    const int code = ::stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (code != 0) refuse(code);
    return code;
}

std::string processLinkOnWay(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const std::optional<std::string> to = linkText(current);
        if (!to) return {};
        if (inProcessFileSystem(current)) return current;
        current = linkedName(current, *to);
    }
    return {};
}

int renameRefusal(const std::string& from)
{
    lastRefusal = {};
    if (ownOpenFile(from) < 0) return 0;
    refuse(EPERM, "it leads to an open file of this program, which is never renamed");
    return EPERM;
}

int writeRefusal(const std::string& path, WriteKind kind)
{
    return passWrite(path, kind) ? 0 : errno;
}

std::string failureReason()
{
    const int code = errno;
    if (lastRefusal.code == code && !lastRefusal.words.empty()) return lastRefusal.words;
    return std::strerror(code);
}

WriteStatus writeFileAtomicStatus(const std::string& path, std::string_view bytes, DiskSync sync, WriteKind kind)
{
    AtomicFileWriter file(path, sync, kind);
    file.write(bytes);
    return file.commit();
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

const char* lineEnd(const char* p, const char* end)
{
    constexpr ptrdiff_t kStretch = 256;
    while (p != end) {
        const char* stop = end - p > kStretch ? p + kStretch : end;
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(stop - p)));
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t((lf != nullptr ? lf : stop) - p)));
        if (cr != nullptr) return cr;
        if (lf != nullptr) return lf;
        p = stop;
    }
    return end;
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool removeFile(const std::string& path)
{
    lastRefusal = {};
    if (folderNameRefusal(path) != 0) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    // A name for the program's own output is its user's way to that output (as root,
    // /dev/stdout is the machine's own), whatever file the descriptor holds.
    if (ownOpenFile(path) >= 0) {
        refuse(EPERM, "it leads to an open file of this program, which is never removed");
        return false;
    }
    // A link goes as a link: what it leads to is no stale file of this name. A loop of
    // links leads to no file at all, stale or not, and stays as a write leaves it.
    if (S_ISLNK(st.st_mode) && !resolvedWritePath(path)) {
        refuse(ELOOP);
        return false;
    }
    if (!S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) {
            refuse(EPERM, std::string("it is ") + kindName(st.st_mode) + ", which is never removed");
            return false;
        }
        if (const int refusal = accessRefusal(path); refusal != 0) {
            refuse(refusal);
            return false;
        }
    }
    return ::unlink(path.c_str()) == 0;
}

namespace {

// Gives the regular file `target`, which has other names (hard links), a new file of its
// own under this name, with its mode and, when it is `append`ed to, its bytes; the other
// names keep the old file. Opened for writing, or -1 with errno.
int splitHardLink(const std::string& target, bool append)
{
    std::string tmp = temporaryPrefix(target) + "XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC | (append ? O_APPEND : 0));
    if (fd < 0) return -1;
    // Held while it is made: an unlocked temporary may be a leftover.
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct stat st;
    bool ok = ::stat(target.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0;
    if (ok && append) {
        const int in = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        ok = in >= 0 && copyAll(in, fd);
        if (in >= 0) ::close(in);
    }
    if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int cause = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = cause;
        return -1;
    }
    ::flock(fd, LOCK_UN);
    return fd;
}

// Opens what the gate let through to be written in place; false with errno. A regular
// file with other names is never written in place: they may be a document, or the file
// of another run, which must not change with this name's output.
bool openForWritingTarget(const WriteTarget& target, bool append, int& fd)
{
    if (target.kind == WriteTarget::Stream) {
        fd = openStream(target);
    } else if (target.shared) {
        fd = splitHardLink(target.path, append);
    } else {
        const int how = O_WRONLY | O_CREAT | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        fd = ::open(target.path.c_str(), how, 0666);
    }
    return fd >= 0;
}

}  // namespace

int openForWriting(const std::string& path, bool append, WriteKind kind)
{
    const std::optional<WriteTarget> target = passWrite(path, kind);
    int fd = -1;
    if (target) openForWritingTarget(*target, append, fd);
    return fd;
}

bool truncateWritten(const std::string& path, long long size)
{
    const std::optional<WriteTarget> target = passWrite(path, WriteKind::Output);
    if (!target) return false;
    if (target->kind != WriteTarget::Regular) {
        refuse(EPERM, "only a regular file is cut");
        return false;
    }
    return ::truncate(target->path.c_str(), off_t(size)) == 0;
}

bool canCreateBeside(const std::string& path)
{
    std::string probe = temporaryPrefix(path) + "XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool renameOver(const std::string& from, const std::string& to, WriteKind kind)
{
    if (renameRefusal(from) != 0) return false;
    const std::optional<WriteTarget> passed = passWrite(to, kind);
    if (!passed) return false;
    const std::string& target = passed->path;
    if (passed->kind == WriteTarget::Stream) {
        // A device or FIFO takes the bytes; the node stays what it is.
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return false;
        int out = -1;
        const bool ok = openForWritingTarget(*passed, false, out) && copyAll(in, out);
        const int cause = errno;
        ::close(in);
        if (out >= 0 && ::close(out) != 0 && ok) return false;
        errno = cause;
        return ok && ::unlink(from.c_str()) == 0;
    }
    // The new file keeps the mode of the one it replaces, as an atomic write keeps it.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(from.c_str(), st.st_mode & 07777);
    if (::rename(from.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    // The copy replaces what the rename would have replaced.
    const std::optional<std::string> bytes = readFile(from);
    if (!bytes) return false;
    AtomicFileWriter copy(target, AtomicFileWriter::Resolved{});
    copy.write(*bytes);
    if (copy.commit() != WriteStatus::Ok) return false;
    ::unlink(from.c_str());
    return true;
}


AtomicFileWriter::AtomicFileWriter(const std::string& path, DiskSync sync, WriteKind kind) : sync_(sync)
{
    // Through a link the linked file is replaced, in its own folder: renaming over the
    // link would put a new file in the link's place and leave the linked one unchanged.
    // A loop of links leads to no file; renaming over its first link would break it.
    const std::optional<WriteTarget> target = passWrite(path, kind);
    if (!target) {
        status_ = WriteStatus::CannotCreate;
        return;
    }
    if (target->kind == WriteTarget::Stream) {
        path_ = target->path;
        fd_ = openStream(*target);
        if (fd_ < 0) status_ = WriteStatus::CannotCreate;
        return;
    }
    open(target->path);
}

AtomicFileWriter::AtomicFileWriter(const std::string& target, Resolved) { open(target); }

void AtomicFileWriter::open(const std::string& target)
{
    path_ = target;
    if (sync_ == DiskSync::Wait) removeStaleTemporariesAt(path_);
    tmp_ = temporaryPrefix(path_) + "XXXXXX";
    fd_ = ::mkostemp(tmp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        status_ = WriteStatus::CannotCreate;
        return;
    }
    // Held while the file is written: an unlocked temporary may be a leftover.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

void AtomicFileWriter::fail()
{
    const int cause = errno;
    if (fd_ >= 0) {
        ::close(fd_);
        if (!tmp_.empty()) ::unlink(tmp_.c_str());
        fd_ = -1;
    }
    if (status_ == WriteStatus::Ok) status_ = WriteStatus::WriteFailed;
    errno = cause;
}

void AtomicFileWriter::abandon()
{
    if (fd_ >= 0) fail();
}

bool AtomicFileWriter::write(std::string_view bytes)
{
    if (fd_ < 0) return false;
    if (writeAll(fd_, bytes)) return true;
    fail();
    return false;
}

WriteStatus AtomicFileWriter::commit()
{
    if (fd_ < 0) return status_;
    if (tmp_.empty()) {
        // A device or FIFO: what it took is written; a close can still report a lost write.
        if (::close(std::exchange(fd_, -1)) != 0) status_ = WriteStatus::WriteFailed;
        return status_;
    }
    // The mode an ordinary new file would get, or the replaced file's (mkstemp makes 0600).
    // Looked at only after a whole write: the look would replace the cause of a failed one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    const mode_t mode = ::stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask);
    if (::fchmod(fd_, mode) != 0 || (sync_ == DiskSync::Wait && ::fsync(fd_) != 0)) {
        fail();
        return status_;
    }
    // Closed (and so unlocked) before the rename, since a close can still report a lost
    // write; the minute of grace keeps the file from a cleaner until the rename.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 || ::rename(tmp_.c_str(), path_.c_str()) != 0) {
        const int cause = errno;
        ::unlink(tmp_.c_str());
        status_ = WriteStatus::WriteFailed;
        errno = cause;
    }
    return status_;
}

}  // namespace quav::platform
