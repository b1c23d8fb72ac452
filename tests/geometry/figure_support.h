// Small helpers shared by the figure tests: segments completed as the editor does and
// exact comparison of two figures, beside the kit's raw builders and recording sink.
#pragma once

#include <string>
#include <vector>

#include "common/document.h"
#include "geometry/predicates.h"
#include "geometry/validation.h"
#include "tests/support/figure.h"
#include "tests/support/recordingsink.h"

namespace quav::testing {

// Appends a segment as the segment dialog does (no checks) and completes it.
inline int connect(Document& doc, int a, int b, int region = 0, double radius = 0.0, int division = 1)
{
    const int s = addSegment(doc, a, b, {.division = division, .radius = radius});
    NewConnection(doc, a, b, region);
    return s;
}

inline bool samePoint(const RPoint& a, const RPoint& b)
{
    return a.x == b.x && a.y == b.y && a.segs == b.segs && a.region == b.region && a.group == b.group &&
           a.mark == b.mark && a.selected == b.selected && a.excluded == b.excluded;
}

inline bool sameSegment(const RSegment& a, const RSegment& b)
{
    return a.radius == b.radius && a.start == b.start && a.end == b.end && a.type == b.type &&
           a.division == b.division && a.region == b.region && a.mark == b.mark && a.hx == b.hx &&
           a.hy == b.hy && a.bias == b.bias && a.selected == b.selected && a.excluded == b.excluded &&
           a.tag == b.tag;
}

inline bool sameOutline(const ROutline& a, const ROutline& b)
{
    return a.x == b.x && a.y == b.y && a.area == b.area && a.region == b.region &&
           a.selected == b.selected && a.excluded == b.excluded && a.segs == b.segs && a.label == b.label;
}

template <class T, class Eq>
bool sameList(const std::vector<T>& a, const std::vector<T>& b, Eq eq)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!eq(a[i], b[i])) return false;
    return true;
}

// The figure as the undo ring sees it: P, S, O, path and nGroup, every field.
inline bool sameFigure(const Document& a, const Document& b)
{
    if (a.nGroup != b.nGroup || a.path.size() != b.path.size()) return false;
    for (std::size_t i = 0; i < a.path.size(); ++i)
        if (a.path[i].unused != b.path[i].unused || a.path[i].segs != b.path[i].segs) return false;
    return sameList(a.P, b.P, samePoint) && sameList(a.S, b.S, sameSegment) && sameList(a.O, b.O, sameOutline);
}

}  // namespace quav::testing
