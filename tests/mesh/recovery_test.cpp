/*
 * Checks the recovery step on small hand-built meshes. forceBoundary must turn a pair of grid
 * points into a marked edge by exchanging the diagonal it crosses, keep that edge through later
 * insertions, and throw MeshFailure when a grid point lies on it. dividePolygon must triangulate
 * the two outlines on either side of an edge without cutting an ear that holds another vertex, and
 * throw when an outline has no ear. The helpers read the result: turn gives each triangle's signed
 * doubled area, triangleAt and slotOf find a triangle and its segment slot on an edge, and
 * polygonArea measures an outline so it can be compared with the tiling.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/messagesink.h"
#include "figures.h"
#include "mesh/kernel.h"
#include "mesh/recovery.h"
#include "mesh_checker.h"

namespace quav {
namespace {

using testing::handMesh;

// Turns off the clipped, boundary-edge and inside-domain checks, since these meshes are bare
// patches with no figure around them, so only the triangulation itself is checked.
testing::CheckOptions openMesh()
{
    testing::CheckOptions o;
    o.clipped = false;
    o.boundaryEdges = false;
    o.insideDomain = false;
    return o;
}

// Twice the signed area, from the cross product of b - a and c - a; it is positive when v[0],
// v[1], v[2] turn counter-clockwise, e.g. (0,0), (1,0), (0,1) gives 1.
double turn(const Document& doc, const RCellTriangle& t)
{
    const RGridPoint &a = doc.GP[t.v[0]], &b = doc.GP[t.v[1]], &c = doc.GP[t.v[2]];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The triangle with both a and b, on the side of a-b where `side` (a y sign) is.
int triangleAt(const Document& doc, int a, int b, double side)
{
    for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t) {
        const RCellTriangle& r = doc.CT[t];
        if (vertexPosition(r, a) < 0 || vertexPosition(r, b) < 0) continue;
        // Corner positions are 0, 1 and 2 and sum to 3, so 3 minus the positions of a and b gives
        // the third corner; e.g. a at 2 and b at 0 leaves 1. Testing that corner's y against side
        // only sorts the two sides when a-b lies on the x axis, as it does in these tests.
        const int third = r.v[3 - vertexPosition(r, a) - vertexPosition(r, b)];
        if (doc.GP[third].y * side > 0) return t;
    }
    return -1;
}

// seg[k] belongs to the edge opposite corner k, so the same sum-to-3 trick picks out the slot of
// edge a-b.
int slotOf(const RCellTriangle& t, int a, int b) { return t.seg[3 - vertexPosition(t, a) - vertexPosition(t, b)]; }

// The quad c (0, 1), d (0, -1), b (-1, 0), a (1, 0) cut by c-d.
Document quad() { return handMesh({{0, 1}, {0, -1}, {-1, 0}, {1, 0}}, {{0, 2, 1}, {1, 3, 0}}); }

TEST(ForceBoundary, AcrossOneEdgeReplacesTheDiagonalAndMarksBothSides)
{
    Document doc = quad();
    MeshContext mc;
    mc.reset(doc);
    const int a = 3, b = 2;
    ASSERT_EQ(forceBoundary(doc, mc, a, b, +1, 5), ForceResult::Marked);
    // There are two triangles both before and after, because the diagonal c-d is exchanged for a-b
    // and no triangle is added.
    ASSERT_EQ(doc.CT.size(), 2u);
    const int below = triangleAt(doc, a, b, -1.0), above = triangleAt(doc, a, b, +1.0);
    ASSERT_GE(below, 0);
    ASSERT_GE(above, 0);
    // Outline 0 lies right of b->a (below) and runs counter-clockwise, outline 1 clockwise.
    EXPECT_EQ(doc.CT[below].orient, -1);
    EXPECT_GT(turn(doc, doc.CT[below]), 0.0);
    EXPECT_EQ(doc.CT[above].orient, 1);
    EXPECT_LT(turn(doc, doc.CT[above]), 0.0);
    for (const RCellTriangle& t : doc.CT) {
        EXPECT_EQ(t.marker, 9);
        EXPECT_EQ(slotOf(t, a, b), 5);
    }
    for (auto& f : testing::checkMesh(doc, &mc, openMesh())) ADD_FAILURE() << f;
}

TEST(ForceBoundary, TheForcedEdgeSurvivesLaterInsertions)
{
    Document doc = handMesh({{0, 5}, {-5, -3}, {5, -3}}, {{0, 1, 2}});
    MeshContext mc;
    int pts[4];
    const double xy[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    for (int i = 0; i < 4; ++i) pts[i] = insertGridPoint(doc, mc, xy[i][0], xy[i][1], -1, 2, 0).point;
    // pts[0] to pts[3] are (-1,0), (1,0), (0,1) and (0,-1), so the forced edge runs from (1,0) to
    // (-1,0) along the x axis.
    ASSERT_EQ(forceBoundary(doc, mc, pts[1], pts[0], +1, 3), ForceResult::Marked);
    // Points close above and below the edge would flip it away if it were not a boundary.
    for (double y : {0.05, -0.05, 0.02}) ASSERT_EQ(MeshInsertPoint(doc, mc, 0.1, y, -1, 1, 0), 0);
    int holders = 0;
    for (const RCellTriangle& t : doc.CT)
        if (vertexPosition(t, pts[0]) >= 0 && vertexPosition(t, pts[1]) >= 0) {
            ++holders;
            EXPECT_EQ(slotOf(t, pts[0], pts[1]), 3);
        }
    // Exactly two triangles hold the edge after the three insertions, one on each side, so it was
    // neither flipped away nor split.
    EXPECT_EQ(holders, 2);
    for (auto& f : testing::checkMesh(doc, &mc, openMesh())) ADD_FAILURE() << f;

    // Forcing an edge that exists only writes the slots.
    const Document before = doc;
    ASSERT_EQ(forceBoundary(doc, mc, pts[0], pts[1], +1, 6), ForceResult::Marked);
    for (std::size_t t = 0; t < doc.CT.size(); ++t) {
        const RCellTriangle& r = doc.CT[t];
        if (vertexPosition(r, pts[0]) >= 0 && vertexPosition(r, pts[1]) >= 0) {
            EXPECT_EQ(slotOf(r, pts[0], pts[1]), 6);
        }
        // Vertices are compared triangle by triangle at the same index, so the triangles must keep
        // both their order and their corners.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.v[k], before.CT[t].v[k]);
    }
}

TEST(ForceBoundary, AnEdgeThroughAGridPointFailsTheJob)
{
    Document doc = handMesh({{0, 5}, {-5, -3}, {5, -3}}, {{0, 1, 2}});
    MeshContext mc;
    const int b = insertGridPoint(doc, mc, -1, 0, -1, 2, 0).point;
    const int a = insertGridPoint(doc, mc, 1, 0, -1, 2, 0).point;
    // (0,0) lies on the straight line from b to a, so forcing a-b must throw, while forcing a
    // point to itself returns NoChange.
    insertGridPoint(doc, mc, 0, 0, -1, 3, 0);
    EXPECT_THROW(forceBoundary(doc, mc, a, b, +1, 0), MeshFailure);
    EXPECT_EQ(forceBoundary(doc, mc, a, a, +1, 0), ForceResult::NoChange);
}

double polygonArea(const Document& doc, const std::vector<RPoly>& outline, int start)
{
    double area = 0.0;
    int prev = start;
    // A shoelace sum that starts at start; each outline here ends at b, its start, so the loop
    // closes the polygon.
    for (const RPoly& e : outline) {
        area += doc.GP[prev].x * doc.GP[e.vertex].y - doc.GP[e.vertex].x * doc.GP[prev].y;
        prev = e.vertex;
    }
    return std::fabs(area) * 0.5;
}

TEST(DividePolygon, NeverCutsAnEarThatHoldsAnotherVertex)
{
    // Below a-b the outline b, (1,-1), (-1,-5), (2,-3), (1,-3), a: its first convex corner,
    // at (-1,-5), makes the triangle (1,-1), (-1,-5), (2,-3), which holds (1,-3).
    Document doc = handMesh({{0, 0}, {4, 0}, {1, -1}, {-1, -5}, {2, -3}, {1, -3}, {2, 2}}, {});
    const int b = 0, a = 1;
    MeshContext mc;
    mc.reset(doc);
    for (int v : {2, 3, 4, 5, a}) mc.polyg[0].push_back(RPoly{v, -1, -1, -1});
    mc.polyg[0].push_back(RPoly{b, -1, -1, 7});
    for (int v : {6, a}) mc.polyg[1].push_back(RPoly{v, -1, -1, -1});
    mc.polyg[1].push_back(RPoly{b, -1, -1, 7});
    // Outline 0 has six corners and outline 1 has three, so a full tiling needs 4 + 1 = 5
    // triangles, which the checks below expect.
    const double area = polygonArea(doc, mc.polyg[0], b) + polygonArea(doc, mc.polyg[1], b);
    dividePolygon(doc, mc, {}, a, b, +1);
    double sum = 0.0;
    for (const RCellTriangle& t : doc.CT) {
        EXPECT_EQ(t.marker, 9);
        sum += std::fabs(turn(doc, t)) * 0.5;
    }
    EXPECT_EQ(doc.CT.size(), 5u);
    EXPECT_NEAR(sum, area, 1e-12);  // the triangles tile the two outlines without overlap
    for (auto& f : testing::checkMesh(doc, &mc, openMesh())) ADD_FAILURE() << f;
}

TEST(DividePolygon, AnOutlineWithoutAnEarFailsTheJob)
{
    Document doc = handMesh({{0, 0}, {4, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 2}}, {});
    MeshContext mc;
    mc.reset(doc);
    // Every corner of outline 0 lies on y = 0, so no corner cuts an ear of positive area and the
    // division must throw.
    for (int v : {2, 3, 4, 1}) mc.polyg[0].push_back(RPoly{v, -1, -1, -1});
    mc.polyg[0].push_back(RPoly{0, -1, -1, 7});
    for (int v : {5, 1}) mc.polyg[1].push_back(RPoly{v, -1, -1, -1});
    mc.polyg[1].push_back(RPoly{0, -1, -1, 7});
    EXPECT_THROW(dividePolygon(doc, mc, {}, 1, 0, +1), MeshFailure);
}

}  // namespace
}  // namespace quav
