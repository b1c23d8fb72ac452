/*
 * Runs a TDelaunayMesh job behind the modal progress dialog. The worker's reports go through a
 * ProgressForwarder, and its finish callback queues done(), which ends exec.
 */
#include "ui/dialogs/meshdialog.h"

#include "mesh/meshjob.h"
#include "ui/progressforwarder.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

namespace quav::ui {

MeshDialog::MeshDialog(QWidget* parent)
    : WorkerProgressDialog(QStringLiteral("Form17"), QStringLiteral("Generate mesh"), QStringLiteral("Phase"), parent)
{
}

MeshOutcome MeshDialog::runMeshJob(Document& doc, MeshContext& mc)
{
    ProgressForwarder forwarder(this, view());
    TDelaunayMesh job(doc, mc, forwarder);
    Label1->clear();
    ProgressBar1->setValue(0);
    Button1->setEnabled(true);
    setRunning(&forwarder);
    // The worker's last word: queued behind its reports, it ends the modal loop.
    job.start([this] { QMetaObject::invokeMethod(this, [this] { done(QDialog::Accepted); }, Qt::QueuedConnection); });
    exec();
    // setRunning(nullptr) comes after join, so the dialog lets go of the local forwarder only once
    // the worker can no longer report through it.
    job.join();
    setRunning(nullptr);
    return job.DelaunayMeshDone();
}

}  // namespace quav::ui
