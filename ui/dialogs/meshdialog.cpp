#include "ui/dialogs/meshdialog.h"

#include "mesh/meshjob.h"
#include "ui/dialogs/dialogframe.h"
#include "ui/progressforwarder.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

namespace quav::ui {

MeshDialog::MeshDialog(QWidget* parent) : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form17"));
    setWindowTitle(QStringLiteral("Generate mesh"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleDescription(QStringLiteral("Phase"));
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
    connect(Button1, &QPushButton::clicked, this, &MeshDialog::reject);
    setFixedSize(385, 81);
}

void MeshDialog::View::caption(std::string_view text)
{
    dialog_.Label1->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void MeshDialog::View::position(int percent) { dialog_.ProgressBar1->setValue(percent); }

MeshOutcome MeshDialog::runMeshJob(Document& doc, MeshContext& mc)
{
    ProgressForwarder forwarder(this, view_);
    TDelaunayMesh job(doc, mc, forwarder);
    Label1->clear();
    ProgressBar1->setValue(0);
    Button1->setEnabled(true);
    running_ = &forwarder;
    // The worker's last word: queued behind its reports, it ends the modal loop.
    job.start([this] { QMetaObject::invokeMethod(this, [this] { done(QDialog::Accepted); }, Qt::QueuedConnection); });
    exec();
    job.join();
    running_ = nullptr;
    return job.DelaunayMeshDone();
}

void MeshDialog::reject()
{
    // Cancel asks the worker to stop; the dialog goes when the worker has ended.
    if (running_ != nullptr) running_->requestCancel();
}

void MeshDialog::closeEvent(QCloseEvent* e)
{
    e->ignore();
    reject();
}

}  // namespace quav::ui
