// What the two refinements share: the ring of triangles around a grid point, the smoothing
// step that moves an interior point to the area-weighted centre of its ring, the removal
// of points that only three triangles surround, and the box the refinements size their
// work by.
//
// The neighbourhood of a grid point p is the ring of its neighbour points q0 .. q(n-1),
// in the order in which they surround p, and the ring triangles t0 .. t(n-1), t_k holding
// p, q(k-1) and q_k (t0 holds q(n-1) and q0). It is walked from the lowest-numbered
// triangle T that has p, starting across the edge of T after p's corner, so it turns in
// the sense of T's vertex order and ends with T itself. Only interior (kind 1) and fixed
// (kind 3) points have a neighbourhood; a ring that meets the border of the mesh (a
// missing neighbour) is an inconsistency and fails the job.
//
// Finding T is the fan walk of the search index (O(degree)), not a scan of CT, and the
// removal renames the moved last grid point through its fan, so one smoothing step or
// one removal costs O(degree) plus the flips it causes.
//
// The smoothing stop test compares the largest squared move of a pass with the square of
// its tolerance (1e-5 of the figure's larger extent), so whether smoothing goes on does
// not depend on the units the figure is drawn in. A move is refused, and the point stays,
// when the candidate would turn over a ring triangle or leave one without area (a corner
// within GridEpsilon of the line through the other two, mesh_detail::hasArea): moved so, a
// point of a finely graded mesh gave the kernel flat triangles to split and flip across.
#pragma once

#include <functional>
#include <vector>

#include "common/document.h"
#include "mesh/context.h"
#include "mesh/roughmesh.h"

namespace quav {

// The extent of the whole figure: its points and the division points of its arcs (the
// outermost points the mesh's boundary passes through). The refinements lay their lattice
// and size their tolerances by it, whatever part of the figure a view shows.
struct ExtentBox {
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    double width() const { return xmax - xmin; }
    double height() const { return ymax - ymin; }
};
ExtentBox figureExtent(const Document& doc);

// Fills the neighbourhood of grid point `index` (both lists emptied first) and returns the
// shortest distance from the point to a neighbour point; 0 with both lists empty when the
// point is neither interior nor fixed. MeshFailure when the ring is open or runs on past
// the size of the mesh.
double getNeighborhood(const Document& doc, MeshContext& mc, int index, std::vector<int>& points,
                       std::vector<int>& triangles);

// 1 when the grid points a, b, c turn clockwise, -1 when they turn anticlockwise or lie
// on one line.
int getDirection(const Document& doc, int a, int b, int c);

// Removes grid point `index` by moving the last grid point into its slot; every triangle
// vertex and apex naming the last point is renamed. Precondition: no triangle has `index`
// (callers delete them first). Other points' neighbour lists are not renumbered.
void deleteGridPoint(Document& doc, MeshContext& mc, int index);

// 1 when a point surrounded by the ring `points` may move to (x, y): for q = (x, y) the
// products cross(p(k-1) - q, p_k - q) x cross(p(n-1) - q, p0 - q), k = 1 .. n-1, are none of
// them negative (zero products are accepted; fewer than two points always are), else 0.
int checkCorrectPoint(const Document& doc, const std::vector<int>& points, double x, double y);

// One smoothing step of grid point `index`: an interior point moves to the area-weighted
// mean of its ring triangles' centroids, its ring triangles are keyed again and flips
// restore the empty-circle property. Returns the squared distance moved; 0 when the point
// is not interior, its ring has no area, checkCorrectPoint refuses the candidate, or the
// candidate would leave a ring triangle without area or turned over.
double correctInnerPoint(Document& doc, MeshContext& mc, int index);

// The smoothing passes: caption "correct grid point", at most 10 passes of
// correctInnerPoint over every grid point, ending when a pass's largest squared move is
// below (1e-5 x the box's larger extent)^2; after a pass that does not end it, the
// position becomes positionAfter(pass). Cancelled when the flag is set after a step.
MeshStatus smoothGridPoints(Document& doc, MeshContext& mc, const ExtentBox& box,
                            const std::function<int(int pass)>& positionAfter);

// Removes, in one sweep from grid point 0 upwards, every interior or generated fixed point
// that exactly three triangles surround, merging them into one (marker 9), unless that one
// would have no area. A point the user placed (source >= 0) is never removed. The point that moves into a freed slot is not
// examined in that sweep. Cancelled when the flag is set after a removal.
MeshStatus removeThreeTrianglePoints(Document& doc, MeshContext& mc);

}  // namespace quav
