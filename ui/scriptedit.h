// One script page of the main window (Memo1 to Memo4): a plain text editor that is a
// view of one of the document's four line lists.
//
// Every change of the text, whatever input makes it (typing, input methods, the
// platform's own paste keys, middle-click paste, dragging text within or into the page,
// word-deleting keys), arrives at one place as a (removed, inserted, position) change of
// the document behind the editor. There the page's line list is brought in step with the
// editor, and a user's change is recorded into the text undo ring (recordScriptEdit), so
// Undo and Redo see every change. The editor's own undo stack is off. Commands edit the
// text through the TextEditor interface; their changes keep the line list in step but
// are not recorded again, since the commands record their own entries.
//
// The editor keeps a copy of its text as it was before the last change (the text of a
// change's removed part is gone from the editor when it is reported). Positions of the
// TextEditor interface are byte offsets into that text in UTF-8, lines joined by "\n";
// the editor converts to its own (UTF-16) positions at its edge.
//
// A line holds at most as many characters as the document keeps of it: a change that
// makes a line longer (typing, a paste, joining two lines) is cut there by the rule of
// the workbench (cutToLineLimit), in the editor too, and recorded as cut, so that what is
// shown is what is saved and compiled and Undo gives back the text before the change. A
// command's edit, recorded by the command before it is made, has its entry replaced by
// the cut one. The window is told (lineCut) with a note for its status bar.
//
// Keys: Delete (with any modifier) does nothing, so the page never deletes forward.
// Short cuts of the main menu are left to the menu (the editor does not take them for
// itself); the platform's other paste, copy, cut, select-all and undo keys (Shift+Insert,
// Ctrl+Insert, ...) run the menu's command of the same name through the dispatcher;
// its other redo keys do nothing. Shift+Enter breaks the line like Enter. Tab is typed
// into the text; Ctrl+Tab and Ctrl+Shift+Tab leave the page for the next or the previous
// control, and Tab from the page selector comes into the page. There is no context menu. Files dropped on the page go to the window (a dropped document opens).
#pragma once

#include "equations/textutil.h"
#include "workbench/workbench.h"

#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::ui {

class ScriptEdit : public QPlainTextEdit, public TextEditor {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool(QKeyCombination)> isMenuShortcut;       // keys the menu takes
        std::function<void(std::string_view)> runCommand;          // a menu entry's command by name
        std::function<void(const std::vector<std::string>&)> filesDropped;
        std::function<void()> edited;                              // after a user's change
        std::function<void(const QString&)> lineCut;               // a note: a line was cut
    };

    // The editor of page `page` (0-3) of `wb`'s document; `wb` must outlive it.
    ScriptEdit(Workbench& wb, int page, QWidget* parent = nullptr);

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Shows the page's lines as they are in the document, without recording anything.
    void showDocumentPage();

    // A page that takes no edits still shows its text (greyed) and lets it be selected.
    void setEditable(bool editable);

    int page() const { return page_; }

    // TextEditor
    std::string text() const override;
    int selStart() const override;
    int selLength() const override;
    void select(int start, int length) override;
    void replaceSelection(std::string_view text) override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void contentsChanged(int position, int removed, int added);
    // Whether a line of the `count` blocks from `first` on is longer than a page holds.
    bool longerThanAPageHolds(int first, int count) const;
    // Cuts the lines of a change (at `position`, `removed` characters replaced by
    // `inserted`) to the limit in the editor, and turns `edit`, the change as made, into
    // the change as it stands; the number of the first line cut.
    int cutLongLines(int position, int removed, const QString& inserted, RTextUndo& edit);
    // A command's edit that was cut: its entry, recorded as `made`, becomes `recorded`.
    void amendLastEntry(const RTextUndo& made, const RTextUndo& recorded);
    // Takes the editor's whole text as the new state after a change that could not be
    // followed piece by piece; the ring then starts afresh.
    void resynchronise();
    QString rawText() const;
    QString rangeText(int position, int length) const;
    std::vector<std::string> blockLines(int first, int count) const;

    Workbench& wb_;
    const int page_;
    Hooks hooks_;
    QString before_;          // the text before the change being reported
    bool applying_ = false;   // a command's edit through TextEditor: not recorded
    bool showing_ = false;    // filling the editor from the document
    bool cutting_ = false;    // cutting the lines of a change that went past the limit
};

// Byte offset in UTF-8 of UTF-16 position `position` of `text`, and back (a byte offset
// inside a character gives the character's end).
int utf8Offset(const QString& text, int position);
int utf16Position(const QString& text, int byteOffset);

}  // namespace quav::ui
