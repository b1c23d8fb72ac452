#include "tests/ui/uitestkit.h"

#include "ui/domaineditor.h"
#include "ui/guardedapplication.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <thread>
#include <vector>

// fontconfig keeps its configuration cache to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace quav::testing {

namespace {

// The application ends after the last test, before the static objects of Qt go.
class Application : public ::testing::Environment {
public:
    void TearDown() override { app.reset(); }
    std::unique_ptr<QApplication> app;
};
Application* const application = static_cast<Application*>(::testing::AddGlobalTestEnvironment(new Application));

// The offscreen platform says so whenever a window asks for what it cannot do: pass a
// fixed-size window's size limits on (the execution monitor's watch toggle), raise a
// window, grab the keyboard (a popup menu). The tests do not depend on any of it; every
// other message goes where it went.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QStringLiteral("This plugin does not support"))) return;
    if (previousHandler != nullptr) previousHandler(type, context, text);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

// The dialogs whenModal waits for. An action usually holds references into the test
// that set it; left waiting past its test it would act on a dialog of the next test of
// the same program, with those references gone. So at the end of every test, whatever
// its fixture, a dialog that never came fails that test and its waiting ends.
class AwaitedDialogs : public ::testing::EmptyTestEventListener {
public:
    void await(QTimer* timer, std::source_location where) { waiting_.push_back({timer, where}); }
    void arrived(const QTimer* timer)
    {
        std::erase_if(waiting_, [timer](const Awaited& a) { return a.timer == timer; });
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const Awaited& a : waiting_) {
            if (a.timer.isNull()) continue;
            ADD_FAILURE_AT(a.where.file_name(), int(a.where.line())) << "the dialog awaited here never appeared";
            delete a.timer.data();
        }
        waiting_.clear();
    }

private:
    struct Awaited {
        QPointer<QTimer> timer;
        std::source_location where;
    };
    std::vector<Awaited> waiting_;
};
// Listeners are told of a test's end in the reverse order of their joining, so this one
// speaks before the printer reports the test's outcome.
AwaitedDialogs* const awaitedDialogs = [] {
    auto* listener = new AwaitedDialogs;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);  // owned by the listener list
    return listener;
}();

}  // namespace

void ensureApplication()
{
    if (QApplication::instance() != nullptr) return;
    previousHandler = qInstallMessageHandler(quietHandler);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    // The program's own application, so events reach the widgets through its guard.
    application->app = std::make_unique<ui::GuardedApplication>(argc, argv);
}

bool processUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

void processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

PaintCounter::PaintCounter(QWidget* widget) { widget->installEventFilter(this); }

bool PaintCounter::eventFilter(QObject*, QEvent* e)
{
    if (e->type() == QEvent::Paint) ++paints;
    return false;
}

void whenModal(std::function<void(QWidget*)> action, std::source_location where)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        awaitedDialogs->arrived(timer);
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    awaitedDialogs->await(timer, where);
    timer->start();
}

void grab(QWidget* widget, const std::string& name)
{
    const QString folder = qEnvironmentVariable("QUAV_SCREENSHOTS");
    if (folder.isEmpty() || widget == nullptr) return;
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + QString::fromStdString(name) + ".png");
}

UiTest::UiTest() { ensureApplication(); }

UiTest::~UiTest() { dropWindow(); }

bool UiTest::start(const std::optional<std::string>& argument)
{
    dropWindow();
    wb_ = std::make_unique<Workbench>();
    if (!startDocument(*wb_, argument)) return false;
    ui::MainWindowParts parts;
    parts.fileDialogs = &dialogs;
    parts.meshPage = ui::buildDomainEditor;
    parts.fontDialog = &fontDialog;
    if (!desktopPlotProgram) parts.plotProgram = &plotProgram;
    parts.printTarget = &printTarget;
    parts.manualFolder = home.file("program/");
    parts.frameMargins = frameMargins;
    parts.solver = solver;
    window_ = std::make_unique<ui::MainWindow>(*wb_, std::move(parts));
    window_->show();
    QApplication::setActiveWindow(window_.get());
    return QTest::qWaitForWindowActive(window_.get());
}

bool UiTest::restart(const std::optional<std::string>& argument) { return start(argument); }

void UiTest::dropWindow()
{
    window_.reset();
    wb_.reset();
}

std::string UiTest::writeDoc(const std::string& name, const std::string& marker, int parmx, int parmt)
{
    const std::string path = home.file(name);
    writeDocument(path, marker, parmx, parmt);
    return path;
}

void UiTest::press(const QKeySequence& keys)
{
    // Without a window manager nothing gives the window back its activation after a
    // modal dialog; short cuts need an active window.
    if (window_ && QApplication::activeWindow() != window_.get()) {
        QApplication::setActiveWindow(window_.get());
        if (!QTest::qWaitForWindowActive(window_.get())) ADD_FAILURE() << "the main window cannot be activated";
    }
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window_.get();
    QTest::keySequence(target, keys);
    processEvents();
}

void UiTest::typeInto(ui::ScriptEdit* memo, const QString& text)
{
    memo->setFocus();
    for (const QChar c : text) {
        if (c == u'\n') QTest::keyClick(memo, Qt::Key_Return);
        else if (c == u'\t') QTest::keyClick(memo, Qt::Key_Tab);
        else if (c.unicode() < 0x80 && c.isLetterOrNumber()) QTest::keyClick(memo, c.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    processEvents();
}

QString UiTest::shown(const ui::ScriptEdit* memo) { return memo->toPlainText(); }

}  // namespace quav::testing
