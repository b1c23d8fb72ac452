#include "platform/namedlock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::platform {

namespace {

// FNV-1a, 64 bit: lock names are long paths; the file name only has to be stable.
uint64_t hashName(std::string_view name)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A lock that was taken while its file was being removed is tried again on the new file;
// this bounds the tries when others keep taking and releasing the same name.
constexpr int kMaxTries = 100;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int take()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens the lock folder, creating it 0700 when missing; -1 with the reason in `why` when
// it cannot be used. The checks are made on the opened folder, so a folder swapped after
// the check is never the one used.
int openLockFolder(const std::string& folder, std::string& why)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "the lock folder " + folder + " cannot be created (" + std::strerror(errno) + ")";
        return -1;
    }
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) {
        const int e = errno;
        why = e == ELOOP || e == ENOTDIR ? "the lock folder " + folder + " is not a folder"
                                         : "the lock folder " + folder + " cannot be opened (" + std::strerror(e) + ")";
        return -1;
    }
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0) {
        why = "the lock folder " + folder + " cannot be examined (" + std::strerror(errno) + ")";
        return -1;
    }
    if (st.st_uid != ::geteuid()) {
        why = "the lock folder " + folder + " belongs to another user";
        return -1;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = "the lock folder " + folder + " can be written by other users";
        return -1;
    }
    return dir.take();
}

}  // namespace

std::string NamedLock::lockFolder()
{
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/') return std::string(r) + "/quav";
    return "/tmp/quav-" + std::to_string(::getuid());
}

std::string NamedLock::lockFileName(std::string_view name)
{
    char file[32];
    std::snprintf(file, sizeof file, "%016llx.lock", static_cast<unsigned long long>(hashName(name)));
    return file;
}

NamedLock NamedLock::failedWith(std::string why)
{
    NamedLock lock;
    lock.state_ = State::Failed;
    lock.failure_ = std::move(why);
    return lock;
}

NamedLock NamedLock::acquire(std::string_view name)
{
    const std::string folder = lockFolder();
    std::string why;
    const Descriptor dir(openLockFolder(folder, why));
    if (dir.get() < 0) return failedWith(why);

    const std::string file = lockFileName(name);
    const std::string path = folder + "/" + file;
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        // O_NONBLOCK: a planted FIFO must not hang the open; it is refused below.
        Descriptor fd(::openat(dir.get(), file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            const int e = errno;
            return failedWith(e == ELOOP ? "the lock file " + path + " is a symbolic link"
                                         : "the lock file " + path + " cannot be opened (" + std::strerror(e) + ")");
        }
        struct stat locked {};
        if (::fstat(fd.get(), &locked) != 0 || !S_ISREG(locked.st_mode))
            return failedWith("the lock file " + path + " is not a plain file");
        if (locked.st_uid != ::geteuid()) return failedWith("the lock file " + path + " belongs to another user");
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == EWOULDBLOCK) {
                NamedLock busy;
                busy.state_ = State::Busy;
                return busy;
            }
            return failedWith("the lock file " + path + " cannot be locked (" + std::strerror(e) + ")");
        }
        // The holder before us removes the file as it lets go: the lock counts only when
        // the name still names the file that was locked.
        struct stat now {};
        if (::fstatat(dir.get(), file.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == locked.st_dev &&
            now.st_ino == locked.st_ino) {
            NamedLock lock;
            lock.fd_ = fd.take();
            lock.path_ = path;
            lock.state_ = State::Held;
            return lock;
        }
    }
    return failedWith("the lock file " + path + " keeps being replaced");
}

void NamedLock::release()
{
    if (fd_ >= 0) {
        // Removed while still held: nobody can have locked this file by its name since.
        ::unlink(path_.c_str());
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
        path_.clear();
        state_ = State::None;
    }
}

NamedLock::~NamedLock() { release(); }

NamedLock::NamedLock(NamedLock&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), state_(other.state_), failure_(std::move(other.failure_))
{
    other.fd_ = -1;
    other.state_ = State::None;
}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        state_ = other.state_;
        failure_ = std::move(other.failure_);
        other.fd_ = -1;
        other.state_ = State::None;
    }
    return *this;
}

}  // namespace quav::platform
