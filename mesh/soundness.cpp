/*
 * Checks a finished mesh and returns the message for the first fault found, or an empty string.
 * First, every figure point with segments must be the source of some grid point. Next, every
 * triangle must avoid grid points 0 to 2, turn the way its orient flag says, and have area. Last,
 * when GridEpsilon is positive, no grid point from index 3 on may lie on a boundary sub-edge that
 * does not end at it. Sub-edges near each point are found through SubEdgeIndex.
 */
#include "mesh/soundness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "geometry/predicates.h"
#include "mesh/encroach.h"
#include "mesh/locate.h"

namespace quav {

namespace {

std::string at(double x, double y)
{
    char text[96];
    // The %.6g format keeps each coordinate short, and 96 bytes hold two of them.
    std::snprintf(text, sizeof text, "(%.6g, %.6g)", x, y);
    return text;
}

}  // namespace

std::string meshSoundnessFault(const Document& doc)
{
    const double eps = doc.GridEpsilon;
    std::vector<char> standsOn(doc.P.size(), 0);
    for (const RGridPoint& p : doc.GP)
        if (p.source >= 0 && p.source < static_cast<int>(doc.P.size())) standsOn[p.source] = 1;
    for (std::size_t i = 0; i < doc.P.size(); ++i)
        if (!doc.P[i].segs.empty() && !standsOn[i])
            return "Point " + std::to_string(i) +
                   " lies within the coincidence tolerance of another point or of a segment it does not end on; "
                   "it cannot be meshed.";
    for (const RCellTriangle& t : doc.CT) {
        if (t.v[0] < 3 || t.v[1] < 3 || t.v[2] < 3) {
            const RGridPoint& a = doc.GP[t.v[0]];
            return "The boundary of the figure could not be closed near " + at(a.x, a.y) +
                   "; check the points and segments there.";
        }
        const RGridPoint& a = doc.GP[t.v[0]];
        const RGridPoint& b = doc.GP[t.v[1]];
        const RGridPoint& c = doc.GP[t.v[2]];
        const double area2 = mesh_detail::orient(a, b, c);
        // Orient flag 1 expects a negative signed area and any other flag a positive one. For
        // example, area2 = -3 with orient 1 passes, while a zero area always fails.
        const bool turnsRight = (area2 < 0.0) == (t.orient == 1) && area2 != 0.0;
        if (!turnsRight || !mesh_detail::hasArea(doc, a, b, c))
            return "The mesh would hold a triangle without area near " + at((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0) +
                   "; change the divisions of the segments there.";
    }
    // A GridEpsilon that is zero, negative or NaN skips the on-segment check.
    if (!(eps > 0.0)) return {};
    SubEdgeIndex subEdges;
    subEdges.build(doc);
    for (int i = 3; i < static_cast<int>(doc.GP.size()); ++i) {
        const RGridPoint& p = doc.GP[i];
        int onSegment = -1;
        subEdges.forEdgesNear(p.x, p.y, eps, [&](const SubEdgeIndex::Edge& e) {
            // Once one segment is found the remaining edges are ignored; edges ending at point i
            // are never counted.
            if (onSegment >= 0 || e.a == i || e.b == i) return;
            const RGridPoint& a = doc.GP[e.a];
            const RGridPoint& b = doc.GP[e.b];
            if (isOnSimpleLine(doc, p.x, p.y, a.x, a.y, b.x, b.y)) onSegment = e.seg;
        });
        if (onSegment >= 0)
            return "A grid point at " + at(p.x, p.y) + " would lie on segment " + std::to_string(onSegment) +
                   " without being one of its points; change the divisions of the segments there.";
    }
    return {};
}

}  // namespace quav
