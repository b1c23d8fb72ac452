#include "ui/propertygrid.h"

#include "ui/fixedfont.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QStyledItemDelegate>

#include <algorithm>

namespace quav::ui {

namespace {

constexpr int kPickListRole = Qt::UserRole;

// Editors of the value column: a list for pick-list rows, a line that refuses the
// characters the grid does not take for the others.
class ValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 1) return nullptr;
        if (!index.data(kPickListRole).toBool()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* list = new QComboBox(parent);
        list->setAccessibleName(index.siblingAtColumn(0).data().toString());
        const std::string key = index.siblingAtColumn(0).data().toString().toStdString();
        for (const std::string& item : pickListFor(key)) list->addItem(QString::fromStdString(item));
        // A choice from the list is the edit: it is committed at once.
        connect(list, &QComboBox::activated, this, [this, list] {
            auto* self = const_cast<ValueDelegate*>(this);
            emit self->commitData(list);
            emit self->closeEditor(list);
        });
        return list;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* list = qobject_cast<QComboBox*>(editor)) {
            list->setCurrentIndex(list->findText(index.data().toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* list = qobject_cast<QComboBox*>(editor)) {
            if (list->currentIndex() >= 0) model->setData(index, list->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    bool eventFilter(QObject* editor, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(editor) != nullptr) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            for (const QChar c : text)
                if (!gridKeyAccepted(char32_t(c.unicode()))) return true;  // swallowed
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }
};

}  // namespace

PropertyGrid::PropertyGrid(QWidget* parent) : KeyboardGrid(0, 2, parent)
{
    setObjectName(QStringLiteral("ValueListEditor1"));
    setAccessibleName(QStringLiteral("Properties"));
    setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
    verticalHeader()->hide();
    // The two columns share the panel's width exactly: a wider header would let the grid
    // scroll sideways under a clicked cell and hide the keys. The scroll bar takes room
    // only when the rows need it, so that "InnerBorder" shows whole.
    horizontalHeader()->setMinimumSectionSize(8);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    const QFont font = fixedFont(12);
    setFont(font);
    // The key column fits its longest key, "division"; the values take the rest.
    setColumnWidth(0, std::max(57, QFontMetrics(font).horizontalAdvance(QStringLiteral("division")) + 8));
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
    setItemDelegate(new ValueDelegate(this));

    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 1) return;
        reportRow(item->row());
    });
}

void PropertyGrid::showRows(const std::vector<PropertyRow>& rows, bool enabled)
{
    filling_ = true;
    // The cell the user is on stays current when its row is shown again (the rows are
    // replaced after every edit, often while the user moves on to the next row).
    const QString currentKey = currentRow() >= 0 && item(currentRow(), 0) != nullptr ? item(currentRow(), 0)->text() : QString();
    const int currentColumnWas = currentColumn();
    setRowCount(0);
    setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const PropertyRow& r = rows[size_t(i)];
        auto* key = new QTableWidgetItem(QString::fromStdString(r.key));
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(i, 0, key);
        auto* value = new QTableWidgetItem(QString::fromStdString(r.value));
        const bool editable = !r.readOnly || r.pickList;
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
        if (!editable) value->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        value->setData(kPickListRole, r.pickList);
        setItem(i, 1, value);
    }
    if (const int row = currentKey.isEmpty() ? -1 : rowOf(currentKey); row >= 0) setCurrentCell(row, currentColumnWas);
    setEnabled(enabled);
    filling_ = false;
}

void PropertyGrid::showTypedValue(const QString& key, const QString& value)
{
    const int row = rowOf(key);
    if (row < 0 || item(row, 1) == nullptr) return;
    filling_ = true;
    item(row, 1)->setText(value);
    filling_ = false;
}

int PropertyGrid::rowOf(const QString& key) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (item(i, 0) != nullptr && item(i, 0)->text() == key) return i;
    return -1;
}

void PropertyGrid::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        reportRow(currentRow());
        return;
    }
    KeyboardGrid::keyPressEvent(e);
}

void PropertyGrid::reportRow(int row)
{
    if (row < 0 || row >= rowCount() || item(row, 0) == nullptr || item(row, 1) == nullptr) return;
    const QString key = item(row, 0)->text();
    const QString value = item(row, 1)->text();
    QMetaObject::invokeMethod(this, [this, key, value] { emit edited(key, value); }, Qt::QueuedConnection);
}

}  // namespace quav::ui
