#include "driver/stopsignal.h"

#include <csignal>
#include <initializer_list>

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
}

bool takeStopSignal()
{
    if (stopSignalled == 0) return false;
    stopSignalled = 0;
    return true;
}

}  // namespace quav::driver
