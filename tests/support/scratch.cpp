// Every test program keeps its scratch files in a folder of its own: ::testing::TempDir()
// names a fresh folder (under TEST_TMPDIR when that is set, else the system's temporary
// folder) made before main and removed with everything in it when the program ends. Test
// programs running side by side (ctest -j, or two checkouts on one machine) therefore
// never write into each other's files, whatever fixed names the tests use inside it.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* outer = ::getenv("TEST_TMPDIR");
        std::error_code ec;
        const std::filesystem::path base =
            outer && *outer ? std::filesystem::path(outer) : std::filesystem::temp_directory_path(ec);
        std::string pattern = (base / "quavtest-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        path_ = pattern;
        ::setenv("TEST_TMPDIR", path_.c_str(), 1);
    }
    ~ScratchFolder()
    {
        // A forked child that returns through exit() leaves the folder to its parent.
        if (path_.empty() || ::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::string path_;
    pid_t owner_ = ::getpid();
};

const ScratchFolder scratch;

}  // namespace
