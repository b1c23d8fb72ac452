/*
 * A base dialog built as a row: the field column stretches on the left, and once addButtons runs,
 * the OK and Cancel column sits on the right. runModal keeps the OK step only while the dialog is
 * shown. An OK that throws reports the message and leaves the dialog open.
 */
#include "ui/dialogs/figuredatadialog.h"

#include "common/messagesink.h"
#include "ui/dialogs/dialogbuttons.h"
#include "ui/dialogs/dialogframe.h"

#include <QHBoxLayout>

#include <exception>

namespace quav::ui {

FigureDataDialog::FigureDataDialog(QWidget* parent, const QString& objectName, const QString& title)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    column_ = new QVBoxLayout;
    row->addLayout(column_, 1);
}

void FigureDataDialog::addButtons()
{
    column_->addStretch(1);
    const OkCancel<QVBoxLayout> buttons = okCancelColumn(this);
    okButton_ = buttons.ok;
    cancelButton_ = buttons.cancel;
    // layout() is the QHBoxLayout made in the constructor, so this cast holds.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addSpacing(12);
    row->addLayout(buttons.layout);
    connect(okButton_, &QPushButton::clicked, this, &FigureDataDialog::okClicked);
}

bool FigureDataDialog::runModal(std::function<DialogStep()> okStep)
{
    okStep_ = std::move(okStep);
    const bool closedByOk = exec() == QDialog::Accepted;
    // Cleared so that an OK reaching okClicked outside runModal does nothing.
    okStep_ = {};
    return closedByOk;
}

void FigureDataDialog::okClicked()
{
    try {
        if (okStep_ && okStep_() == DialogStep::Close) accept();
    } catch (const std::exception& e) {
        messageSink().message(e.what());
    }
}

}  // namespace quav::ui
