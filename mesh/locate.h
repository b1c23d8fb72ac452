// Point location inside the mesher: the shared side tests, and the exact placing of a
// point that the kernel's insertion falls back to.
//
// WhereIsThisPt and its companions are declared in kernel.h; this header is for the
// mesher's own files.
#pragma once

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

// Where (x, y) lies by its exact position rather than by the location rule's tolerance:
// the lowest-index triangle that holds it strictly inside (code 0), else the lowest-index
// one that has it exactly on an open edge (code 2 or -2, fields as in WhereIsThisPt), else
// code -1. `seed` is a triangle near the point (-1: none known).
PointLocation exactPlace(const Document& doc, MeshContext& mc, double x, double y, int seed);

}  // namespace quav::mesh_detail
