/*
 * Builds the print destination dialog and prints on OK. On each showing, showEvent refills the
 * caption and the proposed listing path from the workbench's open document. The Printer/File
 * choice is not reset, so it carries over from the last showing. OK prints to the printer or to
 * the typed file under a busy cursor. A failure message goes to the message sink and the dialog
 * stays open; otherwise it accepts.
 */
#include "ui/dialogs/printdialog.h"

#include "common/messagesink.h"
#include "ui/dialogs/dialogframe.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quav::ui {

PrintDialog::PrintDialog(const Workbench& wb, PrintTarget& printer, std::function<int()> versionNumber,
                         QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), wb_(wb), printer_(printer),
      versionNumber_(std::move(versionNumber))
{
    setObjectName(QStringLiteral("Form27"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 12);
    RadioButton1 = new QRadioButton(QStringLiteral("Printer"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("File :"), this);
    // Printer is the choice at first; formShow then disables the file box to match.
    RadioButton1->setChecked(true);
    Edit1 = new QLineEdit(this);
    Edit1->setAccessibleName(QStringLiteral("File"));
    Edit1->setMinimumWidth(320);
    grid->addWidget(RadioButton1, 0, 0);
    grid->addWidget(RadioButton2, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setDefault(true);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->setRowStretch(2, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Both buttons emit toggled on every switch, so either signal enables the file box exactly
    // while File is chosen.
    for (QRadioButton* b : {RadioButton1, RadioButton2})
        connect(b, &QRadioButton::toggled, this, [this] { Edit1->setEnabled(RadioButton2->isChecked()); });
    connect(Button1, &QPushButton::clicked, this, [this] { ok(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed to the layout's hint once every widget is in place, so the dialog cannot
    // be resized.
    setFixedSize(sizeHint());
}

void PrintDialog::showEvent(QShowEvent* e)
{
    // formShow runs before the base show, so the caption and proposed path are in place when the
    // window appears.
    formShow();
    QDialog::showEvent(e);
}

void PrintDialog::formShow()
{
    setWindowTitle(QString::fromStdString(printDialogCaption(wb_.doc)));
    Edit1->setText(QString::fromStdString(listingFileProposal(wb_.doc)));
    // The enabled state is taken from the kept radio choice, since only the path is refreshed on
    // each showing.
    Edit1->setEnabled(RadioButton2->isChecked());
    RadioButton1->setFocus();
}

// With File chosen, the box text is passed exactly as typed.
std::string PrintDialog::target() const { return RadioButton1->isChecked() ? std::string() : Edit1->text().toStdString(); }

void PrintDialog::ok()
{
    std::optional<std::string> failure;
    {
        const BusyCursor busy;
        failure = printProject(wb_, target(), printer_, versionNumber_());
    }
    if (failure) {
        messageSink().message(*failure);
        return;
    }
    accept();
}

}  // namespace quav::ui
