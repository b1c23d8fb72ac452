// The input data dialog (TForm7): the data sets of the document's inputs, one shown at a
// time with its number, name and values; "New", "Delete", "<" and ">".
//
// The dialog shows an InputDataEditor (workbench/inputdata.h). The values stand in a
// two-column grid ("Input Name", "Value") whose value cells are always open for typing; a
// typed value is taken over when its row is left, when Enter is pressed, and before "New",
// "<", ">" and OK. Enter anywhere in the grid does that and nothing else: the dialog stays
// open (Enter on a button presses that button, and in the name box OK, the default
// button). Tab leaves the grid after its last value, Shift+Tab before its first name, and
// Ctrl+Tab from anywhere in it; every control, the four set buttons among them, is reached
// with Tab. Escape in a value cell ends its edit, showing the value held again in the
// cell; a second Escape, or one outside a cell, is Cancel. A text that is no number is
// refused with a message, the cell shows the value it had, and the action that asked for
// the value does not go on.
#pragma once

#include "workbench/inputdata.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quav::ui {

class ValueGrid;

class InputDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit InputDataDialog(QWidget* parent = nullptr);

    // Shows the dialog modally on `doc`; true when OK wrote the sets into `doc`.
    bool ask(Document& doc);

    // Before it is shown: the working copy of `doc`'s sets and the grid.
    void prepare(const Document& doc);

    QLabel* numberLabel() const { return Label1; }
    QLineEdit* nameBox() const { return Edit1; }
    ValueGrid* grid() const { return ValueListEditor1; }
    // The value cell of input `row`.
    QLineEdit* valueBox(int row) const;
    QPushButton* newButton() const { return SpeedButton1; }
    QPushButton* deleteButton() const { return SpeedButton2; }
    QPushButton* backButton() const { return SpeedButton3; }
    QPushButton* forwardButton() const { return SpeedButton4; }
    QPushButton* okButton() const { return Button1; }
    QPushButton* cancelButton() const { return Button2; }

private:
    void displayDataset();
    // Takes over the value of `row` when it was edited; false after a refused text.
    bool validateRow(int row);
    // Takes over the value whose cell has the focus.
    bool validateCurrent();
    void newSet();
    void deleteSet();
    void goBack();
    void goForward();
    void ok();

    std::optional<InputDataEditor> editor_;
    Document* doc_ = nullptr;

    QLabel* Label1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QLineEdit* Edit1 = nullptr;
    ValueGrid* ValueListEditor1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

}  // namespace quav::ui
