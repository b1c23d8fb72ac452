/*
 * A find region dialog that offers three ways to combine the found regions with the current
 * selection, a lower and an upper bound that both start as "*", and OK and Cancel. ask shows the
 * dialog modally on a document, and OK passes the fields to applyFindRegion, closing only when
 * that returns true. Nothing resets the fields in ask, so each opening shows the previous choices.
 */
#include "ui/dialogs/findregiondialog.h"

#include "ui/dialogs/dialogbuttons.h"
#include "ui/dialogs/dialogframe.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quav::ui {

FindRegionDialog::FindRegionDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form21"));
    setWindowTitle(QStringLiteral("Find region"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Current Selection ..."), this);
    auto* choices = new QHBoxLayout(group);
    RadioButton1 = new QRadioButton(QStringLiteral("Reset"), group);
    RadioButton2 = new QRadioButton(QStringLiteral("OR"), group);
    RadioButton3 = new QRadioButton(QStringLiteral("AND"), group);
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3}) choices->addWidget(b);
    // Reset is the starting choice; the three buttons share one parent, so only one can be
    // checked.
    RadioButton1->setChecked(true);
    outer->addWidget(group);

    auto* range = new QHBoxLayout;
    Edit1 = new QLineEdit(QStringLiteral("*"), this);
    Edit2 = new QLineEdit(QStringLiteral("*"), this);
    Edit1->setAccessibleName(QStringLiteral("lower region"));
    Edit2->setAccessibleName(QStringLiteral("upper region"));
    auto* between = new QLabel(QStringLiteral("=< region =<"), this);
    range->addWidget(Edit1);
    range->addWidget(between);
    range->addWidget(Edit2);
    outer->addLayout(range);

    const OkCancel<QHBoxLayout> buttons = okCancelRow(this);
    Button1 = buttons.ok;
    Button2 = buttons.cancel;
    outer->addLayout(buttons.layout);
    connect(Button1, &QPushButton::clicked, this, &FindRegionDialog::ok);
    setFixedSize(320, 150);
}

FindRegionFields FindRegionDialog::fields() const
{
    FindRegionFields f;
    // AND is tested first, then OR; with neither checked, the result falls back to Reset.
    f.combine = RadioButton3->isChecked()   ? RegionCombine::And
                : RadioButton2->isChecked() ? RegionCombine::Or
                                            : RegionCombine::Reset;
    f.lower = Edit1->text().toStdString();
    f.upper = Edit2->text().toStdString();
    return f;
}

bool FindRegionDialog::ask(Document& doc, bool meshView)
{
    // The document is held only for the length of exec, so an OK outside ask does nothing.
    doc_ = &doc;
    meshView_ = meshView;
    // The lower bound gets the focus on each opening.
    Edit1->setFocus();
    const bool applied = exec() == QDialog::Accepted;
    doc_ = nullptr;
    return applied;
}

void FindRegionDialog::ok()
{
    // When applyFindRegion refuses the fields, the dialog stays open for a correction.
    if (doc_ != nullptr && applyFindRegion(*doc_, meshView_, fields())) accept();
}

}  // namespace quav::ui
