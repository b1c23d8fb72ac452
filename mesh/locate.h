// Point location inside the mesher: the shared side tests, and the exact placing of a
// point that the kernel's insertion falls back to.
//
// WhereIsThisPt and its companions are declared in kernel.h; this header is for the
// mesher's own files.
#pragma once

#include <algorithm>

#include "common/document.h"
#include "mesh/context.h"
#include "mesh/kernel.h"

namespace quav::mesh_detail {

inline double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// cross(b - a, c - a): positive when a, b, c turn anticlockwise, 0 when they are collinear.
inline double orient(const RGridPoint& a, const RGridPoint& b, const RGridPoint& c)
{
    return cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

inline double orientXY(const RGridPoint& a, const RGridPoint& b, double x, double y)
{
    return cross(b.x - a.x, b.y - a.y, x - a.x, y - a.y);
}

// Whether the triangle a, b, (x, y) has area in the mesher's sense: its corners turn (the
// cross product is not 0) and its smallest height, twice its area over its longest side,
// is at least GridEpsilon. A corner closer than that to the line through the other two is
// within the coincidence tolerance of the opposite side: the solver's stencils and
// elements there degenerate, so the soundness check refuses a mesh that holds such a
// triangle. Compared in squares (height^2 >= GridEpsilon^2), so no root is taken; the
// figure's size keeps the squares in range (meshrange.h). `area2` is twice the triangle's
// signed area, computed from any corner (orientXY(a, b, x, y)); `margin` scales the
// tolerance.
inline bool areaAtLeast(const Document& doc, double area2, const RGridPoint& a, const RGridPoint& b, double x,
                        double y, double margin)
{
    if (area2 == 0.0) return false;
    const double ab = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    const double bc = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y);
    const double ca = (a.x - x) * (a.x - x) + (a.y - y) * (a.y - y);
    const double eps = doc.GridEpsilon > 0.0 ? margin * doc.GridEpsilon : 0.0;
    return area2 * area2 >= eps * eps * std::max({ab, bc, ca});
}
inline bool hasArea(const Document& doc, const RGridPoint& a, const RGridPoint& b, const RGridPoint& c)
{
    return areaAtLeast(doc, orientXY(a, b, c.x, c.y), a, b, c.x, c.y, 1.0);
}

// The kernel (splits, flips), the smoothing and the merging of three triangles make no
// triangle without area: they ask for a tolerance larger by kAreaMargin, so that a
// triangle they make passes the soundness check whichever corner its area is computed
// from (the roundings differ by some 1e-16 of it).
inline constexpr double kAreaMargin = 1.0 + 1e-9;

// The area rule of a mesh (MeshContext::keepArea and sureArea2): whether it holds, and a
// square of twice the area above which a triangle of the mesh has area whatever its sides
// (0: none known), which spares the sides in the common case.
struct AreaRule {
    bool keep = false;
    double sure2 = 0.0;
};
inline AreaRule areaRule(const MeshContext& mc) { return {mc.keepArea, mc.sureArea2}; }

// True when the rule does not hold, or the triangle a, b, (x, y), twice whose signed area
// is area2, has area by the kernel's margin.
inline bool keepsAreaXY(const Document& doc, const AreaRule& rule, double area2, const RGridPoint& a,
                        const RGridPoint& b, double x, double y)
{
    if (!rule.keep) return true;
    if (rule.sure2 > 0.0 && area2 * area2 >= rule.sure2) return true;
    return areaAtLeast(doc, area2, a, b, x, y, kAreaMargin);
}
inline bool keepsArea(const Document& doc, const AreaRule& rule, const RGridPoint& a, const RGridPoint& b,
                      const RGridPoint& c)
{
    return keepsAreaXY(doc, rule, orientXY(a, b, c.x, c.y), a, b, c.x, c.y);
}

// Where (x, y) lies by its exact position rather than by the location rule's tolerance:
// the lowest-index triangle that holds it strictly inside (code 0), else the lowest-index
// one that has it exactly on an open edge (code 2 or -2, fields as in WhereIsThisPt), else
// code -1. `seed` is a triangle near the point (-1: none known).
PointLocation exactPlace(const Document& doc, MeshContext& mc, double x, double y, int seed);

}  // namespace quav::mesh_detail
