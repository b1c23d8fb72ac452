// The mesh job's last word on a mesh: whether the solver can use it.
//
// A mesh is refused when a point of the figure that has segments stands on no grid point
// (the kernel refused it: it lies within GridEpsilon of another point or of a segment it
// does not end on), when a triangle still uses a corner of the enclosing triangle (the
// figure's boundary did not close around the domain), when one of its triangles has no
// area to speak of (its smallest height below the coincidence tolerance GridEpsilon, or
// its corners turning against its orientation flag) or when a grid point lies within
// GridEpsilon of a boundary sub-edge that does not end at it. Either makes the solver's stencils or elements degenerate;
// the job then reports the place instead of handing on a mesh that only looks finished.
// Cost: O(triangles + points), the sub-edges found through a grid (encroach.h).
#pragma once

#include <string>

#include "common/document.h"

namespace quav {

// Empty when the mesh in doc is sound, else the message the user reads.
std::string meshSoundnessFault(const Document& doc);

}  // namespace quav
