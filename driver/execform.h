// The run window of the batch driver: a thin Qt view over DriverSession.
//
// It shows the current time, Newton iteration and largest Newton error, the status line
// and an activity indicator, and has one button: "Stop" while the run goes on, "Close"
// after it. The session's threads never touch a widget: each of their reports is queued
// to this window's thread (and dropped if the window is gone). Without a manual close the
// window closes itself once the run has ended and its summary is written.
#pragma once

#include "driver/session.h"

#include <QWidget>

#include <optional>
#include <string>

class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quav::driver {

class TExecForm : public QWidget, private DriverView {
public:
    explicit TExecForm(run::SolverBinding solver, int kpmem = run::kWorkAreaWords, QWidget* parent = nullptr);
    ~TExecForm() override;

    // The start of the run for the command-line argument; false when it ended at once
    // (its message has been shown).
    bool FormShow(const std::optional<std::string>& argument);

    DriverSession& session() { return session_; }
    QPushButton* button() const { return Button1; }
    QString statusText() const;
    QString timeText() const;
    QString iterationText() const;
    QString errorText() const;
    bool indicatorActive() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateCaption(const run::RunFigures& figures);
    void Button1Click();

    // DriverView, called on the session's threads (message and caption on this one).
    void message(const std::string& text) override;
    void caption(const std::string& text) override;
    void indicator(bool on) override;
    void update(const run::RunFigures& figures) override;
    void finished(const run::RunFigures& figures) override;
    // What the window has no place for (a summary that cannot be written or removed, the
    // log's closing errors) goes to standard error, as in the console, without holding up
    // a window that closes itself.
    void failureReport(const std::string& text) override;

    QLineEdit* Time = nullptr;
    QLineEdit* Iteration = nullptr;
    QLineEdit* Error = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* StatusLine = nullptr;
    QProgressBar* Activity = nullptr;
    DriverSession session_;  // last: its threads end before the widgets go
};

}  // namespace quav::driver
