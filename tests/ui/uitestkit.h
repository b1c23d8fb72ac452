// The kit for widget tests of the interactive program, on the offscreen platform.
//
// One QApplication serves the whole test program (made on first use, ended at exit).
// UiTest gives each test a temporary home (documents folder, settings store, lock files,
// work folder), a message sink that records messages and answers questions from a queue,
// file dialogs and a font dialog that answer from a queue, a plot program and a printer
// that only record what they were handed, and the main window on a workbench started like
// the program starts (startDocument). The window never opens a native dialog: the file
// dialogs are the scripted ones; modal Qt dialogs of the program are driven with
// whenModal. Help (which looks for the manual in the home's "program" folder), Visit
// Website and the update window's browser reach the desktop's opener, xdg-open on PATH,
// which a test that uses them sets. grab() writes a PNG of a widget into
// $QUAV_SCREENSHOTS when that is set.
//
//   TEST_F(UiTest, Something) {
//       ASSERT_TRUE(start(writeDoc("doc.QVS", "1")));
//       typeInto(window().memo(2), "abc");
//       press(QKeySequence("Ctrl+S"));
//       EXPECT_EQ(readBytes(home.file("doc.QVS")), ...);
//   }
#pragma once

#include "tests/workbench/workbenchkit.h"
#include "ui/mainwindow.h"
#include "ui/scriptedit.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

class QWidget;

namespace quav::testing {

// The application of the test program, made on first use.
void ensureApplication();

// Runs the event loop until `done` holds or `ms` milliseconds have passed; `done` then.
// `ms` bounds what must happen, it is no measure: it returns as soon as `done` holds, and
// the default leaves room for a loaded machine under the sanitizers.
bool processUntil(const std::function<bool()>& done, int ms = 30000);

// Runs pending events once.
void processEvents();

// Runs `action` on the next modal dialog that opens (the one that blocks the caller),
// then the caller's exec returns as the action leaves the dialog. Call before the
// command that opens the dialog. The action should accept or reject the dialog.
// A dialog that has not appeared by the end of the test fails that test at `where`, and
// its action is dropped, so it never runs on a dialog of a later test.
void whenModal(std::function<void(QWidget*)> action, std::source_location where = std::source_location::current());

// Writes a PNG of `widget` as `name`.png into $QUAV_SCREENSHOTS when that is set.
void grab(QWidget* widget, const std::string& name);

// Counts the paint events of a widget: a window that goes on repainting while a worker
// runs.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* e) override;
    int paints = 0;
};

class UiTest : public ::testing::Test {
protected:
    UiTest();
    ~UiTest() override;

    // Starts the program as with the command line `argument` and shows its window;
    // false when start-up ended the program (the window is then not made).
    bool start(const std::optional<std::string>& argument);

    // A document in the home folder with `marker` in its INITIAL page; its path.
    std::string writeDoc(const std::string& name, const std::string& marker, int parmx = 0, int parmt = 0);

    ui::MainWindow& window() { return *window_; }
    Workbench& workbench() { return *wb_; }
    bool hasWindow() const { return window_ != nullptr; }
    // Ends the window without its close query (a test that is done with it).
    void dropWindow();
    // Makes a new workbench and window as a restart of the program would.
    bool restart(const std::optional<std::string>& argument);

    // Key presses to the focused widget of the window (short cuts work as for a user).
    void press(const QKeySequence& keys);
    void typeInto(ui::ScriptEdit* memo, const QString& text);
    // The whole text of a script page as the editor shows it.
    static QString shown(const ui::ScriptEdit* memo);

    WorkbenchHome home;
    ScriptedSink sink;
    ScriptedFileDialogs dialogs;
    ScriptedFontDialog fontDialog;
    ScriptedPlotProgram plotProgram;
    bool desktopPlotProgram = false;  // set before start(): the desktop's in place of plotProgram
    // Set before start(): the solver Execute runs (else the library beside the program).
    std::optional<run::SolverBinding> solver;
    ScriptedPrintTarget printTarget;
    // Set before start(): the window manager's frame the window sees (the offscreen
    // platform has none, in every state).
    std::function<FrameMargins()> frameMargins;

private:
    std::unique_ptr<Workbench> wb_;
    std::unique_ptr<ui::MainWindow> window_;
};

}  // namespace quav::testing
