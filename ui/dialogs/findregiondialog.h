// The find region dialog (TForm21): "Reset", "OR" or "AND" with the current selection, and
// the region range between two bounds ("*" for none). The choice and the bounds stay from
// one opening to the next; a bound that is not readable keeps the dialog open.
#pragma once

#include "workbench/findregion.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quav::ui {

class FindRegionDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindRegionDialog(QWidget* parent = nullptr);

    // Shows the dialog modally; OK applies the range to `doc`'s selection flags (the grid
    // points' in the mesh view). True after OK, false after Cancel.
    bool ask(Document& doc, bool meshView);

    FindRegionFields fields() const;

    QRadioButton* resetButton() const { return RadioButton1; }
    QRadioButton* orButton() const { return RadioButton2; }
    QRadioButton* andButton() const { return RadioButton3; }
    QLineEdit* lowerBox() const { return Edit1; }
    QLineEdit* upperBox() const { return Edit2; }
    QPushButton* okButton() const { return Button1; }
    QPushButton* cancelButton() const { return Button2; }

private:
    void ok();

    Document* doc_ = nullptr;
    bool meshView_ = false;

    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

}  // namespace quav::ui
