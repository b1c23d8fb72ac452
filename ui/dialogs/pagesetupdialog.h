// "Page Setup ...": the printer set-up dialog. It chooses where printed listings go, one
// of the print server's printers or a PDF file named in its File box, and the paper and
// its orientation. What it offers first and when OK may take the choice are decided in
// workbench/printersetup.h; the print target (ui/qtprinting.h) sets its printer to the
// outcome.
#pragma once

#include "workbench/printersetup.h"

#include <QDialog>
#include <QList>
#include <QPageSize>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quav::ui {

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    // The papers of a destination (a printer's name; empty: the PDF file), its default first.
    using PapersOf = std::function<QList<QPageSize>(const std::string& printer)>;

    explicit PageSetupDialog(PapersOf papersOf, QWidget* parent = nullptr);

    // Why OK may not take a set-up (a PDF file that names a document); nullopt when it may.
    using Refusal = std::function<std::optional<std::string>(const PrinterSetup& setup)>;

    // Shows the dialog modally with the destinations of `printers`, starting from
    // `initial`; the set-up chosen, or nullopt when cancelled. A set-up that `refusal`
    // refuses is said so at OK, and the dialog stays open.
    std::optional<PrinterSetup> ask(const PrinterSetup& initial, const std::vector<std::string>& printers,
                                    Refusal refusal = {});

    // The set-up the controls show.
    PrinterSetup setup() const;

    QComboBox* destinationBox() const { return destination_; }
    QLineEdit* fileEdit() const { return file_; }
    QComboBox* paperBox() const { return paper_; }
    QRadioButton* landscapeButton() const { return landscape_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void destinationChosen();
    void updateOk();
    void ok();

    PapersOf papersOf_;
    Refusal refusal_;
    QComboBox* destination_ = nullptr;
    QLineEdit* file_ = nullptr;
    QComboBox* paper_ = nullptr;
    QRadioButton* portrait_ = nullptr;
    QRadioButton* landscape_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace quav::ui
