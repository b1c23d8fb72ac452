// The mesh job's phase and progress as text, for programs without a window.
#include <gtest/gtest.h>

#include <string>

#include "mesh/consoleprogress.h"

namespace quav {
namespace {

using namespace std::chrono_literals;

// A ConsoleProgress on a clock the test moves, writing into a string.
struct Console {
    explicit Console(bool terminal)
        : progress([this](std::string_view text) { out += text; }, terminal, [this] { return now; })
    {
    }
    void at(ConsoleProgress::Clock::duration t)
    {
        now = ConsoleProgress::Clock::time_point{} + t;
        progress.tick();
    }
    ConsoleProgress::Clock::time_point now{};
    std::string out;
    ConsoleProgress progress;
};

TEST(ConsoleProgress, AJobWithinASecondShowsNothing)
{
    for (const bool terminal : {false, true}) {
        Console c(terminal);
        c.progress.caption("rough mesh");
        c.at(400ms);
        c.progress.position(4);
        c.progress.caption("insert grid point");
        c.at(999ms);
        c.progress.finish();
        EXPECT_EQ(c.out, "") << terminal;
    }
}

TEST(ConsoleProgress, ALogGetsOneLinePerPhase)
{
    Console c(false);
    c.progress.caption("rough mesh");
    c.progress.position(2);
    c.at(500ms);
    c.progress.position(4);
    c.at(1100ms);  // the phase that runs when the second has passed, where it stands
    c.progress.caption("insert grid point");
    c.progress.position(30);
    c.at(1200ms);
    c.progress.position(60);
    c.at(1300ms);  // the same phase further on: no new line
    c.progress.caption("correct grid point");
    c.progress.position(90);
    c.progress.caption("correct grid point");  // told again: still the same phase
    c.at(1400ms);
    c.at(1500ms);
    c.progress.finish();
    c.progress.caption("after the end");
    c.at(2000ms);
    EXPECT_EQ(c.out,
              "Generate mesh: rough mesh (4 %)\n"
              "Generate mesh: insert grid point (30 %)\n"
              "Generate mesh: correct grid point (90 %)\n");
}

TEST(ConsoleProgress, ATerminalGetsOneLineRewrittenInPlace)
{
    Console c(true);
    c.progress.caption("insert grid point");
    c.progress.position(45);
    c.at(1000ms);
    c.at(1100ms);  // nothing changed
    c.progress.position(50);
    c.at(1200ms);
    c.progress.caption("rough mesh");  // a shorter line covers the longer one
    c.at(1300ms);
    c.progress.finish();
    c.progress.finish();
    EXPECT_EQ(c.out,
              "\rGenerate mesh: insert grid point (45 %)"
              "\rGenerate mesh: insert grid point (50 %)"
              "\rGenerate mesh: rough mesh (50 %)       "
              "\n");
}

// The ticker writes from a thread of its own and once more when it ends, so what the job
// reported last is shown however soon the job ends.
TEST(ConsoleProgress, TheTickerShowsTheLastStateWhenItEnds)
{
    std::string out;
    ConsoleProgress progress([&](std::string_view text) { out += text; }, false, ConsoleProgress::Clock::now, 0s);
    progress.caption("rough mesh");
    progress.position(4);
    { const ProgressTicker ticker(progress); }
    EXPECT_EQ(out, "Generate mesh: rough mesh (4 %)\n");
}

}  // namespace
}  // namespace quav
