// A lock known by name to every process of the user, in place of a named kernel mutex.
//
// flock(LOCK_EX|LOCK_NB) on a lock file in the user's lock folder, $XDG_RUNTIME_DIR/quav
// (or /tmp/quav-$UID when that variable is unset or not absolute), the file named by a
// hash of the lock's name. flock locks belong to one open file, so a second holder is
// refused whether it is another process or this one; the kernel releases the lock when
// its holder ends, even by a crash.
//
// The folder decides who can interfere, so it is trusted only when it is a real folder
// (not a symbolic link) that the user owns and nobody else can write; it is created 0700
// when missing. Lock files are opened without following symbolic links and must be plain
// files of the user. Anything else is a failure with its reason, kept apart from a lock
// that another holder has.
//
// A lock file is removed when its lock is released: the holder unlinks it while it still
// holds the lock, and whoever takes a lock checks afterwards that the name still names the
// file it locked (else it tries again on the new file), so a removal never lets two
// holders in. Only a holder that ends without releasing (a crash) leaves its file behind;
// the next holder of that name reuses it.
#pragma once

#include <string>
#include <string_view>

namespace quav::platform {

class NamedLock {
public:
    // How the last acquire went: `none` for a lock never taken or released since.
    enum class State { None, Held, Busy, Failed };

    NamedLock() = default;
    ~NamedLock();
    NamedLock(NamedLock&& other) noexcept;
    NamedLock& operator=(NamedLock&& other) noexcept;
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Takes the lock `name`. The result is held, busy (another holder has it) or failed
    // (the lock folder or file cannot be used; failure() says why).
    static NamedLock acquire(std::string_view name);

    bool held() const { return fd_ >= 0; }
    State state() const { return state_; }
    // Why the lock could not be tried, in words; empty unless state() is failed.
    const std::string& failure() const { return failure_; }

    // Lets go of a held lock and removes its file; a lock not held is left as it is.
    void release();

    // The folder of the lock files (not created here).
    static std::string lockFolder();
    // The name of the lock file of `name` inside the lock folder.
    static std::string lockFileName(std::string_view name);

private:
    static NamedLock failedWith(std::string why);

    int fd_ = -1;
    std::string path_;  // the lock file, while held
    State state_ = State::None;
    std::string failure_;
};

}  // namespace quav::platform
