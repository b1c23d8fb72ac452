#include "platform/namedlock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

std::string NamedLock::lockFolder()
{
    std::string folder;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/') {
        folder = std::string(r) + "/quav";
    } else {
        folder = "/tmp/quav-" + std::to_string(::getuid());
    }
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

NamedLock NamedLock::acquire(std::string_view name)
{
    char file[32];
    std::snprintf(file, sizeof file, "/%016llx.lock", static_cast<unsigned long long>(hashName(name)));
    const std::string path = lockFolder() + file;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return NamedLock();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return NamedLock();
    }
    return NamedLock(fd);
}

void NamedLock::release()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

NamedLock::~NamedLock() { release(); }

NamedLock::NamedLock(NamedLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

}  // namespace quav::platform
