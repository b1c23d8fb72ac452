/*
 * Wraps writeResultText in the worker-progress dialog. write() puts the output file name in the
 * label, resets the bar, and blocks in runWorker until the worker has ended. It then returns the
 * status the writer reported.
 */
#include "ui/dialogs/resulttextdialog.h"

#include "platform/paths.h"

#include <QLabel>
#include <QProgressBar>

namespace quav::ui {

ResultTextDialog::ResultTextDialog(QWidget* parent)
    : WorkerProgressDialog(QStringLiteral("ResultTextProgress"), QStringLiteral("Show Result Text"),
                           QStringLiteral("File written"), parent)
{
}

ResultTextStatus ResultTextDialog::write(const ResultTextJob& job)
{
    Label1->setText(QStringLiteral("Writing ") + QString::fromStdString(platform::fileNameOf(job.outPath)));
    ProgressBar1->setValue(0);
    ResultTextStatus status = ResultTextStatus::InvalidFile;  // out of memory
    // status is captured by reference and read only after runWorker returns, when the worker has
    // ended.
    runWorker([&job, &status](Progress& progress) { status = writeResultText(job, progress); }, kShowAfter);
    return status;
}

}  // namespace quav::ui
