// The progress of the Copy command's copies, with Cancel.
//
// runCopy() runs the copy job's passes on a worker thread. Copies done within kShowAfter
// show no window; longer ones show this dialog modally, with the copy reached and the
// share of the passes done, until the worker has ended, while the main window goes on
// repainting. Cancel (and Escape) ask the worker to stop; a copy cancelled, even after its
// last pass, changes nothing. The dialog has no close button, and closing it in any other
// way counts as Cancel.
#pragma once

#include "ui/dialogs/workerprogressdialog.h"
#include "workbench/copyjob.h"

#include <chrono>

namespace quav::ui {

class CopyProgressDialog : public WorkerProgressDialog, public CopyRunner {
    Q_OBJECT
public:
    // How long the window waits for the copies before it shows the dialog.
    static constexpr std::chrono::milliseconds kShowAfter{400};

    explicit CopyProgressDialog(QWidget* parent = nullptr);

    void runCopy(CopyJob& job) override;
};

}  // namespace quav::ui
