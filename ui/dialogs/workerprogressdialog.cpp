/*
 * Builds the fixed window, routes a worker's reports into the label and bar through the nested
 * View, and runs work on a thread. runWorker waits up to showAfter for that thread and enters the
 * modal loop only if the work is still running; the worker's last queued call then ends the loop.
 * reject and closeEvent turn every way of leaving into a cancel request to the running forwarder.
 */
#include "ui/dialogs/workerprogressdialog.h"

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

WorkerProgressDialog::WorkerProgressDialog(const QString& name, const QString& title, const QString& textRole,
                                           QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(name);
    setWindowTitle(title);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleDescription(textRole);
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
    connect(Button1, &QPushButton::clicked, this, &WorkerProgressDialog::reject);
    setFixedSize(385, 81);
}

void WorkerProgressDialog::View::caption(std::string_view text)
{
    dialog_.Label1->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void WorkerProgressDialog::View::position(int percent) { dialog_.ProgressBar1->setValue(percent); }

bool WorkerProgressDialog::runWorker(const std::function<void(Progress&)>& work, std::chrono::milliseconds showAfter)
{
    // The forwarder lives on this stack frame; the dialog holds it as running_ only until the
    // worker has been joined, so Cancel can reach it all the while. The run number tells this
    // run's closing call from a late one of an earlier run.
    ProgressForwarder forwarder(this, view());
    setRunning(&forwarder);
    const int run = ++runs_;

    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    // Locals are captured by reference; the join below keeps them alive until the thread has
    // ended.
    std::thread worker([&, run] {
        try {
            work(forwarder);
        } catch (...) {  // out of memory: nothing may leave the thread
        }
        {
            // The flag is set under the lock, so the timed wait's predicate cannot miss an end
            // that comes just before it waits.
            const std::lock_guard lock(mutex);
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
        // With showAfter at 300 ms and work taking 100 ms, the predicate turns true, quick is
        // true, and no window ever shows.
        quick = ended.wait_for(lock, showAfter, [&finished] { return finished; });
    }
    // The dialog is not visible on the quick path, so the worker's queued closing call does
    // nothing there.
    if (!quick) exec();
    worker.join();
    setRunning(nullptr);
    return forwarder.cancelled();
}

void WorkerProgressDialog::reject()
{
    // Cancel asks the worker to stop; the window goes when the worker has ended.
    if (running_ != nullptr) running_->requestCancel();
}

void WorkerProgressDialog::closeEvent(QCloseEvent* e)
{
    // Ignoring the event keeps the window open until the worker ends.
    e->ignore();
    reject();
}

}  // namespace quav::ui
