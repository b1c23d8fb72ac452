// The bundled examples: their job files are what qvs2dat makes of their documents today.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(QUAV_SOURCE_DIR) / "examples";

// Runs `program` with `args` in `dir`, without a display; returns the exit status.
int runIn(const fs::path& dir, const std::string& program, const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path freshFolder(const std::string& name)
{
    const fs::path dir = fs::path(::testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    return dir;
}

TEST(Examples, JobFilesAreCurrent)
{
    int seen = 0;
    for (const auto& e : fs::directory_iterator(kExamples)) {
        const fs::path dat = e.path();
        const fs::path doc = fs::path(dat).replace_extension(".QVS");
        if (dat.extension() != ".DAT" || !fs::exists(doc)) continue;
        ++seen;
        const fs::path dir = freshFolder("examples_" + dat.stem().string());
        fs::copy_file(doc, dir / doc.filename());
        ASSERT_EQ(runIn(dir, QUAV_BIN_DIR "/qvs2dat", {doc.filename().string(), "job.DAT"}), 0) << doc;
        EXPECT_EQ(quav::platform::readFile((dir / "job.DAT").string()), quav::platform::readFile(dat.string()))
            << dat << " is not what qvs2dat makes of " << doc << " today";
    }
    EXPECT_TRUE(fs::exists(kExamples / "heat1d.DAT"));
    EXPECT_GE(seen, 1);
}

}  // namespace
