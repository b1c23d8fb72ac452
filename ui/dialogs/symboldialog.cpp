/*
 * Edits the document's symbol names, per category, in a modal dialog backed by a model built from
 * the document at each showing. Each category has a filtered name box, a list and a count. Add
 * goes to whichever box or list last had the focus, and Delete removes the single selected name.
 * SymbolList turns left-button drags into dragStarted, dragMoved and dragEnded calls; the dialog
 * asks the model where the name would land and redraws every list through showLists, with a green
 * line at the gap. OK writes the coordinates and hands the model to the document and its figure
 * undo, and closes only when the model reports Stored.
 */
#include "ui/dialogs/symboldialog.h"

#include "ui/dialogs/dialogframe.h"
#include "ui/fixedfont.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace quav::ui {

namespace {

// Holds a name box to the characters a name may have, typed or pasted.
class NameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Filters the whole text. If anything was dropped, the cursor is set to the length that the
    // text before it has after filtering, so it stays just after the last kept character. The
    // result is always Acceptable, because the input has already been cut down.
    State validate(QString& input, int& pos) const override
    {
        const std::string before = input.left(pos).toStdString();
        const QString kept = QString::fromStdString(filterSymbolText(input.toStdString()));
        if (kept != input) {
            pos = int(QString::fromStdString(filterSymbolText(before)).size());
            input = kept;
        }
        return Acceptable;
    }
};

// Height given to every item and used as the row pitch when a list is empty, so gapAt and the mark
// line use the same pitch as the rows.
constexpr int kRowHeight = 16;

}  // namespace

SymbolList::SymbolList(SymbolDialog& dialog, int category, QWidget* parent)
    : QListWidget(parent), dialog_(dialog), category_(category)
{
    setFont(fixedFont(12));
    setUniformItemSizes(true);
    // Per-item scrolling makes the scroll bar value the index of the top visible row, which gapAt
    // and paintEvent combine with the row height.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own drag is off; the mouse handlers below carry the move through the dialog instead.
    setDragEnabled(false);
    setAccessibleName(QString::fromLatin1(symbolCategoryLabel(category)));
}

int SymbolList::gapAt(int y) const
{
    // The first row's height, never below 1, stands for every row because item sizes are uniform;
    // an empty list uses kRowHeight.
    const int rowHeight = count() > 0 ? std::max(1, sizeHintForRow(0)) : kRowHeight;
    return symbolDropGap(verticalScrollBar()->value(), y, rowHeight, count());
}

void SymbolList::setMark(int gap)
{
    // Repaints only when the gap changes, since showLists sets the mark on every drag move.
    if (gap == mark_) return;
    mark_ = gap;
    viewport()->update();
}

void SymbolList::forgetPress()
{
    // Clears this list's press and drag state without calling the dialog; abandonDrag does this
    // for every list.
    pressedRow_ = -1;
    pressed_ = false;
    dragging_ = false;
}

void SymbolList::mousePressEvent(QMouseEvent* e)
{
    // A drag whose release went astray (the pointer grab taken away) ends here, before
    // the rows are read, so the row pressed is the row the user sees.
    dialog_.abandonDrag();
    // The base handling runs first, so the clicked row is selected before the press is recorded.
    QListWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QListWidgetItem* hit = itemAt(e->position().toPoint());
    // A press on empty space records row -1, which mouseMoveEvent treats as no drag.
    pressedRow_ = hit ? row(hit) : -1;
    pressedAt_ = e->position().toPoint();
    pressed_ = true;
    dragging_ = false;
}

void SymbolList::mouseMoveEvent(QMouseEvent* e)
{
    // Without the left button held on a row, moves are ordinary list moves.
    if (!(e->buttons() & Qt::LeftButton) || pressedRow_ < 0) {
        QListWidget::mouseMoveEvent(e);
        return;
    }
    if (!dragging_) {
        // The distance is Manhattan: a press at (10,10) and a move to (12,11) give 3. Moves
        // shorter than the platform's drag distance are ignored, so a small wobble during a click
        // does not start a drag.
        if ((e->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        dialog_.dragStarted(category_, pressedRow_);
        // The name is picked up where it was pressed, however far the first move went.
        dialog_.dragMoved(viewport()->mapToGlobal(pressedAt_));
    }
    // Each later move is reported in global coordinates, so the dialog can find whichever list the
    // pointer is over.
    dialog_.dragMoved(e->globalPosition().toPoint());
}

void SymbolList::mouseReleaseEvent(QMouseEvent* e)
{
    // pressed_ is cleared on any left release, so holdsPress no longer counts this press.
    if (e->button() == Qt::LeftButton) pressed_ = false;
    // A drag ends at the release point and skips the base release, so the list does not also treat
    // it as a click.
    if (dragging_ && e->button() == Qt::LeftButton) {
        dragging_ = false;
        pressedRow_ = -1;
        dialog_.dragEnded(e->globalPosition().toPoint());
        return;
    }
    // A release without a drag is an ordinary click and goes to the base list.
    pressedRow_ = -1;
    QListWidget::mouseReleaseEvent(e);
}

void SymbolList::paintEvent(QPaintEvent* e)
{
    QListWidget::paintEvent(e);
    if (mark_ < 0) return;
    const int rowHeight = count() > 0 ? std::max(1, sizeHintForRow(0)) : kRowHeight;
    // The gap index minus the top visible row, times the row height. With rows of 16, top row 3
    // and gap 5, the line is at y = 2*16+1 = 33, at the top of row 5.
    const int y = (mark_ - verticalScrollBar()->value()) * rowHeight + 1;
    QPainter p(viewport());
    p.setPen(QPen(QColor(0, 255, 0), 3));
    p.drawLine(0, y, viewport()->width(), y);
}

SymbolDialog::SymbolDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form2"));
    auto* outer = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid, 1);
    // One grid column per category, with caption, name box, list and count in rows 0 to 3.
    for (int c = 0; c < kSymbolCategories; ++c) {
        const QString label = QString::fromLatin1(symbolCategoryLabel(c));
        auto* caption = new QLabel(label, this);
        auto* edit = new QLineEdit(this);
        edit->setFont(fixedFont(12));
        edit->setAccessibleName(label);
        edit->setValidator(new NameValidator(edit));
        // The dialog filters box and list events to learn which category has the focus and to
        // catch Delete and Return on the lists.
        edit->installEventFilter(this);
        caption->setBuddy(edit);
        auto* list = new SymbolList(*this, c, this);
        list->installEventFilter(this);
        auto* count = new QLabel(QStringLiteral("0"), this);
        count->setAccessibleDescription(label + QStringLiteral(" count"));
        count->setAlignment(Qt::AlignRight);
        grid->addWidget(caption, 0, c);
        grid->addWidget(edit, 1, c);
        grid->addWidget(list, 2, c);
        grid->addWidget(count, 3, c);
        edits_[size_t(c)] = edit;
        lists_[size_t(c)] = list;
        counts_[size_t(c)] = count;
        connect(edit, &QLineEdit::textChanged, this,
                [this, c](const QString& text) {
                    // Only the focused category's box drives Add here; focusCategory updates Add
                    // when another box or list gets the focus.
                    if (c == ifocus_) cmdAdd->setEnabled(!text.isEmpty());
                });
        // A selection change in one list clears the others through selectionChanged.
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list] { selectionChanged(list); });
    }
    grid->setRowStretch(2, 1);

    auto* coordinates = new QHBoxLayout;
    // The index k of t, x and y is the coordinate index passed to the model.
    static const char* const names[kCoordinates] = {"t :", "x :", "y :"};
    for (int k = 0; k < kCoordinates; ++k) {
        auto* box = new QCheckBox(QString::fromLatin1(names[k]), this);
        auto* edit = new QLineEdit(this);
        edit->setFont(fixedFont(12));
        edit->setAccessibleName(QString::fromLatin1(names[k]).left(1) + QStringLiteral(" name"));
        // Each coordinate's name box can be used only while its switch is on.
        connect(box, &QCheckBox::toggled, edit, &QLineEdit::setEnabled);
        coordinates->addWidget(box);
        coordinates->addWidget(edit, 1);
        switches_[size_t(k)] = box;
        coordBoxes_[size_t(k)] = edit;
    }
    grid->addLayout(coordinates, 4, 0, 1, kSymbolCategories);

    auto* buttons = new QVBoxLayout;
    cmdAdd = new QPushButton(QStringLiteral("Add"), this);
    cmdDelete = new QPushButton(QStringLiteral("Delete"), this);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Add is the default button, so Return in a name box adds its name; Return on a list is
    // swallowed in eventFilter.
    cmdAdd->setDefault(true);
    for (QPushButton* b : {cmdDelete, cmdOk, cmdCancel}) {
        // Tab reaches the button, where Return presses it, but a click leaves the focus
        // where it was, so the name box keeps its text and the list its selection.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(true);
    }
    buttons->addSpacing(28);
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdDelete);
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    outer->addLayout(buttons);

    connect(cmdAdd, &QPushButton::clicked, this, &SymbolDialog::addName);
    connect(cmdDelete, &QPushButton::clicked, this, &SymbolDialog::deleteName);
    connect(cmdOk, &QPushButton::clicked, this, &SymbolDialog::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(640, 400);
}

void SymbolDialog::prepare(const Document& doc)
{
    // A fresh model is built from the document at each showing, so edits from a cancelled showing
    // are gone.
    model_.emplace(doc);
    setWindowTitle(QString::fromStdString(symbolDialogCaption(doc)));
    // Category 0 is the first Add target, matching the focus given to edits_[0] below.
    ifocus_ = 0;
    for (QLineEdit* e : edits_) e->clear();
    for (SymbolList* list : lists_) list->clearSelection();
    cmdAdd->setEnabled(false);
    cmdDelete->setEnabled(false);
    for (int k = 0; k < kCoordinates; ++k) {
        switches_[size_t(k)]->setChecked(model_->coordinateOn(k));
        coordBoxes_[size_t(k)]->setText(QString::fromStdString(model_->coordinateText(k)));
        // The enabled state is set explicitly because setChecked emits toggled only when the state
        // changes.
        coordBoxes_[size_t(k)]->setEnabled(model_->coordinateOn(k));
    }
    showLists();
    edits_[0]->setFocus();
}

bool SymbolDialog::ask(Document& doc, FigureUndo& figureUndo)
{
    prepare(doc);
    // doc_ and figureUndo_ are set only around exec, so ok() does nothing outside ask, and prepare
    // alone never writes to the document.
    doc_ = &doc;
    figureUndo_ = &figureUndo;
    const bool stored = exec() == QDialog::Accepted;
    doc_ = nullptr;
    figureUndo_ = nullptr;
    // Without the model, the drag calls and the Escape check do nothing while the dialog is
    // hidden.
    model_.reset();
    return stored;
}

void SymbolDialog::showLists()
{
    const SymbolDrag& drag = model_->drag();
    for (int c = 0; c < kSymbolCategories; ++c) {
        SymbolList* list = lists_[size_t(c)];
        QStringList names;
        for (const std::string& n : model_->list(c)) names << QString::fromStdString(n);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        // Items are rebuilt only when the names differ, so a redraw that changes nothing keeps the
        // list's selection and scroll position.
        if (shown != names) {
            list->clear();
            list->addItems(names);
            for (int i = 0; i < list->count(); ++i) list->item(i)->setSizeHint(QSize(0, kRowHeight));
        }
        counts_[size_t(c)]->setText(QString::number(list->count()));
        // Only the list the drag is over shows the line, at the model's gap iy; every other list
        // gets -1.
        list->setMark(drag.active() && drag.lstix == c ? drag.iy : -1);
    }
}

void SymbolDialog::focusCategory(int category)
{
    ifocus_ = category;
    // Add follows the text of the newly focused category's box, so moving from a filled box to an
    // empty one disables Add.
    cmdAdd->setEnabled(!edits_[size_t(category)]->text().isEmpty());
}

SymbolList* SymbolDialog::selectedList() const
{
    // Returns the first list with a selection; selectionChanged keeps at most one such list.
    for (SymbolList* list : lists_)
        if (!list->selectedItems().isEmpty()) return list;
    return nullptr;
}

void SymbolDialog::selectionChanged(SymbolList* list)
{
    // One name at most is selected, in all four lists together: the one Delete removes.
    if (!list->selectedItems().isEmpty())
        for (SymbolList* other : lists_)
            if (other != list) other->clearSelection();
    // Delete stays disabled while a drag is active.
    cmdDelete->setEnabled(selectedList() != nullptr && !(model_ && model_->drag().active()));
}

bool SymbolDialog::eventFilter(QObject* watched, QEvent* event)
{
    for (int c = 0; c < kSymbolCategories; ++c) {
        const bool box = watched == edits_[size_t(c)];
        const bool list = watched == lists_[size_t(c)];
        if (!box && !list) continue;
        // Focus entering a category's box or list makes that category the Add target.
        if (event->type() == QEvent::FocusIn) focusCategory(c);
        if (list && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Delete on a chosen name is the Delete button; Return on a list adds nothing.
            if (key == Qt::Key_Delete) {
                if (!lists_[size_t(c)]->selectedItems().isEmpty() && cmdDelete->isEnabled()) deleteName();
                // Delete is consumed even when nothing is removed, so the list never handles it
                // itself.
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SymbolDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape gives up a drag, as with the platform's own drag and drop, and the drag
    // begins at the press, before the pointer has moved far enough for the name to follow
    // it; only with no button held on a list is Escape the dialog's Cancel. A press whose
    // release went astray is held no more after this Escape, so the next one cancels.
    const bool pressHeld =
        std::any_of(lists_.cbegin(), lists_.cend(), [](const SymbolList* list) { return list->holdsPress(); });
    if (e->key() == Qt::Key_Escape && model_ && (model_->drag().active() || pressHeld)) {
        abandonDrag();
        e->accept();
        return;
    }
    // All other keys go to the base dialog, where Escape rejects and Return presses the default
    // button.
    QDialog::keyPressEvent(e);
}

void SymbolDialog::hideEvent(QHideEvent* e)
{
    // Hiding by any route ends a drag and clears every press, so the next showing starts clean.
    abandonDrag();
    QDialog::hideEvent(e);
}

void SymbolDialog::addName()
{
    // ifocus_ is unchanged by clicking Add, because the buttons are not filtered, so the name
    // comes from the category last focused.
    QLineEdit* edit = edits_[size_t(ifocus_)];
    // When the model refuses the name, the box keeps its text for correction.
    if (!model_->add(ifocus_, edit->text().toStdString())) return;
    showLists();
    edit->clear();
    edit->setFocus();
}

void SymbolDialog::deleteName()
{
    SymbolList* list = selectedList();
    // Removes the row of the selected item in the one selected list; if the model refuses, nothing
    // changes.
    if (list == nullptr || !model_->remove(list->category(), list->row(list->selectedItems().front()))) return;
    showLists();
    list->clearSelection();
    cmdDelete->setEnabled(false);
    // Focus returns to that category's name box, which also makes it the Add target.
    edits_[size_t(list->category())]->setFocus();
}

void SymbolDialog::storeCoordinates()
{
    // Every switch and name is written to the model just before apply, since the widgets are read
    // only at OK.
    for (int k = 0; k < kCoordinates; ++k)
        model_->setCoordinate(k, switches_[size_t(k)]->isChecked(), coordBoxes_[size_t(k)]->text().toStdString());
}

void SymbolDialog::ok()
{
    if (doc_ == nullptr || figureUndo_ == nullptr) return;
    storeCoordinates();
    // Any result other than Stored keeps the dialog open.
    if (model_->apply(*doc_, *figureUndo_) == SymbolOkResult::Stored) accept();
}

SymbolList* SymbolDialog::listAt(const QPoint& global) const
{
    for (SymbolList* list : lists_)
        if (list->rect().contains(list->mapFromGlobal(global))) return list;
    return nullptr;
}

void SymbolDialog::dragStarted(int category, int row)
{
    if (!model_) return;  // the dialog is not showing
    model_->startDrag(category, row);
    // Delete stays off while a name is being carried.
    cmdDelete->setEnabled(false);
}

void SymbolDialog::dragMoved(const QPoint& global)
{
    if (!model_ || !model_->drag().active()) return;
    cmdDelete->setEnabled(false);
    SymbolList* list = listAt(global);
    if (list == nullptr) {
        // Over no list, the model is told the pointer is over the background, and the lists redraw
        // from its new state.
        model_->dragOverBackground();
        showLists();
        return;
    }
    const int y = list->viewport()->mapFromGlobal(global).y();
    // When the model reports no change, nothing is redrawn or scrolled.
    if (!model_->dragOver(list->category(), list->gapAt(y))) return;
    showLists();
    const int gap = model_->drag().iy;
    // Scrolls the gap row into view so a drag near an edge can reach hidden rows; a gap equal to
    // the count does not scroll.
    if (gap >= 0 && gap < list->count()) list->scrollToItem(list->item(gap));
}

void SymbolDialog::dragEnded(const QPoint& global)
{
    if (!model_ || !model_->drag().active()) return;
    // The release point is applied as a last move first, so the drop uses the gap under the
    // pointer.
    dragMoved(global);
    const SymbolList* list = listAt(global);
    const SymbolDrag& drag = model_->drag();
    // The drop is kept only when released over the list the drag last marked, at a valid gap;
    // otherwise endDrag(false) gives it up.
    model_->endDrag(list != nullptr && drag.lstix == list->category() && drag.iy >= 0);
    showLists();
}

void SymbolDialog::abandonDrag()
{
    // Presses are forgotten even when no drag is active, so a press still held on a list no longer
    // blocks Escape's Cancel.
    for (SymbolList* list : lists_) list->forgetPress();
    if (!model_ || !model_->drag().active()) return;
    model_->endDrag(false);
    showLists();
}

}  // namespace quav::ui
