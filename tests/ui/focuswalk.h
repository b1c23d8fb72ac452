// The keyboard's walk round a window: Tab (or Shift+Tab) pressed again and again, as a user
// without a mouse moves from control to control, until the focus is back where it began.
//
// A control is what a user acts on: a button, a box to type in, a list, a grid, a page
// selector. A cell's editor, a combo box's own line and the headers of a grid are parts of
// their control; an exclusive group of radio buttons is one stop, reached at its checked
// button (the arrow keys choose among them). A text page that takes Tab as a character is left with Ctrl+Tab (and
// Ctrl+Shift+Tab), the keys that leave a control keeping Tab for itself.
#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace quav::testing {

// The enabled controls of `window` that show (the drawing canvas, a mouse tool, is none).
std::vector<QWidget*> windowControls(QWidget* window);

// The control that `w` (the focus widget) belongs to.
QWidget* controlOf(QWidget* w);

// How a control is named in a failure: its class, its accessible name or text, its object
// name.
QString describe(const QWidget* control);

// Where the keyboard's focus is, as a test names it: a control by its caption or accessible
// name ("OK", "Variable"), a grid's or list's cell by its name and the cell ("Properties
// 2,1", "Variable -" for none), with " editing" while the cell's editor has it.
std::string focusSpot();

struct FocusWalk {
    std::vector<QWidget*> reached;  // the controls in the order the focus reached them
    QString stuck;                  // empty when the focus came round; else where it stayed
};

// Walks from the focus widget of `window` with Tab (`forward`) or Shift+Tab until the focus
// comes into the control it started in again, at most `keys` key presses.
FocusWalk walkRound(QWidget* window, bool forward, int keys = 400);

// The controls of `window` that a walk each way misses, one line each ("Tab misses ..."),
// and where a walk does not come round. Empty when the keyboard reaches everything.
std::vector<QString> unreachedControls(QWidget* window);

}  // namespace quav::testing
