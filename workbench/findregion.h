// The find region dialog's decisions (TForm21): selecting the objects of the figure whose
// region lies in a range, combined with the current selection.
//
// Only selection flags change: no undo step, no change of the document's flags. The
// selection lists follow at the next drawing.
#pragma once

#include "common/document.h"

#include <optional>
#include <string>
#include <utility>

namespace quav {

// "Current Selection ...": "Reset" clears it first, "OR" adds the range, "AND" keeps only
// the selected objects in the range.
enum class RegionCombine { Reset, Or, And };

// The dialog's fields; they stay from one opening to the next.
struct FindRegionFields {
    RegionCombine combine = RegionCombine::Reset;
    std::string lower = "*";  // Edit1
    std::string upper = "*";  // Edit2
};

// The bounds the texts give: "*" (blanks around it allowed) is no bound (-999999999 and
// 999999999), anything else must be an integer. nullopt when a text is neither.
std::optional<std::pair<int, int>> regionBounds(const FindRegionFields& f);

// OK: applies the range to every outline, segment and point, in that order; "Reset"
// clears the selection first as deselect(7) does (`meshView`: the grid points' selection
// instead). False, with nothing changed, when a bound is not readable (the dialog stays
// open, no message).
bool applyFindRegion(Document& doc, bool meshView, const FindRegionFields& f);

}  // namespace quav
