// The symbol definition dialog's decisions (TForm2): the four name lists (variables, sub
// variables, inputs, temporaries), the three coordinates with their switches and names,
// moving a name within or between lists by dragging, and what OK writes into the document.
//
// The dialog edits a copy of the symbols; the document changes only at OK. OK keeps what
// hangs on the names consistent: an input keeps its values in every data set while it
// keeps its name (wherever it moves in the list), graph definitions that name symbols
// which are gone are dropped, and a space coordinate switched on or off empties the
// figure and the mesh, which belong to the old layout. Names are compared as Unicode
// text, upper-cased letter by letter, so "a" and "A", or "ä" and "Ä", are one name while
// two different non-ASCII names never collide.
#pragma once

#include "common/document.h"
#include "common/messagesink.h"
#include "geometry/figureundo.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// The categories, the dialog's tags 0-3, in the order of vnam.
enum SymbolCategory : int { VariableNames = 0, SubVariableNames = 1, InputNames = 2, TemporaryNames = 3 };
inline constexpr int kSymbolCategories = 4;
// The coordinates in the order of their switches: t, x, y.
inline constexpr int kCoordinates = 3;

// The category's label ("Variable", "Sub variable", "Input", "Temporary").
const char* symbolCategoryLabel(int category);

// The caption: "Symbol definition : " and the document's file name, or "Untitled".
std::string symbolDialogCaption(const Document& doc);

// Whether a character may be typed into a name box of a category: a letter or a digit in
// the Unicode sense, or "_". (Backspace is an editing key, not a character of the name.)
bool symbolCharAllowed(char32_t c);
// `text` without the characters symbolCharAllowed refuses (pasted text is held to the
// same rule as typed text).
std::string filterSymbolText(std::string_view text);

// The name as Unicode text upper-cased, the key by which names are compared.
std::string symbolKey(std::string_view name);

// One name being dragged: where it came from and where its insertion mark stands.
struct SymbolDrag {
    std::string name;   // the name picked up; empty until the first move over its list
    int src = -1;       // category of the list the drag started in
    int orgIndex = -1;  // its index there at the start
    int lstix = -1;     // category of the list that shows the mark (kept between drags)
    int iy = -1;        // the mark lies above row iy; -1 = no mark
    bool active() const { return src >= 0; }
};

// The gap a pointer at `y` pixels from a list's top points at: top + y / rowHeight rounded
// to the nearest whole number, never beyond `count` (the end of the list) or before 0.
int symbolDropGap(int topIndex, int y, int rowHeight, int count);

// What OK did.
enum class SymbolOkResult {
    Stored,    // the document holds the new symbols; the dialog closes
    Refused,   // a coordinate name was refused (message shown); nothing stored, the dialog stays
    Declined,  // the user said No to emptying the figure; nothing stored, the dialog stays
};

class SymbolDefinition {
public:
    // The dialog as it opens on `doc` (FormShow): the lists and the coordinates from the
    // document, the input names remembered (as keys) for matching their values at OK.
    explicit SymbolDefinition(const Document& doc);

    const std::vector<std::string>& list(int category) const { return lists_[size_t(category)]; }
    int count(int category) const { return int(lists_[size_t(category)].size()); }
    bool coordinateOn(int coordinate) const { return switches_[size_t(coordinate)]; }
    const std::string& coordinateText(int coordinate) const { return coordNames_[size_t(coordinate)]; }

    // The coordinate switch and name box as the user leaves them (the box's text as typed).
    void setCoordinate(int coordinate, bool on, std::string text);

    // vnameIsExist: whether `name` (compared as given, as a key) is in any of the lists.
    bool nameExists(std::string_view name) const;

    // Add: appends `typed`, trimmed of blanks at both ends, to `category`. False (nothing
    // changed, the text stays in the box) when the trimmed name is empty or in use.
    bool add(int category, std::string_view typed);
    // Delete: removes item `index` of `category`; false when there is no such item.
    bool remove(int category, int index);

    // Dragging. startDrag when a drag begins on item `index` of list `category`;
    // dragOver on every move over a list (the first move over the source list picks the
    // name up); dragOverBackground while the pointer is over neither; endDrag when the
    // button is released or the drag is given up (`onList`: released over a list that
    // accepted it). A drag never loses a name: unless it lands on a list, the name goes
    // back where it came from, and a drag that starts while an earlier one never ended
    // (its release went astray) first puts the earlier one's name back. dragOver returns
    // false when the list refuses the drop (another list before anything was picked up).
    void startDrag(int category, int index);
    bool dragOver(int category, int gap);
    void dragOverBackground();
    void endDrag(bool onList);
    const SymbolDrag& drag() const { return drag_; }

    // OK. The coordinate names of the switched-on coordinates are checked first, in the
    // order t, x, y (messages and the question go through messageSink()): trimmed, each must be a name (letters, digits, "_"), not in any list
    // and not another switched-on coordinate's; a refused one shows its box's text and
    // "? (Parameter t)" (x, y) and nothing is stored. A switch of x or y that differs from
    // the document asks first, when the figure, the mesh or the figure's undo history
    // holds anything ("Warning", Yes/No): No stores nothing (Declined, the user goes back
    // to the dialog with every edit), Yes empties the figure, the mesh and the figure's
    // undo history. Then the symbols,
    // input rows, graphs and coordinates are stored and the document is marked changed at
    // level 2.
    SymbolOkResult apply(Document& doc, FigureUndo& figureUndo);

private:
    std::array<std::vector<std::string>, kSymbolCategories> lists_;
    std::array<bool, kCoordinates> switches_{};
    std::array<std::string, kCoordinates> coordNames_;
    std::vector<std::string> inputKeys_;  // InputName: the input names at opening, as keys
    SymbolDrag drag_;
};

// The question asked before a switch of x or y empties the figure.
inline constexpr const char* kSwitchCoordinateQuestion =
    "Switching the x or y coordinate on or off deletes the domain and the mesh. Do you want to go on?";

}  // namespace quav
