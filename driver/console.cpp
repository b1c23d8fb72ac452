#include "driver/console.h"

#include "driver/stopsignal.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace quav::driver {

namespace {

class ConsoleView : public DriverView {
public:
    void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void failureReport(const std::string& text) override { message(text); }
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
    void finished(const run::RunFigures& /*figures*/) override
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        ended_.notify_all();
    }

    // Waits until the run has finished or `timeout` has passed.
    void waitForFinish(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, timeout, [this] { return finished_; });
    }

private:
    std::chrono::steady_clock::time_point lastTime_{};
    std::string lastLine_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;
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
    // Woken by the end of the run, so a short job does not wait out a polling interval.
    while (!session.ended()) {
        if (takeStopSignal()) session.stop();
        if (consoleClosed()) session.abandon();
        view.waitForFinish(std::chrono::milliseconds(20));
    }
    session.close();
    return session.exitStatus();
}

}  // namespace quav::driver
