/*
 * Tests the geometry predicates against worked numbers: grid grading, clamped arccos, arc centre
 * and handle, chord and division points, signed angles, coincidence, on-segment and crossing
 * tests, connection counts and rounding. Free functions are checked directly from tables.
 * Functions that take a Document get points and segments built with addPoint and addSegment, with
 * GridEpsilon as the coincidence tolerance. ArcFixture gives every segment a chord of length 2,
 * from (0,0) to (2,0), so a radius of magnitude 1 is exactly a half circle. Each crossing case is
 * asserted in both argument orders.
 */
#include "geometry/predicates.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "figure_support.h"

using namespace quav;
using quav::testing::addPoint;
using quav::testing::addSegment;

namespace {

constexpr double kTol = 1e-12;

// calcGridPoint(a, b) keeps the ends 0 and 1 fixed for any b, and returns a unchanged when b is 0.
// A positive b pushes interior fractions towards 1: a = 0.5 with b = 0.5 gives 0.75. A negative b
// mirrors this: a = 0.5 with b = -0.5 gives 0.25.
TEST(CalcGridPoint, GradesTowardsTheBiasedEnd)
{
    struct Case {
        double a, b, expected;
    };
    const Case cases[] = {
        {0.5, 0.5, 0.75}, {0.25, 0.5, 0.5}, {0.3, 0.0, 0.3}, {0.0, 0.7, 0.0},
        {1.0, 0.7, 1.0},  {0.0, -0.7, 0.0}, {1.0, -0.7, 1.0}, {0.5, -0.5, 0.25},
    };
    for (const Case& c : cases) EXPECT_NEAR(calcGridPoint(c.a, c.b), c.expected, kTol) << c.a << " " << c.b;
    // Near the start the spacing is about (1 + b)/(1 - b) times the uniform one.
    const double h = 1e-6;
    // With b = 0.5 the slope at the start is (1 + 0.5)/(1 - 0.5) = 3. At the far end it is the
    // reciprocal, 1/3, so the grading is symmetric under reversing b.
    EXPECT_NEAR(calcGridPoint(h, 0.5) / h, 3.0, 1e-4);
    EXPECT_NEAR((1.0 - calcGridPoint(1.0 - h, 0.5)) / h, 1.0 / 3.0, 1e-4);
}

// Arguments beyond ±1 are clamped to the nearest end of the domain instead of giving NaN.
TEST(Arccos, ClampsOutsideTheDomain)
{
    EXPECT_EQ(arccos(1.0000001), 0.0);
    EXPECT_EQ(arccos(1.0), 0.0);
    // Both this line and the next compare exactly, so arccos(-2), kPi and the literal 3.141592654
    // must be the same double.
    EXPECT_EQ(arccos(-2.0), 3.141592654);
    EXPECT_EQ(arccos(-1.0), kPi);
    // A tolerance of 0 requires inputs inside the domain to give exactly std::acos.
    EXPECT_NEAR(arccos(0.5), std::acos(0.5), 0.0);
}

// The chord runs from (0,0) to (2,0), so its half length is 1. Below that magnitude the radius is
// treated as straight, and both centre and handle sit at the midpoint (1,0). With r = 2 the centre
// lies √(4 − 1) = √3 below the chord at (1, −√3). The handle is the arc's top at (1, 2 − √3). A
// negative radius mirrors both across the chord.
TEST(SegmentCenterAndHandle, WorkedExamples)
{
    struct Case {
        double r, cx, cy, hx, hy;
    };
    const double s3 = std::sqrt(3.0);
    const Case cases[] = {
        {1.0, 1.0, 0.0, 1.0, 1.0},   {-1.0, 1.0, 0.0, 1.0, -1.0}, {0.5, 1.0, 0.0, 1.0, 0.0},
        {-0.5, 1.0, 0.0, 1.0, 0.0},  {0.0, 1.0, 0.0, 1.0, 0.0},   {2.0, 1.0, -s3, 1.0, 2.0 - s3},
        {-2.0, 1.0, s3, 1.0, s3 - 2.0},
    };
    for (const Case& c : cases) {
        double cx, cy, hx, hy;
        segmentCenter(0, 0, 2, 0, c.r, cx, cy);
        segmentHandle(0, 0, 2, 0, c.r, hx, hy);
        EXPECT_NEAR(cx, c.cx, kTol) << c.r;
        EXPECT_NEAR(cy, c.cy, kTol) << c.r;
        EXPECT_NEAR(hx, c.hx, kTol) << c.r;
        EXPECT_NEAR(hy, c.hy, kTol) << c.r;
    }
}

// A straight segment's handle is its chord's midpoint, a number for any two finite ends:
// also where their sum passes the largest double.
TEST(SegmentCenterAndHandle, TheMidpointOfFarEndsIsANumber)
{
    struct Case {
        double x1, y1, x2, y2, hx, hy;
    };
    const Case cases[] = {
        {1.7e308, 0, 1.5e308, 2, 1.6e308, 1},
        {-DBL_MAX, -DBL_MAX, -DBL_MAX, 1, -DBL_MAX, -DBL_MAX / 2},
        {DBL_MAX, 3, -DBL_MAX, 5, 0, 4},
    };
    for (const Case& c : cases) {
        double hx = 0, hy = 0, cx = 0, cy = 0;
        segmentHandle(c.x1, c.y1, c.x2, c.y2, 0.0, hx, hy);
        segmentCenter(c.x1, c.y1, c.x2, c.y2, 0.0, cx, cy);
        EXPECT_DOUBLE_EQ(hx, c.hx) << c.x1;
        EXPECT_DOUBLE_EQ(hy, c.hy) << c.x1;
        // For a straight segment the centre and the handle are the same point, to the bit.
        EXPECT_EQ(cx, hx) << c.x1;
        EXPECT_EQ(cy, hy) << c.x1;
    }
}

// A segment is an arc only when |radius| is at least half the chord: 1 qualifies, 0.999999 does
// not, and the sign plays no part.
TEST(IsArc, HalfTheChordIsTheBoundary)
{
    EXPECT_FALSE(isArc(0, 0, 2, 0, 0.0));
    EXPECT_FALSE(isArc(0, 0, 2, 0, 0.999999));
    EXPECT_FALSE(isArc(0, 0, 2, 0, -0.5));
    EXPECT_TRUE(isArc(0, 0, 2, 0, 1.0));
    EXPECT_TRUE(isArc(0, 0, 2, 0, -1.0));
    EXPECT_TRUE(isArc(0, 0, 2, 0, 5.0));
}

struct ArcFixture : ::testing::Test {
    Document doc;
    int a = addPoint(doc, 0, 0);
    int b = addPoint(doc, 2, 0);
    // SetUp runs after the member initializers have added a and b. GridEpsilon is therefore set
    // before any test body runs, but not while the two points are added.
    void SetUp() override { doc.GridEpsilon = 1e-8; }
    // With fromStart false, the chord points are listed from the segment's far end back to its
    // start.
    std::vector<Point2> chords(const RSegment& s, bool fromStart = true)
    {
        std::vector<Point2> q;
        segmentChordPoints(doc, s, fromStart, q);
        return q;
    }
    std::vector<Point2> division(const RSegment& s, bool fromStart = true)
    {
        std::vector<Point2> q;
        segmentDivisionPoints(doc, s, fromStart, q);
        return q;
    }
};

// Sizes are asserted first, so a length mismatch stops the comparison before any out-of-range
// index is read.
void expectPoints(const std::vector<Point2>& got, const std::vector<Point2>& want, double tol = kTol)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
    }
}

TEST_F(ArcFixture, HalfCircleDividedInTwo)
{
    // The sweep of a half circle is kPi, a few 1e-10 short of pi, so the far end point
    // is met only that closely.
    const int s = addSegment(doc, a, b, {.division = 2, .radius = 1.0});
    // Radius 1 with two divisions puts the middle point on the half circle's top, (1,1). Radius −1
    // flips it to (1,−1).
    expectPoints(chords(doc.S[s]), {{0, 0}, {1, 1}, {2, 0}}, 1e-9);
    expectPoints(chords(doc.S[s], false), {{2, 0}, {1, 1}, {0, 0}}, 1e-9);
    doc.S[s].radius = -1.0;
    expectPoints(chords(doc.S[s]), {{0, 0}, {1, -1}, {2, 0}}, 1e-9);
}

// Radius 0.5 is below the half chord of 1, so the segment is straight. Its chord points are only
// the two ends, whatever the division. Its division points still split it, here at (1,0).
TEST_F(ArcFixture, ShortRadiusIsStraightEverywhere)
{
    const int s = addSegment(doc, a, b, {.division = 2, .radius = 0.5});
    EXPECT_FALSE(isArc(doc, doc.S[s]));
    EXPECT_NEAR(doc.S[s].hx, 1.0, kTol);
    EXPECT_NEAR(doc.S[s].hy, 0.0, kTol);
    expectPoints(chords(doc.S[s]), {{0, 0}, {2, 0}});
    expectPoints(division(doc.S[s]), {{0, 0}, {1, 0}, {2, 0}});
    EXPECT_TRUE(isOnSegment(doc, doc.S[s], 1.0, 0.0));   // the chord midpoint
    EXPECT_FALSE(isOnSegment(doc, doc.S[s], 1.0, 1.0));  // not a half circle
}

// Five divisions give six points. Each lies 1.7 from the arc centre (kx, ky), and the backward
// list is the forward list reversed, element by element.
TEST_F(ArcFixture, GradedArcPointsLieOnTheCircleAndReverseExactly)
{
    const int s = addSegment(doc, a, b, {.division = 5, .radius = -1.7, .bias = 0.4});
    const RSegment& seg = doc.S[s];
    const ArcGeometry arc = arcGeometry(0, 0, 2, 0, seg.radius);
    const std::vector<Point2> fwd = chords(seg);
    const std::vector<Point2> back = chords(seg, false);
    ASSERT_EQ(fwd.size(), 6u);
    for (std::size_t k = 0; k < fwd.size(); ++k) {
        EXPECT_NEAR(std::hypot(fwd[k].x - arc.kx, fwd[k].y - arc.ky), 1.7, 1e-12);
        EXPECT_NEAR(fwd[k].x, back[5 - k].x, 1e-12);
        EXPECT_NEAR(fwd[k].y, back[5 - k].y, 1e-12);
        // The angle swept so far follows the graded fraction.
        const double swept = std::fabs(getAngle(arc.kx, arc.ky, 0, 0, arc.kx, arc.ky, fwd[k].x, fwd[k].y));
        // Point k has swept calcGridPoint(k/5, 0.4) of the full sweep theta. For example, k = 0
        // sweeps nothing and k = 5 sweeps all of theta.
        EXPECT_NEAR(swept, calcGridPoint(k / 5.0, 0.4) * arc.theta, 1e-9);
    }
    // The first point of each direction is the exact end point, not a computed value near it.
    EXPECT_EQ(fwd[0].x, 0.0);
    EXPECT_EQ(back[0].x, 2.0);
    // Anticlockwise from (0,0) about a centre above the chord: the arc stays below it.
    for (const Point2& p : fwd) EXPECT_LE(p.y, 1e-12);
    // For an arc the division points and the chord points coincide.
    expectPoints(division(seg), fwd);
}

TEST_F(ArcFixture, ArcWithoutDivisionsHasNoChords)
{
    // With zero divisions an arc yields no chord points. It then contains not even its own end
    // (0,0), and the vertical segment through (1,0) does not cross it.
    const int s = addSegment(doc, a, b, {.division = 0, .radius = 1.0});
    EXPECT_TRUE(chords(doc.S[s]).empty());
    EXPECT_FALSE(isOnSegment(doc, doc.S[s], 0, 0));
    const int c = addPoint(doc, 1, -1);
    const int d = addPoint(doc, 1, 3);
    const int t = addSegment(doc, c, d);
    EXPECT_FALSE(isCrossingSegment(doc, doc.S[s], doc.S[t]));
}

// segmentInnerPoint must return a point that the on-segment test accepts.
TEST_F(ArcFixture, InnerPointLiesOnTheChordsTheTestsSee)
{
    const int s = addSegment(doc, a, b, {.division = 3, .radius = 0.0});
    Point2 q = segmentInnerPoint(doc, doc.S[s]);
    EXPECT_EQ(q.x, doc.S[s].hx);  // a straight segment: its handle
    EXPECT_EQ(q.y, doc.S[s].hy);
    // With one chord the chord runs straight from (0,0) to (2,0), so the inner point is (1,0)
    // rather than the arc top (1,1).
    doc.S[s].radius = 1.0;  // half circle with one chord: the chord's midpoint, not the handle
    doc.S[s].division = 1;
    q = segmentInnerPoint(doc, doc.S[s]);
    EXPECT_NEAR(q.x, 1.0, 1e-9);
    EXPECT_NEAR(q.y, 0.0, 1e-9);
    doc.S[s].division = 3;  // the middle one of three chords
    std::vector<Point2> c = chords(doc.S[s]);
    q = segmentInnerPoint(doc, doc.S[s]);
    // With three chords the inner point is the midpoint of the middle chord, between chord points
    // 1 and 2.
    EXPECT_DOUBLE_EQ(q.x, (c[1].x + c[2].x) / 2);
    EXPECT_DOUBLE_EQ(q.y, (c[1].y + c[2].y) / 2);
    EXPECT_TRUE(isOnSegment(doc, doc.S[s], q.x, q.y));
}

TEST_F(ArcFixture, StraightDivisionPointsAreGradedOnTheChord)
{
    // Division points follow 2·calcGridPoint(j/4, 0.5) along x. For j = 2 that is 2·0.75 = 1.5.
    // From the far end the same x values appear in reverse order.
    const int s = addSegment(doc, a, b, {.division = 4, .radius = 0.0, .bias = 0.5});
    std::vector<Point2> want;
    for (int j = 0; j <= 4; ++j) want.push_back({2.0 * calcGridPoint(j / 4.0, 0.5), 0.0});
    expectPoints(division(doc.S[s]), want);
    std::vector<Point2> back = division(doc.S[s], false);
    ASSERT_EQ(back.size(), 5u);
    for (int j = 0; j <= 4; ++j) EXPECT_NEAR(back[j].x, want[4 - j].x, kTol);
    expectPoints(chords(doc.S[s]), {{0, 0}, {2, 0}});  // division plays no part in the tests
}

// getAngle measures the signed turn from the first vector, here (3,0), to the second.
// Anticlockwise is positive, a reversal gives kPi, and a zero-length first vector gives NaN.
TEST(GetAngle, SignedTurn)
{
    struct Case {
        double vx, vy, expected;
    };
    const Case cases[] = {
        {1, 0, 0.0}, {-1, 0, kPi}, {0, 1, std::acos(0.0)}, {0, -1, -std::acos(0.0)}, {1, 1, std::acos(0.0) / 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(getAngle(0, 0, 3, 0, 5, 5, 5 + c.vx, 5 + c.vy), c.expected, kTol);
    EXPECT_TRUE(std::isnan(getAngle(0, 0, 0, 0, 0, 0, 1, 0)));
    Document doc;
    addPoint(doc, 0, 0);
    addPoint(doc, 1, 0);
    addPoint(doc, 1, 1);
    // Point 0→1 is (1,0) and point 1→2 is (0,1), a quarter turn anticlockwise, so +π/2.
    EXPECT_NEAR(getAngleByIP(doc, 0, 1, 1, 2), std::acos(0.0), kTol);
}

TEST(Coincidence, IsAStrictComparison)
{
    Document doc;
    doc.GridEpsilon = 0.5;
    addPoint(doc, 0, 0);
    addPoint(doc, 10, 0);
    // The test is strict: points exactly GridEpsilon apart (0.5) are distinct, while points 0.4999
    // apart coincide.
    EXPECT_FALSE(isSamePt(doc, 0, 0, 0.5, 0));
    EXPECT_TRUE(isSamePt(doc, 0, 0, 0.4999, 0));
    // The last argument is a point index to skip. (10.3, 0.3) lies about 0.424 from point 1, so it
    // is found unless index 1 is skipped. It is found with −1. (5,0) is far from both points.
    EXPECT_TRUE(existingPt(doc, 10.3, 0.3, -1));
    EXPECT_FALSE(existingPt(doc, 10.3, 0.3, 1));
    EXPECT_TRUE(existingPt(doc, 0.1, 0, 1));
    EXPECT_FALSE(existingPt(doc, 5, 0, -1));
    doc.GridEpsilon = -2e22;  // an empty view: nothing ever coincides
    EXPECT_FALSE(isSamePt(doc, 1, 1, 1, 1));
}

TEST(IsOnSimpleLine, OpenSegmentOnly)
{
    Document doc;
    doc.GridEpsilon = 1e-3;
    struct Case {
        double px, py;
        bool expected;
    };
    // Both ends and any point beyond them are off the line. A point 0.0009 off the line is on it
    // and one 0.001 off is not, given GridEpsilon 1e-3. x = 1.999 still counts as on.
    const Case cases[] = {
        {1, 0, true},  {0, 0, false},     {2, 0, false},     {2.5, 0, false},  {-0.5, 0, false},
        {1, 0.0009, true}, {1, 0.001, false}, {1, -0.0009, true}, {1.999, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOnSimpleLine(doc, c.px, c.py, 0, 0, 2, 0), c.expected) << c.px << "," << c.py;
    // A zero-length line contains no point, not even its own end.
    EXPECT_FALSE(isOnSimpleLine(doc, 0, 0, 0, 0, 0, 0));
}

TEST(IsOnSegment, EndsIncludedExtensionExcluded)
{
    Document doc;
    doc.GridEpsilon = 1e-8;
    addPoint(doc, 0, 0);
    addPoint(doc, 2, 0);
    const int s = addSegment(doc, 0, 1);
    EXPECT_TRUE(isOnSegment(doc, doc.S[s], 0, 0));
    EXPECT_TRUE(isOnSegment(doc, doc.S[s], 2, 0));
    EXPECT_TRUE(isOnSegment(doc, doc.S[s], 0.5, 0));
    EXPECT_FALSE(isOnSegment(doc, doc.S[s], 2.5, 0));
    // With GridEpsilon 1e-8, a point 1e-7 off the chord is off the segment.
    EXPECT_FALSE(isOnSegment(doc, doc.S[s], 1, 1e-7));
    // isOnline checks every segment of the document. isOnlineBySeg checks the one at the given
    // index.
    EXPECT_TRUE(isOnline(doc, 1.5, 0));
    EXPECT_FALSE(isOnline(doc, 1.5, 1));
    // An arc: its handle is on it, the middle of its chord is not.
    const int t = addSegment(doc, 0, 1, {.division = 8, .radius = 1.0});
    EXPECT_TRUE(isOnSegment(doc, doc.S[t], doc.S[t].hx, doc.S[t].hy));
    EXPECT_TRUE(isOnlineBySeg(doc, t, 2, 0));
    // After erasing the straight segment only the arc remains. The chord midpoint (1,0) is not on
    // the arc, so nothing contains it.
    doc.S.erase(doc.S.begin());
    EXPECT_FALSE(isOnline(doc, 1, 0));
}

struct CrossCase {
    const char* name;
    double a0x, a0y, a1x, a1y, b0x, b0y, b1x, b1y;
    bool expected;
};

class StraightCrossing : public ::testing::TestWithParam<CrossCase> {};

// Each row becomes points 0–3 and two straight segments, 0–1 and 2–3. Swapping the arguments must
// not change the answer.
TEST_P(StraightCrossing, Table)
{
    const CrossCase& c = GetParam();
    Document doc;
    doc.GridEpsilon = 1e-8;
    addPoint(doc, c.a0x, c.a0y);
    addPoint(doc, c.a1x, c.a1y);
    addPoint(doc, c.b0x, c.b0y);
    addPoint(doc, c.b1x, c.b1y);
    const int a = addSegment(doc, 0, 1);
    const int b = addSegment(doc, 2, 3);
    EXPECT_EQ(isCrossingSegment(doc, doc.S[a], doc.S[b]), c.expected);
    EXPECT_EQ(isCrossingSegment(doc, doc.S[b], doc.S[a]), c.expected);
}

// An interior touch counts as a crossing (TJunction), and so does a collinear overlap of positive
// length. A shared end alone does not, nor does collinear end-to-end contact.
INSTANTIATE_TEST_SUITE_P(
    Cases, StraightCrossing,
    ::testing::Values(
        CrossCase{"SquareDiagonals", 0, 0, 2, 2, 2, 0, 0, 2, true},
        CrossCase{"ProperCrossing", 0, 0, 4, 1, 1, -1, 2, 3, true},
        CrossCase{"TJunction", 0, 0, 2, 0, 1, 0, 1, 1, true},
        CrossCase{"EndOnEnd", 0, 0, 2, 0, 2, 0, 3, 1, false},
        CrossCase{"CoincidentEndsObtuse", 0, 0, 2, 0, 0, 0, 3, 1, false},
        CrossCase{"CollinearDisjoint", 0, 0, 2, 0, 3, 0, 4, 0, false},
        CrossCase{"CollinearEndToEnd", 0, 0, 2, 0, 2, 0, 4, 0, false},
        CrossCase{"CollinearOverlap", 0, 0, 2, 0, 1, 0, 3, 0, true},
        CrossCase{"CollinearContained", 0, 0, 4, 0, 1, 0, 2, 0, true},
        CrossCase{"OneSide", 0, 0, 2, 0, 0, 1, 2, 2, false},
        CrossCase{"LinesCrossBeyondEnds", 0, 0, 1, 0, 2, -1, 2, 1, false},
        CrossCase{"Parallel", 0, 0, 2, 0, 0, 1, 2, 1, false}),
    [](const ::testing::TestParamInfo<CrossCase>& row) { return std::string(row.param.name); });

// These segments share point indices rather than only coordinates. No pair that meets only at a
// shared end counts as crossing.
TEST(IsCrossingSegment, SharedEndPointsByIndex)
{
    Document doc;
    doc.GridEpsilon = 1e-8;
    addPoint(doc, 0, 0);
    addPoint(doc, 2, 0);
    addPoint(doc, 3, 1);
    // Two straight segments sharing a point, in every orientation.
    const int s01 = addSegment(doc, 0, 1);
    const int s12 = addSegment(doc, 1, 2);
    const int s21 = addSegment(doc, 2, 1);
    const int s10 = addSegment(doc, 1, 0);
    EXPECT_FALSE(isCrossingSegment(doc, doc.S[s01], doc.S[s12]));
    EXPECT_FALSE(isCrossingSegment(doc, doc.S[s01], doc.S[s21]));
    EXPECT_FALSE(isCrossingSegment(doc, doc.S[s10], doc.S[s12]));
    EXPECT_FALSE(isCrossingSegment(doc, doc.S[s10], doc.S[s21]));
    // The same segment joined both ways is skipped on its only chord pair.
    EXPECT_FALSE(isCrossingSegment(doc, doc.S[s01], doc.S[s10]));
}

// An arc is tested as its chain of chord points. Whether a segment crosses it depends on the
// division count as well as the radius.
TEST(IsCrossingSegment, ArcsAreTheirChordChains)
{
    Document doc;
    doc.GridEpsilon = 1e-8;
    addPoint(doc, 0, 0);
    addPoint(doc, 2, 0);
    addPoint(doc, 1, 0.5);
    addPoint(doc, 1, 3);
    addPoint(doc, 1, 0.8);
    const int arc = addSegment(doc, 0, 1, {.division = 16, .radius = 1.0});  // half circle over the chord, top at (1, 1)
    const int through = addSegment(doc, 2, 3);       // from inside the half disc to above it
    const int inside = addSegment(doc, 2, 4);        // stays inside
    EXPECT_TRUE(isCrossingSegment(doc, doc.S[arc], doc.S[through]));
    EXPECT_FALSE(isCrossingSegment(doc, doc.S[arc], doc.S[inside]));
    // With one division the arc is its chord: neither crosses it any more.
    doc.S[arc].division = 1;
    EXPECT_FALSE(isCrossingSegment(doc, doc.S[arc], doc.S[through]));
    // Two arcs over the same two points bulging apart meet only at their shared ends.
    doc.S[arc].division = 8;
    const int other = addSegment(doc, 0, 1, {.division = 8, .radius = -1.0});
    EXPECT_FALSE(isCrossingSegment(doc, doc.S[arc], doc.S[other]));
    // On the same circle with other division points the two chord chains cut each other.
    doc.S[other].radius = 1.0;
    doc.S[other].division = 7;
    EXPECT_TRUE(isCrossingSegment(doc, doc.S[arc], doc.S[other]));
}

// Point 0 has three segments, but the one added with type 0 is left out of nOutline. That is why
// point 2, which has only that segment, counts 1 and 0.
TEST(Connections, CountsAndJoins)
{
    Document doc;
    for (int i = 0; i < 4; ++i) addPoint(doc, i, i * i);
    addSegment(doc, 0, 1);
    addSegment(doc, 2, 0, {.type = 0});
    addSegment(doc, 0, 3);
    int n = -1, nOutline = -1;
    countConnection(doc, 0, n, nOutline);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(nOutline, 2);
    countConnection(doc, 2, n, nOutline);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(nOutline, 0);
    // isConnect returns −1 when no segment joins the two points. For the pairs that are joined it
    // gives 1 for segment 0–1 and 0 for the type-0 segment, in either argument order.
    EXPECT_EQ(isConnect(doc, 0, 1), 1);
    EXPECT_EQ(isConnect(doc, 0, 2), 0);
    EXPECT_EQ(isConnect(doc, 2, 0), 0);
    EXPECT_EQ(isConnect(doc, 1, 2), -1);
}

TEST(Round45, HalfAwayFromZero)
{
    struct Case {
        double x;
        int digits;
        double expected;
    };
    // round45 keeps digits significant figures and rounds halves away from zero. For 1234.56789
    // with 2, it keeps 2 − 1 + 3 = 4 decimals, giving 1234.5679. For 0.0456 with 2, it keeps −1
    // decimals, rounding to tens, which gives 0.
    const Case cases[] = {
        {0.123456789012, 10, 0.12345679}, {1e-10, 10, 0.0},   {-2.5, 1, -3.0},  {2.5, 1, 3.0},
        {2.4, 1, 2.0},                    {-0.0, 3, 0.0},      {0.0456, 2, 0.0},
        // The number of decimals kept is digits - 1 + floor(log10 |x|).
        {1.23456789012345, 10, 1.23456789}, {0.0123456789, 10, 0.0123457}, {1234.56789, 2, 1234.5679},
        // From 1e150 on the decimals kept lie below a double's last digit: x is its own
        // rounding, up to the largest double, where the scaled value would overflow.
        {1e150, 10, 1e150}, {-3e200, 10, -3e200}, {1e308, 10, 1e308}, {-DBL_MAX, 10, -DBL_MAX},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(round45(c.x, c.digits), c.expected) << c.x;
}

}  // namespace
