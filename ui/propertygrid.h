// The property grid of the MESH page (ValueListEditor1): a two-column table of keys and
// values. The key column cannot be edited; a value cell can be typed into unless its row
// is read-only, and a pick-list row ("type") is chosen from a drop-down list only. The
// characters the workbench refuses (gridKeyAccepted) never reach a cell.
//
// The grid shows rows and reports edits; it decides nothing. An edit is reported when a
// cell's editor commits (the user leaves the cell, presses Enter or picks from the list),
// and Enter on a cell that is not being edited reports that row as it stands. The report
// is queued, so the table has finished its own work before the edit is applied and the
// rows are shown anew.
//
// Tab, Shift+Tab, Ctrl+Tab and Escape walk the cells and leave the grid as in every grid of
// the program (ui/keyboardgrid.h): Escape in a value being typed drops the text and keeps
// the cell, and a second Escape leaves the grid.
#pragma once

#include "ui/keyboardgrid.h"
#include "workbench/propertygrid.h"

#include <string>
#include <vector>

namespace quav::ui {

class PropertyGrid : public KeyboardGrid {
    Q_OBJECT
public:
    explicit PropertyGrid(QWidget* parent = nullptr);

    // Replaces the rows; `enabled` false greys the grid out (the mesh view).
    void showRows(const std::vector<PropertyRow>& rows, bool enabled);
    // Puts `value` back into the value cell of `key` (when that row is shown), as typed
    // text that reports no edit.
    void showTypedValue(const QString& key, const QString& value);
    // The row of `key`, -1 when it is not shown.
    int rowOf(const QString& key) const;

signals:
    void edited(const QString& key, const QString& value);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void reportRow(int row);
    bool filling_ = false;
};

}  // namespace quav::ui
