#include "ui/dialogs/segmentdialog.h"

#include "common/messagesink.h"
#include "ui/dialogs/labellededit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include <exception>

namespace quav::ui {

SegmentDialog::SegmentDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Segment data"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto* column = new QVBoxLayout;
    LabeledEdit1 = addLabelledEdit(column, QStringLiteral("radius :"), this);
    LabeledEdit2 = addLabelledEdit(column, QStringLiteral("bias :"), this);
    LabeledEdit3 = addLabelledEdit(column, QStringLiteral("division :"), this);
    auto* typeLabel = new QLabel(QStringLiteral("type :"), this);
    typeLabel->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItem(QStringLiteral("InnerBorder"));
    ComboBox1->addItem(QStringLiteral("Outline"));
    ComboBox1->setAccessibleName(QStringLiteral("type :"));
    typeLabel->setBuddy(ComboBox1);
    column->addWidget(typeLabel);
    column->addWidget(ComboBox1);
    column->addSpacing(4);
    LabeledEdit4 = addLabelledEdit(column, QStringLiteral("region :"), this);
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

    connect(Button1, &QPushButton::clicked, this, &SegmentDialog::okClicked);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(260, 300);
}

void SegmentDialog::prepare(const SegmentDialogFields& fields)
{
    LabeledEdit1->setText(QString::fromStdString(fields.radius));
    LabeledEdit2->setText(QString::fromStdString(fields.bias));
    LabeledEdit3->setText(QString::fromStdString(fields.division));
    ComboBox1->setCurrentIndex(fields.type == 0 ? 0 : 1);
    LabeledEdit4->setText(QString::fromStdString(fields.region));
    LabeledEdit1->setEnabled(fields.radiusEnabled);
    LabeledEdit4->setFocus();
    LabeledEdit4->selectAll();
}

SegmentDialogFields SegmentDialog::fields() const
{
    SegmentDialogFields f;
    f.radius = LabeledEdit1->text().toStdString();
    f.bias = LabeledEdit2->text().toStdString();
    f.division = LabeledEdit3->text().toStdString();
    f.type = ComboBox1->currentIndex();
    f.region = LabeledEdit4->text().toStdString();
    f.radiusEnabled = LabeledEdit1->isEnabled();
    return f;
}

bool SegmentDialog::run(const SegmentDialogFields& fields, AcceptStep onOk)
{
    onOk_ = std::move(onOk);
    prepare(fields);
    const bool closedByOk = exec() == QDialog::Accepted;
    onOk_ = {};
    return closedByOk;
}

void SegmentDialog::okClicked()
{
    try {
        if (onOk_ && onOk_(fields()) == DialogStep::Close) accept();
    } catch (const std::exception& e) {
        messageSink().message(e.what());
    }
}

}  // namespace quav::ui
