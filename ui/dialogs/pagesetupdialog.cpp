/*
 * Fills and reads the page set-up controls. The destination list holds the printers with the PDF
 * file as its last entry. Choosing a destination enables the file box only for the PDF entry and
 * refills the paper list from papersOf_. setup() builds a PrinterSetup from the controls, and OK
 * is enabled only while printerSetupComplete accepts it. ok() also asks refusal_ before it closes
 * the dialog.
 */
#include "ui/dialogs/pagesetupdialog.h"

#include "common/messagesink.h"
#include "ui/dialogs/dialogbuttons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quav::ui {

namespace {

// Converts a UTF-8 view by its explicit length, so the view need not end in a null.
QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A caption for the control that follows it in `grid`'s row.
void addRow(QGridLayout* grid, int row, const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    // The accessible name drops the mnemonic mark and the colon: "Pape&r :" gives "Paper".
    control->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
}

}  // namespace

PageSetupDialog::PageSetupDialog(PapersOf papersOf, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), papersOf_(std::move(papersOf))
{
    setObjectName(QStringLiteral("PrinterSetupDialog1"));
    setWindowTitle(QStringLiteral("Page Setup"));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    destination_ = new QComboBox(this);
    destination_->setMinimumWidth(320);
    file_ = new QLineEdit(this);
    paper_ = new QComboBox(this);
    addRow(grid, 0, QStringLiteral("&Printer :"), destination_);
    addRow(grid, 1, QStringLiteral("&File :"), file_);
    addRow(grid, 2, QStringLiteral("Pape&r :"), paper_);
    portrait_ = new QRadioButton(QStringLiteral("P&ortrait"), this);
    landscape_ = new QRadioButton(QStringLiteral("&Landscape"), this);
    portrait_->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(portrait_);
    orientation->addWidget(landscape_);
    orientation->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Orientation :"), this), 3, 0);
    grid->addLayout(orientation, 3, 1);
    column->addLayout(grid);
    column->addStretch(1);
    const auto buttons = okCancelRow(this);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    column->addLayout(buttons.layout);

    connect(destination_, &QComboBox::currentIndexChanged, this, [this] { destinationChosen(); });
    connect(file_, &QLineEdit::textChanged, this, [this] { updateOk(); });
    connect(ok_, &QPushButton::clicked, this, [this] { ok(); });
}

void PageSetupDialog::ok()
{
    const PrinterSetup chosen = setup();
    // An incomplete set-up leaves the dialog open with no message; updateOk keeps OK disabled in
    // that state.
    if (!printerSetupComplete(chosen)) return;
    if (const std::optional<std::string> refused = refusal_ ? refusal_(chosen) : std::nullopt) {
        messageSink().message(*refused);
        // The refused file name is selected, so typing replaces it.
        file_->setFocus();
        file_->selectAll();
        return;
    }
    accept();
}

std::optional<PrinterSetup> PageSetupDialog::ask(const PrinterSetup& initial, const std::vector<std::string>& printers,
                                                 Refusal refusal)
{
    refusal_ = std::move(refusal);
    {
        // Signals stay blocked while the list is rebuilt, so destinationChosen runs once, below,
        // on the finished list rather than on each added item.
        const QSignalBlocker quiet(destination_);
        destination_->clear();
        for (const std::string& d : printerDestinations(printers)) destination_->addItem(qstr(d));
        // The PDF file is the last entry.
        const int chosen = initial.printer.empty() ? destination_->count() - 1 : destination_->findText(qstr(initial.printer));
        // A printer name that is not in the list (findText gives -1) also falls back to the PDF
        // entry.
        destination_->setCurrentIndex(chosen < 0 ? destination_->count() - 1 : chosen);
    }
    file_->setText(qstr(initial.pdfFile));
    destinationChosen();
    // The initial paper is chosen only when it is named and offered; otherwise the choice made by
    // destinationChosen stands.
    if (const int paper = paper_->findData(qstr(initial.paper)); !initial.paper.empty() && paper >= 0)
        paper_->setCurrentIndex(paper);
    (initial.landscape ? landscape_ : portrait_)->setChecked(true);
    destination_->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    return setup();
}

PrinterSetup PageSetupDialog::setup() const
{
    PrinterSetup s;
    // The last entry is the PDF file, and an empty printer name stands for it.
    const bool pdf = destination_->currentIndex() == destination_->count() - 1;
    if (!pdf) s.printer = destination_->currentText().toStdString();
    // The file name is kept, trimmed, whatever the destination.
    s.pdfFile = file_->text().trimmed().toStdString();
    s.paper = paper_->currentData().toString().toStdString();
    s.landscape = landscape_->isChecked();
    return s;
}

void PageSetupDialog::destinationChosen()
{
    const PrinterSetup s = setup();
    file_->setEnabled(s.printer.empty());
    const QString paper = paper_->currentData().toString();
    paper_->clear();
    for (const QPageSize& size : papersOf_(s.printer)) paper_->addItem(size.name(), size.key());
    // The paper chosen before stays when the new destination offers the same key. Otherwise the
    // first paper, the destination's default, is current.
    if (const int same = paper_->findData(paper); same >= 0) paper_->setCurrentIndex(same);
    updateOk();
}

void PageSetupDialog::updateOk() { ok_->setEnabled(printerSetupComplete(setup())); }

}  // namespace quav::ui
