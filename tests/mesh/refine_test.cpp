// The refinements: the shared ring routines, the lattice and smoothing of type 1, the
// boundary cells and long-edge splitting of type 2, and both against the plain-scan
// transcription on random figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "figures.h"
#include "job_figures.h"
#include "mesh/kernel.h"
#include "mesh/meshjob.h"
#include "mesh/paths.h"
#include "mesh/quality.h"
#include "mesh/refine.h"
#include "mesh/smallmesh.h"
#include "mesh/soundness.h"
#include "mesh_checker.h"
#include "recorders.h"
#include "reference_refine.h"

namespace quav {
namespace {

using testing::checkMesh;
using testing::FigureBuilder;
using testing::handMesh;

// A hand mesh whose first `inner` points are interior points (kind 1), the rest boundary
// points (kind 2), with its context indexed.
Document ringMesh(const std::vector<std::pair<double, double>>& points, const std::vector<std::array<int, 3>>& tris,
                  MeshContext& mc, int inner = 1)
{
    Document doc = handMesh(points, tris);
    for (std::size_t i = 0; i < doc.GP.size(); ++i) doc.GP[i].kind = static_cast<int>(i) < inner ? 1 : 2;
    mc.reset(doc);
    return doc;
}

testing::CheckOptions handMeshChecks(bool delaunay = true)
{
    testing::CheckOptions o;
    o.clipped = false;
    o.boundaryEdges = false;
    o.insideDomain = false;
    o.delaunay = delaunay;
    return o;
}

// Sets the cancel flag when the caption `at` is shown.
class StopAt : public testing::RecordingProgress {
public:
    explicit StopAt(std::string at) : at_(std::move(at)) {}
    void caption(std::string_view text) override
    {
        RecordingProgress::caption(text);
        if (text == at_) cancel = true;
    }

private:
    std::string at_;
};

// CheckPath and the rough mesh, with the context ready for a refinement.
void roughMeshOf(Document& doc, MeshContext& mc)
{
    ASSERT_EQ(CheckPath(doc, mc), 0);
    ASSERT_EQ(roughMesh(doc, mc).status, MeshStatus::Done);
}

std::set<std::pair<double, double>> pointsOfKind(const Document& doc, int kind)
{
    std::set<std::pair<double, double>> out;
    for (const RGridPoint& p : doc.GP)
        if (p.kind == kind && p.source < 0) out.insert({std::round(p.x * 1e9) / 1e9, std::round(p.y * 1e9) / 1e9});
    return out;
}

// --- shared routines ------------------------------------------------------------------

TEST(RingRoutines, GetDirection)
{
    MeshContext mc;
    Document doc = ringMesh({{0, 0}, {1, 0}, {0, 1}, {2, 0}}, {}, mc);
    EXPECT_EQ(getDirection(doc, 0, 2, 1), 1) << "clockwise";
    EXPECT_EQ(getDirection(doc, 0, 1, 2), -1) << "anticlockwise";
    EXPECT_EQ(getDirection(doc, 0, 1, 3), -1) << "on one line";
}

TEST(RingRoutines, CheckCorrectPoint)
{
    MeshContext mc;
    // A square ring around the origin (anticlockwise) and a reflex ring.
    Document doc = ringMesh({{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 4}, {-2, -4}, {0, -1}, {4, -1}}, {}, mc, 0);
    struct Case {
        const char* name;
        std::vector<int> ring;
        double x, y;
        int expected;
    } cases[] = {
        {"inside", {0, 1, 2, 3}, 0.2, 0.1, 1},
        {"outside", {0, 1, 2, 3}, 1.0, 1.0, 0},
        {"on the line through two neighbours", {0, 1, 2, 3}, 0.5, 0.5, 1},
        {"a single neighbour", {0}, 9.0, 9.0, 1},
        {"no neighbour", {}, 9.0, 9.0, 1},
        {"reflex ring, point behind the notch", {4, 5, 6, 7}, 1.1481481481481481, 0.4074074074074074, 0},
        {"reflex ring, point in its kernel", {4, 5, 6, 7}, 0.0, 0.0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(checkCorrectPoint(doc, c.ring, c.x, c.y), c.expected) << c.name;
}

TEST(RingRoutines, NeighbourhoodTurnsWithTheFirstTriangle)
{
    // Point 0 in the middle of a hexagon of points 1..6 at growing distances.
    std::vector<std::pair<double, double>> pts = {{0, 0}};
    for (int k = 0; k < 6; ++k) pts.push_back({(1 + 0.1 * k) * std::cos(k * M_PI / 3), (1 + 0.1 * k) * std::sin(k * M_PI / 3)});
    struct Case {
        const char* name;
        std::array<int, 3> first;
        std::vector<int> points, triangles;
    } cases[] = {
        {"first triangle anticlockwise", {0, 1, 2}, {3, 4, 5, 6, 1, 2}, {1, 2, 3, 4, 5, 0}},
        {"first triangle clockwise", {0, 2, 1}, {6, 5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::array<int, 3>> tris = {c.first};
        for (int k = 2; k <= 6; ++k) tris.push_back({0, k, k % 6 + 1});
        MeshContext mc;
        Document doc = ringMesh(pts, tris, mc);
        std::vector<int> points, triangles;
        EXPECT_DOUBLE_EQ(getNeighborhood(doc, mc, 0, points, triangles), 1.0) << c.name;
        EXPECT_EQ(points, c.points) << c.name;
        EXPECT_EQ(triangles, c.triangles) << c.name;
        // t_k holds the point, q(k-1) and q_k.
        for (std::size_t k = 0; k < points.size(); ++k) {
            const RCellTriangle& t = doc.CT[triangles[k]];
            EXPECT_GE(vertexPosition(t, points[k]), 0);
            EXPECT_GE(vertexPosition(t, points[(k + points.size() - 1) % points.size()]), 0);
        }
        // Boundary points have no neighbourhood.
        EXPECT_EQ(getNeighborhood(doc, mc, 3, points, triangles), 0.0);
        EXPECT_TRUE(points.empty() && triangles.empty());
    }
    // An interior point at the border of the mesh has an open ring.
    MeshContext mc;
    Document open = ringMesh(pts, {{0, 1, 2}, {0, 2, 3}}, mc);
    std::vector<int> points, triangles;
    EXPECT_THROW(getNeighborhood(open, mc, 0, points, triangles), MeshFailure);
}

TEST(RingRoutines, NeighbourhoodIsTheSameFromWhicheverTriangleTheIndexKeeps)
{
    // The hexagon of the test above, its six triangles in every rotation of their order and
    // with mixed turns; the index's triangle for point 0 set to each in turn.
    std::vector<std::pair<double, double>> pts = {{0, 0}};
    for (int k = 0; k < 6; ++k) pts.push_back({(1 + 0.1 * k) * std::cos(k * M_PI / 3), (1 + 0.1 * k) * std::sin(k * M_PI / 3)});
    struct Case {
        const char* name;
        unsigned clockwise;  // bit k: triangle k turns the other way
    } cases[] = {{"all anticlockwise", 0u}, {"all clockwise", 077u}, {"mixed", 025u}, {"first clockwise", 01u}};
    for (const Case& c : cases)
        for (int rotation = 0; rotation < 6; ++rotation) {
            std::vector<std::array<int, 3>> tris;
            for (int i = 0; i < 6; ++i) {
                const int k = (i + rotation) % 6 + 1;
                tris.push_back(c.clockwise >> i & 1u ? std::array<int, 3>{0, k % 6 + 1, k} : std::array<int, 3>{0, k, k % 6 + 1});
            }
            MeshContext mc;
            Document doc = ringMesh(pts, tris, mc);
            std::vector<int> expectedPoints, expectedTriangles;
            const double shortest = reference::getNeighborhood(doc, 0, expectedPoints, expectedTriangles);
            for (int kept = 0; kept < 6; ++kept) {
                setTriangle(doc, mc, kept, doc.CT[kept]);  // the index now keeps `kept` for point 0
                std::vector<int> points, triangles;
                EXPECT_EQ(getNeighborhood(doc, mc, 0, points, triangles), shortest);
                EXPECT_EQ(points, expectedPoints) << c.name << ", rotation " << rotation << ", kept " << kept;
                EXPECT_EQ(triangles, expectedTriangles) << c.name << ", rotation " << rotation << ", kept " << kept;
            }
        }
}

TEST(RingRoutines, CorrectInnerPoint)
{
    const std::vector<std::array<int, 3>> square = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    {
        // Ring (1,0), (0,1), (-1,0), (0,-1) around (0.5, 0): ring areas 0.25, 0.75, 0.75,
        // 0.25 weigh the centroids to the origin.
        MeshContext mc;
        Document doc = ringMesh({{0.5, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, square, mc);
        EXPECT_DOUBLE_EQ(correctInnerPoint(doc, mc, 0), 0.25);
        EXPECT_NEAR(doc.GP[0].x, 0.0, 1e-16);
        EXPECT_NEAR(doc.GP[0].y, 0.0, 1e-16);
        EXPECT_EQ(correctInnerPoint(doc, mc, 0), 0.0) << "the centre of a symmetric ring stays";
        for (auto& f : checkMesh(doc, &mc, handMeshChecks())) ADD_FAILURE() << f;
    }
    {
        // A fixed point and a boundary point never move.
        MeshContext mc;
        Document doc = ringMesh({{0.5, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, square, mc);
        doc.GP[0].kind = 3;
        EXPECT_EQ(correctInnerPoint(doc, mc, 0), 0.0);
        EXPECT_EQ(correctInnerPoint(doc, mc, 1), 0.0);
        EXPECT_EQ(doc.GP[0].x, 0.5);
    }
    {
        // A reflex ring whose weighted centre lies behind its notch: refused.
        MeshContext mc;
        Document doc = ringMesh({{0, 0}, {1, 4}, {-2, -4}, {0, -1}, {4, -1}}, square, mc);
        EXPECT_EQ(correctInnerPoint(doc, mc, 0), 0.0);
        EXPECT_EQ(doc.GP[0].x, 0.0);
        EXPECT_EQ(doc.GP[0].y, 0.0);
    }
}

// The ring of the test above, whose weighted centre is the origin: moved there, the point
// would lie 0.71 from the line through (1, 0) and (0, 1). With GridEpsilon above that the
// triangle would have no area, and the move is refused.
TEST(RingRoutines, ASmoothingMoveThatLeavesATriangleWithoutAreaIsRefused)
{
    const std::vector<std::array<int, 3>> square = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    for (const double eps : {0.7, 0.72}) {
        MeshContext mc;
        Document doc = ringMesh({{0.5, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, square, mc);
        doc.GridEpsilon = eps;
        const bool moves = eps < 0.5 * std::sqrt(2.0);
        EXPECT_EQ(correctInnerPoint(doc, mc, 0) > 0.0, moves) << eps;
        EXPECT_EQ(doc.GP[0].x == 0.5, !moves) << eps;
    }
}

TEST(RingRoutines, RemovalOfPointsWithThreeTriangles)
{
    // Square A B C D split along A-C; E (index 4) inside A B C and F (index 5) inside A C D,
    // each with exactly three triangles (the mesh is not Delaunay: nothing flips here).
    const std::vector<std::pair<double, double>> pts = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1.3, 0.6}, {0.6, 1.3}};
    const std::vector<std::array<int, 3>> tris = {{0, 1, 4}, {1, 2, 4}, {2, 0, 4}, {0, 2, 5}, {2, 3, 5}, {3, 0, 5}};
    {
        MeshContext mc;
        Document doc = handMesh(pts, tris);
        for (int i = 0; i < 4; ++i) doc.GP[i].kind = 2;
        doc.GP[4].kind = 1;
        doc.GP[5].kind = 3;
        mc.reset(doc);
        ASSERT_EQ(removeThreeTrianglePoints(doc, mc), MeshStatus::Done);
        // E went; F moved into its slot and, not examined again in the sweep, stays.
        ASSERT_EQ(doc.GP.size(), 5u);
        EXPECT_EQ(doc.GP[4].x, 0.6);
        EXPECT_EQ(doc.GP[4].kind, 3);
        ASSERT_EQ(doc.CT.size(), 4u);
        const RCellTriangle& merged = doc.CT.back();
        EXPECT_EQ(merged.marker, 9);
        std::set<int> corners(merged.v, merged.v + 3);
        EXPECT_EQ(corners, (std::set<int>{0, 1, 2}));
        for (const RCellTriangle& t : doc.CT)
            for (int k = 0; k < 3; ++k) {
                EXPECT_LT(t.v[k], 5);
                EXPECT_LT(t.apex[k], 5);
            }
        for (auto& f : checkMesh(doc, &mc, handMeshChecks(false))) ADD_FAILURE() << f;
        // A second sweep removes the point moved into the freed slot.
        ASSERT_EQ(removeThreeTrianglePoints(doc, mc), MeshStatus::Done);
        EXPECT_EQ(doc.GP.size(), 4u);
        EXPECT_EQ(doc.CT.size(), 2u);
        for (auto& f : checkMesh(doc, &mc, handMeshChecks(false))) ADD_FAILURE() << f;
    }
    {
        // A point the user placed stays, whatever surrounds it.
        MeshContext mc;
        Document doc = handMesh(pts, tris);
        for (int i = 0; i < 4; ++i) doc.GP[i].kind = 2;
        doc.GP[4].kind = 3;
        doc.GP[4].source = 7;
        doc.GP[5].kind = 1;
        mc.reset(doc);
        ASSERT_EQ(removeThreeTrianglePoints(doc, mc), MeshStatus::Done);
        ASSERT_EQ(doc.GP.size(), 5u);
        EXPECT_EQ(doc.GP[4].source, 7);
        EXPECT_EQ(doc.CT.size(), 4u);
        for (auto& f : checkMesh(doc, &mc, handMeshChecks(false))) ADD_FAILURE() << f;
    }
}

// --- type 1 ---------------------------------------------------------------------------

TEST(SmallMeshType1, StaggeredLatticeOverTheWholeFigure)
{
    // A 3 x 1 rectangle whose sides are divided every 0.5: columns 0.433 apart, odd ones
    // with rows at 0.25 and 0.75, even ones at 0.5.
    auto rectangle = [] {
        FigureBuilder f;
        const int a = f.point(0, 0), b = f.point(3, 0), c = f.point(3, 1), d = f.point(0, 1);
        f.segment(a, b, 6);
        f.segment(b, c, 2);
        f.segment(c, d, 6);
        f.segment(d, a, 2);
        return f.finish();
    };
    std::set<std::pair<double, double>> expected;
    double x = 0.0;
    for (int column = 1; column <= 6; ++column) {
        x += 0.866025403784 * 0.5;
        for (double y : column % 2 == 1 ? std::vector<double>{0.25, 0.75} : std::vector<double>{0.5})
            expected.insert({std::round(x * 1e9) / 1e9, y});
    }
    for (bool selectionView : {false, true}) {
        SCOPED_TRACE(selectionView ? "figure partly hidden by a selection view" : "whole figure shown");
        Document doc = rectangle();
        if (selectionView) {
            doc.P[2].excluded = doc.P[3].excluded = 1;
            doc.S[1].excluded = doc.S[2].excluded = doc.S[3].excluded = 1;
        }
        MeshContext mc;
        roughMeshOf(doc, mc);
        StopAt progress("correct grid point");
        mc.progress = &progress;
        EXPECT_EQ(smallMesh_type1(doc, mc).status, MeshStatus::Cancelled);
        EXPECT_EQ(pointsOfKind(doc, 1), expected);
        EXPECT_EQ(progress.positions, (std::vector<int>{16, 28, 41, 53, 66, 78}));
    }
}

TEST(SmallMeshType1, TooNarrowForAColumn)
{
    // Width 0.4 below 0.866 x divmax (0.5): no lattice, nothing to smooth, position 95.
    Document doc = testing::polygon({0, 0.4, 0.4, 0}, {0, 0, 3, 3}, {1, 6, 1, 6});
    MeshContext mc;
    roughMeshOf(doc, mc);
    const std::size_t rough = doc.GP.size();
    testing::RecordingProgress progress;
    mc.progress = &progress;
    EXPECT_EQ(smallMesh_type1(doc, mc).status, MeshStatus::Done);
    EXPECT_EQ(doc.GP.size(), rough);
    EXPECT_EQ(progress.positions, std::vector<int>{95});
}

TEST(SmallMeshType1, ResultDoesNotDependOnTheUnits)
{
    // The smoothing stops on the squared move against the squared tolerance: the same
    // figure drawn in metres or in millimetres gets the same passes and the same mesh.
    auto meshAt = [](double scale, std::vector<int>& positions) {
        Document doc = testing::polygon({0, 1 * scale, 1 * scale, 0.4 * scale, 0}, {0, 0, 1 * scale, 1.2 * scale, 0.7 * scale},
                                        {7, 6, 5, 5, 5});
        MeshContext mc;
        roughMeshOf(doc, mc);
        testing::RecordingProgress progress;
        mc.progress = &progress;
        EXPECT_EQ(smallMesh_type1(doc, mc).status, MeshStatus::Done);
        positions = progress.positions;
        for (RGridPoint& p : doc.GP) p.x /= scale, p.y /= scale;
        return doc;
    };
    // Scales by powers of two keep every rounding the same.
    std::vector<int> unit, large, small;
    const Document a = meshAt(1.0, unit), b = meshAt(1024.0, large), c = meshAt(1.0 / 1024, small);
    EXPECT_EQ(unit, large);
    EXPECT_EQ(unit, small);
    ASSERT_EQ(a.GP.size(), b.GP.size());
    ASSERT_EQ(a.GP.size(), c.GP.size());
    for (std::size_t i = 0; i < a.GP.size(); ++i) {
        EXPECT_EQ(a.GP[i].x, b.GP[i].x);
        EXPECT_EQ(a.GP[i].y, c.GP[i].y);
    }
}

TEST(SmallMeshType1, SquareHasNoAngleBelowTwentyDegreesAwayFromTheBoundary)
{
    for (int division : {3, 5, 8, 13, 21, 34}) {
        Document doc = testing::unitSquare(division);
        MeshContext mc;
        roughMeshOf(doc, mc);
        ASSERT_EQ(smallMesh_type1(doc, mc).status, MeshStatus::Done);
        for (auto& f : checkMesh(doc, &mc, {})) ADD_FAILURE() << division << ": " << f;
        double smallest = 180.0;
        for (const RCellTriangle& t : doc.CT) {
            if (doc.GP[t.v[0]].kind == 2 || doc.GP[t.v[1]].kind == 2 || doc.GP[t.v[2]].kind == 2) continue;
            for (int k = 0; k < 3; ++k) {
                const RGridPoint &a = doc.GP[t.v[k]], &b = doc.GP[t.v[(k + 1) % 3]], &c = doc.GP[t.v[(k + 2) % 3]];
                const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
                smallest = std::min(smallest, std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / M_PI);
            }
        }
        EXPECT_GE(smallest, 20.0) << "division " << division;
    }
}

// --- type 2 ---------------------------------------------------------------------------

TEST(SmallMeshType2, BoundaryCells)
{
    const double h = 0.866025403784;
    struct Case {
        const char* name;
        int bottomDivision;
        bool innerBorder;  // a horizontal inner border from (0.5, 2) to (2.5, 2), division 4
        std::set<std::pair<double, double>> expected;
    } cases[] = {
        {"division 2: no cells", 2, false, {}},
        {"division 3: the inner apex of the middle sub-edge", 3, false, {{1.5, h}}},
        {"division 4: two sub-edges", 4, false, {{1.125, 0.75 * h}, {1.875, 0.75 * h}}},
        {"an inner border: both sides",
         2,
         true,
         {{1.25, 2 - 0.5 * h}, {1.25, 2 + 0.5 * h}, {1.75, 2 - 0.5 * h}, {1.75, 2 + 0.5 * h}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FigureBuilder f;
        const int a = f.point(0, 0), b = f.point(3, 0), d = f.point(3, 3), e = f.point(0, 3);
        f.segment(a, b, c.bottomDivision);
        f.segment(b, d);
        f.segment(d, e);
        f.segment(e, a);
        if (c.innerBorder) f.segment(f.point(0.5, 2), f.point(2.5, 2), 4, 0.0, 0.0, 0);
        Document doc = f.finish();
        MeshContext mc;
        roughMeshOf(doc, mc);
        StopAt progress("insert grid point");
        mc.progress = &progress;
        EXPECT_EQ(smallMesh_type2(doc, mc).status, MeshStatus::Cancelled);
        std::set<std::pair<double, double>> expected;
        for (auto [x, y] : c.expected) expected.insert({std::round(x * 1e9) / 1e9, std::round(y * 1e9) / 1e9});
        EXPECT_EQ(pointsOfKind(doc, 3), expected);
        const std::vector<int> positions =
            c.innerBorder ? std::vector<int>{4, 12, 20, 28, 36} : std::vector<int>{4, 14, 24, 34};
        EXPECT_EQ(progress.positions, positions);
    }
}

// Sets the cancel flag at the first position reported after the caption `after`: in the
// splitting phase, right after its first split (or at its end when nothing splits).
class StopAtFirstPosition : public testing::RecordingProgress {
public:
    explicit StopAtFirstPosition(std::string after) : after_(std::move(after)) {}
    void caption(std::string_view text) override
    {
        RecordingProgress::caption(text);
        armed_ = text == after_;
    }
    void position(int percent) override
    {
        RecordingProgress::position(percent);
        if (armed_) cancel = true;
    }

private:
    std::string after_;
    bool armed_ = false;
};

// A centre point 0 with neighbours 1..n (boundary points) at the given positions, ring
// triangles (0, k, k + 1).
Document fan(const std::vector<std::pair<double, double>>& ring, MeshContext& mc, double divmin)
{
    std::vector<std::pair<double, double>> pts = {{0, 0}};
    pts.insert(pts.end(), ring.begin(), ring.end());
    std::vector<std::array<int, 3>> tris;
    const int n = static_cast<int>(ring.size());
    for (int k = 1; k <= n; ++k) tris.push_back({0, k, k % n + 1});
    Document doc = ringMesh(pts, tris, mc);
    mc.divmin = divmin;
    mc.divmax = 1.0;
    return doc;
}

TEST(SmallMeshType2, WhichPointsAreSplit)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> ring;
        double divmin;
        int splitTowards;  // the neighbour (index) the new point lies towards, -1 for none
    } cases[] = {
        {"farthest exactly twice the nearest", {{1, 0}, {0, 2}, {-1, 0}, {0, -1}}, 0.1, -1},
        {"farthest just over twice the nearest", {{1, 0}, {0, 2.000001}, {-1, 0}, {0, -1}}, 0.1, 2},
        {"farthest exactly 2 divmin away", {{1, 0}, {0, 2.5}, {-1, 0}, {0, -1}}, 1.25, -1},
        // The ring of the first triangle (0, 1, 2) starts at point 3: (-3, 0) comes first.
        {"a tie goes to the first in ring order", {{3, 0}, {0, 1}, {-3, 0}, {0, -1}}, 0.1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshContext mc;
        Document doc = fan(c.ring, mc, c.divmin);
        StopAtFirstPosition progress("insert grid point");
        mc.progress = &progress;
        EXPECT_EQ(smallMesh_type2(doc, mc).status, MeshStatus::Cancelled);
        if (c.splitTowards < 0) {
            EXPECT_EQ(doc.GP.size(), c.ring.size() + 1);
            EXPECT_EQ(progress.positions, std::vector<int>{90});
            continue;
        }
        ASSERT_EQ(doc.GP.size(), c.ring.size() + 2);
        // The first new point started halfway towards that neighbour and took one
        // smoothing step inside the two triangles at that edge.
        const RGridPoint& n = doc.GP[c.ring.size() + 1];
        const RGridPoint& q = doc.GP[c.splitTowards];
        EXPECT_GT(n.x * q.x + n.y * q.y, 0.0);
        EXPECT_LT(std::fabs(n.x * q.y - n.y * q.x), 0.5 * std::hypot(q.x, q.y));
        for (auto& f : checkMesh(doc, &mc, handMeshChecks())) ADD_FAILURE() << f;
    }
}

// The halfway point towards (0, 2.000001) that qualifies in the table above, (0, 1), lies
// inside the circle whose diameter is the ring's edge (0, 2.000001)-(-1, 0): made a
// boundary edge, that edge keeps the point from being split.
TEST(SmallMeshType2, NoSplitPointEncroachesOnABoundaryEdge)
{
    MeshContext mc;
    Document doc = fan({{1, 0}, {0, 2.000001}, {-1, 0}, {0, -1}}, mc, 0.1);
    for (RCellTriangle& t : doc.CT) {
        const int p2 = vertexPosition(t, 2), p3 = vertexPosition(t, 3);
        if (p2 >= 0 && p3 >= 0) t.seg[3 - p2 - p3] = 0;
    }
    StopAtFirstPosition progress("insert grid point");
    mc.progress = &progress;
    EXPECT_EQ(smallMesh_type2(doc, mc).status, MeshStatus::Cancelled);
    EXPECT_EQ(doc.GP.size(), 5u);
    EXPECT_EQ(progress.positions, std::vector<int>{90});
}

TEST(SmallMeshType2, ARefusedSplitDoesNotHoldThePhase)
{
    // The centre's farthest neighbour (4, 0) qualifies, but the halfway point (2, 0) lies
    // within GridEpsilon of the point (2, 0.2): the kernel refuses it, and the phase ends.
    MeshContext mc;
    Document doc = fan({{4, 0}, {2, 0.2}, {-1, 1}, {-1, -1}, {2, -2}}, mc, 0.1);
    doc.GridEpsilon = 0.3;
    StopAt progress("correct grid point");
    mc.progress = &progress;
    EXPECT_EQ(smallMesh_type2(doc, mc).status, MeshStatus::Cancelled);
    EXPECT_EQ(doc.GP.size(), 6u);
    EXPECT_EQ(progress.positions.back(), 90);
}

// The unit square with one side of 1,000 divisions and three of 10 (graded by type 2 from
// spacing 0.001 to 0.1). Its boundary cells and their flips, and the smoothing of the split
// points, made triangles with a corner within 1e-8 of the line through the other two; on
// such a triangle the kernel split edges into flat pieces, and with 20,000 divisions the
// job refused its mesh for a triangle without area after a minute. No refinement step may
// make one now (verifyArea throws at the first), and the quality pass finishes the mesh.
TEST(SmallMeshType2, AGradedSquareMakesNoTriangleWithoutArea)
{
    Document doc = testing::polygon({0, 1, 1, 0}, {0, 0, 1, 1}, {1000, 10, 10, 10});
    testing::RecordingSink quiet;
    MeshContext mc;
    roughMeshOf(doc, mc);
    ASSERT_EQ(chooseRefinement(doc.g.MESHTYPE, mc.divmin, mc.divmax), Refinement::Type2);
    mc.verifyArea = true;
    const MeshOutcome refined = smallMesh_type2(doc, mc);
    ASSERT_EQ(refined.status, MeshStatus::Done) << refined.message;
    const MeshOutcome improved = improveMesh(doc, mc);
    ASSERT_EQ(improved.status, MeshStatus::Done) << improved.message;
    EXPECT_EQ(meshSoundnessFault(doc), "");
    for (auto& f : checkMesh(doc, &mc, {})) ADD_FAILURE() << f;
    for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t) ASSERT_GE(smallestAngle(doc, t), kQualityAngle - 1e-9) << t;
}

// --- against the plain-scan transcription -----------------------------------------------

void expectSameMesh(const Document& a, const Document& b)
{
    ASSERT_EQ(a.GP.size(), b.GP.size());
    for (std::size_t i = 0; i < a.GP.size(); ++i)
        ASSERT_TRUE(a.GP[i].x == b.GP[i].x && a.GP[i].y == b.GP[i].y && a.GP[i].kind == b.GP[i].kind &&
                    a.GP[i].attribute == b.GP[i].attribute)
            << "grid point " << i;
    ASSERT_EQ(a.CT.size(), b.CT.size());
    for (std::size_t t = 0; t < a.CT.size(); ++t) {
        const RCellTriangle &r = a.CT[t], &s = b.CT[t];
        bool same = r.key == s.key && r.worstEdge == s.worstEdge && r.orient == s.orient && r.marker == s.marker;
        for (int k = 0; k < 3; ++k)
            same = same && r.v[k] == s.v[k] && r.nbr[k] == s.nbr[k] && r.apex[k] == s.apex[k] && r.seg[k] == s.seg[k];
        ASSERT_TRUE(same) << "triangle " << t;
    }
}

TEST(Differential, RefinementsEqualThePlainTranscription)
{
    testing::RecordingSink quiet;
    std::mt19937 rng(20240607);
    testing::RandomFigureOptions options;
    options.maxDivision = 6;
    options.maxCorners = 7;
    int compared = 0;
    for (int round = 0; round < 24; ++round) {
        Document figure = testing::randomFigure(rng, options);
        // Type 2 grades from the finest boundary spacing; on figures whose divisions differ
        // widely it makes thousands of points, too many for the transcription's sweeps
        // (quadratic in the points), so it is compared on figures with one division
        // throughout, and only where it stays small.
        const bool alike = round % 2 == 1;
        if (alike)
            for (RSegment& s : figure.S) s.bias = 0.0, s.division = 2 + round % 4;
        {
            Document probe = figure;
            MeshContext probeContext;
            if (CheckPath(probe, probeContext) != 0) continue;
        }
        for (int type : {1, 2}) {
            if (type == 2 && !alike) continue;
            SCOPED_TRACE("figure " + std::to_string(round) + ", type " + std::to_string(type));
            Document doc = figure;
            MeshContext mc;
            roughMeshOf(doc, mc);
            Document ref = doc;
            reference::State st;
            st.DisCTidx = mc.DisCTidx.ordered();
            st.divmax = mc.divmax;
            st.divmin = mc.divmin;
            const MeshOutcome out = type == 1 ? smallMesh_type1(doc, mc) : smallMesh_type2(doc, mc);
            ASSERT_EQ(out.status, MeshStatus::Done) << out.message;
            if (doc.GP.size() > 400) continue;
            if (type == 1)
                reference::smallMesh_type1(ref, st);
            else
                reference::smallMesh_type2(ref, st);
            expectSameMesh(doc, ref);
            EXPECT_EQ(mc.DisCTidx.ordered(), st.DisCTidx);
            for (auto& f : checkMesh(doc, &mc, {})) ADD_FAILURE() << f;
            ++compared;
        }
    }
    EXPECT_GE(compared, 12);
}

}  // namespace
}  // namespace quav
