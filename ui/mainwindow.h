// The main window of the interactive program (TForm1): the page selector, the four script
// pages and the MESH page, the main menu and the status bar.
//
// The window is a view of a Workbench (document and window state); what it decides, the
// workbench decides. It builds the whole main menu from the menu table, each entry an
// action found by its name (action("Compile1")). Commands are registered on the
// dispatcher by the command files (commands.h) and by the MESH page's factory; when a
// menu opens, its entries show the states of their rule, and every command, from the
// menu or its short cut, runs through the dispatcher, which checks the rule again first.
// After every command the window shows the workbench's state again (refresh).
//
// The first show applies the stored settings (placement by start mode, script font) and
// shows the selected page; closing asks to save a changed document, then stores the
// placement, deletes the work files and releases the document lock. Documents dropped on
// the window open (the first one). Native dialogs are reached through the parts given to
// the constructor, so tests replace them.
#pragma once

#include "runner/solverbinding.h"
#include "ui/meshpage.h"
#include "workbench/commanddispatcher.h"
#include "workbench/documentcommands.h"
#include "workbench/nuvexfile.h"
#include "workbench/preferences.h"
#include "workbench/projectlisting.h"
#include "workbench/runcommands.h"
#include "workbench/scriptediting.h"
#include "workbench/workbench.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QStackedWidget;

namespace quav::ui {

class ScriptEdit;
class QtClipboard;

// The replaceable parts of the window.
struct MainWindowParts {
    FileDialogs* fileDialogs = nullptr;  // required; not owned; must outlive the window
    TextClipboard* clipboard = nullptr;  // not owned; nullptr: the system clipboard
    MeshPageFactory meshPage;            // empty: the domain editor
    // The solver Execute runs; empty: libqvsolver.so beside the program, bound when the
    // window is made (the program binds it before, and does not start without it).
    std::optional<run::SolverBinding> solver;
    PlotProgram* plotProgram = nullptr;  // not owned; nullptr: the desktop's (MIME database, xdg-open)
    FontDialog* fontDialog = nullptr;    // not owned; nullptr: the platform's font dialog
    PrintTarget* printTarget = nullptr;  // not owned; nullptr: the platform's printer
    // Hands a file or web address to the desktop's opener (Help, Visit Website, "Download
    // now", the release notes' browser); its late failures come back to the window.
    // Empty: xdg-open (ui/desktopopener.h).
    OpenFunction desktopOpener{};
    // Where Help looks for the manual, ending with "/". Empty: the program's folder.
    std::string manualFolder{};
    // Shows a list or result text. Empty: $VISUAL, the desktop's application for text
    // files, else the program's own viewer window (ui/textviewerwindow.h).
    LaunchFunction textViewer{};
    // The window manager's frame around the window as it is now, read when the window
    // places itself and when it stores its placement at exit. Empty: the window
    // system's (QWindow::frameMargins).
    std::function<FrameMargins()> frameMargins{};
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `wb` holds the document loaded at start-up (startDocument) and must outlive the
    // window.
    MainWindow(Workbench& wb, MainWindowParts parts, QWidget* parent = nullptr);
    ~MainWindow() override;

    Workbench& workbench() { return wb_; }
    Document& document() { return wb_.doc; }
    CommandDispatcher& commands() { return dispatcher_; }
    DocumentCommands& documentCommands() { return documentCommands_; }
    FileDialogs& fileDialogs() { return *fileDialogs_; }
    TextClipboard& clipboard() { return *clipboard_; }
    // The solver Execute runs: the one given in the parts, else the library beside the
    // program; unbound (with solverFailure() saying why) when that cannot be loaded.
    const run::SolverBinding& solver() const { return solver_; }
    const std::string& solverFailure() const { return solverFailure_; }
    PlotProgram& plotProgram() { return *plotProgram_; }
    FontDialog& fontDialog() { return *fontDialog_; }
    PrintTarget& printTarget() { return *printTarget_; }
    const OpenFunction& desktopOpener() const { return desktopOpener_; }
    const std::string& manualFolder() const { return manualFolder_; }
    const LaunchFunction& textViewer() const { return textViewer_; }

    // The action of a command, submenu or separator entry of the main menu by its name;
    // nullptr for an unknown name.
    QAction* action(std::string_view name) const;
    // A menu or submenu by its name ("File1", "Import1").
    QMenu* menu(std::string_view name) const;
    // Applies the rule of top-level menu `name` to its entries, as opening it does.
    void updateMenu(std::string_view name);

    // The script page editors Memo1 to Memo4 (page 0-3), and the one being edited
    // (`memo`; nullptr on the MESH page).
    ScriptEdit* memo(int page) const { return memos_[size_t(page)]; }
    ScriptEdit* activeMemo() const;
    QComboBox* pageSelector() const { return pageSelector_; }
    QWidget* meshPanel() const { return meshPanel_; }
    // Status bar panels 0-2 (document state, cursor position, mesh counts).
    QLabel* statusPanel(int panel) const { return statusPanels_[size_t(panel)]; }
    void setStatusText(int panel, const QString& text);

    // The page switch for `page` (what choosing it in the selector does).
    void selectPage(Page page);
    // Shows the workbench's state: title, status panel 0, the script pages after they
    // were replaced, the page on show, what takes input. Runs after every command.
    void refresh();
    // `hook` runs at the end of every refresh (a canvas repaints, a panel updates).
    void addRefreshHook(std::function<void()> hook) { refreshHooks_.push_back(std::move(hook)); }

    // The window's facts for the enabling rules.
    EditorFacts editorFacts() const;

    // The script font as shown (the design font until the stored font replaced it).
    QFont scriptFont() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildControls(const MeshPageFactory& meshPage);
    void buildMenu();
    void resetMenu(std::string_view name);
    bool isMenuShortcut(QKeyCombination key) const;
    void formShow();
    void dropFiles(const std::vector<std::string>& files);
    FrameMargins frameMargins() const;
    void placeOuter(const ScreenRect& outer);
    WindowPlacement placement() const;

    Workbench& wb_;
    FileDialogs* fileDialogs_;
    std::unique_ptr<QtClipboard> ownClipboard_;
    TextClipboard* clipboard_;
    std::unique_ptr<PlotProgram> ownPlotProgram_;
    PlotProgram* plotProgram_;
    std::unique_ptr<FontDialog> ownFontDialog_;
    FontDialog* fontDialog_;
    std::unique_ptr<PrintTarget> ownPrintTarget_;
    PrintTarget* printTarget_;
    OpenFunction desktopOpener_;
    std::string manualFolder_;
    LaunchFunction textViewer_;
    std::function<FrameMargins()> frameMarginsNow_;  // empty: the window system's
    CommandDispatcher dispatcher_;
    DocumentCommands documentCommands_;
    run::SolverBinding solver_{nullptr};
    std::string solverFailure_;

    std::map<std::string, QAction*, std::less<>> actions_;
    std::map<std::string, QMenu*, std::less<>> menus_;
    std::vector<QKeyCombination> menuShortcuts_;
    std::array<ScriptEdit*, kScriptPageCount> memos_{};
    QComboBox* pageSelector_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* meshPanel_ = nullptr;
    std::array<QLabel*, 3> statusPanels_{};
    std::vector<std::function<void()>> refreshHooks_;
    bool shown_ = false;
    bool closing_ = false;
    // The outer rectangle formShow placed the window at, until the window is first
    // exposed in its normal state: the window manager frames it only after it was
    // placed, and the window is then placed again inside the frame it got.
    std::optional<ScreenRect> plannedOuter_;
    // The frame the normal geometry was last set in (placeOuter).
    FrameMargins normalMargins_;
};

}  // namespace quav::ui
