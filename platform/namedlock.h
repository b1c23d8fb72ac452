// A lock known by name to every process of the user, in place of a named kernel mutex.
//
// flock(LOCK_EX|LOCK_NB) on a lock file under $XDG_RUNTIME_DIR (or /tmp/quav-$UID), the
// file named by a hash of the lock's name. flock locks belong to one open file, so a
// second holder is refused whether it is another process or this one; the kernel
// releases the lock when its holder ends, even by a crash.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quav::platform {

class NamedLock {
public:
    NamedLock() = default;
    ~NamedLock();
    NamedLock(NamedLock&& other) noexcept;
    NamedLock& operator=(NamedLock&& other) noexcept;
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Takes the lock `name`. Returns an empty (not held) lock when another holder has it
    // or the lock file cannot be made.
    static NamedLock acquire(std::string_view name);

    bool held() const { return fd_ >= 0; }
    void release();

    // The folder of the lock files (created on first use).
    static std::string lockFolder();

private:
    explicit NamedLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace quav::platform
