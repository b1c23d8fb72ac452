/*
 * Tests pixel positions against anchors of the figure or the mesh. Each anchor is mapped through
 * the view and compared with the pointer or with a rubber-band rectangle. findObject only reports
 * what it hits, findObjectInRange writes flags through mark, and deselect clears flags by kind. In
 * the mesh view all three handle grid points only.
 */
#include "geometry/selection.h"

#include <cstdint>

namespace quav {

namespace {

bool near(const RCoord& view, double x, double y, int X, int Y)
{
    // The pixel values are widened to 64 bits before subtracting, so the difference cannot
    // overflow however far X lies from the clamped position.
    const int64_t dx = int64_t(view.calcPX(x)) - X;
    const int64_t dy = int64_t(view.calcPY(y)) - Y;
    return dx >= -5 && dx <= 5 && dy >= -5 && dy <= 5;
}

struct Rect {
    int64_t x1, y1, x2, y2;
    bool contains(const RCoord& view, double x, double y) const
    {
        const int64_t px = view.calcPX(x), py = view.calcPY(y);
        // A value lies between two bounds, in either order, when its distances to them do not have
        // opposite signs. Example: x1 = 10, x2 = 2, px = 5 gives (-5)(-3) = 15 >= 0, inside; px =
        // 12 gives (2)(-10) = -20, outside.
        return (px - x1) * (x2 - px) >= 0 && (py - y1) * (y2 - py) >= 0;
    }
};

// Without toggle the flag becomes 1 even when already set; with toggle 0 becomes 1 and any nonzero
// value becomes 0.
void mark(uint8_t& flag, bool toggle) { flag = toggle ? !flag : 1; }

}  // namespace

void deselect(Document& doc, bool meshView, int mask)
{
    if (meshView) {
        for (RGridPoint& g : doc.GP) g.selected = 0;
        return;
    }
    if (mask & 1)
        for (RPoint& p : doc.P) p.selected = 0;
    if (mask & 2)
        for (RSegment& s : doc.S) s.selected = 0;
    if (mask & 4)
        for (ROutline& o : doc.O) o.selected = 0;
}

void findObject(const Document& doc, const RCoord& view, bool meshView, int X, int Y, int& kind, int& index)
{
    kind = NoObject;
    if (meshView) {
        for (std::size_t i = 0; i < doc.GP.size(); ++i) {
            const RGridPoint& g = doc.GP[i];
            if (g.kind == 1 && near(view, g.x, g.y, X, Y)) {
                index = int(i);
                kind = GridObject;
            }
        }
        return;
    }
    for (std::size_t i = 0; i < doc.O.size(); ++i) {
        if (near(view, doc.O[i].x, doc.O[i].y, X, Y)) {
            index = int(i);
            kind = OutlineObject;
        }
    }
    for (std::size_t i = 0; i < doc.S.size(); ++i) {
        if (near(view, doc.S[i].hx, doc.S[i].hy, X, Y)) {
            index = int(i);
            kind = SegmentObject;
        }
    }
    for (std::size_t i = 0; i < doc.P.size(); ++i) {
        if (near(view, doc.P[i].x, doc.P[i].y, X, Y)) {
            index = int(i);
            kind = PointObject;
        }
    }
}

void findObjectInRange(Document& doc, const RCoord& view, bool meshView, int x1, int y1, int x2, int y2,
                       bool toggle)
{
    const Rect r{x1, y1, x2, y2};
    if (meshView) {
        for (RGridPoint& g : doc.GP)
            if (g.kind == 1 && r.contains(view, g.x, g.y)) mark(g.selected, toggle);
        return;
    }
    for (RPoint& p : doc.P)
        if (r.contains(view, p.x, p.y)) mark(p.selected, toggle);
    for (RSegment& s : doc.S)
        if (r.contains(view, s.hx, s.hy)) mark(s.selected, toggle);
    for (ROutline& o : doc.O)
        if (r.contains(view, o.x, o.y)) mark(o.selected, toggle);
}

}  // namespace quav
