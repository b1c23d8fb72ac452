/*
 * Reads the find region dialog's bounds and applies the range to the selection flags of outlines,
 * segments and points through one template. Reset first clears the selection with deselect, then
 * adds the range exactly as OR does.
 */
#include "workbench/findregion.h"

#include "geometry/selection.h"
#include "platform/commatext.h"
#include "platform/numfmt.h"

namespace quav {

namespace {

std::optional<int> bound(const std::string& text, int open)
{
    // A lone "*" stands for the open bound passed in; any other text must parse as an integer.
    if (platform::trimBlanks(text) == "*") return open;
    return platform::parseInt(text);
}

// AND only clears selected objects outside lo..hi, while OR and Reset only select unselected
// objects inside it. E.g. with lo 2 and hi 4, a selected region-5 object stays selected under OR
// and is cleared under AND.
template <typename Object>
void combine(std::vector<Object>& objects, RegionCombine how, int lo, int hi)
{
    for (Object& o : objects) {
        const bool inRange = lo <= o.region && o.region <= hi;
        if (how == RegionCombine::And) {
            if (o.selected && !inRange) o.selected = 0;
        } else if (!o.selected && inRange) {
            o.selected = 1;
        }
    }
}

}  // namespace

std::optional<std::pair<int, int>> regionBounds(const FindRegionFields& f)
{
    const std::optional<int> lo = bound(f.lower, -999999999);
    const std::optional<int> hi = bound(f.upper, 999999999);
    if (!lo || !hi) return std::nullopt;
    return std::pair{*lo, *hi};
}

bool applyFindRegion(Document& doc, bool meshView, const FindRegionFields& f)
{
    // Both bounds are read before anything is cleared, so an unreadable bound leaves the selection
    // intact.
    const auto bounds = regionBounds(f);
    if (!bounds) return false;
    if (f.combine == RegionCombine::Reset) deselect(doc, meshView, 7);
    combine(doc.O, f.combine, bounds->first, bounds->second);
    combine(doc.S, f.combine, bounds->first, bounds->second);
    combine(doc.P, f.combine, bounds->first, bounds->second);
    return true;
}

}  // namespace quav
