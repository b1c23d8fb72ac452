// Drawing of the figure and the mesh, recorded call by call.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/drawing.h"
#include "geometry/predicates.h"
#include "tests/support/figure.h"
#include "tests/support/recordingcanvas.h"

namespace quav {
namespace {

using testing::CanvasCall;
using testing::FigureBuilder;
using testing::RecordingCanvas;

// A 400 x 400 view with one world unit = 100 pixels and the origin at pixel (40, 360).
RCoord unitView()
{
    RCoord view(400, 400);
    view.scale = 100.0;
    view.x0 = 0.0;
    view.y0 = 0.0;
    return view;
}

TEST(DomainDrawing, PassesRunOutlinesThenSegmentsThenPointsWithTheirColours)
{
    FigureBuilder b;
    const int p0 = b.point(0, 0), p1 = b.point(1, 0), p2 = b.point(0, 1);
    b.segment(p0, p1, 3);                              // outline side, selected below
    b.segment(p1, p2, 1, 0.0, 0.0, 0);                 // inner border
    const int hidden = b.segment(p2, p0);               // hidden by the selection view
    Document& doc = b.finish();
    doc.S[0].selected = 1;
    doc.S[size_t(hidden)].excluded = 1;
    doc.P[1].selected = 1;
    doc.P[2].excluded = 1;
    ROutline o;
    o.segs = {0, 1, 2};
    o.x = 0.3;
    o.y = 0.3;
    o.selected = 1;
    doc.O.push_back(o);

    RecordingCanvas canvas;
    drawDomain(doc, unitView(), canvas);

    // Outline pass: its three segments blue and three wide (the hidden one too), then its
    // label square.
    std::vector<CanvasCall> lines = canvas.of(CanvasCall::LineTo);
    ASSERT_EQ(lines.size(), 3u + 2u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[size_t(i)].pen, kBlue);
        EXPECT_EQ(lines[size_t(i)].penWidth, 3);
    }
    const std::vector<CanvasCall> squares = canvas.of(CanvasCall::Rectangle);
    ASSERT_EQ(squares.size(), 1u);
    EXPECT_EQ(squares[0].v, (std::array<int, 8>{67, 327, 73, 333}));
    EXPECT_FALSE(squares[0].brushSolid);
    // Segment pass: the selected one red, two wide, with its two division marks; the inner
    // border silver; the hidden one not at all.
    EXPECT_EQ(lines[3].pen, kRed);
    EXPECT_EQ(lines[3].penWidth, 2);
    EXPECT_EQ(lines[4].pen, kSilver);
    EXPECT_EQ(lines[4].penWidth, 1);
    const std::vector<CanvasCall> pies = canvas.of(CanvasCall::Pie);
    ASSERT_EQ(pies.size(), 2u + 2u) << "two division marks, two visible points";
    EXPECT_EQ(pies[0].v, (std::array<int, 8>{71, 358, 75, 362, 75, 360, 75, 360})) << "a third of the way";
    EXPECT_EQ(pies[0].brush, kBlack);
    // Point pass: the selected point red, the other black, both filled discs of 7 pixels.
    EXPECT_EQ(pies[2].v, (std::array<int, 8>{37, 357, 43, 363, 43, 360, 43, 360}));
    EXPECT_EQ(pies[2].brush, kBlack);
    EXPECT_EQ(pies[3].brush, kRed);
    EXPECT_TRUE(pies[3].brushSolid);
    // Handles: two touching circles per segment drawn, in both passes.
    EXPECT_EQ(canvas.count(CanvasCall::Arc), 2u * (3 + 2));
    EXPECT_EQ(canvas.calls.back().kind, CanvasCall::ClearBrush);
}

TEST(DomainDrawing, AnArcRunsCounterClockwiseFromItsFirstRayAndCarriesGradedMarks)
{
    struct Case {
        const char* name;
        double radius;
        bool arc;
    };
    for (const Case& c : {Case{"bulging left", 1.0, true}, Case{"bulging right", -1.0, true},
                          Case{"shorter than half the chord: straight", 0.4, false}}) {
        SCOPED_TRACE(c.name);
        FigureBuilder b;
        const int a = b.point(0, 0), e = b.point(1, 0);
        b.segment(a, e, 4, c.radius, 0.3);
        Document& doc = b.finish();
        const RCoord view = unitView();
        RecordingCanvas canvas;
        drawSegment(doc, view, 0, 2, kRed, canvas, true);

        const std::vector<CanvasCall> arcs = canvas.of(CanvasCall::Arc);
        ASSERT_EQ(arcs.size(), c.arc ? 3u : 2u);
        const std::vector<CanvasCall> marks = canvas.of(CanvasCall::Pie);
        ASSERT_EQ(marks.size(), 3u);
        if (!c.arc) {
            EXPECT_EQ(canvas.count(CanvasCall::LineTo), 1u);
            for (int k = 1; k <= 3; ++k)
                EXPECT_EQ(marks[size_t(k - 1)].v[0] + 2, view.calcPX(calcGridPoint(k / 4.0, 0.3)));
            continue;
        }
        const CanvasCall& arc = arcs[0];
        double kx = 0.0, ky = 0.0;
        segmentCenter(0, 0, 1, 0, c.radius, kx, ky);
        EXPECT_EQ(arc.v[0], view.calcPX(kx - 1.0));
        EXPECT_EQ(arc.v[2], view.calcPX(kx + 1.0));
        // r > 0: from B to A; r < 0: from A to B.
        const int ax = view.calcPX(0.0), bx = view.calcPX(1.0);
        EXPECT_EQ(arc.v[4], c.radius > 0 ? bx : ax);
        EXPECT_EQ(arc.v[6], c.radius > 0 ? ax : bx);
        // Division marks lie on the circle, at the graded share of the arc's angle from A.
        const double theta = 2.0 * std::asin(0.5);
        for (int k = 1; k <= 3; ++k) {
            const double phi = calcGridPoint(k / 4.0, 0.3) * theta * (c.radius > 0 ? -1.0 : 1.0);
            const double ux = 0.0 - kx, uy = 0.0 - ky;
            const double mx = kx + ux * std::cos(phi) - uy * std::sin(phi);
            const double my = ky + ux * std::sin(phi) + uy * std::cos(phi);
            EXPECT_NEAR(std::hypot(mx - kx, my - ky), 1.0, 1e-12);
            EXPECT_EQ(marks[size_t(k - 1)].v[0] + 2, view.calcPX(mx));
            EXPECT_EQ(marks[size_t(k - 1)].v[1] + 2, view.calcPY(my));
            // The bulge is on the side the sign chooses: left of A->B (up) for r > 0.
            EXPECT_EQ(my > 0.0, c.radius > 0);
        }
    }
}

// An arc on a circle far wider than any surface cannot be given by its box in pixels: it
// is drawn from its chord, where it shows, and its marks lie on it.
TEST(DomainDrawing, AnArcOnACircleFarWiderThanTheSurfaceIsDrawnWhereItLies)
{
    // The chord form against the circle itself: a chord of 2e6 under a radius of 1e7
    // bulges by R - sqrt(R^2 - (L/2)^2); every place lies on the circle and the sweep's
    // middle on the bisector, on the side the sign chooses.
    for (const double r : {1e7, -1e7}) {
        SCOPED_TRACE(r);
        FarArc far;
        ASSERT_TRUE(farArc(unitView(), 0.0, 0.0, 2e6, 0.0, r, far));
        double kx = 0.0, ky = 0.0;
        segmentCenter(0.0, 0.0, 2e6, 0.0, r, kx, ky);
        for (const double t : {0.0, 0.1, 0.5, 0.77, 1.0}) {
            double x = 0.0, y = 0.0;
            far.at(t, x, y);
            EXPECT_NEAR(std::hypot(x - kx, y - ky), 1e7, 1e-6) << t;
        }
        double x = 0.0, y = 0.0;
        far.at(0.5, x, y);
        EXPECT_NEAR(x, 1e6, 1e-6);
        EXPECT_NEAR(y, (r > 0 ? 1.0 : -1.0) * (1e7 - std::sqrt(1e14 - 1e12)), 1e-6);
        far.at(0.0, x, y);
        EXPECT_NEAR(x, 0.0, 1e-6);
        far.at(1.0, x, y);
        EXPECT_NEAR(x, 2e6, 1e-6);
    }
    // A radius that the view holds in pixels keeps its box.
    FarArc near;
    EXPECT_FALSE(farArc(unitView(), 0.0, 0.0, 1.0, 0.0, 1e5, near));

    // On the unit view, radii from 1e7 to 1e29 give arcs within a hair of their chord from
    // (0.2, 0.7) to (0.4, 0.8): one line from end to end, the marks on it at the graded
    // places, and no box clamped off the surface.
    for (const double r : {1e7, -1e10, 1e14, 1e29}) {
        SCOPED_TRACE(r);
        FigureBuilder b;
        const int a = b.point(0.2, 0.7), e = b.point(0.4, 0.8);
        b.segment(a, e, 4, r, 0.3);
        Document& doc = b.finish();
        const RCoord view = unitView();
        RecordingCanvas canvas;
        drawSegment(doc, view, 0, 2, kRed, canvas, true);
        ASSERT_EQ(canvas.count(CanvasCall::Arc), 2u) << "the handle's two circles only";
        const std::vector<CanvasCall> moves = canvas.of(CanvasCall::MoveTo), lines = canvas.of(CanvasCall::LineTo);
        ASSERT_EQ(moves.size(), 1u);
        ASSERT_FALSE(lines.empty());
        EXPECT_NEAR(moves[0].v[0], view.calcPX(0.2), 1);
        EXPECT_NEAR(moves[0].v[1], view.calcPY(0.7), 1);
        EXPECT_NEAR(lines.back().v[0], view.calcPX(0.4), 1);
        EXPECT_NEAR(lines.back().v[1], view.calcPY(0.8), 1);
        EXPECT_EQ(lines.back().pen, kRed);
        const std::vector<CanvasCall> marks = canvas.of(CanvasCall::Pie);
        ASSERT_EQ(marks.size(), 3u);
        for (int k = 1; k <= 3; ++k) {
            const double g = calcGridPoint(k / 4.0, 0.3);
            EXPECT_NEAR(marks[size_t(k - 1)].v[0] + 2, view.calcPX(0.2 + 0.2 * g), 1);
            EXPECT_NEAR(marks[size_t(k - 1)].v[1] + 2, view.calcPY(0.7 + 0.1 * g), 1);
        }
    }
}

// A segment of 100 pixels (an arc of about 105) with any division: never more marks than
// one per 2 pixels of its length, and every division point lies under a drawn mark (a
// disc of radius 2), so the drawing looks as if each had been drawn.
TEST(DomainDrawing, ADenseDivisionCostsAMarkPerTwoPixelsAndLooksTheSame)
{
    struct Case {
        const char* name;
        double radius;
        double bias;
        int division;
        bool everyMark;  // the points lie 2 pixels apart or more: each is drawn
    };
    const Case cases[] = {
        {"sparse", 0.0, 0.0, 10, true},
        {"just sparse", 0.0, 0.0, 50, true},
        {"dense", 0.0, 0.0, 1000, false},
        {"dense at the end", 0.0, 0.9, 300, false},
        {"dense at the start of an arc", 1.0, -0.6, 5000, false},
        {"dense arc bulging right", -1.0, 0.3, 20000, false},
        {"two thousand million", 0.0, 0.5, 2000000000, false},
        {"the most an int holds, on an arc", 1.0, 0.0, 2147483647, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FigureBuilder b;
        b.segment(b.point(0, 0), b.point(1, 0), c.division, c.radius, c.bias);
        Document& doc = b.finish();
        const RCoord view = unitView();
        RecordingCanvas canvas;
        drawSegment(doc, view, 0, 2, kRed, canvas, true);
        const std::vector<CanvasCall> marks = canvas.of(CanvasCall::Pie);

        const double theta = 2.0 * std::asin(0.5);
        const double lengthPx = (c.radius == 0.0 ? 1.0 : theta) * view.scale;
        EXPECT_LE(double(marks.size()), lengthPx / 2.0 + 2.0);
        ASSERT_FALSE(marks.empty());
        if (c.everyMark) {
            EXPECT_EQ(marks.size(), size_t(c.division - 1));
        }
        if (c.division > 100000) continue;

        double kx = 0.0, ky = 0.0;
        if (c.radius != 0.0) segmentCenter(0, 0, 1, 0, c.radius, kx, ky);
        size_t near = 0;  // the drawn mark nearest the last division point
        for (int k = 1; k < c.division; ++k) {
            const double t = calcGridPoint(double(k) / c.division, c.bias);
            double x = t, y = 0.0;
            if (c.radius != 0.0) {
                const double phi = t * theta * (c.radius > 0 ? -1.0 : 1.0);
                x = kx - kx * std::cos(phi) + ky * std::sin(phi);
                y = ky - kx * std::sin(phi) - ky * std::cos(phi);
            }
            const auto distance = [&](size_t m) {
                return std::hypot(marks[m].v[0] + 2 - view.calcPX(x), marks[m].v[1] + 2 - view.calcPY(y));
            };
            // Points and marks run in the same order along the segment.
            while (near + 1 < marks.size() && distance(near + 1) <= distance(near)) ++near;
            ASSERT_LE(distance(near), 2.0 + std::sqrt(2.0)) << "division point " << k << " lies under no mark";
        }
    }
}

TEST(DomainDrawing, DivisionOfOneOrLessDrawsNoMarks)
{
    FigureBuilder b;
    b.segment(b.point(0, 0), b.point(1, 0), 1);
    Document& doc = b.finish();
    RecordingCanvas canvas;
    drawSegment(doc, unitView(), 0, 2, kRed, canvas, true);
    EXPECT_EQ(canvas.count(CanvasCall::Pie), 0u);
    EXPECT_EQ(canvas.calls.back().kind, CanvasCall::Arc);
    EXPECT_EQ(canvas.calls.back().pen, kBlack) << "the handle is drawn with the black pen";
}

TEST(MeshDrawing, TrianglesAsClosedPathsAndTheLineGridWithTicks)
{
    Document doc;
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    doc.GP.resize(7);
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        doc.GP[size_t(3 + i)].x = xy[i][0];
        doc.GP[size_t(3 + i)].y = xy[i][1];
    }
    RCellTriangle t1, t2;
    t1.v[0] = 3, t1.v[1] = 4, t1.v[2] = 5;
    t2.v[0] = 3, t2.v[1] = 5, t2.v[2] = 6;
    doc.CT = {t1, t2};
    const RCoord view = unitView();
    RecordingCanvas canvas;
    drawMesh(doc, view, canvas);
    ASSERT_EQ(canvas.count(CanvasCall::MoveTo), 2u);
    const std::vector<CanvasCall> lines = canvas.of(CanvasCall::LineTo);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(canvas.of(CanvasCall::MoveTo)[0].v[0], view.calcPX(1.0)) << "from the third vertex";
    EXPECT_EQ(lines[2].v[1], view.calcPY(1.0)) << "and back to it";
    for (const CanvasCall& c : lines) EXPECT_EQ(c.pen, kFuchsia);
    EXPECT_EQ(meshCountText(doc), "7 Grids, 2 Triangles");

    // A line grid along x: 3 placeholders and 5 points; ticks 3 pixels up, or right for a
    // problem along y.
    for (const bool alongX : {true, false}) {
        Document line;
        line.g.PARMX = alongX ? 1 : 0;
        line.g.PARMY = alongX ? 0 : 1;
        line.GP.resize(8);
        for (int i = 0; i < 5; ++i) (alongX ? line.GP[size_t(3 + i)].x : line.GP[size_t(3 + i)].y) = 0.25 * i;
        RecordingCanvas ticks;
        drawMesh(line, view, ticks);
        const std::vector<CanvasCall> drawn = ticks.of(CanvasCall::LineTo);
        ASSERT_EQ(drawn.size(), 4u + 5u);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(drawn[i].pen, kFuchsia);
        for (size_t i = 4; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].pen, kBlue);
            const CanvasCall from = ticks.of(CanvasCall::MoveTo)[i - 3];
            EXPECT_EQ(drawn[i].v[0] - from.v[0], alongX ? 0 : 3);
            EXPECT_EQ(drawn[i].v[1] - from.v[1], alongX ? -3 : 0);
        }
        EXPECT_EQ(meshCountText(line), "8 Grids");
    }
}

TEST(SelectionLists, FollowTheFlagsAndLeaveOutHiddenObjects)
{
    FigureBuilder b;
    const int p0 = b.point(0, 0), p1 = b.point(1, 0), p2 = b.point(2, 0);
    b.segment(p0, p1);
    b.segment(p1, p2);
    Document& doc = b.finish();
    doc.P[0].selected = doc.P[2].selected = 1;
    doc.P[2].excluded = 1;
    doc.S[1].selected = 1;
    doc.O.resize(2);
    doc.O[1].selected = 1;
    doc.selG = {5};
    rebuildSelectionLists(doc);
    EXPECT_EQ(doc.selP, std::vector<int>{0});
    EXPECT_EQ(doc.selS, std::vector<int>{1});
    EXPECT_EQ(doc.selO, std::vector<int>{1});
    EXPECT_TRUE(doc.selG.empty());
}

}  // namespace
}  // namespace quav
