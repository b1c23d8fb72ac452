// The progress of a result text being written, with Cancel.
//
// write() runs the writer on a worker thread. A listing done within kShowAfter shows no
// window; a longer one shows this dialog modally, with the share of the result file read
// (forwarded to this thread in order), until the worker has ended, while the main window
// goes on repainting. Cancel (and Escape) only ask the worker to stop: the dialog stays
// until the worker has ended. The dialog has no close button, and closing it in any
// other way counts as Cancel.
#pragma once

#include "document/resulttext.h"
#include "ui/dialogs/workerprogressdialog.h"

#include <chrono>

namespace quav::ui {

class ResultTextDialog : public WorkerProgressDialog {
    Q_OBJECT
public:
    // How long the window waits for the writer before it shows the dialog.
    static constexpr std::chrono::milliseconds kShowAfter{400};

    explicit ResultTextDialog(QWidget* parent = nullptr);

    // Writes the listing of `job` (writeResultText) and returns its status once the
    // worker has ended.
    ResultTextStatus write(const ResultTextJob& job);
};

}  // namespace quav::ui
