// A lower bound of the grid points the mesh job will hold, found before any work, so that
// a figure whose mesh would pass the grid-point limit is refused at once (with the message
// the limit gives during the work) instead of after minutes of work.
//
// The job refuses a mesh when it would hold more than MeshContext::gridPointLimit grid
// points at once, the three enclosing corners included, wherever in the job that happens.
// The estimate counts only points the job is certain to hold at one moment, so it never
// refuses a figure whose mesh stays within the limit:
//
// 1. The enclosing corners: 3.
// 2. Boundary points. The rough mesh inserts the division points of every segment in S
//    order. An inner division point is refused only when it lies within GridEpsilon of a
//    grid point already there or of a boundary sub-edge already forced, or outside the
//    enclosing triangle (never). The points and sub-edges of its own segment lie behind
//    it along the segment (CheckPath keeps consecutive division points kFinestSpacing
//    tolerances apart, and an arc sweeps at most half a turn, so a chord never has a later
//    point over it), and those of any other segment lie in that segment's box. So an inner
//    division point farther than 2 GridEpsilon from the box of every other segment and
//    from the enclosing corners becomes a grid point. End points are not counted.
// 3. Lattice points, for refinement type 1 (MESHTYPE 1, or automatic with divmin / divmax
//    clearly above 0.5; too near the choice, nothing is counted). Type 1 offers the kernel
//    a staggered lattice over the figure's box, spaced by divmax; the estimate takes the
//    same spacing (boundarySpacing) and the same box and walks the same columns and rows
//    with the same additions, so its lattice is the mesher's to the last bit. The rough
//    mesh's triangles cover the domain exactly (every boundary sub-edge is a mesh edge),
//    so a lattice point inside the domain (an odd number of the paths' chords crossed
//    below it on its column) that lies farther than 2 GridEpsilon from every chord of every
//    segment is neither outside the mesh, nor on a boundary edge, nor on a boundary point;
//    lattice points lie divmax apart, far more than the tolerance; so the kernel inserts
//    it. (It refuses a split that would make a triangle without area, which for a point
//    farther than GridEpsilon from the edges of the triangle holding it asks for that
//    triangle to be almost without area itself; a rough mesh holding one inside the domain
//    fails the job's soundness check anyway.) A fixed point takes the place of at most one
//    lattice point. All of these points are there at once: after the lattice, before the
//    smoothing and the removal of points.
// Type 2 grades its points by rules that boundary and area do not bound from below, and
// the quality pass adds what it must; neither is counted: such a mesh is still refused
// when it passes the limit during the work.
//
// Cost: one pass over the division points (CheckPath bounds their number by the limit),
// the segments' boxes paired by a sweep over x, and per lattice column the few chords that
// reach it: a square of 3,000 divisions a side (a lattice of 10 million points) takes
// milliseconds.
#pragma once

#include <cstddef>

#include "common/document.h"
#include "mesh/context.h"
#include "mesh/roughmesh.h"

namespace quav {

struct GridPointEstimate {
    std::size_t corners = 3;
    std::size_t boundary = 0;  // inner division points certain to be inserted
    std::size_t lattice = 0;   // type 1 lattice points certain to be inserted, fixed points taken off
    std::size_t total() const { return corners + boundary + lattice; }
};

// The lower bound for the figure of `doc` (CheckPath done: doc.path and mc.FixP set), whose
// spacing bounds are `spacing` (boundarySpacing(doc)). Reads doc.g.MESHTYPE and
// doc.GridEpsilon; changes nothing.
GridPointEstimate estimateGridPoints(const Document& doc, const MeshContext& mc, const SpacingBounds& spacing);

}  // namespace quav
