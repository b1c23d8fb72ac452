// The compile log window (TForm8): the log of the compile run, its progress bar and OK.
//
// Made once with the main window and shown modally by Compile whenever the scripts have
// changed. Showing it starts the compile run on a worker thread; the run's log lines,
// progress and the state of OK reach the window through queued calls, in the order sent.
// OK is disabled from the show until the run enables it at its end, and the window can
// be left only through OK, which waits for the run's thread before it closes.
#pragma once

#include "common/document.h"
#include "common/progress.h"
#include "equations/compilerun.h"
#include "ui/progressforwarder.h"

#include <QDialog>

#include <memory>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quav::ui {

class CompileLogDialog : public QDialog, private Progress {
    Q_OBJECT
public:
    explicit CompileLogDialog(QWidget* parent = nullptr);
    ~CompileLogDialog() override;

    // Shows the window modally and compiles `doc` in it; returns after OK. `doc` must
    // not be touched by anything else until then (the window is modal).
    void compile(Document& doc);

    // The show steps alone (compile() runs them, then the window's event loop).
    void start(Document& doc);
    // Whether a compile thread exists (from the show until OK).
    bool hasThread() const { return ec_ != nullptr; }

    QPlainTextEdit* log() const { return Memo1; }
    QProgressBar* progressBar() const { return ProgressBar1; }
    QPushButton* okButton() const { return Button1; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void finish();  // OK

    // Progress, on the window's thread through the forwarder.
    void position(int percent) override;
    void logLine(std::string_view line) override;
    void enableOk(bool enabled) override;

    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    ProgressForwarder forwarder_;
    std::unique_ptr<CompileThread> ec_;
};

}  // namespace quav::ui
