/*
 * Builds the Select Variables dialog and turns the list's multi-selection into chosen names. ask
 * runs prepare and then exec. On OK it maps each row's selected flag, against the names kept by
 * prepare, through chosenVariables. Cancel, Escape or any other close gives an empty result.
 */
#include "ui/dialogs/selectvariablesdialog.h"

#include "ui/dialogs/dialogframe.h"
#include "workbench/runcommands.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quav::ui {

SelectVariablesDialog::SelectVariablesDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Select Variables"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);

    auto* top = new QHBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral("Select All"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("Clear"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    for (QPushButton* b : {SpeedButton1, SpeedButton2}) top->addWidget(b);
    top->addStretch(1);
    column->addLayout(top);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Variables"));
    // In MultiSelection mode a plain click toggles one row, so several variables can be picked one
    // at a time without modifier keys.
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    ListBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(ListBox1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    column->addLayout(bottom);

    // Select All and Clear act on the list directly; neither closes the dialog.
    connect(SpeedButton1, &QPushButton::clicked, ListBox1, &QListWidget::selectAll);
    connect(SpeedButton2, &QPushButton::clicked, ListBox1, &QListWidget::clearSelection);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);  // Escape too
    setFixedSize(241, 400);
}

void SelectVariablesDialog::prepare(const std::vector<std::string>& names)
{
    // The names are kept so selection() can map rows back to them after exec returns.
    names_ = names;
    ListBox1->clear();
    for (const std::string& name : names) ListBox1->addItem(QString::fromStdString(name));
    ListBox1->clearSelection();
    ListBox1->setFocus();
}

std::vector<std::string> SelectVariablesDialog::selection() const
{
    // One flag per kept name, all false to begin with. The loop stops at the shorter of list and
    // names. For example, with three names and rows 0 and 2 selected, the flags are true, false,
    // true.
    std::vector<bool> selected(names_.size(), false);
    for (int i = 0; i < ListBox1->count() && i < int(selected.size()); ++i)
        selected[size_t(i)] = ListBox1->item(i)->isSelected();
    return chosenVariables(names_, selected);
}

std::vector<std::string> SelectVariablesDialog::ask(const std::vector<std::string>& names)
{
    prepare(names);
    // Any result other than Accepted returns empty without reading the selection.
    if (exec() != QDialog::Accepted) return {};
    return selection();
}

}  // namespace quav::ui
