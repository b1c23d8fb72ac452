// A grid that the keyboard walks through and leaves again: the input data grid, the property
// grid of the MESH page and the execution monitor's watch list.
//
// Tab and Shift+Tab walk the cells, row by row, and leave the grid past its ends: Tab on the
// last cell goes on to the control after the grid, Shift+Tab on the first back to the one
// before it. Ctrl+Tab and Ctrl+Shift+Tab leave it from any cell, also while a cell is being
// edited (leaving takes the edit over, as any move of the focus out of a cell does). Coming
// in, Tab lands on the first cell and Shift+Tab on the last, so that a walk with either key
// meets every cell once on its way round the window.
//
// Escape while a cell is being edited drops what was typed there and keeps the cell, where
// the next keys go. An Escape with nothing left to drop is the window's: a dialog takes it as
// Cancel; the main window, which has no use for it, lets it take the focus out of the grid
// as Ctrl+Tab does.
#pragma once

#include <QTableWidget>

namespace quav::ui {

class KeyboardGrid : public QTableWidget {
    Q_OBJECT
public:
    KeyboardGrid(int rows, int columns, QWidget* parent = nullptr);
    using QTableWidget::edit;

protected:
    // Gives the focus to the control after (`forward`) or before the grid in the window's
    // tab order; false when there is none.
    bool leave(bool forward);
    // Whether a step from the current cell in that direction is past the grid's end.
    bool atEnd(bool forward) const;

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

}  // namespace quav::ui
