#include "ui/dialogs/resulttextdialog.h"

#include "platform/paths.h"
#include "ui/dialogs/dialogframe.h"
#include "ui/progressforwarder.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quav::ui {

ResultTextDialog::ResultTextDialog(QWidget* parent) : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("ResultTextProgress"));
    setWindowTitle(QStringLiteral("Show Result Text"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleDescription(QStringLiteral("File written"));
    Label1->setGeometry(8, 8, 369, 17);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(8, 48, 273, 17);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(288, 40, 89, 33);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &ResultTextDialog::reject);
    setFixedSize(385, 81);
}

void ResultTextDialog::View::position(int percent) { dialog_.ProgressBar1->setValue(percent); }

ResultTextStatus ResultTextDialog::write(const ResultTextJob& job)
{
    ProgressForwarder forwarder(this, view_);
    Label1->setText(QStringLiteral("Writing ") + QString::fromStdString(platform::fileNameOf(job.outPath)));
    ProgressBar1->setValue(0);
    running_ = &forwarder;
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
    running_ = nullptr;
    return status;
}

void ResultTextDialog::reject()
{
    // Cancel asks the worker to stop; the dialog goes when the worker has ended.
    if (running_ != nullptr) running_->requestCancel();
}

void ResultTextDialog::closeEvent(QCloseEvent* e)
{
    e->ignore();
    reject();
}

}  // namespace quav::ui
