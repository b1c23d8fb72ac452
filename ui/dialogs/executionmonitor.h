// The execution monitor (TForm25): one run of a solver job with its live figures.
//
// A thin view of MonitorRun (workbench/monitorrun.h), which opens and starts the run
// through the run controller and keeps what the window shows. The window shows the
// time, the Newton iteration and the largest Newton error of the run, the status line
// and the state label, and under the watch toggle ("+"/"-") the values of every state
// variable at three job nodes, refreshed only while they show. Stop asks the solver to
// end the run; Close (and Escape) works only once no run is going on, and closing waits
// for the run's threads and frees the work area. The watch list is walked and left with
// Tab as every grid of the program (ui/keyboardgrid.h), so Stop stays in reach; Return
// presses the button that has the focus, Stop among them.
//
// Made once with the main window and shown again for every run, so the watch toggle
// keeps its state between runs. "Show Control data" opens the control data dialog
// read-only once that dialog has been connected with setShowControlData.
#pragma once

#include "workbench/monitorrun.h"
#include "workbench/runcommands.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

namespace quav::ui {

class ExecutionMonitor : public QDialog {
    Q_OBJECT
public:
    // `kpmem`: work-area words (tests may pass less).
    explicit ExecutionMonitor(run::SolverBinding solver, QWidget* parent = nullptr, int kpmem = run::kWorkAreaWords);
    ~ExecutionMonitor() override;

    // Execute: shows the window modally for the job `jobPath` of `doc` and returns once
    // it has been closed. `doc` must not change until then.
    void execute(const Document& doc, const std::string& jobPath);
    // The show steps alone, with the window shown without its own event loop (tests and
    // programs that run their own loop). The window closes as execute's does.
    MonitorRun::Start begin(const Document& doc, const std::string& jobPath);

    // What "Show Control data" does (the control data dialog, read-only); until this is
    // set the button is disabled.
    void setShowControlData(std::function<void()> show);
    // The text viewer for "Show Compile List" (the user's viewer by default).
    void setViewer(LaunchFunction viewer) { viewer_ = std::move(viewer); }

    MonitorRun& run() { return run_; }
    QPushButton* stopButton() const { return Stop; }
    QPushButton* closeButton() const { return CloseButton; }
    QLineEdit* timeEdit() const { return Time; }
    QLineEdit* iterationEdit() const { return Iteration; }
    QLineEdit* errorEdit() const { return Error; }
    QLabel* statusLine() const { return StatusLine; }
    QLabel* stateLabel() const { return StateLabel; }
    QToolButton* watchToggle() const { return WatchToggle; }
    QWidget* watchPanel() const { return WatchPanel; }
    QPushButton* showControlDataButton() const { return ShowControlData; }
    QPushButton* showCompileListButton() const { return ShowCompileList; }
    QTableWidget* watchList() const { return WatchList; }

signals:
    // The run has ended and the window shows its final figures (once per run).
    void runEnded();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    MonitorRun::Start prepare(const Document& doc, const std::string& jobPath);  // the show steps
    void refresh();       // the run's screen into the controls
    void toggleWatch();   // "+" / "-"
    void closeRun();      // Close
    void buildWatchPanel();  // the panel the watch toggle shows, hidden
    void fitWatchColumns();  // the watch list's columns to the texts they hold

    QPushButton* Stop = nullptr;
    QPushButton* CloseButton = nullptr;
    QLineEdit* Time = nullptr;
    QLineEdit* Iteration = nullptr;
    QLineEdit* Error = nullptr;
    QLabel* StatusLine = nullptr;
    QLabel* StateLabel = nullptr;
    QToolButton* WatchToggle = nullptr;
    QWidget* WatchPanel = nullptr;
    QPushButton* ShowControlData = nullptr;
    QPushButton* ShowCompileList = nullptr;
    QTableWidget* WatchList = nullptr;

    std::function<void()> showControlData_;
    LaunchFunction viewer_;
    std::string compileListPath_;
    bool endShown_ = false;
    int width_ = 0;  // the window's width: the design width, or wider for the watch list
    MonitorRun run_;  // last: its threads end before the controls go
};

}  // namespace quav::ui
