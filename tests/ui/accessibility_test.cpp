// What assistive technology reads of the program's windows, as Qt hands it to the
// desktop's accessibility bus: a label reads as the text it shows, and as its new text
// once that changes, with its role as its description; no label of any window hides its
// text behind a name of its own.
#include "tests/driver/standin.h"
#include "tests/ui/loopbackserver.h"
#include "tests/ui/uitestkit.h"

#include "platform/namedevent.h"
#include "platform/numfmt.h"
#include "runner/runcontroller.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/clipboardviewer.h"
#include "ui/dialogs/executionmonitor.h"
#include "ui/dialogs/symboldialog.h"
#include "ui/dialogs/updatedialog.h"
#include "ui/domaineditor.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>

namespace quav::testing {
namespace {

namespace fs = std::filesystem;
using driver::testing::resetStandIn;
using driver::testing::standInScript;
using driver::testing::standInSolver;

// What a screen reader is told of a widget: its name, its description, and the text of
// its text interface where it has one.
struct Heard {
    QString name;
    QString description;
    // Empty when the widget offers no text interface; the step loop then compares only name and
    // description.
    std::optional<QString> text;
};

Heard heard(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    // With no accessible interface for the widget, the result has an empty name and description
    // and no text.
    if (a == nullptr) return {};
    Heard h{a->text(QAccessible::Name), a->text(QAccessible::Description), std::nullopt};
    // Reads the whole text, from offset 0 to the interface's character count.
    if (QAccessibleTextInterface* t = a->textInterface()) h.text = t->text(0, t->characterCount());
    return h;
}

class Accessibility : public UiTest {
protected:
    Accessibility() { resetStandIn(); }
    ~Accessibility() override { resetStandIn(); }

    // The Poisson example, opened on the MESH page.
    void openPoissonExample()
    {
        // The example is copied into the test's home, so the Ctrl+S of the steps saves this copy
        // and not the one in the source tree.
        fs::copy_file(fs::path(QUAV_SOURCE_DIR) / "examples/poisson2d.QVS", home.file("poisson2d.QVS"));
        ASSERT_TRUE(start(home.file("poisson2d.QVS")));
        window().resize(760, 520);
        editor = window().findChild<ui::DomainEditor*>();
        ASSERT_NE(editor, nullptr);
    }

    // A run of the stand-in solver in `monitor`, left when Close works again.
    void runToEnd(ui::ExecutionMonitor& monitor, const std::function<void()>& during = {})
    {
        // `during` runs after the run has begun, so it can act on a live run, as the stop step
        // does; EXPECT_TRUE records a run that never lets Close work again, and the steps go on.
        monitor.begin(workbench().doc, job);
        if (during) during();
        EXPECT_TRUE(processUntil([&monitor] { return monitor.closeButton()->isEnabled(); }, 20000));
    }

    ui::DomainEditor* editor = nullptr;
    // The job file beside the document; its name also gives the run event that the "run refused"
    // step holds.
    const std::string job = home.file("poisson2d.Q$DAT");
};

TEST_F(Accessibility, LabelsReadAsTheTextTheyShowAndTheirNewTextAfterAChange)
{
    openPoissonExample();
    TempFolder folder;
    ui::AboutDialog about(folder.file("no-program"), folder.file("no-solver.so"));
    LoopbackServer site("<a href=\"Resources/QUAV2_W7_Setup_31205_50302.zip\">3.1.2</a>");
    // The first two lambdas give the current program and solver versions that the "current version
    // checked" step expects to see.
    ui::UpdateDialog update(
        site.site(), [] { return 3010204; }, [] { return 5000302; },
        [](const std::string&, const std::function<void()>&) { return 0; });
    ui::ExecutionMonitor monitor(run::SolverBinding(&standInSolver), nullptr, 100000);
    ui::ClipboardViewer clipboard(window().clipboard());
    ui::SymbolDialog symbols;
    // Held by the test under the job's run event name while it lives, so a run begun meanwhile is
    // refused; reset before the stop step so that run can start.
    std::unique_ptr<platform::RunEvent> elsewhere;

    // Each step brings a label into a state, in this order; the label's text, as shown and
    // as read, and its role.
    struct Step {
        const char* state;
        std::function<QLabel*(QString& expected)> reach;
        const char* role;
    };
    // Stores the expected text through the out-parameter and hands the label back, so each step
    // names both in a single return.
    const auto expect = [](QString& expected, const QString& text, QLabel* label) {
        expected = text;
        return label;
    };
    // The steps share one window and its dialogs and run in this order, each starting from the
    // state the last one left: "document saved" expects an empty panel only because the step
    // before it changed the document.
    const Step steps[] = {
        {"document as loaded", [&](QString& e) { return expect(e, "", window().statusPanel(0)); }, "Document state"},
        {"document changed",
         [&](QString& e) {
             typeInto(window().memo(2), "x");
             return expect(e, "Changed", window().statusPanel(0));
         },
         "Document state"},
        {"document saved",
         [&](QString& e) {
             press(QKeySequence("Ctrl+S"));
             return expect(e, "", window().statusPanel(0));
         },
         "Document state"},
        {"cursor over the canvas",
         [&](QString& e) {
             window().selectPage(Page::Mesh);
             processEvents();
             editor->move(40, 30);
             const RCoord& view = workbench().state.co1;
             // The expected text is both canvas coordinates of the point (40, 30), each padded to
             // 14 characters with 7 decimals, as the view's own mapping computes them.
             return expect(e, QString::fromStdString(platform::format("%14.7f,%14.7f", view.calcX(40), view.calcY(30))),
                           window().statusPanel(1));
         },
         "Cursor position"},
        {"mesh shown",
         [&](QString& e) {
             editor->toolButton(1)->trigger();  // meshes through "Generate mesh"
             const Document& doc = workbench().doc;
             // The counts are read from the document's GP and CT after meshing, so they follow
             // whatever mesh the example yields.
             return expect(e, QStringLiteral("%1 Grids, %2 Triangles").arg(doc.GP.size()).arg(doc.CT.size()),
                           window().statusPanel(2));
         },
         "Mesh counts"},
        {"figure shown again",
         [&](QString& e) {
             // Triggering the same button a second time is expected to leave panel 2 empty again.
             editor->toolButton(1)->trigger();
             return expect(e, "", window().statusPanel(2));
         },
         "Mesh counts"},
        {"cursor off the MESH page",
         [&](QString& e) {
             window().selectPage(Page::Initial);
             return expect(e, "", window().statusPanel(1));
         },
         "Cursor position"},
        {"program version",
         [&](QString& e) {
             about.formShow();
             return expect(e, "Version 99.99.99 (99)", about.programLabel());
         },
         "Version"},
        {"solver version", [&](QString& e) { return expect(e, "Solver Version 99.99.99 (99)", about.solverLabel()); },
         "Solver Version"},
        {"current version while checking",
         [&](QString& e) {
             update.show();
             return expect(e, "", update.currentLabel());
         },
         "Current version"},
        {"current version checked",
         [&](QString& e) {
             // The current version's label is empty while the check runs, so its text is read only
             // after checking has ended.
             EXPECT_TRUE(processUntil([&update] { return !update.checking(); }));
             return expect(e, "Current Ver 3.1.2(04), Solver 5.0.3(02)", update.currentLabel());
         },
         "Current version"},
        {"latest version checked",
         [&](QString& e) { return expect(e, "Latest available Ver 3.1.2(05), Solver 5.0.3(02)", update.latestLabel()); },
         "Latest available version"},
        {"monitor before a run", [&](QString& e) { return expect(e, "", monitor.stateLabel()); }, "State"},
        {"run finished",
         [&](QString& e) {
             runToEnd(monitor);
             return expect(e, "Finished", monitor.stateLabel());
         },
         "State"},
        {"run's counts",
         [&](QString& e) {
             // While the monitor shows a finished run, its edit box is checked too: unlike a
             // label, it keeps a name of its own and reads its text through its text interface.
             EXPECT_EQ(heard(monitor.timeEdit()).name, "Time") << "an edit box keeps its name";
             EXPECT_EQ(heard(monitor.timeEdit()).text, monitor.timeEdit()->text()) << "and reads its text";
             return expect(e, "0 error(s), 0 warning(s) [0]", monitor.statusLine());
         },
         "Status"},
        {"run refused",
         [&](QString& e) {
             // Close first, so the monitor can begin a new run.
             monitor.closeButton()->click();
             elsewhere = platform::RunEvent::create(run::runEventName(job));
             runToEnd(monitor);
             return expect(e, "Already in execution ?", monitor.statusLine());
         },
         "Status"},
        {"run stopped",
         [&](QString& e) {
             monitor.closeButton()->click();
             elsewhere.reset();
             standInScript().waitForStop = true;
             runToEnd(monitor, [&] {
                 EXPECT_TRUE(processUntil([] { return standInScript().inside.load(); }));
                 monitor.stopButton()->click();
             });
             monitor.closeButton()->click();
             return expect(e, "Execution stopped by user action", monitor.statusLine());
         },
         "Status"},
        {"clipboard text",
         [&](QString& e) {
             QGuiApplication::clipboard()->setText("first\nsecond");
             clipboard.formShow();
             return expect(e, "first\nsecond", clipboard.textLabel());
         },
         "Clipboard text"},
        {"variable count",
         [&](QString& e) {
             // A copy, so the workbench's document keeps its variables; only set 0 is given three
             // names and a count of 3.
             Document doc = workbench().doc;
             doc.vnam[0] = {"u", "v", "w"};
             doc.nv[0] = 3;
             symbols.prepare(doc);
             return expect(e, "3", symbols.countLabel(0));
         },
         "Variable count"},
    };
    for (const Step& step : steps) {
        // Each failure is labelled with the step's state.
        SCOPED_TRACE(step.state);
        QString expected;
        QLabel* label = step.reach(expected);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), expected) << "shown";
        const Heard h = heard(label);
        EXPECT_EQ(h.name, expected) << "read";
        EXPECT_EQ(h.description, QString::fromLatin1(step.role));
        // A label reads through its text interface only where it has one; the same text is then
        // expected there too.
        if (h.text) {
            EXPECT_EQ(*h.text, expected);
        }
    }
    // The update dialog is the only one shown without a formShow call, and is hidden here before
    // the test ends.
    update.hide();
}

// Every label of every window reads as its text. Pictures keep their names.
TEST_F(Accessibility, NoLabelOfAnyWindowHidesItsText)
{
    ASSERT_TRUE(start(writeDoc("doc.QVS", "1")));
    std::vector<QWidget*> windows{&window()};
    // The dialogs are found as children of the main window, so only those it owns are checked.
    for (QDialog* d : window().findChildren<QDialog*>()) windows.push_back(d);
    // A floor on the count, so a search that found almost no windows fails instead of passing on
    // little.
    EXPECT_GT(windows.size(), 15u);
    int labels = 0;
    for (QWidget* w : windows) {
        for (QLabel* label : w->findChildren<QLabel*>()) {
            // Labels of a nested window are found from its parents too; they are counted only
            // under their own window.
            if (!label->pixmap().isNull() || label->window() != w) continue;  // a picture; another window's
            ++labels;
            QString text = label->text();
            // The mnemonic marker is shown as an underline, not as text, so the name read is
            // expected without it.
            text.remove(QLatin1Char('&'));
            EXPECT_EQ(heard(label).name, text) << w->objectName().toStdString() << " " << label->objectName().toStdString();
        }
    }
    // A floor on the labels checked, for the same reason as the floor on windows.
    EXPECT_GT(labels, 30);
}

}  // namespace
}  // namespace quav::testing
