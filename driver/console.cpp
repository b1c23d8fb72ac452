#include "driver/console.h"

#include "driver/stopsignal.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace quav::driver {

namespace {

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
    // Before the start, so a signal during it stops the run as soon as it runs.
    installStopSignals();
    if (!session.start(argument)) return session.exitStatus();
    while (!session.ended()) {
        if (takeStopSignal()) session.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    session.close();
    return session.exitStatus();
}

}  // namespace quav::driver
