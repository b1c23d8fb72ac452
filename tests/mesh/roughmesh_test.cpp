#include <gtest/gtest.h>

#include <cmath>

#include "figures.h"
#include "mesh/paths.h"
#include "mesh/roughmesh.h"
#include "tests/support/recordingsink.h"
#include "mesh_checker.h"
#include "recorders.h"

namespace quav {
namespace {

using testing::checkMesh;
using testing::FigureBuilder;

MeshOutcome mesh(Document& doc, MeshContext& mc)
{
    EXPECT_EQ(CheckPath(doc, mc), 0);
    mc.verifyLocation = true;
    return roughMesh(doc, mc);
}

// The grid point at (x, y), -1 when there is none.
int gridPointAt(const Document& doc, double x, double y)
{
    for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i)
        if (std::fabs(doc.GP[i].x - x) < 1e-12 && std::fabs(doc.GP[i].y - y) < 1e-12) return i;
    return -1;
}

TEST(RoughMesh, RectangleOfFourSides)
{
    Document doc = testing::polygon({0, 3, 3, 0}, {0, 0, 2, 2}, {1, 1, 1, 1});
    for (int i = 0; i < 4; ++i) doc.P[i].region = 10 + i;
    MeshContext mc;
    testing::RecordingProgress progress;
    mc.progress = &progress;
    ASSERT_EQ(mesh(doc, mc).status, MeshStatus::Done);
    ASSERT_EQ(doc.GP.size(), 7u);
    EXPECT_EQ(doc.CT.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.GP[i].kind, 0);
        EXPECT_EQ(doc.GP[i].attribute, -1);
        EXPECT_EQ(doc.GP[i].source, -1);
    }
    for (int i = 3; i < 7; ++i) {
        EXPECT_EQ(doc.GP[i].kind, 2);
        EXPECT_EQ(doc.GP[i].source, i - 3);
        EXPECT_EQ(doc.GP[i].attribute, 10 + i - 3);
    }
    EXPECT_DOUBLE_EQ(mc.divmax, 3.0);
    EXPECT_DOUBLE_EQ(mc.divmin, 2.0);
    EXPECT_EQ(progress.captions, std::vector<std::string>{"rough mesh"});
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 1, 2, 3, 4}));
    for (auto& fault : checkMesh(doc, &mc, {})) ADD_FAILURE() << fault;
}

TEST(RoughMesh, GradedPointsAlongAStraightSegment)
{
    FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(3, 0), c = f.point(0, 3);
    f.segment(a, b, 3, 0.0, 0.0, 1, 7);
    f.segment(b, c, 2, 0.0, 0.5);
    f.segment(c, a);
    Document& doc = f.finish();
    MeshContext mc;
    ASSERT_EQ(mesh(doc, mc).status, MeshStatus::Done);
    for (double x : {1.0, 2.0}) {
        const int g = gridPointAt(doc, x, 0.0);
        ASSERT_GE(g, 0) << x;
        EXPECT_EQ(doc.GP[g].kind, 2);
        EXPECT_EQ(doc.GP[g].source, -1);
        EXPECT_EQ(doc.GP[g].attribute, 7);
    }
    // bias 0.5 puts the middle point at 0.75 of the way from (3, 0) to (0, 3).
    EXPECT_GE(gridPointAt(doc, 0.75, 2.25), 0);
    EXPECT_NEAR(mc.divmax, 0.75 * std::hypot(3.0, 3.0), 1e-12);
    EXPECT_DOUBLE_EQ(mc.divmin, 1.0);
    for (auto& fault : checkMesh(doc, &mc, {})) ADD_FAILURE() << fault;
}

TEST(RoughMesh, ArcPointsLieOnTheirCircleOnTheSideTheRadiusSays)
{
    for (double radius : {1.0, -1.0}) {
        SCOPED_TRACE(radius);
        FigureBuilder f;
        const int a = f.point(-1, 0), b = f.point(1, 0);
        f.segment(a, b, 1);
        // From (1, 0) to (-1, 0): a positive radius turns clockwise about the centre (0, 0),
        // through (0, -1); a negative one anticlockwise, through (0, 1).
        f.segment(b, a, 6, radius);
        Document& doc = f.finish();
        MeshContext mc;
        ASSERT_EQ(mesh(doc, mc).status, MeshStatus::Done);
        int onArc = 0;
        for (std::size_t i = 3; i < doc.GP.size(); ++i) {
            EXPECT_NEAR(std::hypot(doc.GP[i].x, doc.GP[i].y), 1.0, 1e-12);
            if (doc.GP[i].y != 0.0) {
                EXPECT_LT(doc.GP[i].y * radius, 0.0);
                ++onArc;
            }
        }
        EXPECT_EQ(onArc, 5);
        EXPECT_EQ(doc.CT.size(), 5u);
        for (auto& fault : checkMesh(doc, &mc, {})) ADD_FAILURE() << fault;
    }
}

TEST(RoughMesh, BoundaryTablesChainTheTaggedSegments)
{
    struct Case {
        const char* name;
        std::vector<std::string> tags;
        std::vector<RIntegral> tables;
    } cases[] = {
        {"tags equal but for letter case share one table", {"Wall", "WALL", "", "inlet"},
         {{"Wall", {3, -4, 4, 5}}, {"inlet", {6, 3}}}},
        {"three segments make three chains", {"Wall", "WALL", "wall", ""}, {{"Wall", {3, -4, 4, -5, 5, 6}}}},
        {"non-ASCII letters too: \"\u00e9t\u00e9\" and \"\u00c9T\u00c9\"", {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "", ""},
         {{"\xC3\xA9t\xC3\xA9", {3, -4, 4, 5}}}},
        {"no tags, no tables", {"", "", "", ""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = testing::polygon({0, 2, 2, 0}, {0, 0, 1, 1}, {1, 1, 1, 1});
        for (int i = 0; i < 4; ++i) doc.S[i].tag = c.tags[i];
        doc.Integ1 = {{"stale", {1}}};
        doc.Integ2 = {{"stale", {1, 2, 3}}};
        MeshContext mc;
        ASSERT_EQ(mesh(doc, mc).status, MeshStatus::Done);
        ASSERT_EQ(doc.Integ1.size(), c.tables.size());
        for (std::size_t i = 0; i < c.tables.size(); ++i) {
            EXPECT_EQ(doc.Integ1[i].name, c.tables[i].name);
            EXPECT_EQ(doc.Integ1[i].items, c.tables[i].items);
        }
        EXPECT_TRUE(doc.Integ2.empty());
    }
}

TEST(RoughMesh, IsolatedInnerPointsBecomeFixedPoints)
{
    FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(4, 0), c = f.point(4, 4), d = f.point(0, 4);
    f.segment(a, b, 2);
    f.segment(b, c, 2);
    f.segment(c, d, 2);
    f.segment(d, a, 2);
    const int p = f.point(1, 1.5, 42);
    Document& doc = f.finish();
    MeshContext mc;
    ASSERT_EQ(mesh(doc, mc).status, MeshStatus::Done);
    const int g = gridPointAt(doc, 1, 1.5);
    ASSERT_GE(g, 0);
    EXPECT_EQ(doc.GP[g].kind, 3);
    EXPECT_EQ(doc.GP[g].source, p);
    EXPECT_EQ(doc.GP[g].attribute, 42);
    for (auto& fault : checkMesh(doc, &mc, {})) ADD_FAILURE() << fault;
}

TEST(RoughMesh, ABoundaryPointTheKernelRefusesIsLeftOut)
{
    // C lies within GridEpsilon of the side A-B made before it, so it is not inserted, and
    // no sub-edge is forced to or from it: forcing B-C would otherwise go from B "to the
    // last grid point", B itself, and never end.
    FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(2, 0), c = f.point(1, 0.0005), d = f.point(0, 2);
    f.segment(a, b);
    f.segment(b, c);
    f.segment(c, d);
    f.segment(d, a);
    Document& doc = f.finish();
    doc.GridEpsilon = 1e-3;
    MeshContext mc;
    ASSERT_EQ(mesh(doc, mc).status, MeshStatus::Done);
    ASSERT_EQ(doc.GP.size(), 6u);
    EXPECT_EQ(gridPointAt(doc, 1, 0.0005), -1);
    for (const RCellTriangle& t : doc.CT)
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(t.seg[k] == -1 || t.seg[k] == 0 || t.seg[k] == 3);
}

// Raises the cancel flag when the rough mesh reports a given position.
class CancelAt : public testing::RecordingProgress {
public:
    explicit CancelAt(int at) : at_(at) {}
    void position(int percent) override
    {
        RecordingProgress::position(percent);
        if (percent == at_) cancel = true;
    }

private:
    int at_;
};

TEST(RoughMesh, ACancelStopsAtTheNextPoll)
{
    Document doc = testing::polygon({0, 4, 4, 0}, {0, 0, 4, 4}, {3, 3, 3, 3});
    MeshContext mc;
    ASSERT_EQ(CheckPath(doc, mc), 0);
    {
        testing::RecordingProgress progress;
        progress.cancel = true;
        mc.progress = &progress;
        EXPECT_EQ(roughMesh(doc, mc).status, MeshStatus::Cancelled);
        EXPECT_TRUE(doc.GP.empty());  // before the enclosing triangle
        EXPECT_TRUE(doc.CT.empty());
    }
    {
        CancelAt progress(1);
        mc.progress = &progress;
        EXPECT_EQ(roughMesh(doc, mc).status, MeshStatus::Cancelled);
        EXPECT_EQ(progress.positions, (std::vector<int>{0, 1}));
        EXPECT_EQ(doc.GP.size(), 3u + 4u + 3u);  // two sides: the third stops at its (shared) start
    }
}

TEST(RoughMesh, FailuresEmptyTheMeshAndSayWhy)
{
    struct Case {
        const char* name;
        Document doc;
        int faults;  // CheckPath's; the rough mesh is made all the same
        const char* message;
    };
    Document flat;
    {
        FigureBuilder f;
        const int a = f.point(0, 0), b = f.point(2, 0);
        f.segment(a, b);
        f.segment(b, a);
        flat = f.finish();
    }
    Document through;  // an inner border whose edge runs exactly through another's end point
    {
        FigureBuilder f;
        const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(1, 1), d = f.point(0, 1);
        f.segment(a, b);
        f.segment(b, c);
        f.segment(c, d);
        f.segment(d, a);
        const int p = f.point(0.5, 0.5), q = f.point(0.5, 0.75), r = f.point(0.25, 0.5), s = f.point(0.75, 0.5);
        f.segment(p, q, 1, 0, 0, 0);
        f.segment(r, s, 1, 0, 0, 0);
        through = f.finish();
    }
    const Case cases[] = {
        {"a figure without height", flat, 0, "The figure has no width or no height; it cannot be meshed."},
        {"a boundary edge through a grid point (a T-junction)", through, 1,
         "The mesh could not be made: boundary recovery: the edge passes through a grid point."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = c.doc;
        MeshContext mc;
        ASSERT_EQ(CheckPath(doc, mc), c.faults);
        doc.Integ1 = {{"stale", {1}}};
        doc.mesh_phase = 2;
        testing::RecordingSink sink;
        const MeshOutcome out = roughMesh(doc, mc);
        EXPECT_EQ(out.status, MeshStatus::Failed);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(sink.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(doc.GP.empty());
        EXPECT_TRUE(doc.CT.empty());
        EXPECT_TRUE(doc.Integ1.empty());
        EXPECT_EQ(doc.mesh_phase, 1);
        EXPECT_EQ(mc.DisCTidx.size(), 0u);
    }
}

// A half disc of radius 1 whose arc is divided far more finely than its diameter, and,
// when `square` > 0, beside it a square of that side: its long sides set the scale of the
// figure's longest chord.
Document halfDisc(int arcDivision, double square)
{
    FigureBuilder f;
    const int a = f.point(1, 0), b = f.point(-1, 0);
    f.segment(a, b, arcDivision, 1.0);
    f.segment(b, a, 12);
    if (square > 0.0) {
        const int c[4] = {f.point(2, 0), f.point(2 + square, 0), f.point(2 + square, square), f.point(2, square)};
        for (int k = 0; k < 4; ++k) f.segment(c[k], c[(k + 1) % 4], 4);
    }
    Document& doc = f.finish();
    testing::buildOutlines(doc);
    return doc;
}

// The thin triangles of three consecutive points along a finely divided arc are far wider
// than the rounding of the angle sums at their centroids, though tiny beside the figure's
// longest chord: the windings carried through the mesh answer for them, as for the
// triangles along a straight side, and the direct angle sums (each a walk around the
// whole boundary) are asked for none.
TEST(RoughMesh, AFinelyDividedArcIsClassifiedByItsWindings)
{
    testing::RecordingSink sink;
    Document doc = halfDisc(40000, 20.0);
    MeshContext mc;
    ASSERT_EQ(CheckPath(doc, mc), 0);
    ASSERT_EQ(roughMesh(doc, mc).status, MeshStatus::Done);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_TRUE(mc.facesFollowSegments);
    EXPECT_EQ(mc.insideTestsAsked, 0u);
}

}  // namespace
}  // namespace quav
