/*
 * Edits a copy of the document's four name lists and three coordinate switches and names; only
 * apply takes the document for writing. Typed or pasted text is filtered character by character
 * through nextChar and symbolCharAllowed, and names are compared through symbolKey. A drag lives
 * in drag_: startDrag records the source, the first dragOver lifts the name out of its list, and
 * endDrag puts it at the mark or back where it was. apply checks the coordinate names, may ask
 * before emptying the figure, then stores the lists, moves the input values by the keys taken at
 * construction, keeps or drops the graphs, and writes the switches last.
 */
#include "workbench/symboldefinition.h"

#include "platform/ansi.h"
#include "platform/commatext.h"
#include "workbench/windowstate.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cwctype>
#include <locale.h>

namespace quav {

namespace {

// The character classes of C.UTF-8 cover all of Unicode and do not depend on the user's
// locale, so a name is accepted alike whatever locale the program runs in.
locale_t unicodeClasses()
{
    // The locale is made once, on first use, and kept for the program's life; newlocale gives a
    // null locale when C.UTF-8 is not available, which symbolCharAllowed checks for.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8;
}

// The next character of UTF-8 `text` at `i` and its length in bytes; a byte that does not
// start a whole sequence is a character of its own with the code U+FFFD.
std::pair<char32_t, size_t> nextChar(std::string_view text, size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return {c, 1};
    // The lead byte's top bits give the length: 110xxxxx two, 1110xxxx three, 11110xxx four; a
    // continuation byte or 0xF8 and above gives 0. For "ä" (C3 A4): 0xC3 >> 5 is 6, so len is 2,
    // and cp is (0x03 << 6) | 0x24 = 0xE4.
    const size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return {0xFFFD, 1};
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) {
        const auto d = static_cast<unsigned char>(text[i + k]);
        // A bad continuation byte consumes only the lead byte, so the next byte is read again as a
        // possible start.
        if ((d & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (d & 0x3F);
    }
    return {cp, len};
}

std::string trimmed(std::string_view text)
{
    return std::string(platform::trimBlanks(text));
}

bool isName(std::string_view name)
{
    // A name is one that filtering leaves unchanged, so a single refused character rejects the
    // whole name.
    return !name.empty() && filterSymbolText(name) == name;
}

bool contains(const std::vector<std::string>& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::vector<std::string> keysOf(const std::vector<std::string>& names)
{
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& n : names) keys.push_back(symbolKey(n));
    return keys;
}

// The values of every data set rearranged for the new inputs: an input keeps its values
// while its key stays, a new one starts at 0.
void rearrangeInputRows(InputData& ncv, const std::vector<std::string>& oldKeys,
                        const std::vector<std::string>& newNames)
{
    if (newNames.empty()) return;  // the rows stay as they were
    // from[j] is the old column of new input j, or -1. With old keys {A, B, C} and new names {c,
    // d, a}, from is {2, -1, 0} and the row {1, 2, 3} becomes {3, 0, 1}.
    std::vector<int> from(newNames.size(), -1);
    for (size_t j = 0; j < newNames.size(); ++j) {
        const auto hit = std::find(oldKeys.begin(), oldKeys.end(), symbolKey(newNames[j]));
        if (hit != oldKeys.end()) from[j] = int(hit - oldKeys.begin());
    }
    for (std::vector<double>& row : ncv.rows) {
        std::vector<double> fresh(newNames.size(), 0.0);
        for (size_t j = 0; j < fresh.size(); ++j)
            if (from[j] >= 0 && size_t(from[j]) < row.size()) fresh[j] = row[size_t(from[j])];
        row = std::move(fresh);
    }
}

// Whether the graphs still fit the new names; renames the coordinate axis of type-0
// graphs on the way. An entry a check reaches but the graph does not hold has no name to
// check and passes.
bool graphsFit(std::vector<RGraphAttr>& ga, const Document& doc, const std::vector<std::string>& plotKeys,
               const std::array<std::string, kCoordinates>& newCoordNames)
{
    const auto plotted = [&plotKeys](const std::string& name) { return contains(plotKeys, symbolKey(name)); };
    for (RGraphAttr& graph : ga) {
        if (graph.number == 0) {
            for (int c = 0; c < kCoordinates; ++c) {
                // Only the first switched-on coordinate, in the order t, x, y, is looked at; its
                // axis text follows the rename only when it still equals the old name.
                const int on = c == 0 ? doc.g.PARMT : c == 1 ? doc.g.PARMX : doc.g.PARMY;
                if (on == 0) continue;
                if (graph.text == doc.coordName[size_t(c)]) graph.text = newCoordNames[size_t(c)];
                break;
            }
            // Every entry of a type-0 graph must be a variable or a sub variable still in the
            // lists.
            for (const RVaxisData& entry : graph.data)
                if (!plotted(entry.name)) return false;
            continue;
        }
        if (!graph.text.empty() && !plotted(graph.text)) return false;
        // The entries are checked in pairs 0–1 and 2–3, and a pair only when its first entry's
        // int1 is nonzero.
        for (size_t pair : {size_t(0), size_t(2)}) {
            if (graph.data.size() <= pair || graph.data[pair].int1 == 0) continue;
            for (size_t e = pair; e < pair + 2 && e < graph.data.size(); ++e)
                if (!plotted(graph.data[e].name)) return false;
        }
    }
    return true;
}

// The figure and the mesh of a layout that no longer holds.
void emptyFigureAndMesh(Document& doc, FigureUndo& figureUndo)
{
    doc.P.clear();
    doc.S.clear();
    doc.O.clear();
    doc.path.clear();
    doc.nGroup = 0;
    doc.selP.clear();
    doc.selS.clear();
    doc.selO.clear();
    doc.selG.clear();
    doc.GP.clear();
    doc.CT.clear();
    doc.Integ1.clear();
    doc.Integ2.clear();
    doc.mesh_phase = 1;
    // The undo state and the redo flag go with the figure, so no step of the old layout stays
    // reachable.
    figureUndo.reset();
    doc.CanRedo = 0;
}

bool figureHoldsAnything(const Document& doc, const FigureUndo& figureUndo)
{
    // When this is false a switch of x or y empties nothing visible, and apply does not ask.
    return !doc.P.empty() || !doc.S.empty() || !doc.O.empty() || !doc.GP.empty() || !doc.CT.empty() ||
           figureUndo.canUndo() || doc.CanRedo != 0;
}

}  // namespace

const char* symbolCategoryLabel(int category)
{
    static const char* const labels[kSymbolCategories] = {"Variable", "Sub variable", "Input", "Temporary"};
    // There is no range check: `category` must be 0 to 3.
    return labels[category];
}

std::string symbolDialogCaption(const Document& doc)
{
    return std::string("Symbol definition : ") + (doc.g.named ? doc.g.name : "Untitled");
}

bool symbolCharAllowed(char32_t c)
{
    if (c == U'_') return true;
    // ASCII is decided here, so punctuation and blanks are refused whatever the locale's classes
    // say.
    if (c < 0x80) return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    const locale_t classes = unicodeClasses();
    // Without the C.UTF-8 locale every non-ASCII character is refused.
    return classes != static_cast<locale_t>(nullptr) && iswalnum_l(wint_t(c), classes) != 0;
}

std::string filterSymbolText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto [c, len] = nextChar(text, i);
        // U+FFFD is dropped in either case, whether it came from a broken sequence or was in the
        // text.
        if (c != 0xFFFD && symbolCharAllowed(c)) out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

std::string symbolKey(std::string_view name)
{
    return platform::utf8Upper(name, false);
}

int symbolDropGap(int topIndex, int y, int rowHeight, int count)
{
    // A row height of zero or less cannot be divided by and points at the end of the list.
    if (rowHeight <= 0) return count;
    // With topIndex 5 and rowHeight 16, y = 37 gives 2.31, rounded to 2, gap 7; y = 40 gives 2.5,
    // which lround rounds away from zero to 3, gap 8.
    const int gap = topIndex + int(std::lround(double(y) / rowHeight));
    return std::clamp(gap, 0, count);
}

SymbolDefinition::SymbolDefinition(const Document& doc)
{
    for (int c = 0; c < kSymbolCategories; ++c) lists_[size_t(c)] = doc.vnam[size_t(c)];
    // apply matches the final input names against these keys, so values follow an input that moved
    // in the list.
    inputKeys_ = keysOf(lists_[InputNames]);
    const int on[kCoordinates] = {doc.g.PARMT, doc.g.PARMX, doc.g.PARMY};
    for (int c = 0; c < kCoordinates; ++c) {
        switches_[size_t(c)] = on[c] != 0;
        coordNames_[size_t(c)] = doc.coordName[size_t(c)];
    }
}

void SymbolDefinition::setCoordinate(int coordinate, bool on, std::string text)
{
    switches_[size_t(coordinate)] = on;
    coordNames_[size_t(coordinate)] = std::move(text);
}

bool SymbolDefinition::nameExists(std::string_view name) const
{
    const std::string key = symbolKey(name);
    for (const auto& names : lists_)
        for (const std::string& n : names)
            if (symbolKey(n) == key) return true;
    return false;
}

bool SymbolDefinition::add(int category, std::string_view typed)
{
    const std::string name = trimmed(typed);
    // Only blanks are trimmed here; the duplicate check covers all four lists by key.
    if (name.empty() || nameExists(name)) return false;
    lists_[size_t(category)].push_back(name);
    return true;
}

bool SymbolDefinition::remove(int category, int index)
{
    auto& names = lists_[size_t(category)];
    if (index < 0 || size_t(index) >= names.size()) return false;
    names.erase(names.begin() + index);
    return true;
}

void SymbolDefinition::startDrag(int category, int index)
{
    if (drag_.active()) {
        // `index` counts the items as shown, without the earlier drag's name.
        const bool pickedUp = !drag_.name.empty();
        // The earlier name goes back at min(orgIndex, count), as endDrag clamps it. With back = 2,
        // an item shown at index 3 without that name is at index 4 once it returns.
        const int back = std::min(drag_.orgIndex, count(drag_.src));
        const bool sameList = drag_.src == category;
        endDrag(false);
        if (pickedUp && sameList && index >= back) ++index;
    }
    drag_.name.clear();
    drag_.src = category;
    drag_.orgIndex = index;
    drag_.iy = -1;
}

bool SymbolDefinition::dragOver(int category, int gap)
{
    // A drag started on no item (a negative index) accepts nothing.
    if (!drag_.active() || drag_.orgIndex < 0) return false;
    const bool pickedUp = !drag_.name.empty();
    if (category != drag_.src && !pickedUp) return false;
    auto& names = lists_[size_t(category)];
    if (!pickedUp) {
        if (size_t(drag_.orgIndex) >= names.size()) return false;
        drag_.name = names[size_t(drag_.orgIndex)];
        // Lifting the name out makes the gaps count the list without it, as the user sees it while
        // dragging.
        names.erase(names.begin() + drag_.orgIndex);
    }
    drag_.lstix = category;
    drag_.iy = std::clamp(gap, 0, int(names.size()));
    return true;
}

void SymbolDefinition::dragOverBackground()
{
    drag_.iy = -1;
}

void SymbolDefinition::endDrag(bool onList)
{
    if (drag_.active() && !drag_.name.empty()) {
        // A drop needs a mark; released without one, the name returns to its source list at its
        // old index, clamped to the list's current length.
        if (onList && drag_.lstix >= 0 && drag_.iy >= 0) {
            auto& names = lists_[size_t(drag_.lstix)];
            names.insert(names.begin() + std::min(drag_.iy, int(names.size())), drag_.name);
        } else {
            auto& names = lists_[size_t(drag_.src)];
            names.insert(names.begin() + std::min(drag_.orgIndex, int(names.size())), drag_.name);
        }
    }
    // lstix is left as it was.
    drag_.name.clear();
    drag_.src = -1;
    drag_.orgIndex = -1;
    drag_.iy = -1;
}

SymbolOkResult SymbolDefinition::apply(Document& doc, FigureUndo& figureUndo)
{
    static const char* const parameter[kCoordinates] = {"? (Parameter t)", "? (Parameter x)", "? (Parameter y)"};
    std::array<std::string, kCoordinates> names;
    // The trimmed names are checked and stored; the untrimmed box text is what a refusal message
    // shows.
    for (int c = 0; c < kCoordinates; ++c) names[size_t(c)] = trimmed(coordNames_[size_t(c)]);
    for (int c = 0; c < kCoordinates; ++c) {
        if (!switches_[size_t(c)]) continue;
        const std::string& name = names[size_t(c)];
        bool clash = false;
        for (int other = 0; other < c; ++other)
            clash = clash || (switches_[size_t(other)] && symbolKey(names[size_t(other)]) == symbolKey(name));
        if (!isName(name) || nameExists(name) || clash) {
            messageSink().message(coordNames_[size_t(c)] + parameter[c]);
            return SymbolOkResult::Refused;
        }
    }

    // A space coordinate switched on or off: the figure of the old layout goes, if the
    // user agrees. Otherwise nothing is stored: keeping the old switch behind the user's
    // back would store the other edits against a coordinate the names were never checked
    // with (a temporary may by now carry the name of the coordinate switched off).
    const bool xSwitched = switches_[1] != (doc.g.PARMX != 0);
    // The t switch never asks and never empties the figure.
    const bool ySwitched = switches_[2] != (doc.g.PARMY != 0);
    if ((xSwitched || ySwitched) && figureHoldsAnything(doc, figureUndo) &&
        messageSink().ask(kSwitchCoordinateQuestion, "Warning", Buttons::YesNo, Answer::No) != Answer::Yes)
        return SymbolOkResult::Declined;

    doc.vnam[VariableNames] = lists_[VariableNames];
    doc.nv[0] = count(VariableNames);
    doc.vnam[SubVariableNames] = lists_[SubVariableNames];
    doc.nv[1] = count(SubVariableNames);
    // This runs before vnam is overwritten and matches by the keys taken when the dialog opened.
    rearrangeInputRows(doc.ncv, inputKeys_, lists_[InputNames]);
    doc.vnam[InputNames] = lists_[InputNames];
    doc.ncv.inputs = count(InputNames);
    doc.vnam[TemporaryNames] = lists_[TemporaryNames];
    doc.nv[2] = count(TemporaryNames);

    if (!doc.ga.empty()) {
        // Any switch that differs, t included, drops every graph.
        const bool switchesDiffer = switches_[0] != (doc.g.PARMT != 0) || switches_[1] != (doc.g.PARMX != 0) ||
                                    switches_[2] != (doc.g.PARMY != 0);
        std::vector<std::string> plotKeys = keysOf(lists_[VariableNames]);
        for (const std::string& n : lists_[SubVariableNames]) plotKeys.push_back(symbolKey(n));
        // graphsFit renames in a copy and reads doc.coordName and doc.g as they were, which is why
        // the switches and names are written only after it.
        std::vector<RGraphAttr> graphs = doc.ga;
        if (switchesDiffer || !graphsFit(graphs, doc, plotKeys, names)) doc.ga.clear();
        else doc.ga = std::move(graphs);
    }

    // Only x and y belong to the figure's layout; t alone leaves the figure and mesh.
    const bool emptyFigure = switches_[1] != (doc.g.PARMX != 0) || switches_[2] != (doc.g.PARMY != 0);
    if (emptyFigure) emptyFigureAndMesh(doc, figureUndo);
    doc.g.PARMT = switches_[0] ? 1 : 0;
    doc.g.PARMX = switches_[1] ? 1 : 0;
    doc.g.PARMY = switches_[2] ? 1 : 0;
    doc.coordName = names;
    inputKeys_.clear();
    markEquationsChanged(doc);
    return SymbolOkResult::Stored;
}

}  // namespace quav
