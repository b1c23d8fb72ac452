#include "ui/dialogs/resulttextdialog.h"

#include "platform/paths.h"
#include "ui/progressforwarder.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quav::ui {

ResultTextDialog::ResultTextDialog(QWidget* parent)
    : WorkerProgressDialog(QStringLiteral("ResultTextProgress"), QStringLiteral("Show Result Text"),
                           QStringLiteral("File written"), parent)
{
}

ResultTextStatus ResultTextDialog::write(const ResultTextJob& job)
{
    ProgressForwarder forwarder(this, view());
    Label1->setText(QStringLiteral("Writing ") + QString::fromStdString(platform::fileNameOf(job.outPath)));
    ProgressBar1->setValue(0);
    setRunning(&forwarder);
    const int run = ++runs_;

    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    ResultTextStatus status = ResultTextStatus::InvalidFile;
    std::thread worker([&, run] {
        ResultTextStatus s = ResultTextStatus::InvalidFile;
        try {
            s = writeResultText(job, forwarder);
        } catch (...) {  // out of memory: nothing may leave the thread
        }
        {
            const std::lock_guard lock(mutex);
            status = s;
            finished = true;
        }
        ended.notify_one();
        // The worker's last word: queued behind its reports, it ends the modal loop.
        QMetaObject::invokeMethod(
            this, [this, run] { if (run == runs_ && isVisible()) done(QDialog::Accepted); }, Qt::QueuedConnection);
    });
    bool quick = false;
    {
        std::unique_lock lock(mutex);
        quick = ended.wait_for(lock, kShowAfter, [&finished] { return finished; });
    }
    if (!quick) exec();
    worker.join();
    setRunning(nullptr);
    return status;
}

}  // namespace quav::ui
