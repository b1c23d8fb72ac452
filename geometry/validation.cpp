/*
 * Checks proposed edits against the figure's rules and joins point groups once a new segment is in
 * place. PointTotalCheck moves a point on trial and passes each of its segments to
 * SegmentTotalCheck, which compares one segment with every point and segment. beingMoved tells the
 * checks what to pass over while a move is under way.
 */
#include "geometry/validation.h"

#include "common/messagesink.h"
#include "geometry/outlines.h"
#include "geometry/predicates.h"
#include "geometry/selection.h"
#include "platform/numfmt.h"

#include <cmath>

namespace quav {

namespace {

bool beingMoved(const RPoint& p) { return p.selected && p.mark == -2; }

}  // namespace

bool SegmentTotalCheck(const Document& doc, const RSegment& seg, int self)
{
    for (std::size_t i = 0; i < doc.P.size(); ++i) {
        const RPoint& p = doc.P[i];
        // Points are compared by index, not by position, so the segment's own ends, which always
        // lie on it, are not counted.
        if (int(i) == seg.start || int(i) == seg.end || beingMoved(p)) continue;
        if (isOnSegment(doc, seg, p.x, p.y)) {
            messageSink().message(kPointOnSegmentMessage);
            return false;
        }
    }
    for (std::size_t j = 0; j < doc.S.size(); ++j) {
        const RSegment& other = doc.S[j];
        if (int(j) == self || beingMoved(doc.P[other.start]) || beingMoved(doc.P[other.end])) continue;
        if (isCrossingSegment(doc, seg, other)) {
            messageSink().message(kCrossingMessage);
            return false;
        }
    }
    return true;
}

bool PointTotalCheck(Document& doc, double x, double y, int pt, bool flip)
{
    if (existingPt(doc, x, y, pt)) {
        messageSink().message("There is a POINT at the coordinates.");
        return false;
    }
    for (const RSegment& s : doc.S) {
        // This test looks only at the selected flag, not at mark -2, so a segment with a selected
        // end is passed over even after that end has been placed.
        if (doc.P[s.start].selected || doc.P[s.end].selected) continue;
        if (isOnSegment(doc, s, x, y)) {
            messageSink().message("The Point is on the Segment.");
            return false;
        }
    }
    RPoint& p = doc.P[pt];
    const double oldX = p.x, oldY = p.y;
    p.x = x;
    p.y = y;
    // With mark -1 the point no longer counts as being moved, so later checks for other points
    // compare against it at its new position.
    p.mark = -1;
    for (int e : p.segs) {
        RSegment& s = doc.S[e];
        const int other = s.start == pt ? s.end : s.start;
        if (beingMoved(doc.P[other])) continue;
        if (flip && s.selected) s.radius = -s.radius;
        if (!SegmentTotalCheck(doc, s, e)) {
            doc.P[pt].x = oldX;
            doc.P[pt].y = oldY;
            return false;
        }
    }
    return true;
}

bool HandlesAreNumbers(const Document& doc, const std::vector<int>& points)
{
    for (const int pt : points) {
        for (const int e : doc.P[pt].segs) {
            const RSegment& s = doc.S[e];
            const RPoint& a = doc.P[s.start];
            const RPoint& b = doc.P[s.end];
            double hx = 0.0, hy = 0.0;
            segmentHandle(a.x, a.y, b.x, b.y, s.radius, hx, hy);
            if (std::isfinite(hx) && std::isfinite(hy)) continue;
            messageSink().message("The points cannot be moved so: the segment of radius " +
                                  platform::format("%.6g", s.radius) +
                                  " at them would have its handle beyond the largest number.");
            return false;
        }
    }
    return true;
}

bool NewConnection(Document& doc, int p1, int p2, int region)
{
    const int g1 = doc.P[p1].group;
    const int g2 = doc.P[p2].group;
    if (g1 == g2) {
        deselect(doc, false, 7);
        return createOutline(doc, int(doc.S.size()) - 1, region);
    }
    // Example: nGroup 4, g1 = 3, g2 = 1. Group 1's points become 3, then every point of the
    // highest group 3 becomes 1, leaving groups 0 to 2. When g2 is itself the highest, the second
    // pass finds nothing and only the count shrinks.
    for (RPoint& p : doc.P)
        if (p.group == g2) p.group = g1;
    const int highest = doc.nGroup - 1;
    for (RPoint& p : doc.P)
        if (p.group == highest) p.group = g2;
    --doc.nGroup;
    return true;
}

}  // namespace quav
