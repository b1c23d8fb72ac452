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

// Makes `folder` refuse new files: it takes away the write permission, and where that
// does not stop this user (root), sets the immutable flag. Returns the reason a new file
// there now meets ("Permission denied", "Operation not permitted"); empty when neither
// stops one (the folder is then writable as before).
inline std::string makeUnwritable(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    const auto refusal = [&folder]() -> std::string {
        const fs::path probe = folder / "probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) return std::strerror(errno);
        ::close(fd);
        fs::remove(probe);
        return {};
    };
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (std::string why = refusal(); !why.empty()) return why;
    fs::permissions(folder, fs::perms::owner_all);
    if (!setImmutable(folder, true)) return {};
    std::string why = refusal();
    if (why.empty()) setImmutable(folder, false);
    return why;
}

// Undoes makeUnwritable.
inline void makeWritable(const std::filesystem::path& folder)
{
    setImmutable(folder, false);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

}  // namespace quav::testing
