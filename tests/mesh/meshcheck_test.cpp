// The check of a stored mesh: every mesh the mesher makes passes it, and each way of
// breaking one (as a damaged or hand-edited document would) is found and named.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "figures.h"
#include "geometry/meshcheck.h"
#include "geometry/viewmapping.h"
#include "job_figures.h"
#include "mesh/meshjob.h"

namespace quav {
namespace {

// The fault as the loader finds it: GridEpsilon set by the view fitting first.
std::string checked(Document doc)
{
    // An empty string means a sound mesh, as the tests compare with ""; doc is a copy, so the
    // scale update stays local.
    RCoord view(640, 480);
    updateScaleData(doc, view);
    return storedMeshFault(doc);
}

Document meshed(Document figure)
{
    // A failed run is recorded, but the document is still returned so the test goes on.
    const MeshOutcome out = meshFigure(figure, nullptr);
    EXPECT_EQ(out.status, MeshStatus::Done) << out.message;
    return figure;
}

// A line of three points along x (or y), divided 4 and 3 times, meshed as a line grid.
Document lineGrid(bool alongX)
{
    testing::FigureBuilder f;
    // Four divisions over 0..1 and three over 1..2 give 7 sub-edges and 8 grid points after the 3
    // enclosing corners; along x, GP[3], GP[4], GP[5] sit at x = 0, 0.25, 0.5, as the damage tests
    // below expect.
    const int a = f.point(0, 0, 1), b = f.point(alongX ? 1 : 0, alongX ? 0 : 1),
              c = f.point(alongX ? 2 : 0, alongX ? 0 : 2, 2);
    f.segment(a, b, 4, 0, 0, 0);
    f.segment(b, c, 3, 0, 0, 0);
    Document doc = f.finish();
    for (RPoint& p : doc.P) p.group = 0;
    doc.nGroup = 1;
    // PARMX and PARMY turn on only the coordinate the line runs along.
    doc.g.PARMX = alongX ? 1 : 0;
    doc.g.PARMY = alongX ? 0 : 1;
    return meshed(doc);
}

// The first grid point of `kind` from index 3 on.
int firstOfKind(const Document& doc, int kind)
{
    // Indices 0..2 are the enclosing corners; on failure 3 is returned so the damage lambdas still
    // index a real point.
    for (int i = 3; i < int(doc.GP.size()); ++i)
        if (doc.GP[size_t(i)].kind == kind) return i;
    ADD_FAILURE() << "no grid point of kind " << kind;
    return 3;
}

// A triangle none of whose corners lies on the boundary.
int innerTriangle(const Document& doc)
{
    for (int t = 0; t < int(doc.CT.size()); ++t) {
        const int* v = doc.CT[size_t(t)].v;
        // Kind 2 is taken as a boundary point here.
        if (doc.GP[size_t(v[0])].kind != 2 && doc.GP[size_t(v[1])].kind != 2 && doc.GP[size_t(v[2])].kind != 2)
            return t;
    }
    ADD_FAILURE() << "no inner triangle";
    return 0;
}

// A grid point that shares no triangle with `i`.
int farFrom(const Document& doc, int i)
{
    // Searches down from the last grid point and takes the first one missing from i's list; 3 is
    // the fallback.
    for (int j = int(doc.GP.size()) - 1; j >= 3; --j) {
        const auto& l = doc.GP[size_t(i)].nbrs;
        if (j != i && std::find(l.begin(), l.end(), j) == l.end()) return j;
    }
    return 3;
}

struct Damage {
    const char* name;
    std::function<void(Document&)> apply;
    // Matched as a substring of the full fault text.
    const char* fault;  // a part of the fault the check must give
};

TEST(StoredMesh, EveryMeshTheMesherMakesIsSound)
{
    for (int meshType : {1, 2, 3})
        for (testing::NamedFigure& f : testing::jobFigures()) {
            f.doc.g.MESHTYPE = meshType;
            EXPECT_EQ(checked(meshed(f.doc)), "") << f.name << ", mesh type " << meshType;
        }
    // A fixed seed makes the 25 random figures repeat; figures the mesher cannot finish are
    // skipped, since only finished meshes are checked.
    std::mt19937 rng(20250131);
    for (int round = 0; round < 25; ++round) {
        testing::RandomFigureOptions options;
        options.maxDivision = 5;
        Document figure = testing::randomFigure(rng, options);
        if (meshFigure(figure, nullptr).status != MeshStatus::Done) continue;
        EXPECT_EQ(checked(figure), "") << "random figure " << round;
    }
    EXPECT_EQ(checked(lineGrid(true)), "");
    EXPECT_EQ(checked(lineGrid(false)), "");
    EXPECT_EQ(checked(testing::unitSquare(3)), "");  // no mesh at all
}

TEST(StoredMesh, EachDamageOfATriangleMeshIsNamed)
{
    const Document sound = meshed(testing::unitSquare(4));
    ASSERT_EQ(checked(sound), "");
    // The first kind-1 and kind-2 points from index 3 on; the damages that edit neighbour lists
    // use them.
    const int inner = firstOfKind(sound, 1), border = firstOfKind(sound, 2);
    const int inside = innerTriangle(sound);
    // Each case breaks one record of a sound meshed unit square and names part of the fault it
    // must bring. The lambdas capturing inner, border and inside use points chosen on the sound
    // mesh, which every copy shares.
    const Damage cases[] = {
        {"no triangles", [](Document& d) { d.CT.clear(); }, "grid points but no triangles"},
        {"no figure", [](Document& d) { d.P.clear(), d.S.clear(), d.O.clear(); }, "a mesh but no figure"},
        {"corner past the grid", [](Document& d) { d.CT[0].v[0] = int(d.GP.size()); },
         "has a corner that is no grid point"},
        {"corner on an enclosing point", [](Document& d) { d.CT[0].v[0] = 1; }, "has a corner that is no grid point"},
        {"corner twice", [](Document& d) { d.CT[0].v[1] = d.CT[0].v[0]; }, "has a corner twice"},
        {"apex past the grid", [](Document& d) { d.CT[0].apex[0] = -2; }, "names an apex that is no grid point"},
        {"neighbour past the triangles", [](Document& d) { d.CT[0].nbr[1] = int(d.CT.size()); },
         "names a neighbour that does not exist"},
        {"segment past the figure", [](Document& d) { d.CT[0].seg[2] = int(d.S.size()); },
         "lies on a segment that does not exist"},
        {"worst edge 3", [](Document& d) { d.CT[0].worstEdge = 3; }, "worst edge that is no edge"},
        {"orientation flag 0", [](Document& d) { d.CT[0].orient = 0; }, "orientation flag other than 1 or -1"},
        {"source past the figure", [](Document& d) { d.GP[5].source = int(d.P.size()); },
         "stands on a figure point that does not exist"},
        {"neighbour past the grid", [&](Document& d) { d.GP[size_t(inner)].nbrs.push_back(int(d.GP.size())); },
         "lists a neighbour that does not exist"},
        {"flag against the turn", [](Document& d) { d.CT[0].orient = -d.CT[0].orient; },
         "turns against its orientation flag"},
        {"a corner on the far side",
         [](Document& d) {
             // Moving the first corner to the midpoint of the other two leaves the triangle with
             // zero area.
             RGridPoint& a = d.GP[size_t(d.CT[0].v[0])];
             const RGridPoint &b = d.GP[size_t(d.CT[0].v[1])], &c = d.GP[size_t(d.CT[0].v[2])];
             a.x = (b.x + c.x) / 2, a.y = (b.y + c.y) / 2;
         },
         "has no area"},
        {"a triangle twice", [&](Document& d) { d.CT.push_back(d.CT[size_t(inside)]); },
         "more than two triangles share"},
        {"neighbours emptied", [&](Document& d) { d.GP[size_t(inner)].nbrs.clear(); },
         "lists fewer neighbours than a triangle gives it"},
        {"a far neighbour", [&](Document& d) { d.GP[size_t(inner)].nbrs[0] = farFrom(d, inner); },
         "do not follow its triangles"},
        {"a neighbour twice", [&](Document& d) { d.GP[size_t(inner)].nbrs[2] = d.GP[size_t(inner)].nbrs[0]; },
         "lists a neighbour twice"},
        {"itself", [&](Document& d) { d.GP[size_t(inner)].nbrs[0] = inner; }, "lists itself"},
        {"a ring not closed", [&](Document& d) { d.GP[size_t(inner)].nbrs.pop_back(); },
         "lists only part of the triangles"},
        {"a fan cut short", [&](Document& d) { d.GP[size_t(border)].nbrs.pop_back(); },
         "lists only part of the triangles"},
        {"a point in no triangle",
         [](Document& d) {
             // The appended point is a corner of no triangle, so the check must name it.
             d.GP.push_back({0.5, 0.5, 0, 0, 0, -1, 1, {3, 4}, 0});
         },
         "is a corner of no triangle"},
        {"boundary table item 0",
         [](Document& d) {
             d.Integ1 = {{"w", {3, 0}}};
         },
         "boundary table \"w\" names a grid point"},
        {"boundary table on an enclosing point",
         [](Document& d) {
             d.Integ1 = {{"w", {-2}}};
         },
         "boundary table \"w\" names a grid point"},
        {"area table off the triangles", [](Document& d) { std::swap(d.Integ2[0].items[2], d.Integ2[0].items[5]); },
         "names a triangle that is not in the mesh"},
        {"area table incomplete", [](Document& d) { d.Integ2[0].items.pop_back(); }, "holds an incomplete triangle"},
    };
    // Each case starts from a fresh copy of the sound mesh, and a miss prints the full fault text.
    for (const Damage& c : cases) {
        Document doc = sound;
        c.apply(doc);
        EXPECT_NE(checked(doc).find(c.fault), std::string::npos) << c.name << ": " << checked(doc);
    }
}

// Faults that a mesh can only have with corners of its own: two triangles over one another
// across their common edge, and two grid points at one place in two separate fans.
TEST(StoredMesh, FoldsAndCoincidentPointsOfHandMadeMeshes)
{
    // Two figure points and both coordinates turned on, so the hand mesh is not reported as a mesh
    // without a figure.
    auto withFigure = [](Document doc) {
        testing::addPoint(doc, 0, 0);
        testing::addPoint(doc, 2, 2);
        doc.g.PARMX = doc.g.PARMY = 1;
        return doc;
    };
    // Slots 0..2 hold the enclosing corners; here all three sit at (-9, -9), away from the
    // triangles.
    const std::pair<double, double> corner{-9, -9};
    // Triangles 3-4-5 and 3-4-6 share edge (0,0)-(1,0), and both third corners, (0,1) and
    // (0.2,0.2), lie above it, so the two overlap.
    Document fold = withFigure(
        testing::handMesh({corner, corner, corner, {0, 0}, {1, 0}, {0, 1}, {0.2, 0.2}}, {{3, 4, 5}, {3, 4, 6}}));
    EXPECT_NE(checked(fold).find("two triangles lie over one another"), std::string::npos) << checked(fold);

    // Two triangles with no common corner, but points 3 and 6 both lie at (0, 0).
    Document apart = withFigure(testing::handMesh(
        {corner, corner, corner, {0, 0}, {1, 0}, {0, 1}, {0, 0}, {-1, 0}, {0, -1}}, {{3, 4, 5}, {6, 7, 8}}));
    // Each point lists the other two corners of its own triangle, so the coincidence is the only
    // fault left.
    for (const auto& [point, list] : std::vector<std::pair<int, std::vector<int>>>{
             {3, {4, 5}}, {4, {5, 3}}, {5, {3, 4}}, {6, {7, 8}}, {7, {8, 6}}, {8, {6, 7}}})
        apart.GP[size_t(point)].nbrs = list;
    EXPECT_EQ(checked(apart), "two grid points lie at one place, (0, 0)");
    apart.GP[6].x = -1e-3;  // far enough apart
    // Point 7 moves by the same 1e-3, keeping edge 6-7 at length 1.
    apart.GP[7].x = -1.001;
    EXPECT_EQ(checked(apart), "");
}

TEST(StoredMesh, EachDamageOfALineGridIsNamed)
{
    const Document sound = lineGrid(true);
    // The 3 enclosing corners plus the 8 line points.
    ASSERT_EQ(sound.GP.size(), 3u + 8u);
    const Damage cases[] = {
        // The reproducers: an emptied and a far-away neighbour list, two points at one x.
        {"neighbours emptied", [](Document& d) { d.GP[5].nbrs.clear(); },
         "the grid point at (0.5, 0) does not list the grid points next to it"},
        {"far neighbours",
         [](Document& d) {
             // 3 and 10 are the two ends of the line, not the neighbours 4 and 6 of GP[5].
             d.GP[5].nbrs = {3, 10};
         },
         "does not list the grid points next to it"},
        {"two points at one x", [](Document& d) { d.GP[5].x = d.GP[4].x; },
         "two grid points lie at one place on the line, (0.25, 0)"},
        {"two points at one x, apart in y", [](Document& d) { d.GP[5].x = d.GP[4].x, d.GP[5].y = 1.0; },
         "lie at one place on the line"},
        {"out of order", [](Document& d) { std::swap(d.GP[5].x, d.GP[6].x); }, "out of order along the line"},
        {"a triangle", [](Document& d) { d.CT.resize(1); }, "a grid along a line has triangles"},
        {"too short", [](Document& d) { d.GP.resize(5); }, "needs three grid points"},
        {"neighbour past the grid", [](Document& d) { d.GP[4].nbrs[1] = 99; }, "lists a neighbour that does not exist"},
        {"source past the figure", [](Document& d) { d.GP[3].source = 7; },
         "stands on a figure point that does not exist"},
    };
    for (const Damage& c : cases) {
        Document doc = sound;
        c.apply(doc);
        EXPECT_NE(checked(doc).find(c.fault), std::string::npos) << c.name << ": " << checked(doc);
    }
    // Along y the order and the place are y's.
    Document alongY = lineGrid(false);
    // Along y the duplicate place is made in y.
    alongY.GP[5].y = alongY.GP[4].y;
    EXPECT_NE(checked(alongY).find("at one place on the line"), std::string::npos);
    // A problem without space coordinates hands no mesh to the job: nothing to check.
    Document none = sound;
    // PARMY is already 0 for a line along x, so no space coordinate is left, and the emptied list
    // is not reported.
    none.g.PARMX = 0;
    none.GP[5].nbrs.clear();
    EXPECT_EQ(checked(none), "");
}

}  // namespace
}  // namespace quav
