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
// Tab and Shift+Tab walk the cells, key then value, row by row, and leave the grid past its
// ends: Tab on the last value goes on to the control after the grid, Shift+Tab on the first
// key back to the one before it. Ctrl+Tab and Ctrl+Shift+Tab leave the grid from any cell.
// Coming in, Tab lands on the first key and Shift+Tab on the last value, so that a walk
// with either key meets every cell once on its way round the dialog.
//
// Assistive technology sees the grid as a table of header cells and cells. A key cell is
// named by its key, a value cell by the value it shows, and a value cell holds its edit
// box as its one child, named by the key; a value cell tells when its value changes, and
// the cell that the grid's own focus moves to is told as focused. The toolkit's own table
// would show the cells of the model behind the grid, which here hold nothing, would leave
// the edit boxes out of the tree, and would tell another cell as focused.
#pragma once

#include <QTableWidget>

#include <string>
#include <vector>

class QLineEdit;

namespace quav::ui {

class ValueGrid : public QTableWidget {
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
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // Gives the focus to the control after (`forward`) or before the grid in the window's
    // tab order; false when there is none.
    bool leave(bool forward);

    int dropped_ = -1;  // the row whose typing Escape dropped, as long as its cell is left as it is
};

}  // namespace quav::ui
