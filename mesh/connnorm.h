// The last two steps of the mesh job: every grid point's ordered neighbour list and, on
// the boundary, its outward normal (SetConnNorm); the area integration tables, one per
// outline label (SetInteg2Grid).
//
// Neighbour lists. From the lowest-numbered triangle T around a point, the walk turns
// clockwise (the mesh is not consistently oriented, so T's orientation flag picks the
// first neighbour and the first edge to cross). An interior point's ring closes: its list
// runs clockwise and its normal is (0, 0). A walk that meets the border of the mesh has
// found a boundary point: the last neighbour B1 gives the edge normal nA (i -> B1 turned
// clockwise, out of the mesh); the list then restarts at B1 and runs anticlockwise to the
// other border neighbour B2, whose edge normal nB is i -> B2 turned anticlockwise; the
// normal is (nA + nB) / |nA + nB|. A point where two fans of triangles touch gets the
// neighbours and normal of the fan that holds its lowest-numbered triangle. A cusp whose
// edge normals cancel (nA + nB = 0) has no direction; its normal is left (0, 0).
// Each point costs O(degree): T comes from the search index's fan walk.
//
// Area tables. Each triangle goes to the table named by the label of the innermost outline
// around its centroid, the one of smallest absolute area (innermostOutline), as every other
// region lookup does. Labels that differ only in letter case name one table, which keeps
// the spelling met first; a blank label makes no table, and a triangle inside no outline
// goes to no table.
#pragma once

#include <string>

#include "common/document.h"
#include "mesh/context.h"

namespace quav {

// Rewrites nx, ny and nbrs of every grid point (the first three get (0, 0) and empty
// lists). MeshFailure when a grid point from index 3 on is in no triangle.
void SetConnNorm(Document& doc, MeshContext& mc);

// Rebuilds doc.Integ2 from doc.CT and doc.O.
void SetInteg2Grid(Document& doc);
// The same, taking the outline around a triangle from mc's cache where a corner of the
// triangle knows it (see MeshContext::outlineOf) and testing with mc's chains of chords.
void SetInteg2Grid(Document& doc, const MeshContext& mc);

// Appends the three vertices of triangle `triangle` to the area table named `name`
// (names compared after upper-casing both, non-ASCII letters included: utf8Upper),
// appending the table when there is none, and returns the table's index; returns `value`
// and changes nothing when `name` is empty after blanks and control characters are
// trimmed.
int AddIntegTable2(Document& doc, const std::string& name, int value, int triangle);

}  // namespace quav
