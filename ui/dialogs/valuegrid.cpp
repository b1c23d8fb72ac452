/*
 * A two-column table whose key column shows fixed texts and whose value column holds one
 * borderless QLineEdit per row, together with the accessibility interfaces that present it as a
 * table. setKeys rebuilds the rows and puts the boxes into the tab order at the grid's place. The
 * event filter turns Return or Enter in a box into rowEntered, and Escape into editCancelled.
 * dropped_ records the row whose edit was just dropped, so a second Escape there passes on to the
 * dialog. GridAccessible serves cells that are made lazily as GridCell objects registered with
 * QAccessible and keyed by childNumber. The grid sends its Focus and NameChanged events with that
 * same numbering.
 */
#include "ui/dialogs/valuegrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWindow>

namespace quav::ui {

namespace {

constexpr int kColumns = 2;
constexpr int kValueColumn = 1;
// Row number used by both header cells.
constexpr int kHeaderRow = -1;

// The child number of a cell in the grid's accessible table: the headers, then the cells
// row by row.
constexpr int childNumber(int row, int column) { return (row + 1) * kColumns + column; }

// One cell of the grid as assistive technology sees it: a column header (row -1), a key
// cell or a value cell. It reads the grid whenever it is asked, so it never holds a
// stale text.
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // grid_ is a QPointer, so it turns null when the grid is deleted and the cell then reports
    // itself invalid.
    GridCell(ValueGrid* grid, int row, int column) : grid_(grid), row_(row), column_(column) {}

    bool isValid() const override
    {
        // Checked against the grid's current rows on every query. After setKeys shrinks the grid
        // to two rows, for example, a cell of row 3 is invalid.
        return grid_ != nullptr && row_ >= kHeaderRow && row_ < grid_->rowCount() && column_ >= 0 && column_ < kColumns;
    }
    // A cell has no QObject of its own; events for it carry the interface.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
    // Only a value cell of a data row has a child, its line edit, at index 0.
    QAccessibleInterface* child(int index) const override
    {
        QLineEdit* box = editor();
        return index == 0 && box != nullptr ? QAccessible::queryAccessibleInterface(box) : nullptr;
    }
    int childCount() const override { return editor() != nullptr ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && editor() != nullptr && child->object() == editor() ? 0 : -1;
    }
    // Cell and box rectangles are in screen coordinates, so x and y are screen coordinates too.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* box = child(0);
        return box != nullptr && box->rect().contains(x, y) ? box : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid()) return {};
        // A header cell's name is its header item's text, or empty when there is no item.
        if (row_ == kHeaderRow) return grid_->horizontalHeaderItem(column_) ? grid_->horizontalHeaderItem(column_)->text() : QString();
        // A value cell's name is the box's current text, which is why setKeys sends NameChanged on
        // every text change.
        if (column_ == kValueColumn) return editor() ? editor()->text() : QString();
        return grid_->keyText(row_);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid() || !grid_->isVisible()) return {};
        if (row_ == kHeaderRow) {
            const QHeaderView* header = grid_->horizontalHeader();
            // Both header rectangle and cell rectangle are mapped to the screen, as accessibility
            // rectangles are given in screen coordinates.
            const QPoint at = header->mapToGlobal(QPoint(header->sectionViewportPosition(column_), 0));
            return {at, QSize(header->sectionSize(column_), header->height())};
        }
        // visualRect is in viewport coordinates, so it is mapped from the viewport.
        const QRect r = grid_->visualRect(grid_->model()->index(row_, column_));
        return {grid_->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return row_ == kHeaderRow ? QAccessible::ColumnHeader : QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid() || !grid_->isVisible()) s.invisible = true;
        if (editor() != nullptr) s.focusable = true;
        if (editor() != nullptr && editor()->hasFocus()) s.focused = true;
        // A key cell counts as focused when the grid itself has the focus and the current cell is
        // this one; a value cell counts as focused when its box has the focus.
        if (row_ != kHeaderRow && grid_->hasFocus() && grid_->currentRow() == row_ && grid_->currentColumn() == column_)
            s.focused = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Header cells do not offer the table-cell interface.
        if (type == QAccessible::TableCellInterface && row_ != kHeaderRow)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QLineEdit* editor() const
    {
        return isValid() && row_ != kHeaderRow && column_ == kValueColumn ? grid_->valueBox(row_) : nullptr;
    }

    QPointer<ValueGrid> grid_;
    const int row_;
    const int column_;
};

// The grid as a table: its children are the two column headers, then the cells row by
// row. The cell interfaces are made when first asked for and live as long as this one.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(ValueGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~GridAccessible() override
    {
        // Every interface cell() registered is deleted with the table.
        for (const QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // One header row plus one row per key, two children each: three keys give 8 children.
    int childCount() const override { return kColumns * (rowCount() + 1); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        // The inverse of childNumber: indexes 0 and 1 are the headers, and index 5 is row 1,
        // column 1.
        return cell(index / kColumns - 1, index % kColumns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr) return -1;
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child && it.key() < childCount()) return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c != nullptr && c->rect().contains(x, y)) return c;
        return nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Only data cells; headers come through columnHeaderCells.
        return row >= 0 && row < rowCount() && column >= 0 && column < kColumns ? cell(row, column) : nullptr;
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override
    {
        const QTableWidgetItem* title = grid()->horizontalHeaderItem(column);
        return title != nullptr ? title->text() : QString();
    }
    QString rowDescription(int row) const override { return grid()->keyText(row); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return kColumns; }
    int rowCount() const override { return grid()->rowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cells read the grid whenever they are asked; a cell beyond the rows reports itself
    // invalid and is made anew when its row exists again.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // Header cells have row -1.
    QAccessibleInterface* cell(int row, int column) const
    {
        // Uses the same numbering as child(). A cached interface that has gone invalid is deleted
        // and replaced by a new one.
        const int index = childNumber(row, column);
        if (const auto it = cells_.constFind(index); it != cells_.cend()) {
            QAccessibleInterface* known = QAccessible::accessibleInterface(it.value());
            if (known != nullptr && known->isValid()) return known;
            QAccessible::deleteAccessibleInterface(it.value());
        }
        auto* made = new GridCell(grid(), row, column);
        // Registering gives QAccessible an Id for the cell; the cache keeps that Id, not the
        // pointer.
        cells_.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    ValueGrid* grid() const { return static_cast<ValueGrid*>(widget()); }

    mutable QHash<int, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> GridCell::columnHeaderCells() const
{
    // parent() is the grid's interface, which gridAccessibleFactory makes as a GridAccessible; any
    // other kind gives no header cells.
    auto* table = dynamic_cast<GridAccessible*>(parent());
    if (table == nullptr) return {};
    return {table->cell(kHeaderRow, column_)};
}

QAccessibleInterface* gridAccessibleFactory(const QString& className, QObject* object)
{
    // Returns null for any other class name, which leaves such objects to the other factories.
    if (className != QLatin1String(ValueGrid::staticMetaObject.className())) return nullptr;
    auto* grid = qobject_cast<ValueGrid*>(object);
    return grid != nullptr ? new GridAccessible(grid) : nullptr;
}

}  // namespace

ValueGrid::ValueGrid(const QString& keyTitle, const QString& valueTitle, QWidget* parent)
    : KeyboardGrid(0, kColumns, parent)
{
    // A function-local static initialises only once, so the factory is installed the first time
    // any ValueGrid is built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(gridAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setHorizontalHeaderLabels({keyTitle, valueTitle});
    verticalHeader()->setVisible(false);
    // The keys are read-only and the values are typed into the cell widgets, so the table itself
    // neither selects nor edits.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ValueGrid::setKeys(const std::vector<std::string>& keys)
{
    // Old items and cell widgets go before the new rows are made. dropped_ is reset because row
    // numbers now name other keys.
    clearContents();
    setRowCount(0);
    dropped_ = -1;
    setRowCount(int(keys.size()));
    for (int row = 0; row < int(keys.size()); ++row) {
        auto* key = new QTableWidgetItem(QString::fromStdString(keys[size_t(row)]));
        // Enabled only: a key can be neither edited nor selected.
        key->setFlags(Qt::ItemIsEnabled);
        setItem(row, 0, key);
        auto* box = new QLineEdit(this);
        box->setFont(font());
        box->setFrame(false);
        // The box's accessible name is its key.
        box->setAccessibleName(key->text());
        // Routes the box's keys and focus loss to eventFilter.
        box->installEventFilter(this);
        // Typing after an Escape clears the dropped mark, so the next Escape drops the edit again
        // instead of reaching the dialog.
        connect(box, &QLineEdit::textEdited, this, [this, row] {
            if (dropped_ == row) dropped_ = -1;
        });
        // textChanged also fires on setText from code, unlike textEdited, so assistive technology
        // hears every new value of the cell.
        connect(box, &QLineEdit::textChanged, this, [this, row] {
            if (!QAccessible::isActive()) return;
            QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
            QAccessibleInterface* cell = table != nullptr && table->tableInterface() != nullptr
                                             ? table->tableInterface()->cellAt(row, kValueColumn)
                                             : nullptr;
            if (cell == nullptr) return;
            QAccessibleEvent changed(cell, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        });
        setCellWidget(row, kValueColumn, box);
    }
    // The boxes join the window's tab order where the grid stands, not after the last
    // control made before them, so that Shift+Tab from the control after the grid comes
    // back to the last value, and Tab from the last control goes round to the first.
    QWidget* before = this;
    for (int row = 0; row < rowCount(); ++row) {
        // The chain starts from the grid itself, so the first box follows whatever precedes the
        // grid.
        setTabOrder(before, valueBox(row));
        before = valueBox(row);
    }
}

QLineEdit* ValueGrid::valueBox(int row) const
{
    // Null for a row out of range, or for a row whose cell widget is not a line edit.
    return row >= 0 && row < rowCount() ? qobject_cast<QLineEdit*>(cellWidget(row, kValueColumn)) : nullptr;
}

QString ValueGrid::keyText(int row) const
{
    const QTableWidgetItem* key = row >= 0 && row < rowCount() ? item(row, 0) : nullptr;
    return key != nullptr ? key->text() : QString();
}

bool ValueGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the dropped box ends its dropped state.
    if (event->type() == QEvent::FocusOut && dropped_ >= 0 && valueBox(dropped_) == watched) dropped_ = -1;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only these keys are taken over; all others go to KeyboardGrid's filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            for (int row = 0; row < rowCount(); ++row)
                if (valueBox(row) == watched) {
                    // Nothing left to drop: the Escape goes on to the dialog.
                    if (key == Qt::Key_Escape && dropped_ == row) break;
                    event->accept();
                    // The first Escape in a row drops the edit. A second Escape in the same row,
                    // with no typing in between, breaks out above and goes on to the base filter.
                    if (key == Qt::Key_Escape) {
                        emit editCancelled(row);
                        // The cell keeps the focus: a box left for the grid, which shows
                        // no focus under it, would leave the user with no visible or
                        // readable place.
                        valueBox(row)->selectAll();
                        dropped_ = row;
                    } else {
                        emit rowEntered(row);
                    }
                    // Consumed: the box itself never sees the key.
                    return true;
                }
        }
    }
    return KeyboardGrid::eventFilter(watched, event);
}

void ValueGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Not QTableView's: it tells the focus by the child number the toolkit's own table
    // would give the cell (counting a column of row headers), which names another cell of
    // this grid's, or none.
    QAbstractItemView::currentChanged(current, previous);
    // Sent only when there is a current cell, the grid holds the focus and accessibility is
    // active.
    if (!current.isValid() || !hasFocus() || !QAccessible::isActive()) return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    // Uses the GridAccessible numbering: row 0, column 1 is child 3.
    focus.setChild(childNumber(current.row(), current.column()));
    QAccessible::updateAccessibility(&focus);
}

void ValueGrid::keyPressEvent(QKeyEvent* event)
{
    // Accepted and returned here, so Return never propagates from the grid to the dialog; nothing
    // is emitted when there is no current row.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (currentRow() >= 0) emit rowEntered(currentRow());
        return;
    }
    KeyboardGrid::keyPressEvent(event);
}

}  // namespace quav::ui
