// A straight transcription of the mesher's rules with their plain scans: point location
// over all of GP and CT, "the first triangle" by scanning CT from 0, the ordered triangle
// list as a sorted array kept by bisection, and the inside test of every triangle by
// enclosePath. It shares no code with the indexed mesher beyond the figure's predicates
// and enclosePath, and serves as the oracle of the differential tests: on the same figure
// both must produce the same GP, CT, Integ1 and ordered list.
#pragma once

#include <array>
#include <vector>

#include "common/document.h"
#include "mesh/context.h"

namespace quav::reference {

struct State {
    std::vector<int> DisCTidx;
    std::vector<int> Tstack;
    std::array<std::vector<RPoly>, 2> polyg;
    std::vector<int> FixP;
    double divmax = 0.0;
    double divmin = 1e35;
};

struct Location {
    int code = -1, tri = -1, nbr = -1, opp = -1, apex = -1;
};

Location WhereIsThisPt(const Document& doc, double x, double y);
// 0 inserted, 1 not; `point` as InsertResult::point.
int MeshInsertPoint(Document& doc, State& st, double x, double y, int source, int kind, int attribute,
                    int* point = nullptr);
void deleteTriangle(Document& doc, State& st, int t);
int forceBoundary(Document& doc, State& st, int a, int b, int dir, int segment);  // ForceResult as int
// Returns false when the build failed (a MeshFailure inside); the mesh is then as it stopped.
bool roughMesh(Document& doc, State& st);

// Building blocks for the refinements' transcription (reference_refine.h).
void keyTriangle(Document& doc, State& st, int t);     // getMaxAngle, and enter when listed
void unlistTriangle(Document& doc, State& st, int t);  // take out when listed
void pushTstack(Document& doc, State& st, int t);
void flipFromStack(Document& doc, State& st);          // swapTriangle
void linkTriangle(Document& doc, int t);               // linkNextTriangle

}  // namespace quav::reference
