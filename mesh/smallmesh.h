// The two refinements of the rough mesh, run by the mesh job between the rough mesh and
// the neighbour lists.
//
// Type 1 (near-equilateral triangles of one size). The rough mesh's points lie on the
// boundary (and at the user's fixed points); type 1 offers the kernel a staggered lattice
// of interior points spaced by the longest boundary spacing divmax: columns 0.866025403784
// divmax apart from the left of the figure's extent, odd columns starting half a spacing
// above its bottom, even ones a whole spacing above it. Points outside the mesh, on a
// boundary edge or on an existing point are dropped by the kernel. Then the interior
// points are smoothed and every point that only three triangles surround is removed.
// Progress: caption "insert grid point", after each column trunc((x - xmin) 86 /
// (xmax - xmin) + 4); caption "correct grid point", 90 + pass / 2 after each smoothing pass
// that does not end it; 95 at the end.
//
// Type 2 (graded from the boundary inwards).
// 1. Boundary cells, caption "Create boundary cell": on every sub-edge of a segment but
//    its first and its last, the apexes of the two equilateral triangles standing on it
//    are offered as fixed points (kind 3); the kernel keeps those inside the mesh.
//    Position trunc(41 k / n + 4) after segment k of n.
// 2. Long-edge splitting, caption "insert grid point": an interior or fixed point whose
//    farthest neighbour is more than twice as far as its nearest, and more than 2 divmin
//    away, qualifies (but see the guards below); the lowest-numbered qualifying point gets
//    a new interior point halfway to its farthest neighbour (the first in ring order on a
//    tie), the last grid point takes one smoothing step, and the search starts again.
//    A point whose halfway point would encroach on a boundary sub-edge (lie strictly
//    inside the circle whose diameter is the sub-edge, encroach.h) does not qualify. Left
//    to themselves, splits halve again and again towards the end point of a long undivided
//    side, each new point nearer the side than the last, until the points lie within the
//    coincidence tolerance of the side and the triangles against it have no area; a point
//    kept out of those circles stays about as far from the side as from its nearest
//    boundary point. The quality pass (quality.h) then finishes the mesh near such sides.
//    Restarting a sweep over all points after every split costs O(N) per split. Instead
//    the qualifying points are kept in an ordered set: a point's qualification depends
//    only on its neighbour ring and the positions on it, so after a split only the points
//    whose ring triangles the kernel made or rewrote (MeshContext::ringChanges), and the
//    neighbours of a point that moved, are examined again. The lowest member of the set
//    is exactly the point the restarted sweep would find, so the splits and their order
//    are those of the sweep, at O(log N + affected points) per split.
//    Guards against a phase that does not end:
//    - An edge is split once. The new point's smoothing step can carry it off the edge it
//      was put on, and the flips that follow can bring the edge back; splitting it again
//      would pile point upon point at the same place (each new one smoothed to nearly
//      where the last one went) until the kernel refused them as coincident, leaving
//      triangles without area. When a point's farthest neighbour is across an edge split
//      before, the point does not qualify.
//    - A point whose split the kernel refuses leaves the set until a triangle around it
//      is made or rewritten.
//    - The phase stops after a number of splits far beyond what the domain's area at
//      spacing divmin can hold.
//    Position: trunc(45 i / N + 45) after splitting point i of N points, when greater than
//    the position shown; 90 (when greater) at the end.
// 3. Smoothing, caption "correct grid point": trunc(7 pass / 10 + 90) after each pass
//    that does not end it.
// 4. Removal of points with three triangles as in type 1; position 90 at the end.
//
// Both read the cancel flag between their steps and return Cancelled at once when it is
// set, leaving the mesh as far as it was built (the job discards it). Each is one phase:
// a kernel failure inside is caught at its edge, the mesh is emptied and the reason shown
// (failMeshPhase).
#pragma once

#include "common/document.h"
#include "mesh/context.h"
#include "mesh/roughmesh.h"

namespace quav {

// The column spacing of an equilateral lattice of side 1 (type 1's columns, type 2's
// boundary cells), as the 12-digit literal the refinements use, not sqrt(3) / 2 to full
// precision.
inline constexpr double kLatticeColumn = 0.866025403784;

MeshOutcome smallMesh_type1(Document& doc, MeshContext& mc);
MeshOutcome smallMesh_type2(Document& doc, MeshContext& mc);

}  // namespace quav
