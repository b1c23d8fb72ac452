/*
 * Runs a copy job's passes through the shared worker progress dialog, first clearing the label and
 * bar left by any earlier copy.
 */
#include "ui/dialogs/copyprogressdialog.h"

#include <QLabel>
#include <QProgressBar>

namespace quav::ui {

CopyProgressDialog::CopyProgressDialog(QWidget* parent)
    : WorkerProgressDialog(QStringLiteral("CopyProgress"), QStringLiteral("Copy"), QStringLiteral("Copies made"),
                           parent)
{
}

void CopyProgressDialog::runCopy(CopyJob& job)
{
    Label1->clear();
    ProgressBar1->setValue(0);
    // The job's cancel is called whenever runWorker returns true.
    if (runWorker([&job](Progress& progress) { job.run(progress); }, kShowAfter)) job.cancel();
}

}  // namespace quav::ui
