// A straight transcription of the two refinements on the plain-scan kernel of
// reference_mesher.h: "the first triangle of a point" by scanning CT from 0, a removed
// point renamed by scanning every triangle, and the long-edge splitting as a sweep that
// starts again at grid point 0 after every split. With the job's guards against an endless
// splitting phase (an edge is split once, a refused point is passed over until its
// neighbours change, a cap on the number of splits) it is the oracle the indexed
// refinements must equal.
#pragma once

#include <vector>

#include "common/document.h"
#include "reference_mesher.h"

namespace quav::reference {

double getNeighborhood(const Document& doc, int index, std::vector<int>& points, std::vector<int>& triangles);
double correctInnerPoint(Document& doc, State& st, int index);
// Both refine the mesh in `doc` (a rough mesh whose ordered list and spacing are in `st`).
void smallMesh_type1(Document& doc, State& st);
void smallMesh_type2(Document& doc, State& st);

}  // namespace quav::reference
