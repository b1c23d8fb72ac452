#include "ui/keyboardgrid.h"

#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>

namespace quav::ui {

namespace {

bool isTab(const QKeyEvent* e) { return e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab; }

bool isForward(const QKeyEvent* e) { return e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier); }

}  // namespace

KeyboardGrid::KeyboardGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {}

bool KeyboardGrid::atEnd(bool forward) const
{
    const QModelIndex at = currentIndex();
    if (!at.isValid()) return true;
    return forward ? at.row() == rowCount() - 1 && at.column() == columnCount() - 1 : at.row() == 0 && at.column() == 0;
}

bool KeyboardGrid::leave(bool forward)
{
    for (QWidget* w = forward ? nextInFocusChain() : previousInFocusChain(); w != this;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) || w->window() != window()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isEnabled() || !w->isVisibleTo(window()))
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool KeyboardGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTableWidget::edit(index, trigger, event)) return false;
    // The delegate's editor takes every Tab for a step to the next cell; this filter, put
    // on after the delegate's, sees the keys first.
    if (QWidget* editor = indexWidget(index)) editor->installEventFilter(this);
    return true;
}

bool KeyboardGrid::eventFilter(QObject* watched, QEvent* event)
{
    const auto* cell = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && cell != nullptr && viewport()->isAncestorOf(cell)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isTab(key) && ((key->modifiers() & Qt::ControlModifier) || atEnd(isForward(key)))) {
            event->accept();
            leave(isForward(key));
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void KeyboardGrid::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Tab is how the keyboard leaves a control that keeps Tab for itself.
    if (isTab(event) && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        leave(isForward(event));
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (qobject_cast<QDialog*>(window()) != nullptr) {
            event->ignore();  // the dialog's Cancel
        } else {
            event->accept();
            leave(true);
        }
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool KeyboardGrid::focusNextPrevChild(bool next)
{
    // The toolkit's walk goes round the cells for ever; past the first and the last cell
    // the keys are the window's.
    if (atEnd(next)) return leave(next);
    return QTableWidget::focusNextPrevChild(next);
}

void KeyboardGrid::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    if (rowCount() == 0 || columnCount() == 0) return;
    if (event->reason() == Qt::TabFocusReason) setCurrentCell(0, 0);
    else if (event->reason() == Qt::BacktabFocusReason) setCurrentCell(rowCount() - 1, columnCount() - 1);
}

}  // namespace quav::ui
