// The grid of a problem along one coordinate: grid points along the drawn segments, with
// the boundary division's grading, sorted along the axis in use and chained into one line
// of neighbours. No triangles, no integration tables.
//
// The axis: PARMX not 0 gives a line along x (sort key x, normal (-0.0, 1.0), the x
// component a negative zero), otherwise along y (key y, normal (-1.0, 0.0)). The first
// three grid points are placeholders at (1, 1) that never reach the job file; they take no
// part in the coincidence test, so a figure point at (1, 1) gets a grid point like any
// other. Every point, a segment's end or one of its division points, is left out when it
// lies within GridEpsilon of a grid point already made, so a shared segment end, or two
// segments drawn over each other, give one grid point per position.
//
// Sorting keeps the order of an exchange sort (for each i, every later j whose key is
// smaller is swapped into place i): with distinct keys that is the ascending order, which
// std::sort gives in O(N log N); only when some keys are equal is the exchange sort run
// itself, since its order among equal keys is part of the result.
//
// Neighbour lists by sorted position: the first point gets the next two, every inner point
// its two sides, the last point the two before it (farther first). With fewer than three
// points besides the placeholders there is no line; the lists stay empty and the caller
// rejects the grid (more than 5 entries of GP make a line).
#pragma once

#include "common/document.h"
#include "mesh/context.h"

namespace quav {

// Replaces GP with the line grid of doc's segments; empties CT, Integ1, Integ2 and the
// context's working state; sets mc.divmax and mc.divmin from the spacings along the
// segments (0 and 1e35 when there are none).
void GridFor1D(Document& doc, MeshContext& mc);

}  // namespace quav
