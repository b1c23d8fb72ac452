#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "figures.h"
#include "mesh/border.h"
#include "mesh/kernel.h"
#include "mesh/paths.h"
#include "mesh/roughmesh.h"
#include "mesh_checker.h"
#include "reference_mesher.h"

namespace quav {
namespace {

using testing::handMesh;

// The unit square (points 3..6) inside three placeholder corners, cut by its diagonal
// from (0, 0) to (1, 1): triangle 0 below it, triangle 1 above.
Document cutSquare()
{
    return handMesh({{-10, -10}, {10, -10}, {0, 10}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 4, 5}, {3, 5, 6}});
}

testing::CheckOptions unclipped()
{
    testing::CheckOptions o;
    o.clipped = false;
    o.boundaryEdges = false;
    o.insideDomain = false;
    return o;
}

struct LocationCase {
    const char* name;
    double x, y;
    int code, tri, nbr, opp, apex;
};

TEST(WhereIsThisPt, AnswersAsTheScansWouldWithTheirTieRules)
{
    Document doc = cutSquare();
    doc.CT[0].seg[0] = 7;  // edge (1,0)-(1,1) of triangle 0 is a boundary edge
    const LocationCase cases[] = {
        {"at a corner", 1.0, 1.0, kLocCoincident, -1, -1, 5, 5},
        {"just within GridEpsilon of a corner", 1.0 + 0.9e-8, 1.0, kLocCoincident, -1, -1, 5, 5},
        {"twice GridEpsilon from a corner", 1.0 + 2e-8, 1.0, kLocOutside, -1, -1, -1, -1},
        {"just beyond GridEpsilon from the diagonal", 0.5, 0.5 + 1e-7, kLocInside, 1, 1, -1, -1},
        {"inside the lower triangle", 0.7, 0.2, kLocInside, 0, 0, -1, -1},
        {"on the diagonal: the first triangle, its edge", 0.5, 0.5, kLocOnEdge, 0, 1, 4, 6},
        {"near the diagonal within GridEpsilon", 0.5, 0.5 + 0.5e-8, kLocOnEdge, 0, 1, 4, 6},
        {"on the boundary edge", 1.0, 0.5, kLocOnBoundary, 0, -1, 3, -1},
        {"outside every triangle", 2.0, 0.5, kLocOutside, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshContext mc;
        mc.verifyLocation = true;
        const PointLocation loc = WhereIsThisPt(doc, mc, c.x, c.y);
        EXPECT_EQ(loc.code, c.code);
        EXPECT_EQ(loc.tri, c.tri);
        EXPECT_EQ(loc.nbr, c.nbr);
        EXPECT_EQ(loc.opp, c.opp);
        EXPECT_EQ(loc.apex, c.apex);
    }
}

TEST(MeshInsertPoint, SplitsOneTriangleIntoThreeByTheTable)
{
    Document doc = handMesh({{0, 0}, {4, 0}, {0, 4}}, {{0, 1, 2}});
    doc.CT[0].marker = 5;
    MeshContext mc;
    ASSERT_EQ(MeshInsertPoint(doc, mc, 1.0, 1.0, -1, 1, 0), 0);
    ASSERT_EQ(doc.GP.size(), 4u);
    EXPECT_EQ(doc.GP[3].selected, 1);
    ASSERT_EQ(doc.CT.size(), 3u);
    // m = 1: (w0, w1, n); m + 1 = 2: (w1, w2, n); t = 0: (w2, w0, n).
    const int v[3][3] = {{2, 0, 3}, {0, 1, 3}, {1, 2, 3}};
    const int nbr[3][3] = {{1, 2, -1}, {2, 0, -1}, {0, 1, -1}};
    const int apex[3][3] = {{1, 1, -1}, {2, 2, -1}, {0, 0, -1}};
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(doc.CT[t].v[k], v[t][k]) << t << k;
            EXPECT_EQ(doc.CT[t].nbr[k], nbr[t][k]) << t << k;
            EXPECT_EQ(doc.CT[t].apex[k], apex[t][k]) << t << k;
            EXPECT_EQ(doc.CT[t].marker, 5);
            EXPECT_EQ(doc.CT[t].orient, -1);
        }
    for (auto& f : testing::checkMesh(doc, &mc, unclipped())) ADD_FAILURE() << f;
}

TEST(MeshInsertPoint, SplitsAnInnerEdgeIntoFourKeepingTheOuterSlots)
{
    Document doc = cutSquare();
    doc.CT[0].seg[0] = 11;  // the right side (1,0)-(1,1)
    doc.CT[1].seg[1] = 12;  // the left side (0,1)-(0,0)
    MeshContext mc;
    ASSERT_EQ(MeshInsertPoint(doc, mc, 0.5, 0.5, -1, 1, 0), 0);
    const int n = 7;
    ASSERT_EQ(doc.CT.size(), 4u);
    // t = 0 was (3, 4, 5) with o = 4; u = 1 was (3, 5, 6) with q = 6.
    // m = 2: (e2, o, n) = (3, 4, 7); m + 1 = 3: (e1, q, n) = (5, 6, 7);
    // t: (o, e1, n) = (4, 5, 7); u: (q, e2, n) = (6, 3, 7).
    const int v[4][3] = {{4, 5, n}, {6, 3, n}, {3, 4, n}, {5, 6, n}};
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(doc.CT[t].v[k], v[t][k]) << t;
    // The new edges from the point are inner; each half of the old outer edges keeps its slot.
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(doc.CT[t].seg[0], -1);
        EXPECT_EQ(doc.CT[t].seg[1], -1);
    }
    EXPECT_EQ(doc.CT[0].seg[2], 11);  // (4, 5)
    EXPECT_EQ(doc.CT[1].seg[2], 12);  // (6, 3)
    EXPECT_EQ(doc.CT[2].seg[2], -1);
    EXPECT_EQ(doc.CT[3].seg[2], -1);
    testing::CheckOptions o = unclipped();
    o.everyPointUsed = false;  // the three placeholders
    for (auto& f : testing::checkMesh(doc, &mc, o)) ADD_FAILURE() << f;
}

TEST(MeshInsertPoint, RefusesCoincidentOutsideAndBoundaryPoints)
{
    Document doc = cutSquare();
    doc.CT[0].seg[0] = 3;
    const std::pair<double, double> refused[] = {{0.0, 10.0 - 1e-9}, {5.0, 5.0}, {1.0, 0.25}};
    for (auto [x, y] : refused) {
        MeshContext mc;
        const Document before = doc;
        EXPECT_EQ(MeshInsertPoint(doc, mc, x, y, -1, 1, 0), 1) << x << "," << y;
        EXPECT_EQ(doc.GP.size(), before.GP.size());
        EXPECT_EQ(doc.CT.size(), before.CT.size());
    }
    MeshContext mc;
    EXPECT_EQ(insertGridPoint(doc, mc, 1.0, 1.0, -1, 1, 0).point, 5);  // the point it coincides with
}

TEST(MeshInsertPoint, PlacesAPointThatTheEdgeRuleWouldFlattenByItsExactPosition)
{
    // Two boundary points on the x axis, a thin triangle below them towards a far corner,
    // and a large one above. (0.54, 0) lies within GridEpsilon of the thin triangle's edge
    // (0.52, 0)-(1.6, -0.03), so the location rule puts it there, but splitting that edge
    // would make the flat triangle (0.5, 0), (0.52, 0), (0.54, 0). The point lies inside the
    // large triangle and is inserted there.
    Document doc = handMesh({{0.5, 0}, {0.52, 0}, {1.6, -0.03}, {0.5, 2.1}}, {{2, 1, 0}, {1, 2, 3}});
    doc.GridEpsilon = 1e-3;
    MeshContext mc;
    const PointLocation loc = WhereIsThisPt(doc, mc, 0.54, 0.0);
    ASSERT_EQ(loc.code, kLocOnEdge);
    ASSERT_EQ(loc.tri, 0);
    ASSERT_EQ(MeshInsertPoint(doc, mc, 0.54, 0.0, -1, 2, 0), 0);
    EXPECT_EQ(doc.CT.size(), 4u);  // one triangle into three, no edge split
    testing::CheckOptions o = unclipped();
    o.delaunay = false;
    for (auto& f : testing::checkMesh(doc, &mc, o)) ADD_FAILURE() << f;
}

// Once the rough mesh is complete no split may make a triangle without area: the same
// point, whose exact place inside the large triangle leaves it 0.00055 from the edge
// (0.52, 0)-(1.6, -0.03) with GridEpsilon 1e-3, is refused.
TEST(MeshInsertPoint, AfterTheRoughMeshRefusesASplitThatLeavesATriangleWithoutArea)
{
    Document doc = handMesh({{0.5, 0}, {0.52, 0}, {1.6, -0.03}, {0.5, 2.1}}, {{2, 1, 0}, {1, 2, 3}});
    doc.GridEpsilon = 1e-3;
    MeshContext mc;
    mc.reset(doc);
    mc.keepArea = true;
    EXPECT_EQ(MeshInsertPoint(doc, mc, 0.54, 0.0, -1, 1, 0), 1);
    EXPECT_EQ(doc.CT.size(), 2u);
    EXPECT_EQ(doc.GP.size(), 4u);
    // Farther from that edge the split is made.
    EXPECT_EQ(MeshInsertPoint(doc, mc, 0.54, 0.01, -1, 1, 0), 0);
    EXPECT_EQ(doc.CT.size(), 4u);
}

TEST(MeshInsertPoint, RefusesAPointThatNoSoundSplitCanTake)
{
    // (2, -2e-9) is within GridEpsilon of the edge (0,0)-(4,0) but lies below the far corner
    // of the thin triangle across it: outside every triangle.
    Document doc = handMesh({{0, 0}, {4, 0}, {2, 3}, {2, -1e-9}}, {{0, 1, 2}, {1, 0, 3}});
    doc.GridEpsilon = 1e-7;
    MeshContext mc;
    EXPECT_EQ(MeshInsertPoint(doc, mc, 2.0, -2e-9, -1, 1, 0), 1);
    EXPECT_EQ(doc.CT.size(), 2u);
    EXPECT_EQ(doc.GP.size(), 4u);
}

TEST(MeshInsertPoint, AGeneratedPointTakesTheRegionOfTheInnermostOutline)
{
    // Outline 0 is the square [0, 4]^2 drawn anticlockwise (area -16), outline 1 the
    // square [1, 3]^2 drawn clockwise (area 4): the innermost is the one of smaller
    // magnitude whatever the signs.
    testing::FigureBuilder f;
    for (const auto& sq : {std::array<double, 4>{0, 0, 4, 4}, std::array<double, 4>{1, 1, 3, 3}}) {
        const int a = f.point(sq[0], sq[1]), b = f.point(sq[2], sq[1]), c = f.point(sq[2], sq[3]), d = f.point(sq[0], sq[3]);
        f.segment(a, b);
        f.segment(b, c);
        f.segment(c, d);
        f.segment(d, a);
    }
    Document doc = f.finish();
    doc.O = {ROutline{}, ROutline{}};
    doc.O[0].segs = {0, 1, 2, 3};
    doc.O[0].area = -16;
    doc.O[0].region = 1;
    doc.O[1].segs = {7, 6, 5, 4};
    doc.O[1].area = 4;
    doc.O[1].region = 2;
    const Document mesh = handMesh({{2, 20}, {-20, -10}, {20, -10}}, {{0, 1, 2}});
    doc.GP = mesh.GP;
    doc.CT = mesh.CT;
    struct Case {
        double x, y;
        int source, kind, attribute;
    } cases[] = {{2, 2, -1, 1, 2}, {0.5, 0.5, -1, 3, 1}, {10, 0, -1, 1, 9}, {2.5, 2.5, -1, 2, 9}, {1.5, 2.5, 4, 3, 9}};
    MeshContext mc;
    for (const auto& c : cases) {
        ASSERT_EQ(MeshInsertPoint(doc, mc, c.x, c.y, c.source, c.kind, 9), 0);
        EXPECT_EQ(doc.GP.back().attribute, c.attribute) << c.x << "," << c.y;
    }
}

TEST(SearchPoint, FlipsOnlyWhenTheFarVertexIsInsideByTheMargin)
{
    // Triangle (A, B, E) on the unit circle and a far vertex D across A-B at radius s.
    const double pi = 3.14159265358979;
    struct Case {
        double s;
        bool flip;
    } cases[] = {{1.0, false}, {1.0 - 1e-7, false}, {1.0 - 1e-3, true}, {0.5, true}, {1.2, false}};
    for (const auto& c : cases) {
        Document doc = handMesh({{std::cos(-0.3), std::sin(-0.3)},
                                 {std::cos(pi + 0.4), std::sin(pi + 0.4)},
                                 {0.0, 1.0},
                                 {c.s * std::cos(-pi / 2), c.s * std::sin(-pi / 2)}},
                                {{2, 0, 1}, {0, 3, 1}});
        const FlipTest f = searchPoint(doc, 2, 0);
        EXPECT_EQ(f.apex >= 0, c.flip) << c.s;
        EXPECT_EQ(f.nbr, 1);
    }
}

// The far vertex D = (0.001, -0.0003) lies well inside the circle of (E, A, B), but the
// new diagonal E-D would leave the triangle E, D, A with a smallest height of 0.00092,
// below GridEpsilon 1e-3: after the rough mesh that flip is not made.
TEST(SearchPoint, AfterTheRoughMeshMakesNoTriangleWithoutArea)
{
    for (const bool keepArea : {false, true}) {
        SCOPED_TRACE(keepArea ? "keeping area" : "by the signs alone");
        Document doc = handMesh({{1, 1}, {0, 0}, {2, 0}, {0.001, -0.0003}}, {{0, 1, 2}, {1, 3, 2}});
        doc.GridEpsilon = 1e-3;
        EXPECT_EQ(searchPoint(doc, 0, 0, keepArea).apex >= 0, !keepArea);
        MeshContext mc;
        mc.reset(doc);
        mc.keepArea = keepArea;
        mc.verifyArea = true;
        mc.Tstack = {0};
        swapTriangle(doc, mc);
        const bool flipped = vertexPosition(doc.CT[0], 3) >= 0 && vertexPosition(doc.CT[0], 0) >= 0;
        EXPECT_EQ(flipped, !keepArea);
    }
}

TEST(SearchPoint, NeverFlipsABoundaryEdgeOrAnEdgeWithoutNeighbour)
{
    Document doc = handMesh({{0, 0}, {2, 0}, {1, 1}, {1, -0.1}}, {{2, 0, 1}, {0, 3, 1}});
    EXPECT_GE(searchPoint(doc, 2, 0).apex, 0);
    doc.CT[0].seg[0] = 4;
    EXPECT_EQ(searchPoint(doc, 2, 0).apex, -1);
    EXPECT_EQ(searchPoint(doc, 0, 0).apex, -1);  // no neighbour there
}

TEST(SwapTriangle, FlipsADegenerateTriangleOnlyAcrossTheEdgeThatHoldsItsMiddleCorner)
{
    // t = (A, M, B) with M the midpoint of A-B; below A-B the triangle (A, Q, B); above
    // A-M and M-B the triangles (A, P, M) and (M, P, B).
    Document doc = handMesh({{0, 0}, {1, 0}, {2, 0}, {1, -1}, {1, 1}},
                            {{0, 1, 2}, {0, 3, 2}, {0, 4, 1}, {1, 4, 2}});
    EXPECT_EQ(searchPoint(doc, 2, 0).apex, -1);  // across A-M
    EXPECT_EQ(searchPoint(doc, 0, 0).apex, -1);  // across M-B
    EXPECT_EQ(searchPoint(doc, 1, 0).apex, 3);   // across A-B, which holds M
    MeshContext mc;
    mc.reset(doc);
    mc.Tstack = {0};
    swapTriangle(doc, mc);
    testing::CheckOptions o = unclipped();
    o.delaunay = false;
    for (auto& f : testing::checkMesh(doc, &mc, o)) ADD_FAILURE() << f;
    EXPECT_TRUE(mc.Tstack.empty());
}

// swapTriangle screens most flip tests with one circle per triangle; its decisions must
// be those of the full test, also for far vertices right at the margin and right at the
// screen's own bound inside it.
TEST(SwapTriangle, ScreenedFlipTestsDecideAsTheFullTest)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI), unit(0.0, 1.0);
    int flips = 0;
    for (int i = 0; i < 4000; ++i) {
        // Triangle (E, A, B) on the unit circle; D across A-B at radius sqrt(s) times one.
        const double a = angle(rng), b = a + 0.2 + 2.5 * unit(rng);
        const double e = b + 0.1 + (2.0 * M_PI - (b - a) - 0.2) * unit(rng);
        const double d = a + (b - a) * (0.05 + 0.9 * unit(rng));
        const double s = i % 4 == 0   ? 0.99999 * (1.0 + (unit(rng) - 0.5) * 1e-9)
                         : i % 4 == 1 ? (0.99999 - 1e-7) * (1.0 + (unit(rng) - 0.5) * 1e-9)
                                      : 0.9999 + 0.0002 * unit(rng);
        const double rd = std::sqrt(s);
        Document doc = handMesh({{std::cos(e), std::sin(e)}, {std::cos(a), std::sin(a)}, {std::cos(b), std::sin(b)},
                                 {rd * std::cos(d), rd * std::sin(d)}},
                                {{0, 1, 2}, {1, 3, 2}});
        const bool full = searchPoint(doc, 0, 0).apex >= 0;
        MeshContext mc;
        mc.reset(doc);
        mc.Tstack = {0};
        swapTriangle(doc, mc);
        const bool flipped = vertexPosition(doc.CT[0], 3) >= 0 && vertexPosition(doc.CT[0], 0) >= 0;
        ASSERT_EQ(flipped, full) << i;
        flips += flipped;
    }
    EXPECT_GT(flips, 300);
    EXPECT_LT(flips, 3600);
}

// A sliver (2000, 0.8), (0, 0), (0.2, 0) whose circle reaches some 2.5e6 above it, and
// across its long edge a point 0.3 above the short one: inside that circle by far less
// than 1e-5 of its squared radius, by far more than 1e-5 of the squared edge.
TEST(SwapTriangle, TheEdgeMarginLetsAPointBesideASliverTakeItsEdge)
{
    for (const FlipMargin margin : {FlipMargin::OfTheCircle, FlipMargin::OfTheEdge}) {
        Document doc = handMesh({{2000, 0.8}, {0, 0}, {0.2, 0}, {0.1, 0.3}}, {{0, 1, 2}, {0, 3, 1}});
        MeshContext mc;
        mc.reset(doc);
        mc.flipMargin = margin;
        mc.Tstack = {0};
        swapTriangle(doc, mc);
        bool longEdge = false;
        for (const RCellTriangle& t : doc.CT) longEdge = longEdge || (vertexPosition(t, 0) >= 0 && vertexPosition(t, 1) >= 0);
        EXPECT_EQ(longEdge, margin == FlipMargin::OfTheCircle);
        testing::CheckOptions o = unclipped();
        o.delaunay = false;
        for (auto& f : testing::checkMesh(doc, &mc, o)) ADD_FAILURE() << f;
    }
}

// Splitting a boundary edge: at the mesh's border one triangle becomes two, on an inner
// border both triangles become four; both halves keep the segment.
TEST(SplitBoundaryEdge, CutsTheTrianglesAtTheEdgeAndKeepsTheSegmentOnBothHalves)
{
    struct Case {
        const char* name;
        bool innerBorder;
        std::size_t triangles;
    } cases[] = {{"at the border", false, 3}, {"on an inner border", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = cutSquare();
        doc.S.resize(8);
        doc.S[7].region = 5;
        // The edge (1,0)-(1,1) of triangle 0, or the diagonal between the two triangles.
        const int edge = c.innerBorder ? 1 : 0;
        doc.CT[0].seg[edge] = 7;
        if (c.innerBorder) doc.CT[1].seg[2] = 7;
        MeshContext mc;
        mc.reset(doc);
        const double x = c.innerBorder ? 0.5 : 1.0;
        const int n = splitBoundaryEdge(doc, mc, 0, edge, x, 0.5);
        ASSERT_EQ(n, 7);
        EXPECT_EQ(doc.GP[n].kind, 2);
        EXPECT_EQ(doc.GP[n].source, -1);
        EXPECT_EQ(doc.GP[n].attribute, 5);
        EXPECT_EQ(doc.CT.size(), c.triangles);
        const int ends[2] = {c.innerBorder ? 3 : 4, 5};
        for (int e : ends) {
            int carried = 0;
            for (const RCellTriangle& t : doc.CT) {
                const int pn = vertexPosition(t, n), pe = vertexPosition(t, e);
                if (pn >= 0 && pe >= 0 && t.seg[3 - pn - pe] == 7) ++carried;
            }
            EXPECT_EQ(carried, c.innerBorder ? 2 : 1) << "half towards grid point " << e;
        }
        testing::CheckOptions o = unclipped();
        o.delaunay = false;
        o.everyPointUsed = false;
        for (auto& f : testing::checkMesh(doc, &mc, o)) ADD_FAILURE() << f;
        // A point on top of a grid point is refused and changes nothing.
        for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t)
            for (int k = 0; k < 3; ++k) {
                if (doc.CT[t].seg[k] != 7) continue;
                EXPECT_EQ(splitBoundaryEdge(doc, mc, t, k, doc.GP[n].x, doc.GP[n].y), -1);
            }
        EXPECT_EQ(doc.CT.size(), c.triangles);
    }
}

TEST(GetMaxAngle, KeysTheWorstInnerEdge)
{
    // Right triangle (4,0), (0,3), (0,0): edge 0 has length 3, edge 1 length 4, edge 2
    // length 5; their ratios are 4/3, 3/4 and 3/5.
    Document doc = handMesh({{0, 0}, {4, 0}, {0, 3}, {5, 5}, {-1, -1}, {3, -3}},
                            {{1, 2, 0}, {1, 3, 2}, {2, 4, 0}, {0, 5, 1}});
    MeshContext mc;
    mc.divmin = 0.1;
    struct Case {
        const char* name;
        std::array<int, 3> slots;
        double divmin;
        double key;
        int edge;
    } cases[] = {
        {"all inner edges: smallest ratio", {-1, -1, -1}, 0.1, 3.0 / 5.0, 2},
        {"boundary edges do not count", {-1, -1, 9}, 0.1, 3.0 / 4.0, 1},
        {"worst edge just long enough", {-1, -1, -1}, 3.3, 3.0 / 5.0, 2},
        {"a short worst edge is not listed", {-1, -1, -1}, 3.4, 3.0 / 5.0, -1},
        {"no qualifying edge", {9, 9, 9}, 0.1, 1e35, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 3; ++k) doc.CT[0].seg[k] = c.slots[k];
        mc.divmin = c.divmin;
        const TriangleQuality q = getMaxAngle(doc, mc, 0);
        EXPECT_DOUBLE_EQ(q.key, c.key);
        EXPECT_EQ(q.edge, c.edge);
    }
}

TEST(OrderedTriangleList, KeepsEqualKeysInOrderOfEntryAndRefusesUnknownTriangles)
{
    Document doc = handMesh({{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    const double keys[] = {0.5, 0.25, 0.5, 0.1};
    for (int t = 0; t < 4; ++t) doc.CT[t].key = keys[t];
    MeshContext mc;
    for (int t : {2, 0, 1}) addTriangleSeq(doc, mc, t);
    EXPECT_EQ(mc.DisCTidx.ordered(), (std::vector<int>{1, 2, 0}));
    changeTriangleSeq(mc, 2, 3);  // triangle 2's record moved to slot 3, its key with it
    EXPECT_EQ(mc.DisCTidx.ordered(), (std::vector<int>{1, 3, 0}));
    EXPECT_THROW(delTriangleSeq(doc, mc, 2), MeshFailure);
    doc.CT[0].key = 0.7;
    EXPECT_THROW(delTriangleSeq(doc, mc, 0), MeshFailure);
    doc.CT[0].key = 0.5;
    delTriangleSeq(doc, mc, 0);
    EXPECT_EQ(mc.DisCTidx.ordered(), (std::vector<int>{1, 3}));
    EXPECT_THROW(addTriangleSeq(doc, mc, 1), MeshFailure);
}

TEST(SwapTriangle, TheFlipStackHasABound)
{
    MeshContext mc;
    const std::size_t limit = mc.stackLimit(10);
    for (std::size_t i = 0; i < limit; ++i) mc.pushTstack(0, 10);
    EXPECT_THROW(mc.pushTstack(0, 10), MeshFailure);
    EXPECT_EQ(mc.Tstack.size(), limit);
}

TEST(DeleteTriangle, MovesTheLastIntoTheSlotAndRenamesEveryReference)
{
    // A fan of four triangles around (0, 0).
    Document doc = handMesh({{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    MeshContext mc;
    mc.reset(doc);
    doc.CT[3].key = 0.3;
    doc.CT[3].worstEdge = 1;
    addTriangleSeq(doc, mc, 3);
    mc.polyg[0].push_back(RPoly{1, 3, 4, -1});
    deleteTriangle(doc, mc, 1);
    ASSERT_EQ(doc.CT.size(), 3u);
    EXPECT_EQ(doc.CT[1].v[1], 4);  // the former triangle 3, (0, 4, 1)
    EXPECT_EQ(doc.CT[0].nbr[2], 1);   // triangle 0 now meets the moved one across (0, 1)
    EXPECT_EQ(doc.CT[0].nbr[1], -1);  // and lost its link to the deleted one
    EXPECT_EQ(doc.CT[0].apex[1], -1);
    EXPECT_EQ(doc.CT[2].nbr[1], 1);
    EXPECT_EQ(doc.CT[2].nbr[2], -1);
    EXPECT_EQ(mc.polyg[0][0].nbr, 1);
    EXPECT_EQ(mc.DisCTidx.ordered(), std::vector<int>{1});
    EXPECT_TRUE(mc.index.matches(doc));
    deleteTriangle(doc, mc, 2);  // the last one: nothing moves
    EXPECT_EQ(doc.CT.size(), 2u);
    EXPECT_EQ(doc.CT[1].v[1], 4);
    EXPECT_TRUE(mc.index.matches(doc));
}

TEST(Kernel, LatticeAndRandomInsertionsMatchThePlainScans)
{
    // Lattice points make many points fall exactly on edges and many cocircular quadruples.
    std::mt19937 rng(5);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) pts.push_back({i * 0.05, j * 0.05});
    std::shuffle(pts.begin(), pts.end(), rng);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 300; ++i) pts.push_back({u(rng), u(rng)});
    Document doc = handMesh({{0.5, 3.0}, {-2.0, -0.1}, {3.0, -0.1}}, {{0, 1, 2}});
    doc.GridEpsilon = 1e-8;
    Document ref = doc;
    MeshContext mc;
    reference::State st;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        mc.verifyLocation = i % 16 == 0;
        const auto [x, y] = pts[i];
        ASSERT_EQ(MeshInsertPoint(doc, mc, x, y, -1, 1, 0), reference::MeshInsertPoint(ref, st, x, y, -1, 1, 0));
    }
    ASSERT_EQ(doc.CT.size(), ref.CT.size());
    for (std::size_t t = 0; t < doc.CT.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(doc.CT[t].v[k], ref.CT[t].v[k]) << t;
            ASSERT_EQ(doc.CT[t].nbr[k], ref.CT[t].nbr[k]) << t;
        }
    EXPECT_EQ(mc.DisCTidx.ordered(), st.DisCTidx);
    for (auto& f : testing::checkMesh(doc, &mc, unclipped())) ADD_FAILURE() << f;
}

// The border index's ray crossings against every border edge tried one by one, on the
// rough mesh of a figure whose finely divided sides lie along one row of the index's
// cells: a horizontal side (whose edges no ray crosses), a slanted one and a hole.
TEST(BorderIndex, RayCrossingsAreThoseOfEveryBorderEdge)
{
    testing::FigureBuilder f;
    const double outer[5][2] = {{0, 0}, {1, 0}, {1.2, 0.01}, {1.2, 1}, {0, 1}};
    const int outerDivision[5] = {300, 200, 5, 5, 5};
    const double hole[4][2] = {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}};
    for (int i = 0; i < 5; ++i) f.point(outer[i][0], outer[i][1]);
    for (int i = 0; i < 5; ++i) f.segment(i, (i + 1) % 5, outerDivision[i]);
    for (int i = 0; i < 4; ++i) f.point(hole[i][0], hole[i][1]);
    for (int i = 0; i < 4; ++i) f.segment(5 + i, 5 + (i + 1) % 4, 7);
    Document& doc = f.finish();
    MeshContext mc;
    ASSERT_EQ(CheckPath(doc, mc), 0);
    ASSERT_EQ(roughMesh(doc, mc).status, MeshStatus::Done);
    BorderIndex border;
    border.build(doc);
    // The border edges in the index's order: triangles, then their edges.
    std::vector<BorderIndex::Edge> edges;
    for (const RCellTriangle& t : doc.CT)
        for (int k = 0; k < 3; ++k)
            if (t.nbr[k] < 0) edges.push_back({t.v[(k + 1) % 3], t.v[(k + 2) % 3]});
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-0.1, 1.3);
    std::vector<std::pair<double, double>> probes;
    for (int i = 0; i < 2000; ++i) probes.push_back({u(rng), u(rng) * 0.05});
    for (int i = 0; i < 500; ++i) probes.push_back({u(rng), u(rng)});
    for (std::size_t i = 3; i < doc.GP.size(); i += 7) probes.push_back({u(rng), doc.GP[i].y});  // through corners
    int inside = 0;
    for (const auto& [x, y] : probes) {
        int count = 0;
        double nearestX = x;
        int nearest = -1;
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const RGridPoint &a = doc.GP[edges[e].a], &b = doc.GP[edges[e].b];
            if ((a.y <= y) == (b.y <= y)) continue;
            const double side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            if (!(b.y > a.y ? side > 0.0 : side < 0.0)) continue;
            ++count;
            const double cross = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (nearest < 0 || cross < nearestX) nearest = static_cast<int>(e), nearestX = cross;
        }
        BorderIndex::Edge first;
        double firstX = 0.0;
        ASSERT_EQ(border.crossings(doc, x, y, first, firstX), count) << x << ", " << y;
        if (nearest < 0) {
            EXPECT_EQ(first.a, -1);
            continue;
        }
        EXPECT_EQ(firstX, nearestX);
        EXPECT_TRUE(first.a == edges[nearest].a && first.b == edges[nearest].b) << x << ", " << y;
        inside += count % 2;
    }
    EXPECT_GT(inside, 500);
}

TEST(WhereIsThisPt, FindsPointsInAMeshWithHolesWithoutScanning)
{
    // The rough mesh of a square with a square hole: a walk towards a point on the far
    // side of the hole leaves the mesh, and the border settles where the point is.
    testing::FigureBuilder f;
    const double outer[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, inner[4][2] = {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}};
    for (const auto* square : {outer, inner}) {
        const int first = static_cast<int>(f.doc().P.size());
        for (int i = 0; i < 4; ++i) f.point(square[i][0], square[i][1]);
        for (int i = 0; i < 4; ++i) f.segment(first + i, first + (i + 1) % 4, 12);
    }
    Document& doc = f.finish();
    MeshContext mc;
    ASSERT_EQ(CheckPath(doc, mc), 0);
    ASSERT_EQ(roughMesh(doc, mc).status, MeshStatus::Done);
    mc.verifyLocation = true;
    mc.scans = 0;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    for (int i = 0; i < 400; ++i) {
        const double x = u(rng), y = u(rng);
        WhereIsThisPt(doc, mc, x, y);
    }
    // Points on the border and within GridEpsilon of it, from both sides.
    for (double t : {0.05, 0.5, 0.61})
        for (double d : {0.0, 0.5e-8, -0.5e-8, 2e-8}) {
            WhereIsThisPt(doc, mc, t, d);
            WhereIsThisPt(doc, mc, 0.3 + d, 0.3 + 0.4 * t);
        }
    EXPECT_EQ(mc.scans, 0u);
    for (int i = 0; i < 200; ++i) {
        const double x = u(rng), y = u(rng);
        const int before = static_cast<int>(doc.GP.size());
        if (MeshInsertPoint(doc, mc, x, y, -1, 1, 0) == 0) {
            EXPECT_EQ(static_cast<int>(doc.GP.size()), before + 1);
        }
    }
    EXPECT_EQ(mc.scans, 0u);
    testing::CheckOptions o;
    o.delaunay = false;  // interior points make it a constrained triangulation of more points
    for (auto& fault : testing::checkMesh(doc, &mc, o)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace quav
