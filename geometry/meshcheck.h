// A self-check of the mesh a document brings with it, for the places where documents come
// in (the loader and, through it, the mesh import). The mesher only ever hands on a mesh
// it has checked itself; a stored one may have been damaged or written by hand, and the
// solver would take it as it stands: an emptied neighbour list gives plausible but wrong
// values, two grid points at one place a singular matrix.
//
// What a sound stored mesh satisfies depends on the problem's space coordinates:
// - Both x and y (a triangle mesh): every index names what exists (a triangle's vertices
//   are grid points from index 3 on, never the three enclosing corners; its neighbours
//   are triangles, its boundary slots segments; a grid point's source is a figure point);
//   every triangle has area (its smallest height at least GridEpsilon) and turns as its
//   orientation flag says; an edge has at most two triangles, which lie on its two sides
//   (the triangles' links to each other, neighbour and apex, only need to name what
//   exists: after the mesher nothing but the plot reads them); every grid point from
//   index 3 on is a corner of some triangle and lists, in order, the corners of one whole
//   fan of its triangles (a closed ring, or a fan from one edge without a second triangle
//   to the other); the integration tables name grid points of the mesh, an area table
//   triangles.
// - One of them (a line grid): no triangles; at least three grid points besides the three
//   placeholders, in ascending order along the axis (x when PARMX is set, else y); each
//   lists the neighbours its place on the line gives it (the first its next two, the last
//   its two before, every other one its two sides).
// - Neither: the job never uses a mesh, so nothing is checked.
// In both kinds no two grid points (from index 3 on) lie at one place: closer than
// GridEpsilon by the coincidence rule of the predicates; along a line, closer than that on
// the axis. A mesh needs its figure: a document with grid points but no figure point is
// refused too.
//
// The check reads doc.GridEpsilon as it stands; callers set it as the view fitting does
// (updateScaleData), which is the tolerance the mesher works with.
//
// Cost: O(N log N) in the size of the mesh. Per grid point, the edges it is on are kept
// sorted by their other end, so every edge and triangle question is a binary search; the
// coincidence test sorts the points into cells of GridEpsilon and compares neighbouring
// cells only.
#pragma once

#include <string>

#include "common/document.h"

namespace quav {

// A description of the first fault of the stored mesh (GP, CT and, for a triangle mesh,
// Integ1 and Integ2), in the user's words, or an empty string when the mesh is sound or
// there is none (GP and CT empty).
std::string storedMeshFault(const Document& doc);

}  // namespace quav
