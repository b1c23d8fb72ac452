// The lock folder and lock files: what is trusted, what is refused and why, and the
// removal of a lock file on release without ever letting two holders in.
#include "platform/namedevent.h"
#include "platform/namedlock.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quav::platform;

namespace {

namespace fs = std::filesystem;

// Creates the file at path, or empties it if it exists; the unnamed stream is closed at the end of
// the statement.
void touch(const fs::path& path) { std::ofstream(path, std::ios::binary).flush(); }

// Each test gets a fresh temporary folder as XDG_RUNTIME_DIR, so the lock folder it expects is
// "quav" inside that folder.
class LockFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tmp_.path();
        folder_ = root_ / "quav";
        // The runtime folder is set through the guard before any lock is taken; the tests call
        // env_.set again when they need another runtime folder.
        env_.set("XDG_RUNTIME_DIR", root_.string());
    }
    // Uses NamedLock's own mapping from a lock name to a file name, so these tests never need to
    // know that mapping.
    fs::path lockFile(const std::string& name) const { return folder_ / NamedLock::lockFileName(name); }

    quav::testing::TempFolder tmp_;
    quav::testing::EnvironmentGuard env_;
    fs::path root_, folder_;
};

TEST_F(LockFolder, IsMadePrivateAndLockFilesGoWithTheirLock)
{
    // The lock folder's path is known before anything has been created in it.
    ASSERT_EQ(NamedLock::lockFolder(), folder_.string());
    NamedLock lock = NamedLock::acquire("JOB-A");
    ASSERT_TRUE(lock.held()) << lock.failure();
    struct stat st {};
    ASSERT_EQ(::lstat(folder_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(lockFile("JOB-A")));

    // A second taker of a held name gets Busy, which is a different state from Failed.
    EXPECT_EQ(NamedLock::acquire("JOB-A").state(), NamedLock::State::Busy);
    EXPECT_TRUE(fs::exists(lockFile("JOB-A")));  // a refused taker leaves the holder's file alone
    lock.release();
    EXPECT_FALSE(fs::exists(lockFile("JOB-A")));
    // The released lock's file was the only entry, so nothing else is left behind.
    EXPECT_TRUE(fs::is_empty(folder_));

    // A file left by a holder that crashed is taken over, and removed at its release.
    touch(lockFile("JOB-B"));
    ::chmod(lockFile("JOB-B").c_str(), 0600);
    {
        // The lock lives only inside this block: its destructor releases it, and the check after
        // the block shows that release also removes the file it took over.
        NamedLock again = NamedLock::acquire("JOB-B");
        EXPECT_TRUE(again.held()) << again.failure();
    }
    EXPECT_FALSE(fs::exists(lockFile("JOB-B")));
}

TEST_F(LockFolder, UntrustedFoldersAndFilesAreFailuresWithTheirReason)
{
    // Only root can chown a file to another uid, so the rows marked onlyAsRoot can only be set up
    // when running as root.
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        // plant builds one bad folder or lock file before acquire runs, and reason is a piece of
        // text that the failure message must contain.
        std::function<void(const fs::path& folder, const fs::path& file)> plant;
        const char* reason;
        bool onlyAsRoot;
    } cases[] = {
        {"folder writable by others",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0777);
         },
         "can be written by other users", false},
        {"folder writable by the group",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0770);
         },
         "can be written by other users", false},
        {"folder is a symbolic link",
         [](const fs::path& folder, const fs::path&) {
             // The link's target is itself a private folder, so the only fault left is the link.
             fs::create_directory(folder.string() + "-elsewhere");
             ::chmod((folder.string() + "-elsewhere").c_str(), 0700);
             fs::create_directory_symlink(folder.string() + "-elsewhere", folder);
         },
         "is not a folder", false},
        {"folder is a plain file",
         [](const fs::path& folder, const fs::path&) { touch(folder); }, "is not a folder",
         false},
        {"folder belongs to another user",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             EXPECT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
         },
         "belongs to another user", true},
        {"lock file is a symbolic link",
         [](const fs::path& folder, const fs::path& file) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             // A dangling link; the check on planted-target below shows that acquire did not
             // create a file through it.
             fs::create_symlink(folder.parent_path() / "planted-target", file);
         },
         "is a symbolic link", false},
        {"lock file is a folder",
         [](const fs::path& folder, const fs::path& file) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             fs::create_directory(file);
         },
         "cannot be opened", false},
        {"lock file belongs to another user",
         [](const fs::path& folder, const fs::path& file) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             touch(file);
             EXPECT_EQ(::chown(file.c_str(), 4242, 4242), 0);
         },
         "belongs to another user", true},
    };
    // Rows that cannot run are gathered here and reported as a skip at the very end, so the other
    // rows and the checks after the loop still run.
    std::string notRun;  // rows that need root
    for (const auto& c : cases) {
        if (c.onlyAsRoot && !root) {
            notRun += std::string(c.name) + ": only root can give it to another user; ";
            continue;
        }
        // Wipes the runtime folder and plants the case again for the given lock file name: the
        // lock for "JOB" and the run event for "JOB" refuse through different files, the event's
        // being the lock file of "EVENT_JOB".
        const auto fresh = [&](const std::string& name) {
            fs::remove_all(root_);
            fs::create_directory(root_);
            c.plant(folder_, lockFile(name));
        };
        fresh("JOB");
        const NamedLock lock = NamedLock::acquire("JOB");
        EXPECT_EQ(lock.state(), NamedLock::State::Failed) << c.name;
        EXPECT_NE(lock.failure().find(c.reason), std::string::npos) << c.name << ": " << lock.failure();
        EXPECT_FALSE(fs::exists(root_ / "planted-target")) << c.name;
        // The run event of a job says why as well, rather than that the job is running.
        fresh("EVENT_JOB");
        std::string why;
        // A run event that cannot be made returns false and gives the same reason text through
        // why.
        EXPECT_FALSE(RunEvent::create("JOB", &why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }

    // A runtime folder that cannot hold the lock folder at all.
    fs::remove_all(root_);
    fs::create_directory(root_);
    touch(root_ / "file");
    // A runtime folder that is a plain file, so the lock folder cannot be made below it.
    env_.set("XDG_RUNTIME_DIR", (root_ / "file").string());
    const NamedLock lock = NamedLock::acquire("JOB");
    EXPECT_EQ(lock.state(), NamedLock::State::Failed);
    EXPECT_NE(lock.failure().find("cannot be created"), std::string::npos) << lock.failure();
    // The skip comes last so that a partial run is marked as skipped only after every check that
    // could run has run.
    if (!notRun.empty()) GTEST_SKIP() << "not run: " << notRun;
}

// Four threads each try 3000 takes of one name.
TEST_F(LockFolder, RemovalOnReleaseNeverLetsTwoHoldersIn)
{
    // Threads take and release one name as fast as they can; each release removes the
    // file another thread may just have opened.
    std::atomic<int> holders{0};
    // holders counts the threads inside the lock at the same moment; overlaps counts each entry
    // that found one already there.
    std::atomic<int> overlaps{0};
    std::atomic<int> taken{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                // The lock is destroyed at the end of each pass, and on continue, which releases
                // it and removes its file.
                NamedLock lock = NamedLock::acquire("CONTENDED");
                if (lock.state() == NamedLock::State::Failed) ++failures;
                if (!lock.held()) continue;
                // fetch_add returns the count from before this thread came in, so any value other
                // than 0 means two holders at once.
                if (holders.fetch_add(1) != 0) ++overlaps;
                ++taken;
                std::this_thread::yield();
                holders.fetch_sub(1);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(taken.load(), 0);
    // The last release left no file for the name.
    EXPECT_FALSE(fs::exists(lockFile("CONTENDED")));
}

}  // namespace
