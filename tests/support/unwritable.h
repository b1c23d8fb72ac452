// Files and folders that refuse to be written, also for root, whom permissions do not
// stop: the immutable flag (as chattr +i sets it) stops every user.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quav::testing {

// Sets or clears the immutable flag of a file or folder; false where the file system or
// the user's rights do not allow it.
inline bool setImmutable(const std::filesystem::path& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// Makes `path` refuse to be written: a folder refuses new files, a file refuses to be
// opened for writing. It takes away the write permission, and where that does not stop
// this user (root), sets the immutable flag. Returns the reason a write now meets
// ("Permission denied", "Operation not permitted"); empty when neither stops one (the
// path is then writable as before).
inline std::string makeUnwritable(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    const bool folder = fs::is_directory(path);
    const auto refusal = [&path, folder]() -> std::string {
        const fs::path target = folder ? path / "probe" : path;
        const int fd = ::open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) return std::strerror(errno);
        ::close(fd);
        if (folder) fs::remove(target);
        return {};
    };
    fs::permissions(path, folder ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_read);
    if (std::string why = refusal(); !why.empty()) return why;
    fs::permissions(path, folder ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    if (!setImmutable(path, true)) return {};
    std::string why = refusal();
    if (why.empty()) setImmutable(path, false);
    return why;
}

// Undoes makeUnwritable.
inline void makeWritable(const std::filesystem::path& path)
{
    setImmutable(path, false);
    std::filesystem::permissions(path, std::filesystem::is_directory(path)
                                           ? std::filesystem::perms::owner_all
                                           : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace quav::testing
