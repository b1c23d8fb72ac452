#include "driver/stopsignal.h"

#include <array>
#include <csignal>
#include <initializer_list>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::driver {

namespace {

// The only state a handler may touch; process-wide by nature.
volatile std::sig_atomic_t stopSignalled = 0;

extern "C" void onStopSignal(int) { stopSignalled = 1; }

}  // namespace

void installStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool takeStopSignal()
{
    if (stopSignalled == 0) return false;
    stopSignalled = 0;
    return true;
}

bool consoleClosed()
{
    // The writing end of a pipe without readers reports an error, a socket whose peer has
    // gone a hang-up; neither is ever cleared again.
    std::array<pollfd, 2> streams{{{STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}}};
    if (::poll(streams.data(), streams.size(), 0) <= 0) return false;
    for (const pollfd& s : streams) {
        if ((s.revents & POLLNVAL) != 0 || (s.revents & (POLLERR | POLLHUP)) == 0) continue;
        // A terminal that hangs up is SIGHUP's to tell.
        struct stat st {};
        if (::fstat(s.fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return true;
    }
    return false;
}

}  // namespace quav::driver
