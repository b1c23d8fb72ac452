// The program's guard around event handlers: whatever a handler throws is reported with
// its text through the message sink, as a failed menu command is, and the program goes on;
// in the test program's own application, and in quav itself.
//
// The handlers here are reached by events that Qt delivers without copies of their own:
// an exception unwinds through Qt's frames without running their clean-up, so a mouse or
// key event that throws leaves a few bytes of Qt's behind, which the leak check would
// count against the test.
#include "tests/support/process.h"
#include "tests/support/recordingsink.h"
#include "tests/ui/uitestkit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <signal.h>

#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

namespace quav::testing {
namespace {

// A widget that runs, for each event of the type `kind`, what the test hands it.
class Handlers : public QWidget {
public:
    static constexpr QEvent::Type kind = QEvent::User;
    std::function<void()> handler = [] {};
    int handled = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kind) return QWidget::event(e);
        ++handled;
        handler();
        return true;
    }
};

void send(Handlers& w)
{
    QEvent e(Handlers::kind);
    QCoreApplication::sendEvent(&w, &e);
}

TEST(GuardedApplication, WhatAnEventHandlerThrowsIsReportedAndTheProgramGoesOn)
{
    struct Case {
        const char* name;
        std::function<void(Handlers&)> act;
        std::string message;
    };
    const Case cases[] = {
        {"an event sent",
         [](Handlers& w) {
             w.handler = [] { throw std::runtime_error("no such row"); };
             send(w);
         },
         "no such row"},
        {"an event posted, out of memory",
         [](Handlers& w) {
             w.handler = [] { throw std::bad_alloc(); };
             QCoreApplication::postEvent(&w, new QEvent(Handlers::kind));
             processEvents();
         },
         std::bad_alloc().what()},
        {"a queued call throwing something else",
         [](Handlers& w) {
             QMetaObject::invokeMethod(&w, [] { throw 7; }, Qt::QueuedConnection);
             processEvents();
         },
         ""},
        {"a timer",
         [](Handlers& w) {
             QTimer::singleShot(0, &w, [] { throw std::logic_error("timer"); });
             processUntil([] { return false; }, 50);
         },
         "timer"},
    };
    ensureApplication();
    for (const Case& c : cases) {
        RecordingSink sink;
        Handlers w;
        c.act(w);
        EXPECT_EQ(sink.messages, std::vector<std::string>{c.message}) << c.name;
        // Events still arrive.
        w.handler = [] {};
        const int before = w.handled;
        send(w);
        EXPECT_EQ(w.handled, before + 1) << c.name;
    }
}

// A handler that throws again while its report is on screen (a paint under the message
// box) is not reported on top of it: that report goes to standard error.
class NestingSink : public RecordingSink {
public:
    std::function<void()> whileShown;
    void message(std::string_view text, std::string_view caption = {}) override
    {
        RecordingSink::message(text, caption);
        if (whileShown) std::exchange(whileShown, nullptr)();
    }
};

TEST(GuardedApplication, AnExceptionDuringAReportGoesToStandardError)
{
    ensureApplication();
    NestingSink sink;
    Handlers w;
    w.handler = [] { throw std::runtime_error("first"); };
    sink.whileShown = [&w] {
        w.handler = [] { throw std::runtime_error("second"); };
        send(w);
    };
    ::testing::internal::CaptureStderr();
    send(w);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sink.messages, std::vector<std::string>{"first"});
    EXPECT_EQ(err, "second\n");
}

// The program itself, as built: an exception out of an event handler of its main window
// (thrown by a style that Qt loads into it, tests/ui/throwingstyle/) is reported in the
// message box of the window's message sink, and the window goes on.
TEST(GuardedApplication, QuavItselfReportsAnExceptionOutOfAnEventHandlerAndGoesOn)
{
    WorkbenchHome home;
    ProcessOptions options;
    options.folder = home.folder().dir();
    options.stdoutFile = home.file("said.txt");
    options.stderrFile = home.file("stderr.txt");
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                           {"QT_PLUGIN_PATH", QUAV_TEST_PLUGINS},
                           {"QT_STYLE_OVERRIDE", "quavthrowing"},
                           {"ASAN_OPTIONS", "detect_leaks=0"}};
    const pid_t quav = startProgram(std::string(QUAV_BIN_DIR) + "/quav", {}, options);
    ASSERT_GT(quav, 0);
    // Two minutes at most: a program under the sanitizers on a loaded machine starts slowly.
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while ((ended = ::waitpid(quav, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ended == 0) {
        ::kill(quav, SIGKILL);
        waitForProgram(quav);
    }
    const std::string said = readBytes(home.file("said.txt"));
    ASSERT_NE(ended, 0) << "quav did not end; it said:\n" << said;
    EXPECT_EQ(said,
              "reported: thrown out of an event handler\n"
              "caption: QUAV\n"
              "over: the main window\n"
              "window: shown\n")
        << readBytes(home.file("stderr.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace quav::testing
