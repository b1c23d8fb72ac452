// Boundary recovery: forcing a boundary sub-edge a-b into the triangulation.
//
// The rough mesh inserts the boundary points of a segment one by one and, after each,
// forces the sub-edge from the previous point to the new one. When a-b is already an edge
// of the mesh, only the two triangles' boundary slots are written. Otherwise the triangles
// that a-b crosses form a channel from b to a: they are removed, and the two cavity
// outlines on either side of a-b (polyg[0] and polyg[1], each running from b along its side
// of the channel to a and back to b) are triangulated anew by ear cutting. The two
// triangles that meet at the new edge are linked, Lawson flips restore the empty-circle
// property around the new triangles (the new edge carries its segment, so it is never
// flipped), and the slots are written.
//
// Invariants of the cavity outlines: every entry holds the outside of the outline edge that
// ends at its vertex (triangle, apex, slot), and the last entry, b, holds the new edge a-b
// with no outside triangle and the segment in its slot. With dir = +1, outline 0 (the side
// to the right of the direction b->a) runs counter-clockwise and its triangles carry the
// orientation flag -1; outline 1 runs clockwise and its triangles carry +1. Every triangle
// made here has marker 9.
//
// Ear cutting makes an ear only of a strictly convex corner whose triangle holds no other
// outline vertex (inside or on its sides), so the new triangles never overlap and never
// have zero area; an outline with no such ear fails the job instead of looping. The walk
// around b and the walk along the channel are bounded by the size of the mesh; passing the
// bound, or a grid point lying exactly on a-b, fails the job (MeshFailure).
//
// Complexity: O(degree of b + channel length + k^2) for a cavity of k vertices.
#pragma once

#include <vector>

#include "common/document.h"
#include "mesh/context.h"

namespace quav {

enum class ForceResult {
    Marked,    // a-b is an edge of the mesh and carries the segment
    NoChange,  // the walk around b met the mesh's border (or a = b): nothing changed
    NotFound,  // the new edge could not be found afterwards ("This is never happened.")
};

// Forces the sub-edge between the grid points a (previous) and b (new) into the mesh as a
// boundary edge of segment `segment` (index in S). dir (+1 or -1) only chooses which
// cavity outline is number 0; the rough mesh passes +1. Shows "This is never happened."
// through the message sink when the re-triangulated edge cannot be found.
ForceResult forceBoundary(Document& doc, MeshContext& mc, int a, int b, int dir, int segment);

// Deletes the triangles in `crossed` and triangulates the two outlines in mc.polyg, then
// links the two triangles at a-b and flips.
void dividePolygon(Document& doc, MeshContext& mc, std::vector<int> crossed, int a, int b, int dir);

// Links the two lowest-numbered triangles that have both a and b as vertices across
// their common edge. MeshFailure when fewer than two exist.
void setAgainstTriangle(Document& doc, MeshContext& mc, int a, int b);

}  // namespace quav
