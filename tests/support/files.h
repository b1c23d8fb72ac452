// A temporary folder per test and whole-file reads and writes for tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace quav::testing {

// A fresh folder, removed with everything in it at the end; the current folder is
// restored too, since loading a document changes it. It lies in the test program's own
// scratch folder (TEST_TMPDIR, tests/support/scratch.cpp), else in the system's
// temporary folder ($TMPDIR or /tmp).
class TempFolder {
public:
    TempFolder()
    {
        const char* scratch = ::getenv("TEST_TMPDIR");
        const std::filesystem::path base =
            scratch && *scratch ? std::filesystem::path(scratch) : std::filesystem::temp_directory_path();
        std::string pattern = (base / "quavtest-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
        std::error_code ec;
        oldCwd_ = std::filesystem::current_path(ec);
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_, ec);
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending with "/"; empty when none could be made.
    const std::string& dir() const { return path_; }
    // The folder as a path without the closing "/", for joining with "/".
    std::filesystem::path path() const { return std::filesystem::path(path_.substr(0, path_.size() - 1)); }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
    std::filesystem::path oldCwd_;
};

// Writes `bytes` as the whole file at `path`, creating the folders on the way.
inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary) << bytes;
}

// The whole file at `path`; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quav::testing
