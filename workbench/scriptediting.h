// Editing the script pages: recording each edit into the text undo ring, the Edit menu's
// Cut, Copy and Paste, and keeping the document's line lists in step with the editor.
//
// The script editor of the window is a view of one page of the document. Every change of
// its text, whatever input made it (typing, input methods, the platform's own paste
// keys, middle-click paste, dragging text, a key that deletes a word), reaches
// recordScriptEdit as one (removed, inserted, caret) triple, taken from the text before
// and after the change. An edit that changes nothing (a control key that inserts no
// text, Backspace at the very start, pasting the selection over itself) records no entry
// and leaves the change level alone; any real change records one entry, marks the
// document changed and sets the change level to 2, since the equations must be compiled
// again.
//
// Commands that edit the text themselves (Cut, Paste, Undo, Redo, find and replace) go
// through the TextEditor interface, record their own entries, and are not recorded a
// second time by the editor.
//
// Positions and lengths are byte offsets into the UTF-8 text whose lines are joined by a
// single "\n", the same units as the ring's entries and ReplaceString; the editor
// converts its own positions at its edge.
#pragma once

#include "common/document.h"
#include "equations/textutil.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// The clipboard in text form.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    // The clipboard's text; nullopt when it holds none.
    virtual std::optional<std::string> text() const = 0;
    virtual void setText(const std::string& text) = 0;
};

// Records an edit of the page being edited that replaced `removed` at byte `caret` by
// `inserted`. False, with nothing recorded or marked, when the two are equal.
bool recordScriptEdit(Document& doc, TextUndoRing& ring, std::string removed, std::string inserted, int caret);

// Edit > Cut: the selection to the clipboard and out of the text, as one recorded edit.
// Nothing happens without a selection.
void cutText(Document& doc, TextEditor& memo, TextUndoRing& ring, TextClipboard& clipboard);
// Edit > Copy: the selection to the clipboard; nothing else changes.
void copyText(const TextEditor& memo, TextClipboard& clipboard);
// Edit > Paste: the clipboard's text in place of the selection, as one recorded edit.
// Line breaks of any kind (CR LF, CR, LF) become the editor's "\n". Nothing happens when
// the clipboard holds no text.
void pasteText(Document& doc, TextEditor& memo, TextUndoRing& ring, const TextClipboard& clipboard);

// `text` with every CR LF, lone CR, and paragraph or line separator (U+2029, U+2028)
// turned into "\n".
std::string normalizeLineBreaks(std::string_view text);

// A page holds at most kMaxScriptLineLength characters of a line; the document cuts a
// longer one there. So that the editor shows what the document holds (and saves and
// compiles), an edit that makes a line longer is cut the same way in the editor.
struct LineCut {
    bool cut = false;  // a line of the edit's result went past the limit
    int line = 0;      // then the first such line, counted from 0 in `before`'s text
    // The edit as it is to be recorded: against `before`, it gives the text with the
    // lines cut. The edit itself when nothing was cut.
    RTextUndo edit;
    // What turns the text the uncut edit gave into the cut text (caret into that text);
    // nothing to do when nothing was cut.
    RTextUndo correction;
};
// The cut of `edit` (which replaced edit.removed at byte edit.caret of `before` by
// edit.inserted). Only the lines the edit touches are looked at: the others already hold
// no more than the limit. The parts of both edits begin and end on whole characters.
LineCut cutToLineLimit(std::string_view before, const RTextUndo& edit);
// What the status bar says after a cut: the line (counted from 0) cut first.
std::string lineCutNote(int line);

// The text an editor shows for a page: its lines joined by "\n".
std::string pageText(const std::vector<std::string>& lines);

// Keeps a page's line list in step with an edit of its editor: lines [first, first +
// count) become `lines`, each cut to the characters a page holds of a line.
// Preconditions: 0 <= first, count >= 0, first + count <= page.size().
void replacePageLines(std::vector<std::string>& page, int first, int count, const std::vector<std::string>& lines);

}  // namespace quav
