#include "ui/dialogs/pointdialog.h"

#include "common/messagesink.h"
#include "ui/dialogs/labellededit.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <exception>

namespace quav::ui {

PointDialog::PointDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Point data"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto* column = new QVBoxLayout;
    LabeledEdit1 = addLabelledEdit(column, QStringLiteral("x :"), this);
    LabeledEdit2 = addLabelledEdit(column, QStringLiteral("y :"), this);
    LabeledEdit3 = addLabelledEdit(column, QStringLiteral("region :"), this);
    column->addStretch(1);
    row->addLayout(column, 1);

    auto* buttons = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setDefault(true);
    buttons->addSpacing(16);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    row->addSpacing(12);
    row->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &PointDialog::okClicked);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(260, 190);
}

void PointDialog::prepare(const PointDialogFields& fields)
{
    LabeledEdit1->setText(QString::fromStdString(fields.x));
    LabeledEdit2->setText(QString::fromStdString(fields.y));
    LabeledEdit3->setText(QString::fromStdString(fields.region));
    LabeledEdit1->setEnabled(fields.xEnabled);
    LabeledEdit2->setEnabled(fields.yEnabled);
    QLineEdit* first = fields.xEnabled ? LabeledEdit1 : LabeledEdit2;
    first->setFocus();
    first->selectAll();
}

PointDialogFields PointDialog::fields() const
{
    PointDialogFields f;
    f.x = LabeledEdit1->text().toStdString();
    f.y = LabeledEdit2->text().toStdString();
    f.region = LabeledEdit3->text().toStdString();
    f.xEnabled = LabeledEdit1->isEnabled();
    f.yEnabled = LabeledEdit2->isEnabled();
    return f;
}

bool PointDialog::run(const PointDialogFields& fields, AcceptStep onOk)
{
    onOk_ = std::move(onOk);
    prepare(fields);
    const bool added = exec() == QDialog::Accepted;
    onOk_ = {};
    return added;
}

void PointDialog::okClicked()
{
    try {
        if (onOk_ && onOk_(fields()) == DialogStep::Close) accept();
    } catch (const std::exception& e) {
        messageSink().message(e.what());
    }
}

}  // namespace quav::ui
