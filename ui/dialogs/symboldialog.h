// The symbol definition dialog (TForm2): four name lists with their edit boxes and counts,
// the three coordinates with their switches and names, Add, Delete, OK and Cancel.
//
// The dialog shows a SymbolDefinition (workbench/symboldefinition.h), which decides; the
// widgets only show its lists again after each change. Names are dragged with the mouse
// within and between the lists by the dialog itself (the button's press, moves and release
// on the list where it started), not by the platform's drag and drop: a drag that ends
// anywhere but on a list puts the name back. A lime mark shows where the name would land.
// A drag begins with the button's press on a list, though the name only moves once the
// pointer has gone a few pixels: Escape while that button is held gives the drag up (the
// name goes back, or never left, and the dialog stays open with its edits); only after
// the release is Escape Cancel. A drag never outlives the dialog's showing, so a release
// that arrives after the dialog closed finds no drag and does nothing.
//
// Keys. Tab walks the controls in reading order: each category's name box and list, the
// three coordinate switches with their name boxes, Add, Delete, OK and Cancel; a click on
// Delete, OK or Cancel leaves the focus where it was. Return in a name box adds its name
// (Add is the default button); on a button Return presses that button. The arrow keys
// choose a name in a list, and the Delete key removes it as the Delete button does.
//
// Add adds the text of the name box of the category whose box or list last had the focus,
// and is enabled while that box holds text. One name at most is selected in the four lists
// together; it stays selected when the focus moves on (Tab to the Delete button, say), and
// Delete, enabled while a name is selected, removes it and puts the focus in the name box
// of its category.
#pragma once

#include "workbench/symboldefinition.h"

#include <QDialog>
#include <QListWidget>

#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quav::ui {

class SymbolDialog;

// One of the four lists: draws the insertion mark of a drag and reports the mouse to the
// dialog, which runs the drag.
class SymbolList : public QListWidget {
    Q_OBJECT
public:
    SymbolList(SymbolDialog& dialog, int category, QWidget* parent);
    int category() const { return category_; }
    // The gap the list position `y` (pixels from the top of the rows) points at.
    int gapAt(int y) const;
    // Where the mark stands (the gap), -1 for none.
    void setMark(int gap);
    int mark() const { return mark_; }
    // Forgets the button's press: the moves and the release that follow are the list's
    // own, not a drag's.
    void forgetPress();
    // The left button was pressed on the list and is not yet released (nor the press
    // forgotten), whether or not the pointer has moved far enough to pick a name up.
    bool holdsPress() const { return pressed_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    SymbolDialog& dialog_;
    const int category_;
    int mark_ = -1;
    int pressedRow_ = -1;
    QPoint pressedAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};

class SymbolDialog : public QDialog {
    Q_OBJECT
public:
    explicit SymbolDialog(QWidget* parent = nullptr);

    // Shows the dialog modally on `doc`; at OK the symbols go into `doc` (questions and
    // messages through the message sink). True when OK stored them.
    bool ask(Document& doc, FigureUndo& figureUndo);

    // Before it is shown: everything from `doc`, the focus on the Variable box.
    void prepare(const Document& doc);

    QLineEdit* nameBox(int category) const { return edits_[size_t(category)]; }
    SymbolList* list(int category) const { return lists_[size_t(category)]; }
    QLabel* countLabel(int category) const { return counts_[size_t(category)]; }
    QCheckBox* coordinateSwitch(int coordinate) const { return switches_[size_t(coordinate)]; }
    QLineEdit* coordinateBox(int coordinate) const { return coordBoxes_[size_t(coordinate)]; }
    QPushButton* addButton() const { return cmdAdd; }
    QPushButton* deleteButton() const { return cmdDelete; }
    QPushButton* okButton() const { return cmdOk; }
    QPushButton* cancelButton() const { return cmdCancel; }

    // The drag, driven by the list where the button was pressed; `global` is the pointer.
    void dragStarted(int category, int row);
    void dragMoved(const QPoint& global);
    void dragEnded(const QPoint& global);
    // Gives up the drag under way, if any: the name goes back where it was, and every
    // list forgets the press that started it (or would have).
    void abandonDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void addName();
    void deleteName();
    void ok();
    void focusCategory(int category);  // its name box or list took the focus
    SymbolList* selectedList() const;  // the list that holds the selected name; nullptr for none
    void selectionChanged(SymbolList* list);
    void showLists();
    SymbolList* listAt(const QPoint& global) const;
    void storeCoordinates();

    std::optional<SymbolDefinition> model_;
    Document* doc_ = nullptr;
    FigureUndo* figureUndo_ = nullptr;
    int ifocus_ = 0;

    std::array<QLineEdit*, kSymbolCategories> edits_{};
    std::array<SymbolList*, kSymbolCategories> lists_{};
    std::array<QLabel*, kSymbolCategories> counts_{};
    std::array<QCheckBox*, kCoordinates> switches_{};
    std::array<QLineEdit*, kCoordinates> coordBoxes_{};
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
};

}  // namespace quav::ui
