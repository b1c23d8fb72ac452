// Neighbour lists, boundary normals and the area integration tables.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "figures.h"
#include "geometry/outlines.h"
#include "job_figures.h"
#include "mesh/connnorm.h"
#include "mesh/meshjob.h"
#include "mesh/paths.h"
#include "mesh/roughmesh.h"

namespace quav {
namespace {

// Each component of a unit normal at 45 degrees, 1 / sqrt(2), used at square corners.
constexpr double kDiagonal = 0.70710678118654752;

// Counts the triangles in CT that use grid point i, by a full scan.
int trianglesAround(const Document& doc, int i)
{
    int n = 0;
    for (const RCellTriangle& t : doc.CT) n += (t.v[0] == i || t.v[1] == i || t.v[2] == i) ? 1 : 0;
    return n;
}

// Cross product of A - P and B - P: positive when B lies anticlockwise of A as seen from P,
// negative when clockwise.
double turn(const Document& doc, int p, int a, int b)
{
    const RGridPoint &P = doc.GP[p], &A = doc.GP[a], &B = doc.GP[b];
    return (A.x - P.x) * (B.y - P.y) - (A.y - P.y) * (B.x - P.x);
}

// Exact comparisons, true on any of the four sides of the unit square.
bool onSquareBoundary(const RGridPoint& p)
{
    return p.x == 0.0 || p.x == 1.0 || p.y == 0.0 || p.y == 1.0;
}

// For mesh types 1 to 3, checks each grid point from index 3 on. A point not of kind 2 has one
// neighbour per triangle in a clockwise closed ring. A kind 2 point has one more neighbour than
// triangles, in an anticlockwise fan, with an outward unit normal.
TEST(SetConnNorm, ListsAndNormalsOfTheUnitSquare)
{
    for (int meshType : {1, 2, 3}) {
        SCOPED_TRACE("mesh type " + std::to_string(meshType));
        Document doc = testing::unitSquare(4);
        doc.g.MESHTYPE = meshType;
        ASSERT_EQ(meshFigure(doc, nullptr).status, MeshStatus::Done);
        for (int i = 3; i < static_cast<int>(doc.GP.size()); ++i) {
            const RGridPoint& p = doc.GP[i];
            const std::vector<int>& L = p.nbrs;
            const int around = trianglesAround(doc, i);
            ASSERT_GE(L.size(), 2u) << i;
            if (p.kind != 2) {
                // Closed ring, clockwise, no normal.
                ASSERT_EQ(static_cast<int>(L.size()), around) << i;
                for (std::size_t k = 0; k < L.size(); ++k) EXPECT_LT(turn(doc, i, L[k], L[(k + 1) % L.size()]), 0.0) << i;
                EXPECT_EQ(p.nx, 0.0);
                EXPECT_EQ(p.ny, 0.0);
                continue;
            }
            // Open fan from one boundary neighbour to the other, anticlockwise.
            ASSERT_EQ(static_cast<int>(L.size()), around + 1) << i;
            for (std::size_t k = 0; k + 1 < L.size(); ++k) EXPECT_GT(turn(doc, i, L[k], L[k + 1]), 0.0) << i;
            EXPECT_TRUE(onSquareBoundary(doc.GP[L.front()]) && onSquareBoundary(doc.GP[L.back()])) << i;
            // Outward direction from the side the point lies on. The corner (1, 0) gives (1, -1),
            // scaled to (0.707, -0.707); a point on the bottom side gives (0, -1).
            const double ex = p.x == 0.0 ? -1.0 : p.x == 1.0 ? 1.0 : 0.0;
            const double ey = p.y == 0.0 ? -1.0 : p.y == 1.0 ? 1.0 : 0.0;
            const double scale = ex != 0.0 && ey != 0.0 ? kDiagonal : 1.0;  // a corner takes the diagonal
            EXPECT_NEAR(p.nx, ex * scale, 1e-12) << i;
            EXPECT_NEAR(p.ny, ey * scale, 1e-12) << i;
        }
        // The enclosing corners carry nothing.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(doc.GP[i].nbrs.empty() && doc.GP[i].nx == 0.0 && doc.GP[i].ny == 0.0);
    }
}

// The grid points strictly inside the border segment at x = 1 are kind 2, yet meshed on both
// sides. So each gets a closed ring (neighbours = triangles) and a zero normal; division leaves
// three of them.
TEST(SetConnNorm, InnerBorderMeshedOnBothSidesIsInside)
{
    std::vector<testing::NamedFigure> figures = testing::jobFigures();
    Document& doc = figures.back().doc;  // two regions split by an inner border at x = 1
    ASSERT_EQ(figures.back().name, "two regions");
    ASSERT_EQ(meshFigure(doc, nullptr).status, MeshStatus::Done);
    int onBorder = 0;
    for (int i = 3; i < static_cast<int>(doc.GP.size()); ++i) {
        const RGridPoint& p = doc.GP[i];
        if (p.x != 1.0 || p.y <= 0.0 || p.y >= 1.0) continue;
        ++onBorder;
        EXPECT_EQ(p.kind, 2);
        EXPECT_EQ(p.nx, 0.0);
        EXPECT_EQ(p.ny, 0.0);
        EXPECT_EQ(static_cast<int>(p.nbrs.size()), trianglesAround(doc, i));
    }
    EXPECT_EQ(onBorder, 3);
}

// Two squares meet only at (1, 1). There, only one fan is kept, and the test finds which square it
// is on from the first triangle in CT that uses the point.
TEST(SetConnNorm, TwoSquaresTouchingAtACorner)
{
    testing::FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(1, 1), d = f.point(0, 1);
    const int e = f.point(2, 1), g = f.point(2, 2), h = f.point(1, 2);
    f.segment(a, b, 2);
    f.segment(b, c, 2);
    f.segment(c, d, 2);
    f.segment(d, a, 2);
    f.segment(c, e, 2);
    f.segment(e, g, 2);
    f.segment(g, h, 2);
    f.segment(h, c, 2);
    Document doc = f.finish();
    doc.g.MESHTYPE = 3;
    ASSERT_EQ(meshFigure(doc, nullptr).status, MeshStatus::Done);
    int pinch = -1;
    for (int i = 3; i < static_cast<int>(doc.GP.size()); ++i)
        if (doc.GP[i].x == 1.0 && doc.GP[i].y == 1.0) pinch = i;
    ASSERT_GE(pinch, 0);
    // Only the fan of its lowest-numbered triangle: all on one square, with that corner's
    // normal.
    int first = -1;
    for (int t = 0; t < static_cast<int>(doc.CT.size()) && first < 0; ++t)
        if (doc.CT[t].v[0] == pinch || doc.CT[t].v[1] == pinch || doc.CT[t].v[2] == pinch) first = t;
    ASSERT_GE(first, 0);
    double cx = 0, cy = 0;
    // The first triangle's centroid; x < 1 puts it in the lower square.
    for (int k = 0; k < 3; ++k) cx += doc.GP[doc.CT[first].v[k]].x / 3, cy += doc.GP[doc.CT[first].v[k]].y / 3;
    const bool lower = cx < 1.0;
    const RGridPoint& p = doc.GP[pinch];
    for (int q : p.nbrs) EXPECT_EQ(lower ? doc.GP[q].x <= 1.0 && doc.GP[q].y <= 1.0 : doc.GP[q].x >= 1.0 && doc.GP[q].y >= 1.0, true);
    // The outward diagonal at (1, 1) is (+, +) for the lower square and (-, -) for the upper one.
    EXPECT_NEAR(p.nx, lower ? kDiagonal : -kDiagonal, 1e-12);
    EXPECT_NEAR(p.ny, lower ? kDiagonal : -kDiagonal, 1e-12);
}

TEST(SetConnNorm, APointInNoTriangleFailsThePhase)
{
    // Grid point 6 at (5, 5) is in no triangle, so SetConnNorm must throw MeshFailure.
    Document doc = testing::handMesh({{9, 9}, {9, 9}, {9, 9}, {0, 0}, {1, 0}, {0, 1}, {5, 5}}, {{3, 4, 5}});
    MeshContext mc;
    mc.reset(doc);
    EXPECT_THROW(SetConnNorm(doc, mc), MeshFailure);
}

// A blank name (empty or whitespace only) returns the passed value 7 and makes no table. Other
// names match regardless of case, including é / É, but a leading space makes " wall" a table of
// its own. The result is the table index.
TEST(AddIntegTable2, NamesWithoutRegardToCase)
{
    Document doc = testing::handMesh({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 1, 2}, {1, 3, 2}});
    struct Step {
        const char* name;
        int triangle;
        int expected;  // the result (the value 7 passed in comes back for a blank name)
    } steps[] = {
        {"", 0, 7}, {" \t\r", 0, 7}, {"Wall", 0, 0}, {"WALL", 1, 0}, {" wall", 1, 1}, {"wall", 1, 0},
        {"\xC3\xA9t\xC3\xA9", 0, 2}, {"\xC3\x89T\xC3\x89", 1, 2},  // "été", "ÉTÉ": one table
    };
    for (const Step& s : steps) EXPECT_EQ(AddIntegTable2(doc, s.name, 7, s.triangle), s.expected) << '"' << s.name << '"';
    ASSERT_EQ(doc.Integ2.size(), 3u);
    EXPECT_EQ(doc.Integ2[0].name, "Wall");
    // "Wall" collected triangle 0, then triangle 1 twice, via "WALL" and "wall". Each call appends
    // that triangle's three vertices, and the table keeps the name it was first given.
    EXPECT_EQ(doc.Integ2[0].items, (std::vector<int>{0, 1, 2, 1, 3, 2, 1, 3, 2}));
    EXPECT_EQ(doc.Integ2[1].name, " wall");
    EXPECT_EQ(doc.Integ2[2].name, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(doc.Integ2[2].items, (std::vector<int>{0, 1, 2, 1, 3, 2}));
}

// The outlines' chains of chords computed once answer every position as the test that
// walks the figure does, arcs, holes and positions on the chords included.
TEST(OutlineLoops, AnswerAsTheFiguresOwnTest)
{
    // Fixed seed, so the sampled positions are the same on every run.
    std::mt19937 rng(20240623);
    std::uniform_real_distribution<double> coordinate(-1.3, 1.3);
    for (const testing::NamedFigure& f : testing::jobFigures()) {
        SCOPED_TRACE(f.name);
        const OutlineLoops loops(f.doc);
        ASSERT_EQ(loops.size(), f.doc.O.size());
        std::vector<Point2> at;
        // 400 random positions in [-2.6, 2.6] on each axis, then the midpoint of every chord,
        // where an inside test is most delicate.
        for (int i = 0; i < 400; ++i) at.push_back({coordinate(rng) * 2.0, coordinate(rng) * 2.0});
        std::vector<Point2> chords;
        for (const RSegment& s : f.doc.S) {
            segmentChordPoints(f.doc, s, true, chords);
            for (std::size_t k = 1; k < chords.size(); ++k)
                at.push_back({0.5 * (chords[k - 1].x + chords[k].x), 0.5 * (chords[k - 1].y + chords[k].y)});
        }
        for (const Point2& p : at) {
            for (int o = 0; o < static_cast<int>(f.doc.O.size()); ++o)
                ASSERT_EQ(loops.isInbound(p.x, p.y, o), isInbound(f.doc, p.x, p.y, o)) << p.x << "," << p.y;
            ASSERT_EQ(loops.innermostOutline(f.doc, p.x, p.y), innermostOutline(f.doc, p.x, p.y));
        }
    }
}

TEST(SetInteg2Grid, InnermostOutlineBySizeWhicheverWayItWasDrawn)
{
    // A 4 x 4 square with an island [1, 2] x [1, 2] drawn as an inner border loop.
    testing::FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(4, 0), c = f.point(4, 4), d = f.point(0, 4);
    const int p = f.point(1, 1), q = f.point(2, 1), r = f.point(2, 2), s = f.point(1, 2);
    f.segment(a, b, 4);
    f.segment(b, c, 4);
    f.segment(c, d, 4);
    f.segment(d, a, 4);
    // The island's sides take the same trailing 0, 0, 0 as an inner border segment.
    f.segment(p, q, 2, 0, 0, 0);
    f.segment(q, r, 2, 0, 0, 0);
    f.segment(r, s, 2, 0, 0, 0);
    f.segment(s, p, 2, 0, 0, 0);
    Document doc = f.finish();
    // Outlines are rebuilt from the segments, then each is named by a point inside it.
    testing::buildOutlines(doc);
    testing::labelOutlineAt(doc, 0.5, 0.5, 0, "outer");
    testing::labelOutlineAt(doc, 1.5, 1.5, 1, "island");
    doc.g.MESHTYPE = 1;
    ASSERT_EQ(meshFigure(doc, nullptr).status, MeshStatus::Done);

    // Finds the table holding a triangle whose centroid is within 1e-12 of (x, y), reading items
    // in triples. Returns "" when no table has one.
    auto tableOf = [&](const Document& meshed, double x, double y) -> std::string {
        for (const RIntegral& t : meshed.Integ2)
            for (std::size_t k = 0; k + 2 < t.items.size(); k += 3) {
                double cx = 0, cy = 0;
                for (int j = 0; j < 3; ++j)
                    cx += meshed.GP[t.items[k + j]].x / 3, cy += meshed.GP[t.items[k + j]].y / 3;
                if (std::fabs(cx - x) < 1e-12 && std::fabs(cy - y) < 1e-12) return t.name;
            }
        return "";
    };
    auto expectTables = [&](const Document& meshed) {
        for (const RCellTriangle& t : meshed.CT) {
            double cx = 0, cy = 0;
            for (int k = 0; k < 3; ++k) cx += meshed.GP[t.v[k]].x / 3, cy += meshed.GP[t.v[k]].y / 3;
            const bool inIsland = cx > 1 && cx < 2 && cy > 1 && cy < 2;
            EXPECT_EQ(tableOf(meshed, cx, cy), inIsland ? "island" : "outer") << cx << ", " << cy;
        }
    };
    expectTables(doc);

    // The same loops with the signs of their stored areas turned (drawn the other way):
    // the island is still the innermost outline around its triangles.
    for (ROutline& o : doc.O) o.area = -o.area;
    SetInteg2Grid(doc);
    expectTables(doc);

    // A triangle inside no outline goes to no table.
    const int outer = innermostOutline(doc, 0.5, 0.5);
    // With the outer outline removed, the triangles around the island lie in no outline and join
    // no table.
    doc.O.erase(doc.O.begin() + outer);
    SetInteg2Grid(doc);
    ASSERT_EQ(doc.Integ2.size(), 1u);
    EXPECT_EQ(doc.Integ2[0].name, "island");
}

}  // namespace
}  // namespace quav
