// Every test program keeps its scratch files in a folder of its own: ::testing::TempDir()
// names a fresh folder (under TEST_TMPDIR when that is set, else the system's temporary
// folder, $TMPDIR or /tmp) made before main and removed with everything in it when the
// program ends. Test programs running side by side (ctest -j, or two checkouts on one
// machine) therefore never write into each other's files, whatever fixed names the tests
// use inside it.
//
// The per-user folders the programs use live in it too: the settings store
// (XDG_CONFIG_HOME), the lock files (XDG_RUNTIME_DIR; unset, it would be the fixed
// /tmp/quav-$UID that every test program and every checkout shares) and the documents
// folder (XDG_DOCUMENTS_DIR). So no test reads or changes the user's own settings or
// meets the locks of the user's running programs or of another test; a test that needs a
// home of its own (tests/workbench/workbenchkit.h) still sets these for itself.
//
// Every test starts in the C.UTF-8 locale, whatever the caller's, and so does every program
// it starts: the character set the programs take for the user's is then UTF-8, as on a
// desktop, and not the caller's (often plain ASCII in a bare shell or a CI job). A test of
// another locale switches to it itself (support/locale.h).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ScratchFolder {
public:
    ScratchFolder()
    {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        const char* outer = ::getenv("TEST_TMPDIR");
        std::error_code ec;
        const std::filesystem::path base =
            outer && *outer ? std::filesystem::path(outer) : std::filesystem::temp_directory_path(ec);
        std::string pattern = (base / "quavtest-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        path_ = pattern;
        ::setenv("TEST_TMPDIR", path_.c_str(), 1);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"}) {
            // Made 0700 as the lock folder must be: owned by the user, written by nobody else.
            const std::string folder = path_ + "/" + variable;
            if (::mkdir(folder.c_str(), 0700) == 0) ::setenv(variable, folder.c_str(), 1);
        }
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
