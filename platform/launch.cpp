/*
 * Starts programs by argument vector with posix_spawnp and reaps each one on a detached thread
 * that can report how it ended. spawnWatched is the one path: spawnDetached, openTextViewer and
 * openWithDesktop only build an argv and pass it on, with openTextViewer preferring the words of
 * $VISUAL and falling back to xdg-open.
 */
#include "platform/launch.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>

extern char** environ;

namespace quav::platform {

int spawnWatched(const std::vector<std::string>& argv, ExitWatch onExit)
{
    if (argv.empty() || argv[0].empty()) return EINVAL;
    std::vector<char*> args;
    // The pointers stay valid because argv outlives the spawn call; the const_cast only fits
    // posix_spawnp's char* const[] parameter.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns the error number itself rather than setting errno.
    if (rc != 0) return rc;
    std::thread([pid, onExit = std::move(onExit)] {
        int status = 0;
        pid_t got = 0;
        do got = ::waitpid(pid, &status, 0);
        while (got < 0 && errno == EINTR);
        if (!onExit) return;
        // A waitpid failure other than EINTR reports 127, since no status is known.
        if (got < 0) onExit(127);
        else if (WIFEXITED(status)) onExit(WEXITSTATUS(status));
        else onExit(128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0));
    }).detach();
    return 0;
}

int spawnDetached(const std::vector<std::string>& argv) { return spawnWatched(argv, {}); }

std::vector<std::string> visualCommand(const std::string& path)
{
    std::vector<std::string> argv;
    if (const char* v = std::getenv("VISUAL"); v && *v) {
        std::istringstream words(v);
        // Split at whitespace only, with no quoting, so a quoted program name with a space becomes
        // two words.
        for (std::string w; words >> w;) argv.push_back(w);
    }
    // The path is added only when VISUAL gave a program, so an empty result is what tells
    // openTextViewer to fall back.
    if (!argv.empty()) argv.push_back(path);
    return argv;
}

int openTextViewer(const std::string& path)
{
    std::vector<std::string> argv = visualCommand(path);
    if (argv.empty()) argv = {"xdg-open", path};
    return spawnDetached(argv);
}

int openWithDesktop(const std::string& pathOrUrl, ExitWatch onExit)
{
    return spawnWatched({"xdg-open", pathOrUrl}, std::move(onExit));
}

}  // namespace quav::platform
