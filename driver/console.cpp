#include "driver/console.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace quav::driver {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) { interrupted = 1; }

class ConsoleView : public DriverView {
public:
    void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void caption(const std::string& text) override
    {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
    void update(const run::RunFigures& figures) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (figures.running && now - lastTime_ < std::chrono::milliseconds(100)) return;
        std::string line = consoleLine(figures);
        if (line == lastLine_) return;  // the closing refresh repeats the last one
        lastTime_ = now;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        lastLine_ = std::move(line);
    }

private:
    std::chrono::steady_clock::time_point lastTime_{};
    std::string lastLine_;
};

}  // namespace

std::string consoleLine(const run::RunFigures& figures)
{
    const ExecTexts t = UpdateCaptionTexts(figures);
    return "Time " + t.time + "  Iteration " + t.iteration + "  Error " + t.error + "  " + t.status;
}

int runConsole(const std::optional<std::string>& argument, run::SolverBinding solver)
{
    ConsoleView view;
    DriverSession session(std::move(solver), view);
    if (!session.start(argument)) return session.exitStatus();

    // The first interrupt asks the run to stop; a second one ends the program the usual way.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    while (!session.ended()) {
        if (interrupted) {
            interrupted = 0;
            session.stop();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    session.close();
    return session.exitStatus();
}

}  // namespace quav::driver
