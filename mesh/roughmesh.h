// The rough mesh: the first phase of the mesh job for a two-dimensional figure.
//
// Starting from one large triangle around the figure, it inserts the division points of
// every segment in S order, forcing each boundary sub-edge into the mesh as soon as its
// second end point is in place, inserts the isolated inner points (FixP) as fixed points,
// and removes every triangle whose centroid lies outside the domain. It records the
// longest and the shortest boundary spacing (divmax, divmin) and builds the boundary
// integration tables Integ1 from the segments' tags. The result holds only boundary and
// fixed points; the refinements add the interior ones.
//
// Shared segment end points are found again by the location test and reused, so
// consecutive segments share their grid points. A boundary point that the kernel refuses
// and that coincides with no grid point is left out: no sub-edge is forced to it, and the
// next sub-edge starts from the last point that is really in the mesh.
//
// Removing the outer triangles asks, for every triangle, whether its centroid lies inside
// an odd number of closed paths. Asked directly that costs O(boundary points) per
// triangle. When every sub-edge of every path is an edge of the mesh, the mesh edges carry
// the paths' polygons, so the winding number of each path changes by one exactly where a
// walk from triangle to triangle crosses such an edge: one breadth-first pass over the
// triangles, seeded at a triangle of the enclosing corners, gives every triangle's answer.
// A triangle so thin that rounding could decide the angle sum at its centroid (a height
// within some ulps of its coordinates, see clearOfThePaths), and every triangle of a mesh
// whose boundary is incomplete, is asked directly. The triangles removed, and the
// order in which slots are refilled, are those of the plain test in index order.
//
// Progress: caption "rough mesh"; position 4k/n after segment k of n, then 4. The cancel
// flag is polled after every point; a cancelled run returns with the arrays as far as
// they were built (the job discards them).
#pragma once

#include <string>
#include <vector>

#include "common/document.h"
#include "mesh/context.h"
#include "mesh/phase.h"

namespace quav {

// The enclosing triangle around the box of the boundary (width dx, height dy): its apex
// stands above the middle of the box, kEnclosingApexHeight dy over its bottom; its base
// corners lie kEnclosingSideReach dx beyond its sides and kEnclosingBaseDrop dy below its
// bottom. Every boundary point lies strictly inside it.
inline constexpr double kEnclosingApexHeight = 2.1;
inline constexpr double kEnclosingSideReach = 0.6;
inline constexpr double kEnclosingBaseDrop = 0.03;
// The bounds of the empty box, before the first boundary point widens it.
inline constexpr double kEmptyBoxBound = 1e30;

// The spacing bounds divmin and divmax that roughMesh records: over every segment in S
// order, the distances between consecutive division points (the last one replaced by the
// segment's end point), computed as the rough mesh computes them, without making a mesh.
// kNoSpacing and 0 for a figure without segments.
struct SpacingBounds {
    double divmin = kNoSpacing;
    double divmax = 0.0;
    int finestSegment = -1;  // the first segment whose spacing is divmin
};
SpacingBounds boundarySpacing(const Document& doc);

// Builds the rough mesh of doc's figure into doc.GP, doc.CT and doc.Integ1 (doc.Integ2 is
// emptied), using doc.path and mc.FixP as CheckPath left them. On failure the mesh and both
// integration tables are emptied, mesh_phase is set to 1 and the reason is shown through
// the message sink: a figure without width or height is refused so, and so is any state
// the kernel cannot continue from.
MeshOutcome roughMesh(Document& doc, MeshContext& mc);

// Deletes every triangle whose centroid lies inside an even number of paths, testing slot
// 0 upwards and testing a slot again after the last triangle has moved into it.
// `chains` holds, per segment of S, the grid points the rough mesh made for its division
// points from start to end (empty when some point was refused or reused); when every path
// segment's chain is complete and each of its sub-edges is a mesh edge, the triangles are
// classified in one pass (see the file comment), otherwise each is asked directly.
void removeOuterTriangle(Document& doc, MeshContext& mc, const std::vector<std::vector<int>>& chains);
// The same, asking enclosePath for every triangle.
void removeOuterTriangle(Document& doc, MeshContext& mc);

// Enters boundary grid point `point` into the boundary table named `tag` (names compared
// after upper-casing both, non-ASCII letters included: utf8Upper). chain < 0 starts a new
// chain: the table is found or appended, and a previous chain in it is closed by negating
// its last item. Returns the table's index in Integ1.
int AddIntegTable1(Document& doc, const std::string& tag, int chain, int point);

}  // namespace quav
