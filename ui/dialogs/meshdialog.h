// "Generate mesh" (TForm17): the phase and progress of the mesh job, with Cancel.
//
// runMeshJob starts the job on its worker thread, shows the dialog modally while the
// worker reports its phase and progress (forwarded to this thread in order), and returns
// once the worker has ended and the job's end has been handled. Cancel (and Escape) only
// ask the worker to stop: the dialog stays until the worker has ended, and then a
// cancelled job leaves no mesh behind. The dialog has no close button, and closing it in
// any other way counts as Cancel.
#pragma once

#include "common/progress.h"
#include "workbench/meshview.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quav::ui {

class ProgressForwarder;

class MeshDialog : public QDialog, public MeshJobRunner {
    Q_OBJECT
public:
    explicit MeshDialog(QWidget* parent = nullptr);

    MeshOutcome runMeshJob(Document& doc, MeshContext& mc) override;

    QLabel* phaseLabel() const { return Label1; }
    QProgressBar* progressBar() const { return ProgressBar1; }
    QPushButton* cancelButton() const { return Button1; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // The worker's reports, arriving on this thread.
    class View : public Progress {
    public:
        explicit View(MeshDialog& dialog) : dialog_(dialog) {}
        void caption(std::string_view text) override;
        void position(int percent) override;

    private:
        MeshDialog& dialog_;
    };

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    View view_{*this};
    ProgressForwarder* running_ = nullptr;  // the job's progress while it runs
};

}  // namespace quav::ui
