// Every window of the program with the keyboard alone: Tab, and Shift+Tab, pressed again and
// again from where the window puts the focus reach every enabled control and come round,
// so no grid, table or list keeps them. Each window is walked in a state where its controls
// are enabled; the main window on each of its pages.
#include "tests/driver/standin.h"
#include "tests/ui/focuswalk.h"
#include "tests/ui/loopbackserver.h"
#include "tests/ui/problemsteps.h"
#include "tests/ui/uitestkit.h"
#include "tests/support/figure.h"

#include "platform/settings.h"
#include "ui/dialogs/axisdialogs.h"
#include "ui/dialogs/controldatadialog.h"
#include "ui/dialogs/copyprogressdialog.h"
#include "ui/dialogs/executionmonitor.h"
#include "ui/dialogs/findreplacedialog.h"
#include "ui/dialogs/inputdatadialog.h"
#include "ui/dialogs/meshdialog.h"
#include "ui/dialogs/pagesetupdialog.h"
#include "ui/dialogs/placeholderform.h"
#include "ui/dialogs/pointdialog.h"
#include "ui/dialogs/printdialog.h"
#include "ui/dialogs/resulttextdialog.h"
#include "ui/dialogs/segmentdialog.h"
#include "ui/dialogs/selectvariablesdialog.h"
#include "ui/dialogs/symboldialog.h"
#include "ui/dialogs/transformdialog.h"
#include "ui/dialogs/updatedialog.h"
#include "ui/domaineditor.h"
#include "ui/propertygrid.h"
#include "ui/qtfiledialogs.h"
#include "ui/qtfontdialog.h"
#include "ui/qtmessagesink.h"
#include "ui/qtprinting.h"
#include "ui/scriptedit.h"
#include "ui/textviewerwindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <functional>

namespace quav::testing {
namespace {

namespace fs = std::filesystem;
using driver::testing::resetStandIn;
using driver::testing::standInScript;
using driver::testing::standInSolver;

class Keyboard : public UiTest {
protected:
    Keyboard()
    {
        // Cleared before the binding is made, so the first run of the test starts from the
        // script's defaults.
        resetStandIn();
        solver = run::SolverBinding(&standInSolver);
    }
    // Cleared again on the way out, because a test may end, through a failed assertion, while it
    // still holds a script that keeps a run waiting.
    ~Keyboard() override { resetStandIn(); }

    // A copy of the example `name` (examples/`name`.QVS) opened in the window.
    void openExample(const std::string& name)
    {
        // The copy goes into the test's own home, so the example in the source tree is never
        // written to. The big window table opens the same example row after row, and copy_file
        // without overwrite_existing would throw on the second copy.
        const std::string path = home.file(name + ".QVS");
        fs::copy_file(fs::path(QUAV_SOURCE_DIR) / "examples" / (name + ".QVS"), path,
                      fs::copy_options::overwrite_existing);
        // A fatal failure here returns only from this helper. Callers wrap it in
        // ASSERT_NO_FATAL_FAILURE so that the test stops too.
        ASSERT_TRUE(start(path));
        // A fixed size, so the layout that the walks and the grabs see is the same from row to
        // row.
        window().resize(760, 520);
    }
    // Dereferences the first DomainEditor found without a check, so it is used only after
    // openExample has put a document in the window.
    ui::DomainEditor& editor() { return *window().findChild<ui::DomainEditor*>(); }
    void showPage(Page page)
    {
        // Events are processed after the switch so that the page's widgets are shown before any
        // focus is set or any walk starts.
        window().selectPage(page);
        processEvents();
    }
    // EXPECT and not ASSERT: a command that fails is reported by its name, and the row or case
    // carries on.
    void run(const char* command) { EXPECT_TRUE(window().commands().run(command)) << command; }
};

// A key as the window system delivers it: Shift+Tab comes as Backtab.
struct Stroke {
    // The key code exactly as QTest::keyClick receives it. There is no translation, so Shift+Tab
    // must be given as Backtab.
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
// The modifier sets match what walkRound in focuswalk.cpp sends: Backtab with Shift, and Ctrl
// added for a control that keeps Tab.
const Stroke kTab{Qt::Key_Tab};
const Stroke kBacktab{Qt::Key_Backtab, Qt::ShiftModifier};
const Stroke kCtrlTab{Qt::Key_Tab, Qt::ControlModifier};
const Stroke kCtrlBacktab{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier};
const Stroke kReturn{Qt::Key_Return};
// KeypadModifier is what tells keypad Enter apart from Return; the cases that compare the two
// depend on it.
const Stroke kEnter{Qt::Key_Enter, Qt::KeypadModifier};
const Stroke kSpace{Qt::Key_Space};
const Stroke kEscape{Qt::Key_Escape};
const Stroke kDelete{Qt::Key_Delete};
const Stroke kDown{Qt::Key_Down};

// The keys pressed one by one where the focus is.
void strike(const std::vector<Stroke>& keys)
{
    // Each key goes to whatever widget has the focus at that moment, because the key before it may
    // have moved the focus.
    for (const Stroke& k : keys) {
        QWidget* focus = QApplication::focusWidget();
        // A fatal failure here leaves strike only. The remaining keys are not pressed, but the
        // caller goes on.
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k.key, k.modifiers);
        // Pending events are processed after each key, so focus changes and editors opened by the
        // key take effect before the next key is sent.
        processEvents();
    }
}

// Text typed where the focus is, key by key (a key that opens a cell's editor sends the
// next ones there).
void typeText(const char* text)
{
    // The focus is read again for every character. The first character may open a cell's editor,
    // and the characters after it must go to that editor, not to the grid.
    for (const char* c = text; *c != '\0'; ++c) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, *c);
        processEvents();
    }
}

// The spots the focus passes with `count` strokes of `key`.
std::vector<std::string> spotsPassed(const Stroke& key, int count)
{
    std::vector<std::string> spots;
    // Records the spot after each stroke, not the spot it starts from. For example, a count of 3
    // gives three spots, the last being where the third key left the focus.
    for (int i = 0; i < count; ++i) {
        strike({key});
        spots.push_back(focusSpot());
    }
    return spots;
}

// Tab until the focus is on `spot`; false when it never gets there.
bool tabTo(const std::string& spot)
{
    // At most 60 Tabs. The loop stops early once the spot is reached or once nothing has the
    // focus, since focusSpot would then stay "nothing".
    for (int i = 0; i < 60 && focusSpot() != spot && QApplication::focusWidget() != nullptr; ++i) strike({kTab});
    return focusSpot() == spot;
}

// Opens the window a row walks and calls `walk` on it while it shows.
using Walk = std::function<void(QWidget*)>;
using Opener = std::function<void(const Walk& walk)>;

template <typename W>
W& as(QWidget* w)
{
    // Throws instead of returning null. In the window table, a throw from a row's state function
    // is caught and recorded as a test failure, so a row that opens the wrong window fails on its
    // own.
    auto* typed = qobject_cast<W*>(w);
    if (typed == nullptr) throw std::runtime_error(std::string("not a ") + W::staticMetaObject.className());
    return *typed;
}

// One window of the big table. The opener must call the walk while the window shows. For modal
// windows it registers the walk with whenModal before running the command that opens them.
struct WindowRow {
    // Used both in the scoped trace and in the name of the grabbed image.
    const char* name;
    const char* example;  // opened before the row
    Opener open;
    std::function<void(QWidget*)> state = {};  // the window brought into the state where its controls are enabled
    std::function<void(QWidget*)> leave = {};  // how it is left; by default rejected or closed
};

// Each row opens its example, brings up its window, and hands it to a walk. The walk activates the
// window, applies the row's state, runs unreachedControls and grabs an image. The row's leave
// function, or the default, then closes the window.
TEST_F(Keyboard, TabAndShiftTabReachEveryEnabledControlOfEveryWindowAndComeRound)
{
    // The window as the command `name` opens it modally.
    const auto byCommand = [this](const char* name) -> Opener {
        // The walk is registered with whenModal before the command runs, in that order, for every
        // modal row.
        return [this, name](const Walk& walk) {
            whenModal(walk);
            run(name);
        };
    };
    // The main window itself is walked, on the page chosen. `before` runs after the page is shown,
    // so that it can act on that page's widgets.
    const auto page = [this](Page p, const std::function<void()>& before = {}) -> Opener {
        return [this, p, before](const Walk& walk) {
            showPage(p);
            if (before) before();
            walk(&window());
        };
    };
    const auto onPage = [this, byCommand](Page p, const char* command) -> Opener {
        // On the MESH page everything is selected first, so the dialog that the command opens
        // starts with the whole figure selected.
        return [this, p, command, byCommand](const Walk& walk) {
            showPage(p);
            if (p == Page::Mesh) run("SelectAll1");
            byCommand(command)(walk);
        };
    };
    // For windows that are not modal. `make` must return an existing window, since the result is
    // shown and walked without a null check.
    const auto shown = [](const std::function<QWidget*()>& make) -> Opener {
        return [make](const Walk& walk) {
            QWidget* w = make();
            w->show();
            walk(w);
        };
    };
    // Owned by the test rather than by a row's lambda, so that they outlive the opener that
    // creates them. The monitor is reset after every row; the update site lives until the test
    // ends.
    std::unique_ptr<LoopbackServer> updateSite;
    std::unique_ptr<ui::ExecutionMonitor> monitor;

    // Each row opens its own copy of its example, so a row's edits to the document do not carry
    // into the next row.
    const WindowRow rows[] = {
        {"ASSUME page", "heat1d", page(Page::Assume)},
        {"SUB VARIABLE page", "heat1d", page(Page::SubVariable)},
        {"INITIAL page", "heat1d", page(Page::Initial)},
        {"EQUATION page", "heat1d", page(Page::Equation)},
        {"MESH page, the figure all selected", "poisson2d",
         page(Page::Mesh,
              [this] {
                  // Selects the whole figure, so that the property grid has rows to walk. An empty
                  // grid would give the walk only an empty control.
                  run("SelectAll1");
                  EXPECT_GT(editor().grid()->rowCount(), 0) << "the property grid shows the selection";
              })},
        {"MESH page, the mesh shown", "heat1d",
         page(Page::Mesh, [this] { editor().toolButton(1)->trigger(); })},
        {"Symbol definition", "heat1d", byCommand("DefineSymbol1"),
         [](QWidget* w) {
             // Every name box gets a name and every coordinate is ticked, so that no name box is
             // left disabled by an unticked coordinate.
             auto& d = as<ui::SymbolDialog>(w);
             for (int c = 0; c < kSymbolCategories; ++c) d.nameBox(c)->setText(QStringLiteral("n%1").arg(c));
             for (int k = 0; k < kCoordinates; ++k) d.coordinateSwitch(k)->setChecked(true);
             // A current row in the first list makes Delete enabled; the Symbol definition test
             // checks the same link.
             d.list(0)->setCurrentRow(0);
         }},
        {"Control data", "heat1d", byCommand("SetControldata1"),
         [](QWidget* w) {
             auto& d = as<ui::ControlDataDialog>(w);
             // Restart is unticked and the three boxes are ticked. Then a time is added and
             // chosen, and a new time is typed, so that Add and Remove are both enabled for the
             // walk.
             d.restartBox()->setChecked(false);
             for (QCheckBox* box : {d.autoAdjustBox(), d.intervalBox(), d.specifyTimeBox()}) box->setChecked(true);
             d.timeBox()->setText(QStringLiteral("0.05"));
             d.addTimeButton()->click();
             d.timeList()->setCurrentRow(0);
             d.timeBox()->setText(QStringLiteral("0.07"));
         }},
        {"Edit Input data", "heat1d",
         [this](const Walk& walk) {
             // The document is set up directly before the dialog opens: two input names, three
             // rows of two values and three headers, so the dialog has data to show.
             Document& doc = workbench().doc;
             doc.vnam[2] = {"k", "q"};
             doc.ncv.inputs = 2;
             doc.ncv.rows = {{1, 2}, {3, 4}, {5, 6}};
             doc.ncv.header = {"a", "b", "c"};
             doc.ncv.selectedSet = 1;  // "Delete", "<" and ">" enabled
             whenModal(walk);
             run("SetInputdata1");
         }},
        {"Compile Log", "heat1d", byCommand("Compile1"),
         [](QWidget* w) {
             // Waits up to 60 seconds for the compile to end, which enables the window's button.
             // The same button then closes it.
             EXPECT_TRUE(processUntil([w] { return w->findChild<QPushButton*>()->isEnabled(); }, 60000));
         },
         [](QWidget* w) { w->findChild<QPushButton*>()->click(); }},
        {"Execution, a run going on with the watch list shown", "heat1d",
         [this, &monitor](const Walk& walk) {
             // Both files the run needs are written into the home, so the monitor can start from
             // them.
             writeBytes(home.file("heat1d.Q$SYM"), "compile list");
             writeBytes(home.file("heat1d.Q$DAT"), "job");
             standInScript().waitForStop = true;
             monitor = std::make_unique<ui::ExecutionMonitor>(run::SolverBinding(&standInSolver), &window(), 100000);
             monitor->setShowControlData([] {});
             monitor->begin(workbench().doc, home.file("heat1d.Q$DAT"));
             EXPECT_TRUE(processUntil([] { return standInScript().inside.load(); }));
             walk(monitor.get());
         },
         [](QWidget* w) {
             auto& m = as<ui::ExecutionMonitor>(w);
             // The watch list is switched on, and it must show rows, so that the walk has to get
             // through its cells and out again.
             m.watchToggle()->click();
             EXPECT_GT(m.watchList()->rowCount(), 0);
         },
         [](QWidget* w) {
             auto& m = as<ui::ExecutionMonitor>(w);
             // The run is stopped first, because Close is enabled only after the run ends.
             m.stopButton()->click();
             EXPECT_TRUE(processUntil([&m] { return m.closeButton()->isEnabled(); }));
             m.closeButton()->click();
         }},
        {"Select Variables", "heat1d",
         [this](const Walk& walk) {
             // A results file next to the document, which ShowResultText1 needs before it asks
             // which variables to show.
             writeBytes(home.file("heat1d.QVO"), "results");
             whenModal(walk);
             run("ShowResultText1");
         }},
        {"Result text in progress", "heat1d", shown([this] { return window().findChild<ui::ResultTextDialog*>(); })},
        {"Find", "heat1d",
         onPage(Page::Initial, "Find1")},
        {"Replace", "heat1d",
         onPage(Page::Initial, "Replace1")},
        {"Find region", "poisson2d", onPage(Page::Mesh, "Find1")},
        {"Copy", "poisson2d", onPage(Page::Mesh, "Copy1")},
        {"Move", "poisson2d",
         [this](const Walk& walk) {
             showPage(Page::Mesh);
             Document& doc = workbench().doc;
             const int lone = addPoint(doc, 0.5, 0.5);  // a point that may move: it ends no outline
             // The point is marked as selected in both places, on the point and in the selection
             // list, before Move1 runs.
             doc.P[size_t(lone)].selected = 1;
             doc.selP = {lone};
             whenModal(walk);
             run("Move1");
         }},
        {"Point data", "poisson2d",
         [this](const Walk& walk) {
             whenModal(walk);
             // The step function closes the dialog on any submit, so the dialog does not come back
             // after the walk leaves it.
             editor().pointDialog()->run(PointDialogFields{}, [](const PointDialogFields&) { return DialogStep::Close; });
         }},
        {"Segment data", "poisson2d",
         [this](const Walk& walk) {
             whenModal(walk);
             editor().segmentDialog()->run(SegmentDialogFields{},
                                              [](const SegmentDialogFields&) { return DialogStep::Close; });
         }},
        {"Generate mesh", "poisson2d", shown([this] { return editor().meshDialog(); })},
        {"Copy in progress", "poisson2d",
         shown([this] { return window().findChild<ui::TransformDialog*>()->copyProgress(); })},
        {"Preference", "heat1d", byCommand("Preference1")},
        {"Font of the Preference", "heat1d",
         [this](const Walk& walk) {
             whenModal(walk);
             // Opens the font chooser directly, with a fixed-pitch starting font, since the
             // Preference dialog is walked in its own row.
             ui::QtFontDialog(&window()).chooseFixedPitchFont(ScriptFont{"monospace", 10, 0, 0});
         }},
        {"Page Setup", "heat1d",
         [this](const Walk& walk) {
             whenModal(walk);
             // Page Setup is opened for the whole workbench, as the menu command would open it.
             ui::QtPrintTarget(&window()).pageSetup(workbench());
         },
         [](QWidget* w) {
             QComboBox* destination = as<ui::PageSetupDialog>(w).destinationBox();
             destination->setCurrentIndex(destination->count() - 1);  // "PDF file", which takes a name
         }},
        {"Print", "heat1d", byCommand("Print1"), [](QWidget* w) { as<ui::PrintDialog>(w).fileButton()->setChecked(true); }},
        {"Version", "heat1d", byCommand("Version1")},
        {"Check Update, a newer version found", "heat1d",
         [this, &updateSite](const Walk& walk) {
             // A local server serves a page whose link names a newer version. The settings point
             // the update check at that server before the command runs.
             updateSite = std::make_unique<LoopbackServer>(
                 "<a href=\"Resources/QUAV2_W7_Setup_99999_99999.zip\">9.9.9</a>");
             platform::Settings store(workbench().settingsPath);
             store.writeString("UpdateSite", updateSite->site());
             // The settings must be saved, because the check reads the site from the settings
             // file.
             ASSERT_TRUE(store.save());
             whenModal(walk);
             run("CheckUpdate1");
         },
         [](QWidget* w) {
             auto& d = as<ui::UpdateDialog>(w);
             // Waits for the check to finish, so that Download is enabled by the time the walk
             // starts.
             EXPECT_TRUE(processUntil([&d] { return !d.checking(); }));
             EXPECT_TRUE(d.downloadButton()->isEnabled());
         }},
        {"Release notes", "heat1d", shown([this] {
             return window().findChild<ui::UpdateDialog*>()->releaseNotes();
         })},
        {"Show Clipboard", "heat1d",
         [this](const Walk& walk) {
             // Puts text on the clipboard, so that Show Clipboard has something to show.
             QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
             showPage(Page::Initial);
             whenModal(walk);
             run("ShowClipboard1");
         }},
        {"the save question", "heat1d",
         [this](const Walk& walk) {
             whenModal(walk);
             // Asks the save question as the program's message sink would, with Cancel as the
             // default answer.
             ui::QtMessageSink(&window()).ask("Save changes?", "QUAV", Buttons::YesNoCancel, Answer::Cancel);
         }},
        {"Open", "heat1d",
         [this](const Walk& walk) {
             whenModal(walk);
             ui::QtFileDialogs(&window()).openDocument();
         }},
        {"Save As", "heat1d",
         [this](const Walk& walk) {
             whenModal(walk);
             ui::QtFileDialogs(&window()).saveDocument(std::nullopt);
         }},
        {"the own text viewer, a middle part of a long file", "heat1d",
         [this](const Walk& walk) {
             const std::string path = home.file("long.txt");
             std::string text;
             // 400000 lines make a file large enough for the viewer to split it into more than two
             // parts, which the assertion below checks. Part 1 is then neither the first part nor
             // the last.
             for (int line = 0; line < 400000; ++line) text += "line " + std::to_string(line) + " of a long result text\n";
             writeBytes(path, text);
             ui::TextViewerWindow* viewer = ui::TextViewerWindow::open(path, &window());
             ASSERT_NE(viewer, nullptr);
             ASSERT_GT(viewer->partCount(), 2u);
             viewer->showPart(1);
             walk(viewer);
         }},
        {"graph axes", "heat1d", shown([this] { return window().findChild<ui::AxisDialog*>(); })},
        {"colour scale", "heat1d",
         shown([this] { return window().findChild<ui::ColourScaleDialog*>(); })},
        {"placeholder form", "heat1d",
         shown([this] { return window().findChild<ui::PlaceholderForm*>(); })},
    };
    for (const WindowRow& row : rows) {
        SCOPED_TRACE(row.name);
        // If the example fails to open, the rest of the test is abandoned rather than walking a
        // window without a document.
        ASSERT_NO_FATAL_FAILURE(openExample(row.example));
        bool walked = false;
        std::vector<QString> missed;
        row.open([&](QWidget* w) {
            walked = true;
            // The window is activated explicitly, because no window manager does it on the
            // offscreen platform. The walk needs an active window for the focus to be inside it.
            QApplication::setActiveWindow(w);
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            // The row's state is applied inside a try, because as<> throws when the window is of
            // another class.
            try {
                if (row.state) row.state(w);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            processEvents();
            // Collected here and reported after the opener returns, outside the modal window's
            // event loop.
            missed = unreachedControls(w);
            grab(w, std::string("walk-") + row.name);
            // The main window is never closed. Other windows use the row's own way out, a dialog
            // is rejected, and anything else is closed.
            if (row.leave) row.leave(w);
            else if (w == &window()) return;
            else if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            else w->close();
        });
        // A row whose window never appeared would otherwise pass with no walk at all.
        EXPECT_TRUE(walked) << "the window never showed";
        for (const QString& m : missed) ADD_FAILURE() << m.toStdString();
        // The monitor is dropped after every row, so no execution monitor lives on into the next
        // row's document.
        monitor.reset();
        processEvents();
    }
}

}  // namespace
}  // namespace quav::testing

namespace quav::testing {
namespace {

// Symbol definition with the keyboard alone: Tab and Shift+Tab go round its controls in
// reading order, and the keys reached there add, choose, delete and store names.
TEST_F(Keyboard, SymbolDefinitionIsWalkedInReadingOrderAndItsNamesAreStoredByKeys)
{
    // The expected Tab order starts after the Variable box and ends back on it, one full round. "y
    // :" has no name stop, because y is off.
    ASSERT_NO_FATAL_FAILURE(openExample("heat1d"));  // the variable u; t and x on, y off
    const std::vector<std::string> order = {"Variable 0,0", "Sub variable", "Sub variable -", "Input", "Input -",
                                            "Temporary", "Temporary -", "t :", "t name", "x :", "x name", "y :",
                                            "OK", "Cancel", "Variable"};
    runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [&order](ui::SymbolDialog&) {
        ASSERT_EQ(focusSpot(), "Variable");
        EXPECT_EQ(spotsPassed(kTab, int(order.size())), order);
        // Shift+Tab from the Variable box goes the other way. The list is reversed without its
        // last entry, then "Variable" is appended: it starts "Cancel", "OK", "y :" and ends
        // "Variable 0,0", "Variable".
        std::vector<std::string> back(order.rbegin() + 1, order.rend());
        back.push_back("Variable");
        EXPECT_EQ(spotsPassed(kBacktab, int(back.size())), back);
    });

    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(ui::SymbolDialog&)> keys;  // from the Variable box, where the dialog opens
        // Whether the dialog is still showing after the keys.
        bool open;          // afterwards
        std::string spot;   // while open
        Names variables;    // the list shown while open, the document's once closed
    };
    // Typing "v" into the Variable box and pressing Return adds it. The first case checks that the
    // box keeps the focus.
    const auto addV = [] {
        typeText("v");
        strike({kReturn});
    };
    // "v" added, then `key` on OK reached by Tab.
    const auto addThenOk = [&addV](Stroke key) {
        return [&addV, key](ui::SymbolDialog&) {
            addV();
            ASSERT_TRUE(tabTo("OK"));
            strike({key});
        };
    };
    // "v" added and chosen in its list by an arrow key, then `key` on Delete reached by Tab.
    const auto chooseThenDelete = [&addV](Stroke key) {
        // Tab from the Variable box enters its list at row 0 ("u"), and Down moves to row 1 ("v").
        // Delete is then reached with "v" still chosen.
        return [&addV, key](ui::SymbolDialog& d) {
            addV();
            strike({kTab, kDown});
            ASSERT_TRUE(tabTo("Delete"));
            EXPECT_EQ(d.list(0)->selectedItems().size(), 1) << "the name is still chosen";
            strike({key});
        };
    };
    const Case cases[] = {
        {"Return in a name box adds the name and the box keeps the focus", [&](ui::SymbolDialog&) { addV(); }, true,
         "Variable", {"u", "v"}},
        {"Return on OK stores a new name", addThenOk(kReturn), false, "", {"u", "v"}},
        {"keypad Enter on OK stores it", addThenOk(kEnter), false, "", {"u", "v"}},
        {"Space on OK stores it", addThenOk(kSpace), false, "", {"u", "v"}},
        {"an arrow key chooses a name and the Delete key removes it",
         [&](ui::SymbolDialog&) {
             // Same way into the list as above, but the Delete key is pressed on the list itself,
             // so {"u"} remains.
             addV();
             strike({kTab, kDown, kDelete});
         },
         true, "Variable", {"u"}},
        {"Tab takes the chosen name to Delete, where Space removes it", chooseThenDelete(kSpace), true, "Variable",
         {"u"}},
        {"Return on Delete removes it", chooseThenDelete(kReturn), true, "Variable", {"u"}},
        {"Return in a list adds nothing",
         [&](ui::SymbolDialog&) {
             // "v" is typed but never added. Return in the list then adds nothing, and the list
             // keeps the focus at 0,0.
             typeText("v");
             strike({kTab, kReturn});
         },
         true, "Variable 0,0", {"u"}},
        {"Escape is Cancel", [&](ui::SymbolDialog&) { addV(), strike({kEscape}); }, false, "", {"u"}},
        {"Escape with a name chosen is Cancel, and the next opening has none chosen",
         [&](ui::SymbolDialog& d) {
             // Tab moves the focus into the list; choosing row 0 enables Delete. The next opening
             // asserts that nothing is chosen, which is what this case checks.
             strike({kTab});
             d.list(0)->setCurrentRow(0);
             EXPECT_TRUE(d.deleteButton()->isEnabled());
             strike({kEscape});
         },
         false, "", {"u"}},
        {"a click on OK that is refused leaves the focus where it was",
         [&](ui::SymbolDialog& d) {
             ASSERT_TRUE(tabTo("x name"));
             // The y coordinate's name is set to "u", a name the variable already has, so OK is
             // refused.
             d.coordinateBox(1)->setText(QStringLiteral("u"));  // the variable's name
             QTest::mouseClick(d.okButton(), Qt::LeftButton);
         },
         true, "x name", {"u"}},
    };
    // Snapshot of the document, restored before each case so that every case starts from the names
    // of the example.
    const Document opened = workbench().doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.messages.clear();
        workbench().doc = opened;
        // The same three preconditions hold at every opening: focus in the Variable box, nothing
        // chosen in its list, Delete disabled.
        runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [&c](ui::SymbolDialog& d) {
            ASSERT_EQ(focusSpot(), "Variable");
            ASSERT_TRUE(d.list(0)->selectedItems().isEmpty());
            ASSERT_FALSE(d.deleteButton()->isEnabled());
            c.keys(d);
            EXPECT_EQ(d.isVisible(), c.open);
            // Once the dialog has closed, the focus and the list are no longer checked; the stored
            // document is checked below instead.
            if (!d.isVisible()) return;
            EXPECT_EQ(focusSpot(), c.spot);
            Names shown;
            for (int i = 0; i < d.list(0)->count(); ++i) shown.push_back(d.list(0)->item(i)->text().toStdString());
            EXPECT_EQ(shown, c.variables);
        });
        if (!c.open) {
            EXPECT_EQ(workbench().doc.vnam[0], c.variables);
            // The changed flag must be set only when the stored names differ from the opened ones:
            // OK with "v" added sets it, Cancel leaves it clear.
            EXPECT_EQ(workbench().doc.g.changed, c.variables != opened.vnam[0]) << "stored by OK, kept by Cancel";
        }
    }
}

// A script page is a stop of the window's Tab order; Tab in it is the page's character, and
// Ctrl+Tab leaves it.
TEST_F(Keyboard, AScriptPageIsComeIntoByTabAndLeftByCtrlTab)
{
    ASSERT_NO_FATAL_FAILURE(openExample("heat1d"));
    showPage(Page::Initial);
    ui::ScriptEdit* page = window().memo(2);
    // Kept so that the final check can see exactly what the keys typed into the page.
    const QString text = page->toPlainText();
    struct Case {
        const char* name;
        std::string from;
        std::vector<Stroke> keys;
        std::string to;
    };
    const Case cases[] = {
        {"Tab from the page selector comes into the page", "Page", {kTab}, "INITIAL"},
        {"Shift+Tab from the page selector comes into the page", "Page", {kBacktab}, "INITIAL"},
        {"Ctrl+Tab leaves the page", "INITIAL", {kCtrlTab}, "Page"},
        {"Ctrl+Shift+Tab leaves the page", "INITIAL", {kCtrlBacktab}, "Page"},
        {"Tab stays in the page", "INITIAL", {kTab}, "INITIAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (c.from == "Page" ? static_cast<QWidget*>(window().pageSelector()) : page)->setFocus();
        // The spot must match before the keys, or the case would test a different starting point.
        ASSERT_EQ(focusSpot(), c.from);
        strike(c.keys);
        EXPECT_EQ(focusSpot(), c.to);
    }
    // Only the last case types Tab into the page; the others leave it with Ctrl or come in from
    // the selector. The one Tab lands before the text, where the cursor was.
    EXPECT_EQ(page->toPlainText(), QStringLiteral("\t") + text) << "the last Tab was typed";
}

// The MESH page's tool buttons: Tab reaches each, Space, Return and Enter press it, and a
// screen reader reads each by its caption.
TEST_F(Keyboard, TheMeshPagesToolButtonsAreReachedAndPressedByKeys)
{
    ASSERT_NO_FATAL_FAILURE(openExample("poisson2d"));
    showPage(Page::Mesh);
    ui::DomainEditor& e = editor();
    // Every tool button must have an accessible name. Where a button has a default action, that
    // name must equal the action's text.
    for (QToolButton* b : e.toolBar()->findChildren<QToolButton*>()) {
        const QString name = QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << b->objectName().toStdString();
        if (b->defaultAction() != nullptr) {
            EXPECT_EQ(name, b->defaultAction()->text());
        }
    }

    window().pageSelector()->setFocus();
    // Tab order from the page selector: the tool buttons, then the property grid with no current
    // cell ("Properties -"), then round to the selector.
    const std::vector<std::string> order = {"switch grid/segment", "select", "create new point", "connect points",
                                            "selection view", "reset view", "Properties -", "Page"};
    EXPECT_EQ(spotsPassed(kTab, int(order.size())), order);
    // Same construction as in the Symbol test: the reversed order without its last entry, then
    // "Page".
    std::vector<std::string> back(order.rbegin() + 1, order.rend());
    back.push_back("Page");
    EXPECT_EQ(spotsPassed(kBacktab, int(back.size())), back);

    Document& doc = workbench().doc;
    // Counts the points excluded from the view. The selection view should exclude all but the
    // selected points.
    const auto excluded = [&doc] {
        int n = 0;
        for (const auto& p : doc.P) n += p.excluded;
        return n;
    };
    struct Case {
        const char* name;
        const char* button;
        Stroke key;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"Return on create new point", "create new point", kReturn,
         [&] { return e.editing().MeshMode == NewPointMode && e.toolButton(4)->isChecked(); }},
        {"Space on connect points", "connect points", kSpace,
         [&] { return e.editing().MeshMode == ConnectFirstMode && e.toolButton(6)->isChecked(); }},
        {"keypad Enter on select", "select", kEnter,
         [&] { return e.editing().MeshMode == SelectMode && e.toolButton(3)->isChecked(); }},
        {"Return on selection view, with two points selected", "selection view", kReturn,
         [&] { return excluded() == int(doc.P.size()) - 2; }},
        {"Space on reset view", "reset view", kSpace, [&] { return excluded() == 0; }},
        {"Space on switch grid/segment meshes the figure", "switch grid/segment", kSpace,
         [&] { return doc.mesh_phase >= 2 && workbench().state.meshView && e.toolButton(1)->isChecked(); }},
        {"Space on it again shows the figure", "switch grid/segment", kSpace,
         [&] { return !workbench().state.meshView && !e.toolButton(1)->isChecked(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.button) == "selection view") {
            // Two points are selected before the selection view is pressed, so it should exclude
            // exactly size − 2 points.
            doc.P[0].selected = doc.P[2].selected = 1;
            window().refresh();
        }
        window().pageSelector()->setFocus();
        // Each case starts again from the page selector, so a button is reached the way a user
        // would reach it.
        ASSERT_TRUE(tabTo(c.button));
        strike({c.key});
        EXPECT_TRUE(c.done());
        // Offscreen, no window manager gives the window back its activation after the
        // "Generate mesh" window; the focus comes back with it.
        QApplication::setActiveWindow(&window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        EXPECT_EQ(focusSpot(), c.button) << "the button keeps the focus";
    }
    // None of the key presses may report an error through the message sink.
    EXPECT_TRUE(sink.messages.empty());

    // A click leaves the focus where it was.
    e.grid()->setFocus();
    // The click goes to the button's widget directly, with the grid holding the focus. The mode
    // changes, but the grid keeps the focus.
    QTest::mouseClick(e.toolBar()->widgetForAction(e.toolButton(4)), Qt::LeftButton);
    EXPECT_EQ(e.editing().MeshMode, NewPointMode);
    EXPECT_EQ(focusSpot(), "Properties -");
}

// The property grid of the MESH page keeps the keys of every grid: Tab walks its cells and
// leaves it at its ends, Ctrl+Tab from any cell, Escape drops what is typed and a second
// Escape leaves.
TEST_F(Keyboard, ThePropertyGridIsWalkedAndLeftByKeys)
{
    ASSERT_NO_FATAL_FAILURE(openExample("poisson2d"));
    showPage(Page::Mesh);
    window().pageSelector()->setFocus();
    // Ctrl+A from the page selector selects points, sides and the outline. The grid then has 8
    // rows, with the label row last.
    press(QKeySequence(QStringLiteral("Ctrl+A")));  // everything selected: points, sides, outline
    ui::PropertyGrid* grid = editor().grid();
    ASSERT_EQ(grid->rowCount(), 8);
    ASSERT_EQ(grid->item(7, 0)->text(), QStringLiteral("label"));
    const Document& doc = workbench().doc;
    // The outline's label followed by every side's tag. All of them must equal the label the grid
    // shows.
    const auto labels = [&doc] {
        std::vector<std::string> all{doc.O.front().label};
        for (const auto& s : doc.S) all.push_back(s.tag);
        return all;
    };
    // Only its size is used: the expected labels are that many copies of the case's label.
    const std::vector<std::string> unlabelled = labels();

    struct Case {
        const char* name;
        std::string from;  // a spot: a cell, "reset view" or "Page"
        const char* typed;  // into the cell first
        std::vector<Stroke> keys;
        std::string to;
        const char* label;  // of the sides and the outline afterwards, as the grid shows it
    };
    // Cases run in order without restoring the document. After "hot" is taken over, the later
    // cases still expect "hot".
    const Case cases[] = {
        {"Tab from reset view comes in on the first key", "reset view", "", {kTab}, "Properties 0,0", ""},
        {"Tab walks from a key to its value", "Properties 0,0", "", {kTab}, "Properties 0,1", ""},
        {"Tab walks from a value to the next key", "Properties 0,1", "", {kTab}, "Properties 1,0", ""},
        {"Tab on the last value leaves for the page selector", "Properties 7,1", "", {kTab}, "Page", ""},
        {"Shift+Tab walks back from a key to the value before", "Properties 3,0", "", {kBacktab}, "Properties 2,1",
         ""},
        {"Shift+Tab on the first key leaves for reset view", "Properties 0,0", "", {kBacktab}, "reset view", ""},
        {"Shift+Tab from the page selector comes in on the last value", "Page", "", {kBacktab}, "Properties 7,1", ""},
        {"Ctrl+Tab leaves from a key", "Properties 3,0", "", {kCtrlTab}, "Page", ""},
        {"Ctrl+Shift+Tab leaves from a value", "Properties 3,1", "", {kCtrlBacktab}, "reset view", ""},
        {"Escape in a value being typed drops the text and keeps the cell", "Properties 7,1", "rim", {kEscape},
         "Properties 7,1", ""},
        {"a second Escape leaves the grid", "Properties 7,1", "rim", {kEscape, kEscape}, "Page", ""},
        {"Escape on a cell leaves the grid", "Properties 2,0", "", {kEscape}, "Page", ""},
        {"Tab on the last value takes the typed label over", "Properties 7,1", "rim", {kTab}, "Page", "rim"},
        {"Ctrl+Tab leaves from a value being typed and takes it over", "Properties 7,1", "hot", {kCtrlTab}, "Page",
         "hot"},
        // Every side has ten divisions: what is typed changes nothing. The cell is neither
        // the first nor the last, where Tab alone would leave too.
        {"Ctrl+Tab leaves from a value being typed in a middle row", "Properties 4,1", "10", {kCtrlTab}, "Page",
         "hot"},
        {"Ctrl+Shift+Tab leaves from a value being typed in a middle row", "Properties 4,1", "10", {kCtrlBacktab},
         "reset view", "hot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.from == "Page") window().pageSelector()->setFocus();
        else if (c.from == "reset view") editor().toolBar()->widgetForAction(editor().toolButton(8))->setFocus();
        else {
            grid->setFocus();
            // The row and column are read as single digits from "Properties r,c": index 11 is the
            // row and 13 the column, so "Properties 7,1" gives row 7, column 1.
            grid->setCurrentCell(c.from[11] - '0', c.from[13] - '0');
        }
        ASSERT_EQ(focusSpot(), c.from);
        // Typing opens the cell's editor, which focusSpot reports by adding " editing" to the
        // spot.
        if (*c.typed != '\0') {
            typeText(c.typed);
            ASSERT_EQ(focusSpot(), c.from + " editing");
        }
        strike(c.keys);
        EXPECT_EQ(focusSpot(), c.to);
        // Compares the grid's label cell with the document's labels, so text that is dropped and
        // text that is taken over can both be seen.
        EXPECT_EQ(grid->item(7, 1)->text().toStdString(), c.label);
        EXPECT_EQ(labels(), std::vector<std::string>(unlabelled.size(), c.label));
    }
    EXPECT_TRUE(sink.messages.empty());
}

// The time list of the control data dialog: Tab reaches Add and Remove while they are
// enabled, Return in the time box adds the time typed there (and is OK without one), and
// Delete on a time removes it.
TEST_F(Keyboard, TheControlDataTimeListIsEditedByKeys)
{
    ASSERT_NO_FATAL_FAILURE(openExample("heat1d"));
    using Times = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(ui::ControlDataDialog&)> keys;  // from the time box, "specify time" ticked
        bool open;
        std::string spot;
        Times times;  // shown while open; the document's (as numbers) once closed
    };
    // Types a time into the time box and presses Return, which adds it to the list.
    const auto add = [](const char* time) {
        typeText(time);
        strike({kReturn});
    };
    const Case cases[] = {
        {"Tab from a time typed reaches Add, Remove and the list, then restart",
         [](ui::ControlDataDialog& d) {
             // Sets up one time in the list, chosen, and a new time typed. Add and Remove are both
             // enabled, so Tab reaches both of them.
             d.timeBox()->setText(QStringLiteral("0.02"));
             QTest::mouseClick(d.addTimeButton(), Qt::LeftButton);
             d.timeList()->setCurrentRow(0);
             typeText("0.05");
             EXPECT_EQ(spotsPassed(kTab, 4), (std::vector<std::string>{"Add", "Remove", "specify time list 0,0", "restart"}));
             EXPECT_EQ(spotsPassed(kBacktab, 4),
                       (std::vector<std::string>{"specify time list 0,0", "Remove", "Add", "time"}));
         },
         true, "time", {"0.02"}},
        {"Tab passes Add and Remove while they are disabled",
         [&add](ui::ControlDataDialog&) {
             // After Return the time box is empty, so Tab goes from the box straight into the list
             // at 0,0, skipping Add and Remove.
             add("0.02");
             strike({kTab});
         },
         true, "specify time list 0,0", {"0.02"}},
        {"Return in the time box adds the time", [&add](ui::ControlDataDialog&) { add("0.05"); }, true, "time",
         {"0.05"}},
        {"keypad Enter adds it too, in order",
         [&add](ui::ControlDataDialog&) {
             // 0.01 is added after 0.05 but is shown first: the list keeps its times in order.
             add("0.05");
             typeText("0.01");
             strike({kEnter});
         },
         true, "time", {"0.01", "0.05"}},
        {"Return in the empty time box is OK",
         [&add](ui::ControlDataDialog&) {
             // The first Return adds 0.05 and empties the box. A Return in the empty box then acts
             // as OK and closes the dialog.
             add("0.05");
             strike({kReturn});
         },
         false, "", {"0.05"}},
        {"Delete on a chosen time removes it",
         [&add](ui::ControlDataDialog&) {
             add("0.05");
             add("0.07");
             // Tab enters the list at 0.05, Down chooses 0.07, and Delete removes it.
             strike({kTab, kDown, kDelete});
         },
         true, "specify time list 0,0", {"0.05"}},
        {"Space on Remove removes the chosen time",
         [&add](ui::ControlDataDialog&) {
             add("0.05");
             add("0.07");
             // With 0.07 chosen, Shift+Tab from the list goes back to Remove, and Space presses
             // it.
             strike({kTab, kDown, kBacktab, kSpace});
         },
         true, "Remove", {"0.05"}},
        {"Return on Add adds the time and the time box takes the focus for the next",
         [](ui::ControlDataDialog&) {
             typeText("0.03");
             // Tab takes the focus from the time box to Add, and Return on Add adds 0.03 and puts
             // the focus back in the box.
             strike({kTab, kReturn});
         },
         true, "time", {"0.03"}},
        {"a click on Add leaves the focus in the time box",
         [](ui::ControlDataDialog& d) {
             typeText("0.04");
             QTest::mouseClick(d.addTimeButton(), Qt::LeftButton);
         },
         true, "time", {"0.04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored times are cleared, so each case's list starts empty.
        workbench().doc.g.TGRID_B.clear();
        runWithDialog<ui::ControlDataDialog>(window(), "SetControldata1", [&c](ui::ControlDataDialog& d) {
            // "specify time" is ticked first, so the time box, Add and the list are in use.
            d.specifyTimeBox()->setChecked(true);
            d.timeBox()->setFocus();
            c.keys(d);
            EXPECT_EQ(d.isVisible(), c.open);
            if (!d.isVisible()) return;
            EXPECT_EQ(focusSpot(), c.spot);
            Times shown;
            for (int i = 0; i < d.timeList()->count(); ++i) shown.push_back(d.timeList()->item(i)->text().toStdString());
            EXPECT_EQ(shown, c.times);
        });
        if (!c.open) {
            std::vector<double> stored;
            // The document stores numbers, so the expected strings are parsed before the
            // comparison.
            for (const std::string& t : c.times) stored.push_back(std::stod(t));
            EXPECT_EQ(workbench().doc.g.TGRID_B, stored);
        }
    }
    EXPECT_TRUE(sink.messages.empty());
}

// The execution monitor during a run: Tab leaves the watch list at its ends and Ctrl+Tab
// from any cell, so Stop is in reach, and Escape leaves the run alone.
TEST_F(Keyboard, TheMonitorsWatchListIsLeftByKeysAndStopIsReachedDuringARun)
{
    ASSERT_NO_FATAL_FAILURE(openExample("heat1d"));
    writeBytes(home.file("heat1d.Q$SYM"), "compile list");
    standInScript().waitForStop = true;
    ui::ExecutionMonitor m(run::SolverBinding(&standInSolver), &window(), 100000);
    // However the keys fail, the run is stopped before the window goes (which waits for it).
    const struct StopAtEnd {
        ui::ExecutionMonitor& m;
        // The guard is declared after m, so it is destroyed before m. The run is stopped before
        // the monitor goes, even when an ASSERT leaves the test early.
        ~StopAtEnd() { m.run().stop(); }
    } stopAtEnd{m};
    int controlDataShown = 0;
    std::vector<std::string> viewed;
    m.setShowControlData([&controlDataShown] { ++controlDataShown; });
    // Records each path the monitor asks to view, so Show Compile List can be checked without
    // opening a viewer.
    m.setViewer([&viewed](const std::string& path) {
        viewed.push_back(path);
        return 0;
    });
    m.begin(workbench().doc, home.file("heat1d.Q$DAT"));
    ASSERT_TRUE(processUntil([] { return standInScript().inside.load(); }));
    // Activated explicitly, since the offscreen platform does not activate windows on its own.
    QApplication::setActiveWindow(&m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    m.watchToggle()->click();
    // One watched row, with columns 0 to 3, is what the cases below walk.
    ASSERT_EQ(m.watchList()->rowCount(), 1);

    struct Case {
        const char* name;
        std::string from;  // a control, or a cell of the watch list
        std::vector<Stroke> keys;
        std::string to;
    };
    const Case cases[] = {
        {"Tab from Show Compile List comes in on the first cell", "Show Compile List", {kTab}, "watch list 0,0"},
        {"Tab walks the cells", "watch list 0,0", {kTab, kTab}, "watch list 0,2"},
        {"Tab on the last cell leaves for Time", "watch list 0,3", {kTab}, "Time"},
        {"Shift+Tab on the first cell leaves for Show Compile List", "watch list 0,0", {kBacktab}, "Show Compile List"},
        {"Shift+Tab from Time comes in on the last cell", "Time", {kBacktab}, "watch list 0,3"},
        {"Ctrl+Tab leaves from any cell", "watch list 0,1", {kCtrlTab}, "Time"},
        {"Ctrl+Shift+Tab leaves from any cell", "watch list 0,2", {kCtrlBacktab}, "Show Compile List"},
        {"Stop is three keys on from the watch list", "watch list 0,1", {kCtrlTab, kTab, kTab, kTab}, "Stop"},
        {"Escape in the watch list leaves the run alone", "watch list 0,1", {kEscape}, "watch list 0,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.from.starts_with("watch list")) {
            m.watchList()->setFocus();
            // The watch list's column is the last digit of the spot; for example, "watch list 0,3"
            // gives column 3.
            m.watchList()->setCurrentCell(0, c.from.back() - '0');
        } else if (c.from == "Time") {
            m.timeEdit()->setFocus();
        } else {
            m.showCompileListButton()->setFocus();
        }
        ASSERT_EQ(focusSpot(), c.from);
        strike(c.keys);
        EXPECT_EQ(focusSpot(), c.to);
        // After every case the window must still show and the run must still be going, so no key
        // here closed the window or stopped the run.
        EXPECT_TRUE(m.isVisible());
        EXPECT_TRUE(standInScript().inside.load()) << "the run goes on";
    }

    // Return presses the button that has the focus.
    m.showControlDataButton()->setFocus();
    // Return on Show Control Data calls its handler once. Tab then reaches Show Compile List,
    // where Return views the Q$SYM file.
    strike({kReturn, kTab, kReturn});
    EXPECT_EQ(controlDataShown, 1);
    EXPECT_EQ(viewed, std::vector<std::string>{home.file("heat1d.Q$SYM")});

    // Return on Stop, reached by keys from the watch list, ends the run; then Escape closes
    // the window.
    m.watchList()->setFocus();
    // Ctrl+Tab leaves the watch list for Time, and three Tabs reach Stop, as the case above
    // showed.
    strike({kCtrlTab, kTab, kTab, kTab});
    ASSERT_EQ(focusSpot(), "Stop");
    strike({kReturn});
    // The run ends only after the stop is processed, so the test waits for Close to be enabled.
    EXPECT_TRUE(processUntil([&m] { return m.closeButton()->isEnabled(); }));
    EXPECT_EQ(m.statusLine()->text(), QStringLiteral("Execution stopped by user action"));
    // With the run over, Escape closes the window.
    strike({kEscape});
    EXPECT_FALSE(m.isVisible());
}

}  // namespace
}  // namespace quav::testing

namespace quav::testing {
namespace {

// Select Variables: Return on the button reached presses that button, Cancel included; it
// is OK only elsewhere.
TEST_F(Keyboard, ReturnInSelectVariablesPressesTheButtonThatHasTheFocus)
{
    ensureApplication();
    // One dialog is built and asked again for every case, so each case starts from the dialog's
    // opening state.
    ui::SelectVariablesDialog d;
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<Stroke> keys;  // from the list, where the dialog opens, with "v" chosen there
        Names chosen;
    };
    const Case cases[] = {
        {"Return on Cancel cancels", {kTab, kTab, kReturn}, {}},
        {"Return in the list is OK", {kReturn}, {"v"}},
        {"Return on Select All selects all, Return on OK is OK", {kBacktab, kBacktab, kReturn, kTab, kTab, kTab, kReturn},
         {"u", "v"}},
        {"Return on Clear clears", {kBacktab, kReturn, kTab, kTab, kReturn}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> spots;
        // The walk is registered before ask below, which shows the dialog modally and returns the
        // names chosen.
        whenModal([&](QWidget*) {
            QApplication::setActiveWindow(&d);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            ASSERT_EQ(focusSpot(), "Variables 0,0");
            // Chooses "v", the second of the names that ask passes in, in addition to whatever the
            // dialog chose itself.
            d.list()->item(1)->setSelected(true);
            for (const Stroke& k : c.keys) {
                // The spot is recorded before each key, and a key is sent only while the dialog
                // still shows, so a case that closes too early shows where it went.
                spots.push_back(focusSpot());
                if (d.isVisible()) strike({k});
            }
            EXPECT_FALSE(d.isVisible()) << ::testing::PrintToString(spots);
            // Rejected if the keys left it open, so that ask returns and the case does not hang.
            if (d.isVisible()) d.reject();
        });
        // Cancel must give no names, OK the chosen ones, and Clear no names; each case names its
        // expected result.
        EXPECT_EQ(d.ask({"u", "v"}), c.chosen) << ::testing::PrintToString(spots);
    }
}

}  // namespace
}  // namespace quav::testing
