// The key/value grid of the input data dialog (ValueListEditor1 of TForm7): a fixed key
// column and a value column whose cells are edit boxes that stay open for typing.
//
// The keys typed in the grid are the grid's: Enter, in a value cell or on a key, takes the
// row over (rowEntered) and goes no further, so the dialog's default button never sees
// it. Escape in a value cell ends that edit (editCancelled, which the owner answers by
// showing the value held again) and keeps the cell, its value selected, so that the user
// still sees, and assistive technology still reads, where the keys go. A second Escape
// there with nothing typed in between, and an Escape on the grid itself, is the dialog's.
// Leaving a cell is reported through the box's own editingFinished.
//
// Tab, Shift+Tab and Ctrl+Tab walk the cells and leave the grid as every grid of the program
// does (ui/keyboardgrid.h): the cells are met key then value, row by row.
//
// Assistive technology sees the grid as a table of header cells and cells. A key cell is
// named by its key, a value cell by the value it shows, and a value cell holds its edit
// box as its one child, named by the key; a value cell tells when its value changes, and
// the cell that the grid's own focus moves to is told as focused. The toolkit's own table
// would show the cells of the model behind the grid, which here hold nothing, would leave
// the edit boxes out of the tree, and would tell another cell as focused.
#pragma once

#include "ui/keyboardgrid.h"

#include <string>
#include <vector>

class QLineEdit;

namespace quav::ui {

class ValueGrid : public KeyboardGrid {
    Q_OBJECT
public:
    // Two columns with the titles `keyTitle` and `valueTitle`.
    ValueGrid(const QString& keyTitle, const QString& valueTitle, QWidget* parent = nullptr);

    // One row per key, in order, each with an empty value box.
    void setKeys(const std::vector<std::string>& keys);
    // The value box of `row`; nullptr outside the rows.
    QLineEdit* valueBox(int row) const;
    QString keyText(int row) const;

signals:
    void rowEntered(int row);
    void editCancelled(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    int dropped_ = -1;  // the row whose typing Escape dropped, as long as its cell is left as it is
};

}  // namespace quav::ui
