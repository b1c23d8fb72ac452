// Find and replace in the script page being edited, and the text-undo ring of the page.
//
// The page is reached through TextEditor, the few operations every multi-line editor
// offers (its text, its selection, replacing the selection), so the logic runs without a
// window; the script pages of the interactive program implement it over their widgets.
// Positions and lengths are byte offsets into the UTF-8 text and always fall on
// character boundaries; an editor that counts in other units converts at its edge.
//
// The ring keeps the last edits of the page as (removed, inserted, caret) triples. It is
// a fixed ring of 500 entries: the entries from `undostart` up to `undoend` can be
// undone, those from `undoend` up to `undodataend` redone, and recording a new edit
// drops the redo data. One entry always stays free, so at most 499 edits can be undone
// in a row. A replace-all is one entry holding the whole page before and after it.
#pragma once

#include "common/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace quav {

// One recorded edit.
struct RTextUndo {
    std::string removed;   // the text the edit took out (a replace-all: the whole page before)
    std::string inserted;  // the text it put in (a replace-all: the whole page after)
    int caret = 0;         // where it took place; 0 for a replace-all
};

inline constexpr int kTextUndoEntries = 500;

// The ring of the page being edited; it belongs to the main window's state.
struct TextUndoRing {
    std::vector<RTextUndo> undo = std::vector<RTextUndo>(kTextUndoEntries);
    int undostart = 0;    // the oldest entry still available
    int undoend = 0;      // the entry the next edit fills
    int undodataend = 0;  // the end of the redo data

    // A document opened, created or dropped, or equations imported.
    void reset() { undostart = undoend = undodataend = 0; }
    // Another script page shown: the ring then belongs to it.
    void empty() { undoend = undodataend = undostart; }
    bool canUndo() const { return undoend != undostart; }
    bool canRedo() const { return undoend != undodataend; }
};

// *current = (*current + 1) mod n; when it reaches *start, the oldest entry is given up
// (*start moves one on). n > 0.
void incUndoCounter(int* start, int* current, int n);
// *current one back, from 0 (or below) to n - 1.
void decUndoCounter(int* current, int n);

// The editor of the page being edited.
class TextEditor {
public:
    virtual ~TextEditor() = default;
    virtual std::string text() const = 0;
    virtual int selStart() const = 0;
    virtual int selLength() const = 0;
    // Selects `length` bytes from `start`, both clamped to the text.
    virtual void select(int start, int length) = 0;
    // Replaces the selection by `text` and leaves the caret after it, nothing selected.
    virtual void replaceSelection(std::string_view text) = 0;
};

// A TextEditor over a string: for headless use and tests.
class PlainTextEditor : public TextEditor {
public:
    explicit PlainTextEditor(std::string text = {}) : text_(std::move(text)) {}
    std::string text() const override { return text_; }
    int selStart() const override { return start_; }
    int selLength() const override { return length_; }
    void select(int start, int length) override;
    void replaceSelection(std::string_view text) override;

private:
    std::string text_;
    int start_ = 0;
    int length_ = 0;
};

// Records an edit of the page: fills the entry at `undoend`, advances the ring and drops
// the redo data. The editing commands (cut, paste, typing) call it after each edit.
void recordTextEdit(TextUndoRing& ring, std::string removed, std::string inserted, int caret);

// Undo and Redo of the Edit menu on a script page. Each marks `doc` changed with its
// equations (changeLevel 2) and returns true, or returns false and does nothing when
// there is nothing to undo or redo.
bool undoTextEdit(Document& doc, TextEditor& memo, TextUndoRing& ring);
bool redoTextEdit(Document& doc, TextEditor& memo, TextUndoRing& ring);

// The find and replace dialog's settings.
struct FindReplaceState {
    std::string searchText;
    std::string replaceText;
    int caseSensitive = 0;  // zero: letters a-z and A-Z compare equal
    int entireWord = 0;     // nonzero: only whole tokens of the equation language match
    int replaceAll = 0;     // nonzero: a replace takes every match from the start on
};

// Find (mode 0) or replace (mode 1) on `memo`. A find starts after the selection and
// selects the next match; a replace starts at the selection start and replaces the next
// match, or with `replaceAll` every match to the end of the text as one undo entry. The
// start wraps to 0 when it is at the end of the text; an empty search text matches
// nothing. Shows "No match strings" when a find or a single replace finds nothing and
// "<n> replaced." after a replace-all. Every replace, found or not, marks `doc` changed
// (changed, changeLevel 2). Returns the number of matches found or replaced.
int ReplaceString(Document& doc, TextEditor& memo, TextUndoRing& ring, const FindReplaceState& fr, int mode);

}  // namespace quav
