/*
 * Lays out the Segment data fields on the shared figure-data frame and moves them between
 * SegmentDialogFields and the widgets. run fills the controls through prepare. On each OK, run
 * hands the fields read back from the widgets to the caller's step.
 */
#include "ui/dialogs/segmentdialog.h"

#include "ui/dialogs/labellededit.h"

#include <QComboBox>

namespace quav::ui {

SegmentDialog::SegmentDialog(QWidget* parent)
    : FigureDataDialog(parent, QStringLiteral("Form6"), QStringLiteral("Segment data"))
{
    QVBoxLayout* column = fieldColumn();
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
    addButtons();
    setFixedSize(260, 300);
}

void SegmentDialog::prepare(const SegmentDialogFields& fields)
{
    LabeledEdit1->setText(QString::fromStdString(fields.radius));
    LabeledEdit2->setText(QString::fromStdString(fields.bias));
    LabeledEdit3->setText(QString::fromStdString(fields.division));
    // The type list has two entries: 0 picks InnerBorder and any other value picks Outline. So a
    // type of 2 comes back from fields() as 1.
    ComboBox1->setCurrentIndex(fields.type == 0 ? 0 : 1);
    LabeledEdit4->setText(QString::fromStdString(fields.region));
    // Radius is the only field that can be disabled; fields() reports that state back as
    // radiusEnabled.
    LabeledEdit1->setEnabled(fields.radiusEnabled);
    // Region gets the focus with its text selected, so typing replaces it at once.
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
    prepare(fields);
    // The fields are read when OK is pressed, not when run starts, so the step sees the user's
    // edits. With no onOk, OK leaves the dialog open.
    return runModal([this, onOk = std::move(onOk)] { return onOk ? onOk(this->fields()) : DialogStep::StayOpen; });
}

}  // namespace quav::ui
