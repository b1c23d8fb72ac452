/*
 * Builds the find and replace dialog once and fills it for each use. prepare sets the caption,
 * enables the replace controls for the given mode, then copies a FindReplaceState into the two
 * edits and three boxes. fields reads them back into a new state, and ask runs the two around the
 * modal loop, so callers get either the edited state or nothing.
 */
#include "ui/dialogs/findreplacedialog.h"

#include "ui/dialogs/dialogbuttons.h"
#include "ui/dialogs/dialogframe.h"
#include "ui/fixedfont.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quav::ui {

namespace {

// Puts a right-aligned caption in column 0 and a fixed-pitch edit in column 1 of `row`. The buddy
// link lets the caption's shortcut move the focus to the edit, and the caption is also the edit's
// accessible name.
QLineEdit* labelledEdit(QGridLayout* grid, int row, const QString& label, QWidget* parent)
{
    auto* caption = new QLabel(label, parent);
    auto* edit = new QLineEdit(parent);
    edit->setFont(fixedFont(12));
    edit->setAccessibleName(label);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0, Qt::AlignRight);
    grid->addWidget(edit, row, 1);
    return edit;
}

}  // namespace

FindReplaceDialog::FindReplaceDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form20"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setColumnStretch(1, 1);
    LabeledEdit1 = labelledEdit(grid, 0, QStringLiteral("search string :"), this);
    LabeledEdit2 = labelledEdit(grid, 1, QStringLiteral("replace string :"), this);

    auto* options = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("case sensitive"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("entire word"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("replace all"), this);
    options->addWidget(CheckBox1);
    options->addWidget(CheckBox2);
    options->addWidget(CheckBox3);
    options->addStretch(1);
    grid->addLayout(options, 2, 0, 1, 2);

    const OkCancel<QHBoxLayout> buttons = okCancelRow(this);
    Button1 = buttons.ok;
    Button2 = buttons.cancel;
    // Row 3 stays empty and takes all the spare height, so the buttons sit at the bottom of the
    // fixed-size window.
    grid->setRowStretch(3, 1);
    grid->addLayout(buttons.layout, 4, 0, 1, 2);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(411, 196);
}

void FindReplaceDialog::prepare(FindMode mode, const FindReplaceState& fr)
{
    setWindowTitle(QString::fromLatin1(findDialogCaption(mode)));
    const bool replace = replaceControlsEnabled(mode);
    // In Find mode the replace box and the replace-all box are disabled but still hold the values
    // from `fr`, so fields() hands them back unchanged.
    LabeledEdit2->setEnabled(replace);
    CheckBox3->setEnabled(replace);
    LabeledEdit1->setText(QString::fromStdString(fr.searchText));
    LabeledEdit2->setText(QString::fromStdString(fr.replaceText));
    CheckBox1->setChecked(fr.caseSensitive != 0);
    CheckBox2->setChecked(fr.entireWord != 0);
    CheckBox3->setChecked(fr.replaceAll != 0);
    LabeledEdit1->setFocus();
    // With the old search text selected, the first key typed replaces it.
    LabeledEdit1->selectAll();
}

FindReplaceState FindReplaceDialog::fields() const
{
    FindReplaceState f;
    f.searchText = LabeledEdit1->text().toStdString();
    f.replaceText = LabeledEdit2->text().toStdString();
    f.caseSensitive = CheckBox1->isChecked() ? 1 : 0;
    f.entireWord = CheckBox2->isChecked() ? 1 : 0;
    f.replaceAll = CheckBox3->isChecked() ? 1 : 0;
    return f;
}

std::optional<FindReplaceState> FindReplaceDialog::ask(FindMode mode, const FindReplaceState& fr)
{
    prepare(mode, fr);
    if (exec() != QDialog::Accepted) return std::nullopt;
    return fields();
}

}  // namespace quav::ui
