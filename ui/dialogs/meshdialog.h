// "Generate mesh" (TForm17): the phase and progress of the mesh job, with Cancel.
//
// runMeshJob starts the job on its worker thread, shows the dialog modally while the
// worker reports its phase and progress (forwarded to this thread in order), and returns
// once the worker has ended and the job's end has been handled. Cancel (and Escape) only
// ask the worker to stop: the dialog stays until the worker has ended, and then a
// cancelled job leaves no mesh behind. The dialog has no close button, and closing it in
// any other way counts as Cancel.
#pragma once

#include "ui/dialogs/workerprogressdialog.h"
#include "workbench/meshview.h"

namespace quav::ui {

class MeshDialog : public WorkerProgressDialog, public MeshJobRunner {
    Q_OBJECT
public:
    explicit MeshDialog(QWidget* parent = nullptr);

    MeshOutcome runMeshJob(Document& doc, MeshContext& mc) override;
};

}  // namespace quav::ui
