/*
 * Puts an InputDataEditor, a working copy of the document's data sets, behind the dialog's
 * controls. prepare builds the copy and the grid rows and wires each value cell. displayDataset
 * copies the current set into the label, the name box and the cells, and enables only the buttons
 * the editor allows. Each move between sets first takes over the focused cell through
 * validateCurrent. OK takes over every cell before apply writes the copy into the document, and
 * ask clears doc_ and editor_ once the modal loop ends.
 */
#include "ui/dialogs/inputdatadialog.h"

#include "common/messagesink.h"
#include "ui/dialogs/dialogbuttons.h"
#include "ui/dialogs/dialogframe.h"
#include "ui/dialogs/valuegrid.h"
#include "ui/fixedfont.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace quav::ui {

namespace {

// Both the fixed width and the first size use this, so the dialog can only change in height, from
// a minimum of 350.
constexpr int kWidth = 440;

}  // namespace

InputDataDialog::InputDataDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form7"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 0);

    auto* top = new QHBoxLayout;
    Label1 = new QLabel(this);
    Label1->setMinimumWidth(60);
    Label1->setAccessibleDescription(QStringLiteral("data set number"));
    SpeedButton1 = new QPushButton(QStringLiteral("New"), this);
    SpeedButton2 = new QPushButton(QStringLiteral("Delete"), this);
    SpeedButton3 = new QPushButton(QStringLiteral("<"), this);
    SpeedButton4 = new QPushButton(QStringLiteral(">"), this);
    SpeedButton3->setAccessibleName(QStringLiteral("previous data set"));
    SpeedButton4->setAccessibleName(QStringLiteral("next data set"));
    top->addWidget(Label1);
    for (QPushButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) {
        // A click leaves the focus where it is, so the grid keeps its editor and the
        // button takes over the value typed there; Tab still reaches the button, where
        // Return presses it rather than OK.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(true);
        b->setFixedWidth(b == SpeedButton3 || b == SpeedButton4 ? 32 : 64);
        top->addWidget(b);
    }
    top->addStretch(1);
    outer->addLayout(top);
    Edit1 = new QLineEdit(this);
    Edit1->setAccessibleName(QStringLiteral("data set name"));
    outer->addWidget(Edit1);

    ValueListEditor1 = new ValueGrid(QStringLiteral("Input Name"), QStringLiteral("Value"), this);
    // Each row is the fixed font's line height plus 6 pixels.
    ValueListEditor1->verticalHeader()->setDefaultSectionSize(QFontMetrics(fixedFont(12)).height() + 6);
    ValueListEditor1->setColumnWidth(0, 217);
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->setFont(fixedFont(12));
    ValueListEditor1->setAccessibleName(QStringLiteral("Input data"));
    // Enter in the grid takes the row over and goes no further: it is not OK. Escape in a
    // value cell drops what was typed there since the value was last taken over.
    connect(ValueListEditor1, &ValueGrid::rowEntered, this, [this](int row) { validateRow(row); });
    // Escape restores the cell from the editor's held value. Nothing happens before prepare has
    // made the editor, or for a row without a cell.
    connect(ValueListEditor1, &ValueGrid::editCancelled, this, [this](int row) {
        if (editor_ && valueBox(row) != nullptr) valueBox(row)->setText(QString::fromStdString(editor_->valueText(row)));
    });
    outer->addWidget(ValueListEditor1, 1);

    const OkCancel<QHBoxLayout> buttons = okCancelRow(this);
    Button1 = buttons.ok;
    Button2 = buttons.cancel;
    outer->addLayout(buttons.layout);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    outer->addWidget(status);

    connect(SpeedButton1, &QPushButton::clicked, this, &InputDataDialog::newSet);
    connect(SpeedButton2, &QPushButton::clicked, this, &InputDataDialog::deleteSet);
    connect(SpeedButton3, &QPushButton::clicked, this, &InputDataDialog::goBack);
    connect(SpeedButton4, &QPushButton::clicked, this, &InputDataDialog::goForward);
    connect(Button1, &QPushButton::clicked, this, &InputDataDialog::ok);
    setFixedWidth(kWidth);
    setMinimumHeight(350);
    resize(kWidth, 400);
}

QLineEdit* InputDataDialog::valueBox(int row) const { return ValueListEditor1->valueBox(row); }

void InputDataDialog::prepare(const Document& doc)
{
    // emplace replaces any copy left from an earlier opening, so each opening starts from the
    // document's current sets.
    editor_.emplace(doc);
    setWindowTitle(QString::fromStdString(inputDataCaption(doc)));
    ValueListEditor1->setKeys(editor_->inputNames());
    for (int row = 0; row < ValueListEditor1->rowCount(); ++row) {
        // Leaving the cell takes the value over (and refuses one that is no number).
        connect(valueBox(row), &QLineEdit::editingFinished, this, [this, row] { validateRow(row); });
    }
    displayDataset();
    // With no inputs there is no value cell, so the grid itself takes the focus.
    if (ValueListEditor1->rowCount() > 0) valueBox(0)->setFocus();
    else ValueListEditor1->setFocus();
}

void InputDataDialog::displayDataset()
{
    Label1->setText(QString::fromStdString(editor_->label()));
    Edit1->setText(QString::fromStdString(editor_->name()));
    for (int row = 0; row < ValueListEditor1->rowCount(); ++row)
        valueBox(row)->setText(QString::fromStdString(editor_->valueText(row)));
    SpeedButton2->setEnabled(editor_->canDelete());
    SpeedButton3->setEnabled(editor_->canGoBack());
    SpeedButton4->setEnabled(editor_->canGoForward());
}

bool InputDataDialog::validateRow(int row)
{
    QLineEdit* box = valueBox(row);
    // An untouched cell needs nothing. setText below clears the modified flag, so when Enter and
    // leaving the cell both report the same row, only the first takes the value over, and a
    // refused text gives just one message.
    if (!editor_ || box == nullptr || !box->isModified()) return true;
    const QString typed = box->text();
    const bool stored = editor_->setValue(row, typed.toStdString());
    // The cell shows the value it holds now: the new one, or the old one after a refusal.
    box->setText(QString::fromStdString(editor_->valueText(row)));
    if (!stored) messageSink().message(invalidValueMessage(typed.toStdString()));
    return stored;
}

bool InputDataDialog::validateCurrent()
{
    for (int row = 0; row < ValueListEditor1->rowCount(); ++row)
        if (valueBox(row)->hasFocus()) return validateRow(row);
    return true;
}

void InputDataDialog::newSet()
{
    if (!validateCurrent()) return;
    // The name box's text goes to the editor with each move, and displayDataset then shows the set
    // the editor is on.
    editor_->newSet(Edit1->text().toStdString());
    displayDataset();
}

void InputDataDialog::deleteSet()
{
    // Delete takes over no typed value: displayDataset rewrites every cell from the set the editor
    // shows after the deletion.
    if (!editor_->canDelete()) return;
    editor_->deleteSet();
    displayDataset();
}

void InputDataDialog::goBack()
{
    if (!validateCurrent()) return;
    editor_->goBack(Edit1->text().toStdString());
    displayDataset();
}

void InputDataDialog::goForward()
{
    if (!validateCurrent()) return;
    editor_->goForward(Edit1->text().toStdString());
    displayDataset();
}

void InputDataDialog::ok()
{
    // doc_ is set only inside ask, so OK on a dialog that was only prepared does nothing.
    if (doc_ == nullptr) return;
    for (int row = 0; row < ValueListEditor1->rowCount(); ++row)
        if (!validateRow(row)) return;
    editor_->apply(*doc_, Edit1->text().toStdString());
    accept();
}

bool InputDataDialog::ask(Document& doc)
{
    prepare(doc);
    // doc_ is set only after prepare, and both are cleared once the loop ends, so nothing refers
    // to `doc` after ask returns.
    doc_ = &doc;
    const bool stored = exec() == QDialog::Accepted;
    doc_ = nullptr;
    editor_.reset();
    return stored;
}

}  // namespace quav::ui
