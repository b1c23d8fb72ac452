// The print destination dialog (TForm27): the project listing to the printer, or to a
// listing file whose path it offers anew at every showing. It keeps the last choice of
// destination between showings. OK prints (workbench/projectlisting.h); a listing that
// fails, or that the printer does not take, says why and the dialog stays open.
#pragma once

#include "common/document.h"
#include "workbench/projectlisting.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quav::ui {

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    // `wb` (whose open document is printed) and `printer` outlive the dialog;
    // `versionNumber` gives the program's version.
    PrintDialog(const Workbench& wb, PrintTarget& printer, std::function<int()> versionNumber,
                QWidget* parent = nullptr);

    void formShow();
    // The target OK prints to: empty for the printer.
    std::string target() const;

    QRadioButton* printerButton() const { return RadioButton1; }
    QRadioButton* fileButton() const { return RadioButton2; }
    QLineEdit* fileEdit() const { return Edit1; }
    QPushButton* okButton() const { return Button1; }
    QPushButton* cancelButton() const { return Button2; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ok();

    const Workbench& wb_;
    PrintTarget& printer_;
    std::function<int()> versionNumber_;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

}  // namespace quav::ui
