// Running a program of the build from a test as its users run it: a separate process,
// started by fork and exec without a shell, so the arguments reach it exactly as given.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace quav::testing {

// How the program starts; every field left empty keeps what the test process has.
struct ProcessOptions {
    std::string stdoutFile;  // standard output into this file, created or emptied
    std::string stderrFile;  // standard error likewise
    std::string folder;      // the program's working folder; relative file names above count from it
    // Changes to the environment: a value sets the variable, std::nullopt removes it.
    std::map<std::string, std::optional<std::string>> environment;
    // The largest file the program may write, in bytes (RLIMIT_FSIZE): a write beyond it
    // fails with EFBIG as a write to a full disk fails, in any folder and for root too.
    std::optional<rlim_t> fileSizeLimit;
    // The user and group the program runs as, without supplementary groups (a test run
    // by root starts a program as an ordinary user so, whom permissions stop); unset
    // keeps the test's own. Taken after the folder and the redirections are opened.
    std::optional<std::pair<uid_t, gid_t>> user;
    // A descriptor of the test's that becomes the program's standard output (a pipe's
    // writing end, say), in place of stdoutFile; -1 keeps stdoutFile's way.
    int stdoutDescriptor = -1;
    // The same for standard error, in place of stderrFile.
    int stderrDescriptor = -1;
    // Standard descriptors (0, 1, 2) the program starts without, as `>&-` starts it.
    std::vector<int> closedDescriptors;
    // Seconds after which a program that has not ended is killed (waitForProgram then
    // gives -1); 0 waits as long as it runs.
    int timeoutSeconds = 0;
};

// Options for a program started in `folder` without a display (neither X nor Wayland),
// keeping its settings in `configFolder`.
inline ProcessOptions withoutDisplay(const std::string& folder, const std::string& configFolder)
{
    ProcessOptions o;
    o.folder = folder;
    o.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"XDG_CONFIG_HOME", configFolder}};
    return o;
}

// Starts the program at path `program` with `args` after its name; its process id, to be
// handed to waitForProgram, or -1 when no process could be made. The program exits with
// 126 when the folder or a redirection file cannot be opened or the user cannot be taken,
// 127 when it cannot be run.
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {})
{
    // Everything the child needs is built before the fork: between fork and exec a
    // threaded process may only make async-signal-safe calls, which excludes allocation.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (!options.environment.contains(entry.substr(0, entry.find('=')))) environment.push_back(entry);
    }
    for (const auto& [name, value] : options.environment)
        if (value) environment.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const auto redirect = [](const std::string& file, int target) {
        if (file.empty()) return true;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return fd >= 0 && ::dup2(fd, target) >= 0;
    };
    if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) ::_exit(126);
    if (options.fileSizeLimit) {
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        // Ignored, so that the write fails instead of ending the program (kept across exec).
        ::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (!redirect(options.stdoutFile, STDOUT_FILENO) || !redirect(options.stderrFile, STDERR_FILENO)) ::_exit(126);
    if (options.stdoutDescriptor >= 0 && ::dup2(options.stdoutDescriptor, STDOUT_FILENO) < 0) ::_exit(126);
    if (options.stderrDescriptor >= 0 && ::dup2(options.stderrDescriptor, STDERR_FILENO) < 0) ::_exit(126);
    for (const int fd : options.closedDescriptors) ::close(fd);
    // SIGALRM ends a program that outlives its time (the alarm stays across exec).
    if (options.timeoutSeconds > 0) ::alarm(unsigned(options.timeoutSeconds));
    if (options.user && (::setgroups(0, nullptr) != 0 || ::setgid(options.user->second) != 0 ||
                         ::setuid(options.user->first) != 0))
        ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

// Waits for a program startProgram started; its exit status, or -1 when it did not exit
// normally (a signal ended it) or `pid` names no such process.
inline int waitForProgram(pid_t pid)
{
    if (pid <= 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether `user` may start the program at `program` at all: every folder on the way to it
// must let that user through, which a build inside a folder of mode 0700 (as `mktemp -d`
// makes it) does not.
inline bool canStartAs(const std::string& program, std::pair<uid_t, gid_t> user)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool taken = ::setgroups(0, nullptr) == 0 && ::setgid(user.second) == 0 && ::setuid(user.first) == 0;
        ::_exit(taken && ::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    return waitForProgram(pid) == 0;
}

// Runs the program to its end; its exit status as waitForProgram gives it.
inline int runProgram(const std::string& program, const std::vector<std::string>& args,
                      const ProcessOptions& options = {})
{
    return waitForProgram(startProgram(program, args, options));
}

}  // namespace quav::testing
