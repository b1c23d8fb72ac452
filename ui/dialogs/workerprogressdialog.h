// The small modal window of a worker thread's progress: a line of text, a progress bar
// and Cancel. The worker's reports (caption, position) reach it through a
// ProgressForwarder, in order, on this thread. Cancel (and Escape) only ask the worker to
// stop: the window stays until the worker has ended and its owner closes it. It has no
// close button, and closing it in any other way counts as Cancel.
#pragma once

#include "common/progress.h"

#include <QDialog>

#include <chrono>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quav::ui {

class ProgressForwarder;

class WorkerProgressDialog : public QDialog {
    Q_OBJECT
public:
    QLabel* textLabel() const { return Label1; }
    QProgressBar* progressBar() const { return ProgressBar1; }
    QPushButton* cancelButton() const { return Button1; }

public slots:
    void reject() override;

protected:
    // `name`: the object name; `title`: the caption; `textRole`: what the line of text
    // is, for assistive technology.
    WorkerProgressDialog(const QString& name, const QString& title, const QString& textRole, QWidget* parent);

    void closeEvent(QCloseEvent* e) override;

    // What the worker reports, shown here; the one to give the forwarder.
    Progress& view() { return view_; }
    // The worker's forwarder while it runs (Cancel asks it to stop), else null.
    void setRunning(ProgressForwarder* forwarder) { running_ = forwarder; }

    // Runs `work` on a worker thread, with a forwarder to this window as its Progress, and
    // returns once the worker has ended; true when Cancel was asked meanwhile. Work done
    // within `showAfter` shows no window; longer work shows this window modally until the
    // worker ends, while the other windows go on repainting. An exception `work` lets out
    // ends the worker and no more.
    bool runWorker(const std::function<void(Progress&)>& work, std::chrono::milliseconds showAfter);

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    class View : public Progress {
    public:
        explicit View(WorkerProgressDialog& dialog) : dialog_(dialog) {}
        void caption(std::string_view text) override;
        void position(int percent) override;

    private:
        WorkerProgressDialog& dialog_;
    };

    View view_{*this};
    ProgressForwarder* running_ = nullptr;
    int runs_ = 0;  // so that a late word of an earlier run is not taken
};

}  // namespace quav::ui
