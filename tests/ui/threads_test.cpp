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

// Progress target that turns each call into a line of text, so a test can compare the whole
// sequence at once, and notes whether any call ran on a thread other than the application's.
class RecordingProgress : public Progress {
public:
    void caption(std::string_view text) override { seen("caption " + std::string(text)); }
    void position(int percent) override { seen("position " + std::to_string(percent)); }
    void logLine(std::string_view line) override { seen("log " + std::string(line)); }
    void enableOk(bool enabled) override { seen(enabled ? "ok on" : "ok off"); }

    std::vector<std::string> calls;
    // Once true it stays true, so a single call from a worker shows up even among many main-thread
    // calls.
    bool offMainThread = false;

private:
    void seen(std::string call)
    {
        offMainThread = offMainThread || QThread::currentThread() != qApp->thread();
        calls.push_back(std::move(call));
    }
};

// The worker makes every call and is joined before the main thread processes any event, so each
// call has to be queued rather than run where it is made.
TEST(ProgressForwarder, AWorkersReportsArriveOnTheMainThreadInOrder)
{
    ensureApplication();
    QObject view;
    RecordingProgress target;
    ui::ProgressForwarder forwarder(&view, target);
    // The two calls made before the loop, then a log line and a position for each of 0, 10, ...,
    // 100 (eleven pairs), then "ok on": 25 entries in all.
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
    // Events are processed until all 25 calls have arrived; the assertion stops the test here if
    // they never do, before the order is compared.
    ASSERT_TRUE(processUntil([&] { return target.calls.size() == expected.size(); }));
    EXPECT_EQ(target.calls, expected);
    EXPECT_FALSE(target.offMainThread);

    forwarder.requestCancel();
    EXPECT_TRUE(forwarder.cancelled());
}

// The worker's question returns its default answer No without anyone answering it; Yes is set
// first so that a wrong answer shows, and the join finishes before any event is processed.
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
    // Events are processed until the handler above has recorded the box's text.
    EXPECT_TRUE(processUntil([&] { return !shownText.isEmpty(); }));
    EXPECT_EQ(shownText, QStringLiteral("Go on?"));
}

// A window manager puts the caption into the title bar beside its icon and buttons; a
// box as narrow as its text ("wrong point!") left it no room and showed "...".
TEST(QtMessageSink, ABoxLeavesTheTitleBarRoomForItsCaption)
{
    ensureApplication();
    ui::QtMessageSink sink;
    // Each row holds the text, the caption passed in, whether it is asked as a question, and the
    // title expected; an empty caption shows as "QUAV".
    const struct {
        const char* text;
        const char* caption;
        bool question;
        const char* shownCaption;
    } boxes[] = {
        {"wrong point!", "", false, "QUAV"},
        {"You should remesh again, OK?", "Warning", true, "Warning"},
        {"?", "Symbol definition : a long document name.QVS", false, "Symbol definition : a long document name.QVS"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.text);
        int width = 0;
        QString title;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            width = box->width();
            title = box->windowTitle();
            box->accept();
        });
        if (b.question) sink.ask(b.text, b.caption, Buttons::YesNo, Answer::No);
        else sink.message(b.text, b.caption);
        EXPECT_EQ(title, QString::fromLatin1(b.shownCaption));
        // The bold application font stands in for the title bar's font when the caption is
        // measured.
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The icon and three buttons of a title bar take about a hundred pixels.
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 100);
    }
}

}  // namespace
}  // namespace quav::testing
