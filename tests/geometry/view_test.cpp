/*
 * Tests the world-to-pixel mapping RCoord and the hit testing and selection built on it. A fitted
 * view needs its corners widened first and calcScaleData called after, which is the order fitted
 * follows. Pixel y grows downward: in a 1000 x 500 view, world y 2 lands above world y 0. The hit
 * tests use a unit view, so world (x, y) is pixel (x, -y) and the pick and rectangle coordinates
 * can be read straight off the points.
 */
#include "geometry/viewmapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "figure_support.h"
#include "geometry/selection.h"

using namespace quav;
using quav::testing::addPoint;
using quav::testing::addSegment;

namespace {

// Widens an empty view by the two opposite corners, then derives the scale; without calcScaleData
// the scale would stay 0 and every position would map to the margin corner.
RCoord fitted(int w, int h, double xmin, double xmax, double ymin, double ymax)
{
    RCoord v(w, h);
    v.widen(xmin, ymin);
    v.widen(xmax, ymax);
    v.calcScaleData();
    return v;
}

TEST(RCoord, FreshViewPutsEverythingAtTheMarginCorner)
{
    // With scale 0 every world x maps to pixel 100 and every y to 450, a tenth of each dimension
    // in from the left and bottom edges. The box starts inverted (xmax < xmin), so the first widen
    // sets both ends.
    const RCoord v(1000, 500);
    EXPECT_EQ(v.scale, 0.0);
    EXPECT_EQ(v.calcPX(123.0), 100);
    EXPECT_EQ(v.calcPY(-7.0), 450);
    EXPECT_EQ(v.calcX(10), 0.0);
    EXPECT_EQ(v.calcY(10), 0.0);
    EXPECT_LT(v.xmax, v.xmin);
}

TEST(RCoord, WideBoxFillsTheWidthAndIsCentredVertically)
{
    // The drawable area is 800 x 400 after the margins, so scale = min(800 / 10, 400 / 2) = 80.
    // Height 400 / 80 = 5 world units for a box of 2 leaves 3 spare, split evenly, so y0 = -1.5
    // and calcPY(0) = 450 - 1.5 * 80 = 330.
    const RCoord v = fitted(1000, 500, 0, 10, 0, 2);
    EXPECT_DOUBLE_EQ(v.scale, 80.0);
    EXPECT_DOUBLE_EQ(v.x0, 0.0);
    EXPECT_DOUBLE_EQ(v.y0, -1.5);
    EXPECT_EQ(v.calcPX(0), 100);
    EXPECT_EQ(v.calcPX(10), 900);
    EXPECT_EQ(v.calcPY(0), 330);
    EXPECT_EQ(v.calcPY(2), 170);
    EXPECT_DOUBLE_EQ(v.calcX(900), 10.0);
    EXPECT_DOUBLE_EQ(v.calcY(170), 2.0);
    EXPECT_DOUBLE_EQ(v.calcY(330), 0.0);
}

TEST(RCoord, TallBoxFillsTheHeightAndIsCentredHorizontally)
{
    // scale = min(800 / 2, 400 / 10) = 40. Width 800 / 40 = 20 world units for a box of 2 leaves
    // 18 spare, giving x0 = -9 and calcPX(0) = 100 + 9 * 40 = 460.
    const RCoord v = fitted(1000, 500, 0, 2, 0, 10);
    EXPECT_DOUBLE_EQ(v.scale, 40.0);
    EXPECT_DOUBLE_EQ(v.y0, 0.0);
    EXPECT_DOUBLE_EQ(v.x0, -9.0);
    EXPECT_EQ(v.calcPX(0), 460);
    EXPECT_EQ(v.calcPX(2), 540);
    EXPECT_EQ(v.calcPY(0), 450);
    EXPECT_EQ(v.calcPY(10), 50);
}

TEST(RCoord, EqualProportionsFitTheWidth)
{
    // Both ratios give 80; the tie uses the width fit with no centring offset on either axis.
    const RCoord v = fitted(1000, 500, 0, 10, 0, 5);
    EXPECT_DOUBLE_EQ(v.scale, 80.0);
    EXPECT_DOUBLE_EQ(v.x0, 0.0);
    EXPECT_DOUBLE_EQ(v.y0, 0.0);
}

TEST(RCoord, ResizeKeepsTheBox)
{
    // The box is kept across a resize: a 400-pixel drawable width gives 400 / 10 = 40, and the
    // 50-pixel margin plus 10 * 40 puts x = 10 at pixel 450.
    RCoord v = fitted(1000, 500, 0, 10, 0, 2);
    v.width = 500;
    v.calcScaleData();
    EXPECT_DOUBLE_EQ(v.scale, 40.0);
    EXPECT_DOUBLE_EQ(v.xmax, 10.0);
    EXPECT_EQ(v.calcPX(10), 450);
}

TEST(RCoord, TruncatesTowardZeroAndClampsFarPositions)
{
    // A zero-size view has no margin, so positions map directly. The expected values match adding
    // half a pixel and truncating toward zero: 3.7 gives 4, -3.7 gives -3.
    RCoord v(0, 0);
    v.scale = 1.0;
    EXPECT_EQ(v.calcPX(-3.7), -3);
    EXPECT_EQ(v.calcPX(3.7), 4);
    EXPECT_EQ(v.calcPY(3.7), -3);
    const double inf = std::numeric_limits<double>::infinity();
    for (double far : {1e12, 1e300, inf}) {
        EXPECT_EQ(v.calcPX(far), RCoord::kPixelLimit);
        EXPECT_EQ(v.calcPX(-far), -RCoord::kPixelLimit);
        EXPECT_EQ(v.calcPY(far), -RCoord::kPixelLimit);
    }
    // NaN clamps to the positive limit, like positive infinity.
    EXPECT_EQ(v.calcPX(std::nan("")), RCoord::kPixelLimit);
    // A fresh view multiplies infinity by a zero scale: still a clamped pixel.
    EXPECT_EQ(RCoord(10, 10).calcPX(inf), RCoord::kPixelLimit);
}

// Only points not excluded, plus segment handles, set the box. Extent 10 x 5 fits both ways at 80,
// and GridEpsilon is 1e-8 times the larger extent.
TEST(UpdateScaleData, FitsTheVisibleFigureAndSetsTheTolerance)
{
    Document doc;
    addPoint(doc, 0, 0);
    addPoint(doc, 10, 0);
    const int far = addPoint(doc, 1000, 1000);
    doc.P[far].excluded = 1;
    // The handle of this half circle of radius 5 is at (5, 5), so y reaches 5 although both end
    // points have y = 0.
    const int arc = addSegment(doc, 0, 1, {.division = 4, .radius = 5.0});  // half circle: its handle (5, 5) counts
    EXPECT_DOUBLE_EQ(doc.S[arc].hy, 5.0);
    RCoord v(1000, 500);
    updateScaleData(doc, v);
    EXPECT_DOUBLE_EQ(v.xmax, 10.0);
    EXPECT_DOUBLE_EQ(v.ymax, 5.0);
    EXPECT_DOUBLE_EQ(doc.GridEpsilon, 10.0 * 1e-8);
    EXPECT_DOUBLE_EQ(v.scale, 80.0);
    // A taller figure: the y extent counts.
    doc.P[far].excluded = 0;
    // With the point at (1000, 1000) counted, the largest extent becomes 1000 and the tolerance
    // grows with it.
    updateScaleData(doc, v);
    EXPECT_DOUBLE_EQ(doc.GridEpsilon, 1000.0 * 1e-8);
}

// A zero extent falls back to scale 1 with world (0, 0) at the view centre (500, 250), and a zero
// tolerance. So (3, 4) lands at (503, 246).
TEST(UpdateScaleData, ASinglePointCentresTheWorldOrigin)
{
    Document doc;
    addPoint(doc, 3, 4);
    RCoord v(1000, 500);
    updateScaleData(doc, v);
    EXPECT_EQ(v.scale, 1.0);
    EXPECT_EQ(doc.GridEpsilon, 0.0);
    EXPECT_EQ(v.calcPX(0), 500);
    EXPECT_EQ(v.calcPY(0), 250);
    EXPECT_EQ(v.calcPX(3), 503);
    EXPECT_EQ(v.calcPY(4), 246);
}

// With every point excluded, the previous scale and offsets stay as they were. The tolerance
// becomes -2e22, and with it isSamePt reports even identical coordinates as different.
TEST(UpdateScaleData, NothingVisibleKeepsTheMappingAndNothingCoincides)
{
    Document doc;
    addPoint(doc, 0, 0);
    addPoint(doc, 10, 2);
    RCoord v(1000, 500);
    updateScaleData(doc, v);
    const double scale = v.scale, x0 = v.x0, y0 = v.y0;
    for (RPoint& p : doc.P) p.excluded = 1;
    updateScaleData(doc, v);
    EXPECT_EQ(doc.GridEpsilon, -2e22);
    EXPECT_EQ(v.scale, scale);
    EXPECT_EQ(v.x0, x0);
    EXPECT_EQ(v.y0, y0);
    EXPECT_FALSE(isSamePt(doc, 0, 0, 0, 0));
}

// A view that maps world (x, y) to pixel (x, -y) exactly.
RCoord unitView()
{
    RCoord v(0, 0);
    v.scale = 1.0;
    return v;
}

// Each test starts from an empty document and the unit view.
struct HitTest : ::testing::Test {
    Document doc;
    RCoord view = unitView();
};

// The point at world (100, -100) is pixel (100, 100). A hit needs both pixel offsets within 5, so
// 95..105 hits and 94 or 106 misses. On a miss the kind is NoObject and the index is left as it
// was.
TEST_F(HitTest, PickSquareIsElevenPixelsWide)
{
    addPoint(doc, 100, -100);
    struct Case {
        int X, Y;
        bool hit;
    };
    const Case cases[] = {{105, 105, true}, {95, 95, true}, {106, 100, false}, {100, 94, false}, {100, 100, true}};
    for (const Case& c : cases) {
        int kind = -1, index = -7;
        findObject(doc, view, false, c.X, c.Y, kind, index);
        EXPECT_EQ(kind, c.hit ? PointObject : NoObject) << c.X << "," << c.Y;
        EXPECT_EQ(index, c.hit ? 0 : -7);
    }
}

// Clicking at pixel (10, 0) finds the handle first, then the point added on it. Point 3 at pixel
// (12, 3) is also within 5 of the click and, being later, wins even though excluded. At (10, 14)
// only the outline at pixel (10, 10) is within reach.
TEST_F(HitTest, PointsWinOverSegmentsOverOutlinesAndLaterIndicesWin)
{
    addPoint(doc, 0, 0);
    addPoint(doc, 20, 0);
    addSegment(doc, 0, 1);  // handle (10, 0)
    ROutline o;
    o.x = 10;
    o.y = -10;
    doc.O.push_back(o);
    int kind = 0, index = -1;
    findObject(doc, view, false, 10, 0, kind, index);
    EXPECT_EQ(kind, SegmentObject);
    addPoint(doc, 10, 0);  // a point on the handle
    findObject(doc, view, false, 10, 0, kind, index);
    EXPECT_EQ(kind, PointObject);
    EXPECT_EQ(index, 2);
    addPoint(doc, 12, -3);  // a second point in reach: the higher index wins
    doc.P[3].excluded = 1;  // hidden objects are found all the same
    findObject(doc, view, false, 10, 0, kind, index);
    EXPECT_EQ(kind, PointObject);
    EXPECT_EQ(index, 3);
    findObject(doc, view, false, 10, 14, kind, index);
    EXPECT_EQ(kind, OutlineObject);
    EXPECT_EQ(index, 0);
}

// With kinds 1, 2, 3, 1, the pick returns index 3. After index 3 becomes kind 2, it falls back to
// index 0, so kinds 2 and 3 are never picked. The rectangle likewise selects exactly indices 0 and
// 3.
TEST_F(HitTest, MeshViewPicksOnlyInteriorGridPoints)
{
    for (int kind : {1, 2, 3, 1}) {
        RGridPoint g;
        g.x = 50;
        g.y = -50;
        g.kind = kind;
        g.selected = 1;
        doc.GP.push_back(g);
    }
    addPoint(doc, 50, -50);
    doc.P[0].selected = 1;
    int kind = 0, index = -1;
    findObject(doc, view, true, 50, 50, kind, index);
    EXPECT_EQ(kind, GridObject);
    EXPECT_EQ(index, 3);
    doc.GP[3].kind = 2;
    findObject(doc, view, true, 50, 50, kind, index);
    EXPECT_EQ(index, 0);
    // In the mesh view with mask 0, grid point selections are cleared while figure points keep
    // theirs.
    deselect(doc, true, 0);
    for (const RGridPoint& g : doc.GP) EXPECT_EQ(g.selected, 0);
    EXPECT_EQ(doc.P[0].selected, 1);
    doc.GP[3].kind = 1;
    findObjectInRange(doc, view, true, 0, 0, 100, 100, false);
    EXPECT_EQ(doc.GP[0].selected + doc.GP[1].selected + doc.GP[2].selected + doc.GP[3].selected, 2);
    EXPECT_EQ(doc.GP[1].selected, 0);
}

// The outcomes are consistent with mask bits 1 for points, 2 for segments and 4 for outlines: 2
// clears only the segment, 5 clears points and outlines.
TEST_F(HitTest, DeselectClearsByMask)
{
    addPoint(doc, 0, 0);
    addPoint(doc, 1, 0);
    addSegment(doc, 0, 1);
    doc.O.push_back(ROutline{});
    auto setAll = [&] {
        for (RPoint& p : doc.P) p.selected = 1;
        doc.S[0].selected = 1;
        doc.O[0].selected = 1;
    };
    setAll();
    deselect(doc, false, 2);
    EXPECT_EQ(doc.P[0].selected, 1);
    EXPECT_EQ(doc.S[0].selected, 0);
    EXPECT_EQ(doc.O[0].selected, 1);
    setAll();
    deselect(doc, false, 5);
    EXPECT_EQ(doc.P[1].selected, 0);
    EXPECT_EQ(doc.S[0].selected, 1);
    EXPECT_EQ(doc.O[0].selected, 0);
}

// The corners come in reverse order (20, 20) to (10, 10). Points on both edges are selected, and
// the selected point outside stays selected.
TEST_F(HitTest, RectangleIncludesItsEdgesInAnyCornerOrder)
{
    addPoint(doc, 10, -10);
    addPoint(doc, 20, -20);
    addPoint(doc, 30, -30);
    doc.P[2].selected = 1;
    findObjectInRange(doc, view, false, 20, 20, 10, 10, false);
    EXPECT_EQ(doc.P[0].selected, 1);
    EXPECT_EQ(doc.P[1].selected, 1);
    EXPECT_EQ(doc.P[2].selected, 1);  // outside: untouched
    // With toggling, the one-pixel rectangle flips point 1 off and leaves point 0 alone.
    findObjectInRange(doc, view, false, 20, 20, 20, 20, true);  // a single pixel, toggled
    EXPECT_EQ(doc.P[0].selected, 1);
    EXPECT_EQ(doc.P[1].selected, 0);
    // Objects far away are clamped, and the widest rectangle cannot overflow.
    addPoint(doc, 1e15, 1e15);
    // The far point is clamped into pixel range and selected by the full-int rectangle, and point
    // 1 is set again because the last argument is false.
    findObjectInRange(doc, view, false, std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), false);
    for (const RPoint& p : doc.P) EXPECT_EQ(p.selected, 1);
}

}  // namespace
