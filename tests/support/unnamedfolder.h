// Current folders that cannot be named: one whose absolute path is longer than PATH_MAX,
// and one removed from under the process. Both are reached only through descriptors: no
// call that takes a whole path could make or enter the first, and the second has no path.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quav::testing {

// A folder known by its descriptor, into which files are put and whose names are read.
class FolderByDescriptor {
public:
    FolderByDescriptor() = default;
    FolderByDescriptor(const FolderByDescriptor&) = delete;
    FolderByDescriptor& operator=(const FolderByDescriptor&) = delete;
    virtual ~FolderByDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }

    int fd() const { return fd_; }
    bool made() const { return fd_ >= 0; }
    // Writes the whole file `name` in the folder; false when it cannot be.
    bool write(const std::string& name, const std::string& bytes) const
    {
        const int file = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0) return false;
        const bool whole = ::write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        return ::close(file) == 0 && whole;
    }
    // The names in the folder ("." and ".." left out).
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        // A description of its own, so the folder's read position is never shared.
        const int own = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
        if (!dir) {
            if (own >= 0) ::close(own);
            return out;
        }
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.insert(e->d_name);
        ::closedir(dir);
        return out;
    }

protected:
    int fd_ = -1;
};

// A chain of folders under `root`, each named with 200 letters, until the deepest one's
// absolute path is longer than PATH_MAX; removed with its files at the end.
class DeepFolder : public FolderByDescriptor {
public:
    explicit DeepFolder(const std::filesystem::path& root)
    {
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (size_t length = root.string().size(); fd >= 0 && length <= PATH_MAX; length += kName.size() + 1) {
            levels_.push_back(fd);
            fd = ::mkdirat(fd, kName.c_str(), 0755) == 0
                     ? ::openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                     : -1;
        }
        fd_ = fd;
    }
    ~DeepFolder()
    {
        if (fd_ >= 0)
            for (const std::string& name : names()) ::unlinkat(fd_, name.c_str(), 0);
        for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
            ::unlinkat(*level, kName.c_str(), AT_REMOVEDIR);
            ::close(*level);
        }
    }

private:
    inline static const std::string kName = std::string(200, 'd');
    std::vector<int> levels_;  // the folders above the deepest, the outermost first
};

// The folder `path`, made, given the files of `files` and then removed, so that only a
// descriptor still leads to it.
class RemovedFolder : public FolderByDescriptor {
public:
    RemovedFolder(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const auto& [name, bytes] : files) write(name, bytes);
        std::filesystem::remove_all(path, ec);
    }
};

// Makes the folder of descriptor `fd` the current one until it goes, then returns to the
// folder that was current before.
class InFolder {
public:
    explicit InFolder(int fd) : before_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        entered_ = ::fchdir(fd) == 0;
    }
    ~InFolder()
    {
        if (before_ < 0) return;
        if (::fchdir(before_) != 0) std::abort();  // a test left in the wrong folder would write anywhere
        ::close(before_);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool entered() const { return entered_; }

private:
    int before_;
    bool entered_ = false;
};

}  // namespace quav::testing
