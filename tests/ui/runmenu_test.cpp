// The Run and Result menus in the window: the heat example compiled in the compile log
// window, executed in the execution monitor through the real solver library and read
// back against its exact solution; Stop in the middle of a longer run and the incomplete
// results it leaves; a run refused while its job runs elsewhere; the Select Variables
// dialog; viewers, the manual and the web page that cannot be opened, and the program's own
// viewer window that shows a list when no other viewer can.
#include "tests/driver/standin.h"
#include "tests/ui/uitestkit.h"

#include "tests/document/resulttext_reference.h"
#include "tests/support/heappeak.h"

#include "platform/files.h"
#include "platform/namedevent.h"
#include "runner/runcontroller.h"
#include "tests/support/process.h"
#include "ui/dialogs/compilelogdialog.h"
#include "ui/dialogs/controldatadialog.h"
#include "ui/dialogs/executionmonitor.h"
#include "ui/dialogs/selectvariablesdialog.h"
#include "ui/fixedfont.h"
#include "ui/textviewerwindow.h"
#include "workbench/menutable.h"
#include "workbench/runcommands.h"
#include "workbench/updatecheck.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quav::testing {
namespace {

namespace fs = std::filesystem;

// .QVO: "PARMX,PARMY,nvar,nsub,nn", nn lines "x,y,attribute", then per result record (one every IFIL-th step) the
// time and one line per node whose first 22 characters hold the first state variable.
struct LastRecord {
    double t = NAN;
    std::vector<double> x, u;
};

LastRecord readLastRecord(const std::string& path)
{
    LastRecord r;
    std::istringstream in(platform::readFile(path).value_or(""));
    std::string line;
    int parmx, parmy, nvar, nsub, nn;
    if (!std::getline(in, line) ||
        std::sscanf(line.c_str(), "%d,%d,%d,%d,%d", &parmx, &parmy, &nvar, &nsub, &nn) != 5 || nn < 1)
        return r;
    for (int k = 0; k < nn && std::getline(in, line); ++k) r.x.push_back(std::strtod(line.c_str(), nullptr));
    while (std::getline(in, line)) {
        r.t = std::strtod(line.c_str(), nullptr);
        r.u.clear();
        for (int k = 0; k < nn && std::getline(in, line); ++k)
            r.u.push_back(std::strtod(line.substr(0, 22).c_str(), nullptr));
    }
    return r;
}

// A result text of a problem in t and x: per result record a line "t= <time>" followed by
// the chosen names, then one line "x= <x> <u>" per grid point.
struct ListedStep {
    double t = NAN;
    std::vector<double> x, u;
};

std::vector<ListedStep> readResultText(const std::string& path)
{
    std::vector<ListedStep> steps;
    std::istringstream in(platform::readFile(path).value_or(""));
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(line.find_first_not_of(' '), eq - line.find_first_not_of(' '));
        const char* values = line.c_str() + eq + 1;
        char* end = nullptr;
        const double first = std::strtod(values, &end);
        if (name == "t") steps.push_back({first, {}, {}});
        else if (name == "x" && !steps.empty()) {
            steps.back().x.push_back(first);
            steps.back().u.push_back(std::strtod(end, nullptr));
        }
    }
    return steps;
}

template <class T>
T* modal(QWidget* w)
{
    T* d = qobject_cast<T*>(w);
    EXPECT_NE(d, nullptr) << (w ? w->metaObject()->className() : "no dialog");
    return d;
}

class RunMenu : public UiTest {
protected:
    RunMenu()
    {
        // The user's text viewer records the file it is given.
        writeBytes(viewer, recorderScript());
        fs::permissions(viewer, fs::perms::owner_all);
        env.set("VISUAL", viewer);
        // A desktop of the test's own, without an application for text files.
        env.set("XDG_DATA_HOME", home.file("data"));
        env.set("XDG_DATA_DIRS", home.file("system-data"));
        env.set("XDG_CONFIG_DIRS", home.file("system-config"));
    }

    // A program that writes its arguments into viewed.txt, one a line; the file appears
    // whole (renamed into place), so a reader never sees it half written.
    std::string recorderScript() const
    {
        const std::string part = viewed + ".part";
        return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + part + "' && /bin/mv '" + part + "' '" + viewed + "'\n";
    }

    // The heat example in the home folder, with `edits` (old text, new text) made to it.
    using Edits = std::vector<std::pair<std::string, std::string>>;
    std::string heatDocument(const std::string& name, const Edits& edits = {})
    {
        std::string text = readBytes(fs::path(QUAV_SOURCE_DIR) / "examples/heat1d.QVS");
        for (const auto& [from, to] : edits) {
            const auto at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        writeBytes(home.file(name), text);
        return home.file(name);
    }

    bool enabled(const char* item)
    {
        window().updateMenu(topMenuOf(item));
        return window().action(item)->isVisible() && window().action(item)->isEnabled();
    }

    // Compile from the Run menu in the compile log window, left with OK once it works.
    void compileInWindow(QString* log = nullptr)
    {
        bool shown = false;
        whenModal([&](QWidget* w) {
            auto* d = modal<ui::CompileLogDialog>(w);
            if (d == nullptr) return;
            shown = true;
            EXPECT_TRUE(processUntil([d] { return d->okButton()->isEnabled(); }, 60000));
            EXPECT_EQ(d->progressBar()->value(), 100);
            grab(d, "compile-log");
            if (log) *log = d->log()->toPlainText();
            d->okButton()->click();
        });
        EXPECT_TRUE(window().commands().run("Compile1"));
        EXPECT_TRUE(shown);
    }

    // Execute from the Run menu; `during` acts on the monitor while it is shown, then the
    // monitor is left with Close once that works.
    void executeInMonitor(const std::function<void(ui::ExecutionMonitor*)>& during)
    {
        bool shown = false;
        whenModal([&](QWidget* w) {
            auto* m = modal<ui::ExecutionMonitor>(w);
            if (m == nullptr) return;
            shown = true;
            during(m);
            EXPECT_TRUE(processUntil([m] { return m->closeButton()->isEnabled(); }, 120000));
            m->closeButton()->click();
        });
        EXPECT_TRUE(window().commands().run("Execute1"));
        EXPECT_TRUE(shown);
    }

    std::vector<std::string> viewedFiles()
    {
        processUntil([this] { return fs::exists(viewed); });
        std::vector<std::string> files;
        std::istringstream in(platform::readFile(viewed).value_or(""));
        for (std::string line; std::getline(in, line);) files.push_back(line);
        return files;
    }

    const std::string viewer = home.file("viewer.sh");
    const std::string viewed = home.file("viewed.txt");
    EnvironmentGuard env;
};

TEST_F(RunMenu, HeatExampleCompilesExecutesAndMatchesItsExactSolution)
{
    // The heat example at half its step; the old job beside it runs the example's own step.
    const std::string doc =
        heatDocument("heat1d.QVS", {{"$DELT   1.00000000000000E-03", "$DELT   5.00000000000000E-04"}});
    ASSERT_TRUE(start(doc));
    const std::string job = home.file("heat1d.Q$DAT");
    fs::copy_file(fs::path(QUAV_SOURCE_DIR) / "examples/heat1d.DAT", job);
    const std::string oldJob = readBytes(job);
    // Loaded: level 2, so Compile but not Execute, whatever job file lies there.
    EXPECT_TRUE(enabled("Compile1"));
    EXPECT_FALSE(enabled("Execute1"));

    QString log;
    compileInWindow(&log);
    EXPECT_TRUE(log.contains(QStringLiteral("0 error(s), 0 warning(s)"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("Completed"))) << log.toStdString();
    EXPECT_TRUE(fs::exists(home.file("heat1d.Q$SYM")));
    EXPECT_TRUE(fs::exists(job));
    EXPECT_NE(readBytes(job), oldJob) << "the old job is still in place";
    EXPECT_EQ(workbench().doc.g.changeLevel, 0);
    EXPECT_FALSE(enabled("Compile1"));
    EXPECT_TRUE(enabled("Execute1"));
    EXPECT_TRUE(enabled("ShowCompileList1"));
    EXPECT_FALSE(enabled("ShowResultText1"));

    executeInMonitor([](ui::ExecutionMonitor* m) {
        EXPECT_EQ(m->windowTitle(), QStringLiteral("Execution : heat1d.QVS"));
        EXPECT_EQ(m->watchList()->horizontalHeaderItem(1)->text(), QStringLiteral("x= 0.000E+00"));
        EXPECT_EQ(m->watchList()->horizontalHeaderItem(3)->text(), QStringLiteral("x= 1.000E+00"));
        EXPECT_TRUE(processUntil([m] { return m->stateLabel()->text() == QStringLiteral("Finished"); }, 120000));
        EXPECT_EQ(m->statusLine()->text(), QStringLiteral("0 error(s), 0 warning(s) [0]"));
        EXPECT_EQ(m->timeEdit()->text(), QStringLiteral(" 1.0000000e-01"));
        EXPECT_FALSE(m->stopButton()->isEnabled());
        grab(m, "monitor-finished");
    });
    EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();

    // The finished results against u = exp(-pi^2 t) sin(pi x). Both errors make the
    // computed profile decay too slowly, so they add up: second order in h = 0.05 (the
    // discrete decay rate is pi^2 (1 - pi^2 h^2 / 12), t pi^4 h^2 / 12 = 0.20 % relative)
    // and first order in the step of the fully implicit scheme (t pi^4 dt / 2 relative:
    // 0.24 % at dt = 5e-4). Of the amplitude exp(-pi^2 t) = 0.3727 that is 1.7e-3 at
    // x = 0.5. The bound leaves a quarter of that as margin and stays below the 2.6e-3
    // that the old job's step 1e-3 (0.49 %) gives, so the run must have taken the
    // document's step.
    const LastRecord r = readLastRecord(home.file("heat1d.QVO"));
    ASSERT_EQ(r.x.size(), 21u);
    ASSERT_EQ(r.u.size(), 21u);
    EXPECT_NEAR(r.t, 0.1, 1e-12);
    const double pi = std::acos(-1.0);
    for (size_t k = 0; k < r.x.size(); ++k)
        EXPECT_NEAR(r.u[k], std::exp(-pi * pi * r.t) * std::sin(pi * r.x[k]), 2.1e-3) << "x = " << r.x[k];

    // The Result menu shows what the run left: the results and the log, no incomplete results.
    EXPECT_TRUE(enabled("ShowResultText1"));
    EXPECT_TRUE(enabled("ShowLogList1"));
    window().updateMenu("Result1");
    EXPECT_FALSE(window().action("IncompleteResult1")->isVisible());
    EXPECT_FALSE(window().action(kIncompleteResultLine)->isVisible());

    // Show Result Text: u chosen, the result text written and shown.
    whenModal([](QWidget* w) {
        auto* d = modal<ui::SelectVariablesDialog>(w);
        if (d == nullptr) return;
        EXPECT_EQ(d->list()->count(), 1);
        d->list()->item(0)->setSelected(true);
        d->okButton()->click();
    });
    EXPECT_TRUE(window().commands().run("ShowResultText1"));
    EXPECT_EQ(viewedFiles(), std::vector<std::string>{home.file("heat1d.Q$TXT")});
    EXPECT_NE(readBytes(home.file("heat1d.Q$TXT")).find("u"), std::string::npos);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(RunMenu, StopEndsALongerRunAndLeavesItsIncompleteResults)
{
    // The heat example run to t = 1000 (10^6 steps), with an output time at every 1.0
    // and a result record after every step.
    const Edits longer = {{"$TEND   1.00000000000000E-01", "$TEND   1.00000000000000E+03"},
                          {"$TGRID_A   1.00000000000000E-02", "$TGRID_A   1.00000000000000E+00"}};
    ASSERT_TRUE(start(heatDocument("long.QVS", longer)));
    compileInWindow();
    ASSERT_TRUE(enabled("Execute1"));

    // The other heat job, to be run by the batch driver beside this one.
    const std::string other = home.file("other.DAT");
    fs::copy_file(fs::path(QUAV_SOURCE_DIR) / "examples/heat1d.DAT", other);
    ProcessOptions console = withoutDisplay(home.folder().dir(), home.file("config"));
    console.stderrFile = home.file("driver.stderr");
    console.stdoutFile = "/dev/null";

    double stoppedAt = NAN;
    executeInMonitor([&](ui::ExecutionMonitor* m) {
        EXPECT_TRUE(m->stopButton()->isEnabled());
        EXPECT_FALSE(m->closeButton()->isEnabled());
        // The watch list fills at the next refresh once it shows.
        EXPECT_EQ(m->watchList()->item(0, 2)->text(), QStringLiteral("-"));
        m->watchToggle()->click();
        EXPECT_EQ(m->watchToggle()->text(), QStringLiteral("-"));
        EXPECT_TRUE(m->watchPanel()->isVisible());
        EXPECT_TRUE(processUntil([m] { return m->watchList()->item(0, 2)->text() != QStringLiteral("-"); }, 60000));
        EXPECT_TRUE(m->showCompileListButton()->isEnabled());
        // The control data dialog opens read-only over the monitor.
        ASSERT_TRUE(m->showControlDataButton()->isEnabled());
        bool controlShown = false;
        whenModal([&controlShown](QWidget* w) {
            auto* d = modal<ui::ControlDataDialog>(w);
            if (d == nullptr) return;
            controlShown = true;
            EXPECT_FALSE(d->okButton()->isEnabled());
            d->cancelButton()->click();
        });
        m->showControlDataButton()->click();
        EXPECT_TRUE(controlShown);
        EXPECT_EQ(m->stateLabel()->text(), QStringLiteral("Executing ..."));
        EXPECT_TRUE(processUntil([m] { return m->timeEdit()->text().toDouble() >= 0.02; }, 60000));
        grab(m, "monitor-running");

        // The same job from the batch driver is refused; another job runs beside this one.
        EXPECT_EQ(runProgram(QUAV_BIN_DIR "/qvdriver", {"long.Q$DAT"}, console), 1);
        EXPECT_EQ(readBytes(home.file("driver.stderr")), "Already in execution ?\n");
        EXPECT_EQ(runProgram(QUAV_BIN_DIR "/qvdriver", {other}, console), 0);
        EXPECT_TRUE(fs::exists(home.file("other.QVO")));

        // Stopped some steps past 0.1, where the other job's run ended.
        EXPECT_TRUE(processUntil([m] { return m->timeEdit()->text().toDouble() > 0.11; }, 60000));
        m->stopButton()->click();
        EXPECT_TRUE(processUntil([m] { return m->closeButton()->isEnabled(); }, 60000));
        stoppedAt = m->timeEdit()->text().toDouble();
        EXPECT_EQ(m->statusLine()->text(), QStringLiteral("Execution stopped by user action"));
        EXPECT_EQ(m->stateLabel()->text(), QStringLiteral("Finished"));
        EXPECT_FALSE(m->stopButton()->isEnabled());
        m->watchToggle()->click();  // hidden again for the next run
    });

    EXPECT_TRUE(fs::exists(home.file("long.Q$ASC")));
    EXPECT_FALSE(fs::exists(home.file("long.QVO")));
    EXPECT_FALSE(enabled("ShowResultText1"));
    window().updateMenu("Result1");
    EXPECT_TRUE(window().action("IncompleteResult1")->isVisible());
    EXPECT_TRUE(window().action(kIncompleteResultLine)->isVisible());
    EXPECT_TRUE(enabled("ShowResultText2"));

    // The Select Variables dialog cancelled: no result text, no viewer.
    bool asked = false;
    whenModal([&asked](QWidget* w) {
        auto* d = modal<ui::SelectVariablesDialog>(w);
        if (d == nullptr) return;
        asked = true;
        d->list()->selectAll();
        d->cancelButton()->click();
    });
    EXPECT_TRUE(window().commands().run("ShowResultText2"));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(fs::exists(home.file("long.Q$TXT")));
    EXPECT_FALSE(fs::exists(viewed));

    // u chosen: the result text lists the stopped run up to where it stopped, past 0.1,
    // even beside the finished results of an earlier run that ended at 0.1 (the other
    // job's, on the same grid).
    fs::copy_file(home.file("other.QVO"), home.file("long.QVO"));
    whenModal([](QWidget* w) {
        auto* d = modal<ui::SelectVariablesDialog>(w);
        if (d == nullptr) return;
        d->list()->item(0)->setSelected(true);
        d->okButton()->click();
    });
    EXPECT_TRUE(window().commands().run("ShowResultText2"));
    EXPECT_EQ(viewedFiles(), std::vector<std::string>{home.file("long.Q$TXT")});
    const std::vector<ListedStep> steps = readResultText(home.file("long.Q$TXT"));
    ASSERT_FALSE(steps.empty());
    const ListedStep& last = steps.back();
    EXPECT_GT(last.t, 0.1);
    EXPECT_LE(last.t, stoppedAt);
    // The last state against the exact solution. The error of the step 1e-3 and the grid
    // (see the heat example above) is e^(-pi^2 t) t pi^4 (dt / 2 + h^2 / 12) at most,
    // 2.6e-3 at t = 1 / pi^2; the listing's six digits add 5e-6.
    ASSERT_EQ(last.u.size(), 21u);
    const double pi = std::acos(-1.0);
    for (size_t k = 0; k < last.u.size(); ++k)
        EXPECT_NEAR(last.u[k], std::exp(-pi * pi * last.t) * std::sin(pi * last.x[k]), 3e-3) << "x = " << last.x[k];
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(RunMenu, ARunWhoseJobRunsElsewhereIsRefusedUntilThatRunHasEnded)
{
    ASSERT_TRUE(start(heatDocument("heat1d.QVS")));
    compileInWindow();
    const std::string job = home.file("heat1d.Q$DAT");
    auto* monitor = window().findChild<ui::ExecutionMonitor*>();
    ASSERT_NE(monitor, nullptr);
    QSignalSpy ends(monitor, &ui::ExecutionMonitor::runEnded);
    {
        auto elsewhere = platform::RunEvent::create(run::runEventName(job));
        ASSERT_NE(elsewhere, nullptr);
        executeInMonitor([](ui::ExecutionMonitor* m) {
            EXPECT_EQ(m->statusLine()->text(), QStringLiteral("Already in execution ?"));
            EXPECT_FALSE(m->stopButton()->isEnabled());
            EXPECT_TRUE(m->closeButton()->isEnabled());
            grab(m, "monitor-refused");
        });
        EXPECT_FALSE(fs::exists(home.file("heat1d.LOG")));
        EXPECT_EQ(ends.count(), 0);  // nothing ran
    }
    executeInMonitor([](ui::ExecutionMonitor* m) {
        EXPECT_TRUE(processUntil([m] { return m->stateLabel()->text() == QStringLiteral("Finished"); }, 120000));
    });
    EXPECT_TRUE(fs::exists(home.file("heat1d.QVO")));
    EXPECT_EQ(ends.count(), 1);

    // The job file deleted behind the program's back at level 0: Compile writes it again
    // without the compile log window, and Execute works again.
    fs::remove(job);
    EXPECT_TRUE(enabled("Compile1"));
    EXPECT_FALSE(enabled("Execute1"));
    EXPECT_TRUE(window().commands().run("Compile1"));
    EXPECT_TRUE(fs::exists(job));
    EXPECT_TRUE(enabled("Execute1"));
    EXPECT_FALSE(enabled("Compile1"));
}

TEST_F(RunMenu, CompileLogStartsAfreshAndOnlyOkLeavesItOnceTheRunHasEnded)
{
    ASSERT_TRUE(start(std::nullopt));
    Document& doc = workbench().doc;
    doc.pages[2] = {"r = u - 1"};
    doc.vnam[0] = {"u"};
    ui::CompileLogDialog dialog;
    QString first;
    for (int compile = 0; compile < 2; ++compile) {
        markEquationsChanged(doc);
        dialog.start(doc);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Compile Log : Untitled"));
        EXPECT_FALSE(dialog.okButton()->isEnabled());  // before the run's first report
        QTest::keyClick(&dialog, Qt::Key_Escape);  // does nothing while the run works
        EXPECT_TRUE(dialog.hasThread());
        ASSERT_TRUE(processUntil([&dialog] { return dialog.okButton()->isEnabled(); }, 60000));
        const QString log = dialog.log()->toPlainText();
        if (compile == 0) first = log;
        else EXPECT_EQ(log, first);  // the previous compile's log is gone
        dialog.okButton()->click();
        EXPECT_FALSE(dialog.hasThread());
    }
    EXPECT_TRUE(first.contains(QStringLiteral("0 error(s), 0 warning(s)"))) << first.toStdString();
    EXPECT_EQ(doc.g.changeLevel, 0);
}

TEST_F(RunMenu, SelectVariablesKeepsTheChoiceInListOrderOrNothing)
{
    ui::SelectVariablesDialog dialog;
    const std::vector<std::string> names = {"u", "v", "s"};  // two variables, one sub variable
    dialog.prepare(names);
    EXPECT_EQ(dialog.list()->count(), 3);
    EXPECT_TRUE(dialog.list()->selectedItems().isEmpty());
    EXPECT_TRUE(dialog.selection().empty());  // OK with nothing chosen
    dialog.list()->item(2)->setSelected(true);
    dialog.list()->item(0)->setSelected(true);
    EXPECT_EQ(dialog.selection(), (std::vector<std::string>{"u", "s"}));
    dialog.selectAllButton()->click();
    EXPECT_EQ(dialog.selection(), names);
    dialog.clearButton()->click();
    EXPECT_TRUE(dialog.selection().empty());

    whenModal([](QWidget* w) {
        auto* d = modal<ui::SelectVariablesDialog>(w);
        if (d == nullptr) return;
        d->list()->item(1)->setSelected(true);
        grab(d, "select-variables");
        d->okButton()->click();
    });
    EXPECT_EQ(dialog.ask(names), std::vector<std::string>{"v"});
    whenModal([](QWidget* w) {
        auto* d = modal<ui::SelectVariablesDialog>(w);
        if (d == nullptr) return;
        d->list()->item(1)->setSelected(true);
        d->cancelButton()->click();
    });
    EXPECT_TRUE(dialog.ask(names).empty());
}

// What a screen reader is told each control of the three windows is called; the state
// label, the status line and the watch toggle read as the texts they show.
TEST_F(RunMenu, EveryControlOfTheRunWindowsHasAName)
{
    ui::CompileLogDialog compileLog;
    ui::ExecutionMonitor monitor(run::SolverBinding(nullptr));
    ui::SelectVariablesDialog select;
    const std::vector<QWidget*> controls = {
        compileLog.log(), compileLog.progressBar(), compileLog.okButton(),
        monitor.stopButton(), monitor.closeButton(), monitor.timeEdit(), monitor.iterationEdit(),
        monitor.errorEdit(), monitor.watchToggle(),
        monitor.showControlDataButton(), monitor.showCompileListButton(), monitor.watchList(),
        select.list(), select.selectAllButton(), select.clearButton(), select.okButton(), select.cancelButton(),
    };
    for (QWidget* w : controls) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << w->objectName().toStdString();
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    }
    const std::vector<std::pair<QWidget*, QString>> texts = {
        {monitor.stateLabel(), monitor.stateLabel()->text()},
        {monitor.statusLine(), monitor.statusLine()->text()},
        {monitor.watchToggle(), monitor.watchToggle()->text()},
    };
    for (const auto& [w, text] : texts) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << w->objectName().toStdString();
        EXPECT_EQ(a->text(QAccessible::Name), text) << w->objectName().toStdString();
        EXPECT_FALSE(a->text(QAccessible::Description).isEmpty()) << w->objectName().toStdString();
    }
}

// The watch list of a problem in x and y with coordinates of every sign and size: each
// column holds its head and its values whole, the window shows all columns, and the
// watch list opened after the run shows the values the run ended with.
TEST_F(RunMenu, WatchListHoldsItsHeadsWholeAndShowsTheLastValuesWhenOpenedAfterTheRun)
{
    driver::testing::resetStandIn();
    Document doc;
    gReset(doc);
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    doc.vnam[0] = {"u", "temperature"};
    doc.nv[0] = 2;
    doc.GP.resize(6);
    doc.GP[3].x = -1.5e+10, doc.GP[3].y = -2.5e-10;
    doc.GP[4].x = 0.0, doc.GP[4].y = 8.8e+88;
    doc.GP[5].x = 1e-100, doc.GP[5].y = -7.7e+77;
    ui::ExecutionMonitor monitor(run::SolverBinding(&driver::testing::standInSolver), nullptr, 100000);
    monitor.begin(doc, home.file("watch.Q$DAT"));
    ASSERT_TRUE(processUntil([&monitor] { return monitor.closeButton()->isEnabled(); }, 20000));
    ASSERT_EQ(monitor.stateLabel()->text(), QStringLiteral("Finished"));

    monitor.watchToggle()->click();
    processEvents();
    grab(&monitor, "monitor-watch-after-run");
    QTableWidget* list = monitor.watchList();
    ASSERT_EQ(list->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(list->item(r, c)->text(), QStringLiteral(" 0.00000E+00")) << r << " " << c;  // the stand-in's

    const QFontMetrics head(list->horizontalHeader()->font());
    const QFontMetrics cells(list->font());
    const int headMargin = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list);
    const int cellMargin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), QStringLiteral(" 0.00E+00, 8.80E+88"));
    for (int c = 0; c <= 3; ++c) {
        const QString caption = list->horizontalHeaderItem(c)->text();
        EXPECT_GE(list->columnWidth(c), head.horizontalAdvance(caption) + headMargin) << caption.toStdString();
    }
    EXPECT_GE(list->columnWidth(0), cells.horizontalAdvance(QStringLiteral("temperature")) + cellMargin);
    for (int c = 1; c <= 3; ++c)
        EXPECT_GE(list->columnWidth(c), cells.horizontalAdvance(QStringLiteral("-1.00000E+100")) + cellMargin);
    // The window is wide enough to show all four columns without scrolling.
    int columns = 0;
    for (int c = 0; c <= 3; ++c) columns += list->columnWidth(c);
    EXPECT_GE(list->viewport()->width(), columns);
    EXPECT_LE(list->geometry().right(), monitor.watchPanel()->width());
    monitor.closeButton()->click();
}

TEST_F(RunMenu, ViewerManualAndWebPageThatCannotOpenOnlyGiveTheirMessage)
{
    const std::string path = writeDoc("doc.QVS", "1", 0, 1);
    ASSERT_TRUE(start(path));
    writeBytes(home.file("doc.Q$ERR"), "(E) Syntax error\r\n");
    ASSERT_TRUE(enabled("ShowErrorList1"));
    EXPECT_TRUE(window().commands().run("ShowErrorList1"));
    EXPECT_EQ(viewedFiles(), std::vector<std::string>{home.file("doc.Q$ERR")});
    EXPECT_TRUE(sink.messages.empty());

    // A viewer that cannot start: the program's own window shows the list, line by line.
    const int level = workbench().doc.g.changeLevel;
    env.set("VISUAL", home.file("no-such-viewer"));
    writeBytes(home.file("doc.Q$ERR"), "(E) Syntax error\r\n(W) Refer undefined variable : q\r\n");
    EXPECT_TRUE(window().commands().run("ShowErrorList1"));
    EXPECT_TRUE(sink.messages.empty());
    const QList<ui::TextViewerWindow*> shownLists = window().findChildren<ui::TextViewerWindow*>();
    ASSERT_EQ(shownLists.size(), 1);
    ui::TextViewerWindow* list = shownLists.front();
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->isWindow());
    EXPECT_EQ(list->windowTitle(), QStringLiteral("doc.Q$ERR"));
    EXPECT_TRUE(list->text()->isReadOnly());
    // The face the program takes for fixed pitch (what fontconfig makes of "monospace").
    const QString fixedFace = QFontInfo(ui::fixedFont(13)).family();
    EXPECT_EQ(QFontInfo(list->text()->font()).family().toStdString(), fixedFace.toStdString());
    EXPECT_EQ(list->text()->document()->blockCount(), 2);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->role(), QAccessible::Window) << "listed as a window";
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list->text());
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->textInterface(), nullptr);
    EXPECT_EQ(read->textInterface()->text(0, read->textInterface()->characterCount()),
              QStringLiteral("(E) Syntax error\n(W) Refer undefined variable : q"));
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("doc.Q$ERR"));
    grab(list, "textviewer");
    list->close();
    processEvents();
    EXPECT_TRUE(window().findChildren<ui::TextViewerWindow*>().isEmpty()) << "a closed viewer goes";
    EXPECT_EQ(workbench().doc.g.changeLevel, level);
    EXPECT_FALSE(workbench().doc.g.changed);
    // Only a file that no way can show is refused, by the one who asked.
    EXPECT_NE(window().textViewer()(home.file("gone.LOG")), 0);

    // No manual beside the program; no desktop opener on the search path.
    env.set("PATH", home.file("empty-bin"));
    EXPECT_TRUE(window().commands().run("Help2"));
    EXPECT_TRUE(window().commands().run("VisitWebsite1"));
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"Manual.PDF open error", "Web Browser open error"}));

    // An opener on the search path gets the product page.
    fs::create_directories(home.file("bin"));
    writeBytes(home.file("bin/xdg-open"), recorderScript());
    fs::permissions(home.file("bin/xdg-open"), fs::perms::owner_all);
    fs::remove(viewed);
    env.set("PATH", home.file("bin"));
    EXPECT_TRUE(window().commands().run("VisitWebsite1"));
    EXPECT_EQ(viewedFiles(), std::vector<std::string>{std::string(kDefaultUpdateSite)});
    EXPECT_EQ(sink.messages.size(), 2u);
}


// Feeds a pipe in two parts: the first as a reader takes it, the second when the test
// lets it go on (or, as a bound, after 30 s), then closes it; a reader of the pipe cannot
// end before. It is the pipe's writer from its construction on, since a reader never
// waits for one: a pipe without a writer reads as an empty file.
class PipeFeeder {
public:
    PipeFeeder(const std::string& path, std::string first, std::string rest)
        // Read and write: open at once, without a reader yet (Linux).
        : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)),
          thread_([this, first = std::move(first), rest = std::move(rest)] { feed(first, rest); })
    {
    }
    ~PipeFeeder()
    {
        goOn();
        thread_.join();
    }

    bool firstWritten()
    {
        const std::lock_guard lock(mutex_);
        return firstWritten_;
    }
    void goOn()
    {
        {
            const std::lock_guard lock(mutex_);
            goOn_ = true;
        }
        changed_.notify_all();
    }

private:
    void feed(const std::string& first, const std::string& rest)
    {
        const int fd = fd_;
        if (fd < 0) return;
        const auto put = [fd](const std::string& bytes) {
            for (size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) return;
                done += size_t(n);
            }
        };
        put(first);
        std::unique_lock lock(mutex_);
        firstWritten_ = true;
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return goOn_; });
        lock.unlock();
        put(rest);
        ::close(fd);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool firstWritten_ = false, goOn_ = false;
    int fd_;
    std::thread thread_;
};

// A long result text is written while the window goes on: the main window repaints and
// a progress window with Cancel shows until the listing is done; Cancel stops it and
// leaves an empty listing. The result file is a pipe that the test feeds, so the writer
// is held halfway until the window has been seen working.
TEST_F(RunMenu, ALongResultTextIsWrittenWhileTheWindowRepaints)
{
    ASSERT_TRUE(start(heatDocument("heat1d.QVS")));
    ASSERT_EQ(workbench().doc.nv[0], 1);
    ASSERT_EQ(workbench().doc.nv[1], 0);
    const auto oldPipe = ::signal(SIGPIPE, SIG_IGN);
    const int points = 21;
    std::string head = platform::format("1,0,1,0,%d\r\n", points);
    for (int i = 0; i < points; ++i) head += platform::format("%22.14E,%22.14E,0\r\n", i / 20.0, 0.0);
    std::string steps;
    for (int k = 0; k < 400; ++k) {
        steps += platform::format("%22.14E\r\n", k * 1e-3);
        for (int i = 0; i < points; ++i) steps += platform::format("%22.14E\r\n", std::sin(i * 0.15) * std::exp(-k * 1e-3));
    }
    const std::string file = head + steps, results = home.file("heat1d.Q$ASC"), listing = home.file("heat1d.Q$TXT");
    std::string want;
    ASSERT_EQ(reference::resultText(workbench().doc, {"u"}, file, 6, want), ResultTextStatus::Ok);

    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "written");
        fs::remove(viewed);
        writeBytes(results, "enables the command");
        writeBytes(listing, "older listing");
        ASSERT_TRUE(enabled("ShowResultText2"));
        std::unique_ptr<PipeFeeder> feeder;
        whenModal([&](QWidget* w) {
            auto* d = modal<ui::SelectVariablesDialog>(w);
            if (d == nullptr) return;
            d->list()->item(0)->setSelected(true);
            fs::remove(results);
            ASSERT_EQ(::mkfifo(results.c_str(), 0600), 0);
            feeder = std::make_unique<PipeFeeder>(results, file.substr(0, file.size() / 2), file.substr(file.size() / 2));
            d->okButton()->click();
        });
        // While the writer waits for the rest of the result file: once the main window has
        // painted and the progress window is up, let it go on.
        PaintCounter painted(&window());
        bool asked = false, seen = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (seen || !feeder || !feeder->firstWritten()) return;
            if (!asked) {
                painted.paints = 0;
                window().update();
                asked = true;
                return;
            }
            QWidget* progress = QApplication::activeModalWidget();
            if (painted.paints == 0 || progress == nullptr || progress->objectName() != "ResultTextProgress") return;
            seen = true;
            EXPECT_EQ(progress->findChild<QLabel*>("Label1")->text(), QStringLiteral("Writing heat1d.Q$TXT"));
            grab(progress, cancel ? "resulttext-progress-cancel" : "resulttext-progress");
            if (cancel) progress->findChild<QPushButton*>("Button1")->click();
            feeder->goOn();
        });
        watch.start();
        EXPECT_TRUE(window().commands().run("ShowResultText2"));
        watch.stop();
        feeder.reset();
        EXPECT_TRUE(seen) << "the window did not go on while the result text was written";
        EXPECT_TRUE(sink.messages.empty());
        if (cancel) {
            EXPECT_EQ(fs::file_size(listing), 0u);
            EXPECT_FALSE(fs::exists(viewed));
        } else {
            EXPECT_TRUE(readBytes(listing) == want);
            EXPECT_EQ(viewedFiles(), std::vector<std::string>{listing});
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        fs::remove(results);
    }
    ::signal(SIGPIPE, oldPipe);
}


// The own viewer opens the result text of a long run a part at a time: its heap grows by
// some tens of megabytes where the whole text grew it by some ten times the file, and
// First, Previous, Next and Last walk the parts.
TEST_F(RunMenu, TheOwnViewerShowsALongResultTextInParts)
{
    ASSERT_TRUE(start(writeDoc("doc.QVS", "1", 1, 1)));
    env.set("VISUAL", home.file("no-such-viewer"));
    const std::string path = home.file("doc.Q$TXT");
    const int steps = 30, points = 10000;
    {
        std::string text;
        for (int k = 0; k < steps; ++k) {
            text += platform::format("       t=  %11.5E                 u            v            w            s __________\r\n", k * 1e-3);
            for (int i = 0; i < points; ++i)
                text += platform::format("(%12.5E,%12.5E)%13.5E%13.5E%13.5E%13.5E\r\n", i * 1e-4, k * 1e-2, std::sin(i * 1e-3),
                                         -1e-3 * i, 2.5, k * 1e5);
        }
        writeBytes(path, text);
    }
    const long long lines = (long long)steps * (points + 1);
    long long peak = 0;
    {
        const HeapPeak heap;
        EXPECT_EQ(window().textViewer()(path), 0);
        peak = heap.peak();
    }
    EXPECT_TRUE(sink.messages.empty());
    const QList<ui::TextViewerWindow*> shown = window().findChildren<ui::TextViewerWindow*>();
    ASSERT_EQ(shown.size(), 1);
    ui::TextViewerWindow* list = shown.front();
    if (HeapPeak::available()) {
        EXPECT_LT(peak, 96 << 20) << "bytes held at most, for a file of " << fs::file_size(path);
    }
    EXPECT_LT(list->text()->document()->blockCount(), lines / 4) << "the whole file is shown at once";

    ASSERT_GT(list->partCount(), 4u);
    const QString count = QString::number(list->partCount());
    ASSERT_NE(list->partLabel(), nullptr);
    EXPECT_TRUE(list->partLabel()->text().startsWith("Part 1 of " + count + ": lines 1 to ")) << list->partLabel()->text().toStdString();
    EXPECT_TRUE(list->partLabel()->text().endsWith(" of " + QString::number(lines)));
    EXPECT_TRUE(list->text()->toPlainText().startsWith("       t=  0.00000E+00 "));
    EXPECT_FALSE(list->firstButton()->isEnabled());
    EXPECT_FALSE(list->previousButton()->isEnabled());
    grab(list, "textviewer-parts");

    list->nextButton()->click();
    EXPECT_EQ(list->part(), 1u);
    EXPECT_TRUE(list->text()->textCursor().atStart());
    EXPECT_TRUE(list->partLabel()->text().startsWith("Part 2 of " + count));
    EXPECT_TRUE(list->previousButton()->isEnabled());
    list->lastButton()->click();
    EXPECT_EQ(list->part(), list->partCount() - 1);
    EXPECT_TRUE(list->partLabel()->text().endsWith(QString::number(lines) + " of " + QString::number(lines)));
    EXPECT_TRUE(list->text()->toPlainText().endsWith(QStringLiteral(" 2.90000E+06")));
    EXPECT_TRUE(list->text()->textCursor().atEnd()) << "the file's last lines are not in view";
    EXPECT_FALSE(list->nextButton()->isEnabled());
    EXPECT_FALSE(list->lastButton()->isEnabled());
    list->previousButton()->click();
    EXPECT_EQ(list->part(), list->partCount() - 2);
    EXPECT_TRUE(list->text()->textCursor().atEnd()) << "going back meets a part at its end";
    list->firstButton()->click();
    EXPECT_EQ(list->part(), 0u);
    EXPECT_TRUE(list->text()->toPlainText().startsWith("       t=  0.00000E+00 "));
    for (QPushButton* b : {list->firstButton(), list->previousButton(), list->nextButton(), list->lastButton()})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), b->text().remove('&'));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list->partLabel())->text(QAccessible::Name), list->partLabel()->text());
    list->close();
}

}  // namespace
}  // namespace quav::testing
