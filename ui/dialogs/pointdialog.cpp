/*
 * Adds the x, y and region edits to the figure dialog's field column. prepare fills them and
 * enables x and y as `fields` says, fields() reads them back with those flags, and run passes the
 * typed fields to the OK callback.
 */
#include "ui/dialogs/pointdialog.h"

#include "ui/dialogs/labellededit.h"

namespace quav::ui {

PointDialog::PointDialog(QWidget* parent) : FigureDataDialog(parent, QStringLiteral("Form5"), QStringLiteral("Point data"))
{
    LabeledEdit1 = addLabelledEdit(fieldColumn(), QStringLiteral("x :"), this);
    LabeledEdit2 = addLabelledEdit(fieldColumn(), QStringLiteral("y :"), this);
    LabeledEdit3 = addLabelledEdit(fieldColumn(), QStringLiteral("region :"), this);
    addButtons();
    setFixedSize(260, 190);
}

void PointDialog::prepare(const PointDialogFields& fields)
{
    LabeledEdit1->setText(QString::fromStdString(fields.x));
    LabeledEdit2->setText(QString::fromStdString(fields.y));
    LabeledEdit3->setText(QString::fromStdString(fields.region));
    LabeledEdit1->setEnabled(fields.xEnabled);
    LabeledEdit2->setEnabled(fields.yEnabled);
    // Focus and selection go to the first enabled position box; prepare never changes whether the
    // region box is enabled.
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
    prepare(fields);
    // Without a callback, OK answers StayOpen, so OK cannot close the dialog.
    return runModal([this, onOk = std::move(onOk)] { return onOk ? onOk(this->fields()) : DialogStep::StayOpen; });
}

}  // namespace quav::ui
