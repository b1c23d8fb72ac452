// Reports of worker threads reach the main thread in order, and never make a worker wait
// for the user.
#include "tests/ui/uitestkit.h"

#include "ui/progressforwarder.h"
#include "ui/qtmessagesink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <thread>

namespace quav::testing {
namespace {

class RecordingProgress : public Progress {
public:
    void caption(std::string_view text) override { seen("caption " + std::string(text)); }
    void position(int percent) override { seen("position " + std::to_string(percent)); }
    void logLine(std::string_view line) override { seen("log " + std::string(line)); }
    void enableOk(bool enabled) override { seen(enabled ? "ok on" : "ok off"); }

    std::vector<std::string> calls;
    bool offMainThread = false;

private:
    void seen(std::string call)
    {
        offMainThread = offMainThread || QThread::currentThread() != qApp->thread();
        calls.push_back(std::move(call));
    }
};

TEST(ProgressForwarder, AWorkersReportsArriveOnTheMainThreadInOrder)
{
    ensureApplication();
    QObject view;
    RecordingProgress target;
    ui::ProgressForwarder forwarder(&view, target);
    std::vector<std::string> expected = {"ok off", "caption Compile"};
    std::thread worker([&forwarder] {
        forwarder.enableOk(false);
        forwarder.caption("Compile");
        for (int i = 0; i <= 100; i += 10) {
            forwarder.logLine("line " + std::to_string(i));
            forwarder.position(i);
        }
        forwarder.enableOk(true);
    });
    for (int i = 0; i <= 100; i += 10) {
        expected.push_back("log line " + std::to_string(i));
        expected.push_back("position " + std::to_string(i));
    }
    expected.push_back("ok on");
    worker.join();
    EXPECT_TRUE(target.calls.empty());  // nothing runs on the worker
    ASSERT_TRUE(processUntil([&] { return target.calls.size() == expected.size(); }));
    EXPECT_EQ(target.calls, expected);
    EXPECT_FALSE(target.offMainThread);

    forwarder.requestCancel();
    EXPECT_TRUE(forwarder.cancelled());
}

TEST(QtMessageSink, AWorkersQuestionGetsItsDefaultAnswerAndItsTextIsShownLater)
{
    ensureApplication();
    ui::QtMessageSink sink;
    Answer answer = Answer::Yes;
    std::thread worker([&] { answer = sink.ask("Go on?", "QUAV", Buttons::YesNoCancel, Answer::No); });
    worker.join();
    EXPECT_EQ(answer, Answer::No);
    QString shownText;
    whenModal([&shownText](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("QUAV"));
        box->accept();
    });
    EXPECT_TRUE(processUntil([&] { return !shownText.isEmpty(); }));
    EXPECT_EQ(shownText, QStringLiteral("Go on?"));
}

}  // namespace
}  // namespace quav::testing
