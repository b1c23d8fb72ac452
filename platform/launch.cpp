#include "platform/launch.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quav::platform {

int spawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty()) return EINVAL;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc == 0) {
        // The program runs on after we return; a detached reaper collects it when it
        // ends, so it never lingers as a zombie and no process-wide signal setting changes.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
    return rc;
}

int openTextViewer(const std::string& path)
{
    std::vector<std::string> argv;
    if (const char* v = std::getenv("VISUAL"); v && *v) {
        std::istringstream words(v);
        for (std::string w; words >> w;) argv.push_back(w);
    }
    if (argv.empty()) argv.push_back("xdg-open");
    argv.push_back(path);
    return spawnDetached(argv);
}

int openWithDesktop(const std::string& pathOrUrl) { return spawnDetached({"xdg-open", pathOrUrl}); }

}  // namespace quav::platform
