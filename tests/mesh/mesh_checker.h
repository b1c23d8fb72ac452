// Self-check of a mesh: every invariant that the mesh records promise, as a list of
// readable faults (empty when the mesh is sound).
#pragma once

#include <string>
#include <vector>

#include "common/document.h"
#include "mesh/context.h"

namespace quav::testing {

struct CheckOptions {
    bool clipped = true;            // outer triangles removed: no triangle uses grid points 0..2
    bool boundaryEdges = true;      // every segment's sub-edges are edges carrying the segment
    bool delaunay = true;           // inner edges are locally Delaunay (within the flip margin)
    bool insideDomain = true;       // every centroid lies inside the domain (enclosePath odd)
    bool everyPointUsed = true;     // every grid point (but the corners, when clipped) is in a triangle
};

// Checks indices, link symmetry, the orientation flags against the geometry, positive
// areas, the Euler characteristic of the triangle set, use of every grid point, the
// ordered list (when mc is given) and the options' properties.
std::vector<std::string> checkMesh(const Document& doc, const MeshContext* mc, const CheckOptions& options);

}  // namespace quav::testing
