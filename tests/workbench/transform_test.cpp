// The copy and move dialog without a display: what it shows, what it reads, the three
// transforms by exact cases, copies made and refused, moves done or refused whole.
#include "workbench/transform.h"

#include "document/loadsave.h"
#include "geometry/figurecheck.h"
#include "geometry/validation.h"
#include "tests/support/figure.h"
#include "tests/workbench/workbenchkit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quav::testing {
namespace {

using Texts = std::array<std::string, kTransformEdits>;

// Builds the full set of edit texts for a shift. Every edit starts as "0" and both repeat counts
// as "1", so whichever page is read finds a number in each of its edits. The mirror and rotate
// helpers start from shift("0", "0") for the same reason.
Texts shift(const std::string& dx, const std::string& dy, const std::string& n = "1")
{
    Texts t;
    t.fill("0");
    t[ShiftX] = dx;
    t[ShiftY] = dy;
    t[ShiftRepeat] = n;
    // The rotate repeat edit holds "1" here as well, the same text the opened form shows in it
    // (the move form keeps "1" even with the edit hidden).
    t[RotateRepeat] = "1";
    return t;
}

// The mirror line runs from (xs, ys) to (xe, ye). Shift edits stay "0" and both repeat counts "1".
Texts mirror(const std::string& xs, const std::string& ys, const std::string& xe, const std::string& ye)
{
    Texts t = shift("0", "0");
    t[MirrorXStart] = xs;
    t[MirrorYStart] = ys;
    t[MirrorXEnd] = xe;
    t[MirrorYEnd] = ye;
    return t;
}

// Centre (xc, yc), the angle in degrees as typed, and n copies. Only the rotate page's edits and
// its repeat count differ from the neutral shift base.
Texts rotate(const std::string& xc, const std::string& yc, const std::string& angle, const std::string& n = "1")
{
    Texts t = shift("0", "0");
    t[RotateXCenter] = xc;
    t[RotateYCenter] = yc;
    t[RotateAngle] = angle;
    t[RotateRepeat] = n;
    return t;
}


// A segment drawn as the editor joins two points: groups merged, a closed loop outlined.
int connect(Document& doc, int a, int b, int region = 0)
{
    // addSegment only adds the segment. NewConnection then does the group merging and outlining,
    // so tests that need groups or outlines go through this helper rather than addSegment alone.
    const int s = addSegment(doc, a, b, {1, 0.0, 0.0, 1, region});
    NewConnection(doc, a, b, region);
    return s;
}

// Keeps the outcome together with the document that run changed, because run works on its own
// copy.
struct Outcome {
    TransformOutcome outcome;
    Document doc;
};

// The document is taken by value, so the caller's copy is left as it was and can be compared with
// the result. The undo ring and the 400 by 300 view are fresh and thrown away, so tests that
// inspect undo call runTransform directly.
Outcome run(Document doc, TransformOperation op, TransformPage page, const Texts& texts)
{
    FigureUndo fu;
    RCoord view(400, 300);
    const TransformOutcome o = runTransform(doc, fu, view, op, page, texts);
    return {o, std::move(doc)};
}

// Lists points from index `from` to the end. Passing the point count taken before a copy gives
// only the points the copy appended; passing 0 gives the whole figure.
std::vector<std::pair<double, double>> coordinates(const Document& doc, size_t from)
{
    std::vector<std::pair<double, double>> out;
    for (size_t i = from; i < doc.P.size(); ++i) out.emplace_back(doc.P[i].x, doc.P[i].y);
    return out;
}

// With both coordinates available every edit is enabled. The copy form shows the two repeat counts
// and the move form hides them. With only PARMX set, the Y edits are disabled and hold fixed
// texts, and the rotate edits read "Not Available".
TEST(TransformForm, OpensWithZerosRepeatCountsForCopyAndFixedEditsForMissingCoordinates)
{
    RControlData both;
    // PARMX and PARMY at 1 stand for both coordinates being present. The one-coordinate case below
    // leaves PARMY unset.
    both.PARMX = both.PARMY = 1;
    const TransformForm copy = openTransform(both, TransformOperation::Copy);
    EXPECT_EQ(copy.text[ShiftX], "0");
    EXPECT_EQ(copy.text[ShiftRepeat], "1");
    EXPECT_TRUE(copy.visible[ShiftRepeat] && copy.visible[RotateRepeat]);
    EXPECT_TRUE(std::all_of(copy.enabled.begin(), copy.enabled.end(), [](bool e) { return e; }));
    const TransformForm move = openTransform(both, TransformOperation::Move);
    EXPECT_FALSE(move.visible[ShiftRepeat] || move.visible[RotateRepeat]);
    EXPECT_EQ(move.text[RotateRepeat], "1");

    RControlData line;
    line.PARMX = 1;
    const TransformForm f = openTransform(line, TransformOperation::Copy);
    EXPECT_TRUE(f.enabled[ShiftX] && f.enabled[MirrorXStart] && f.enabled[MirrorXEnd]);
    EXPECT_FALSE(f.enabled[ShiftY] || f.enabled[MirrorYStart] || f.enabled[MirrorYEnd]);
    // The disabled mirror Y edits keep "0" and "1", so the line from (xs, 0) to (xe, 1) still has
    // a length when only X can vary.
    EXPECT_EQ(f.text[MirrorYStart], "0");
    EXPECT_EQ(f.text[MirrorYEnd], "1");
    for (const int e : {RotateXCenter, RotateYCenter, RotateAngle}) {
        EXPECT_EQ(f.text[size_t(e)], "Not Available");
        EXPECT_FALSE(f.enabled[size_t(e)]);
    }
    EXPECT_FALSE(f.enabled[RotateRepeat]);

    // Only the one-coordinate form pairs the two mirror X edits, each naming the other. Every
    // other edit, and every edit in the two-coordinate form, gives -1.
    EXPECT_EQ(mirrorPartner(line, MirrorXStart), MirrorXEnd);
    EXPECT_EQ(mirrorPartner(line, MirrorXEnd), MirrorXStart);
    EXPECT_EQ(mirrorPartner(line, MirrorYStart), -1);
    EXPECT_EQ(mirrorPartner(both, MirrorXStart), -1);
    EXPECT_STREQ(transformPageCaption(TransformPage::Shift), "Pararell");
}

// Decimal commas such as "1,5" are not numbers, a repeat count must be a whole number of at least
// 1, and a mirror line needs two distinct ends. The last case shows that only the chosen page's
// edits are read.
TEST(TransformRead, RefusesTextsThatAreNoNumbersRepeatCountsBelowOneAndAMirrorLineWithoutLength)
{
    struct Case {
        const char* name;
        TransformPage page;
        Texts texts;
        bool valid;
    };
    const Case cases[] = {
        {"shift", TransformPage::Shift, shift("1.5", "-2", "3"), true},
        {"shift dx no number", TransformPage::Shift, shift("1,5", "0"), false},
        {"shift repeat 0", TransformPage::Shift, shift("1", "0", "0"), false},
        {"shift repeat not an integer", TransformPage::Shift, shift("1", "0", "2.5"), false},
        {"mirror", TransformPage::Mirror, mirror("0", "0", "1", "1"), true},
        {"mirror line of no length", TransformPage::Mirror, mirror("2", "3", "2", "3"), false},
        {"mirror empty edit", TransformPage::Mirror, mirror("", "0", "1", "1"), false},
        {"rotate", TransformPage::Rotate, rotate("0", "0", "90", "3"), true},
        {"rotate not available", TransformPage::Rotate, rotate("Not Available", "0", "90"), false},
        {"rotate repeat negative", TransformPage::Rotate, rotate("0", "0", "90", "-1"), false},
        {"the other page's bad edits do not matter", TransformPage::Shift,
         [] {
             Texts t = shift("1", "1");
             t[RotateAngle] = "x";
             return t;
         }(),
         true},
    };
    // has_value() is the whole verdict; the refused cases carry no message at this level.
    for (const Case& c : cases) EXPECT_EQ(readTransform(c.page, c.texts).has_value(), c.valid) << c.name;
}

// Each case applies copy k of the transform to (x, y). In plain doubles 0.2 + 0.1 and 3 × 0.1 both
// give 0.30000000000000004, so an exact 0.3 shows that apply rounds its result. Mirror about x + y
// = 1 sends (0, 0) to (1, 1). A turn of -90 about (1, 1) takes the offset (1, 0) to (0, 1), giving
// (1, 2).
TEST(TransformApply, ShiftMirrorAndRotationGiveExactPoints)
{
    struct Case {
        const char* name;
        TransformPage page;
        Texts texts;
        double x, y;
        int k;
        double ex, ey;
    };
    const Case cases[] = {
        {"shift once", TransformPage::Shift, shift("0.1", "0.2"), 0.2, 0.1, 1, 0.3, 0.3},
        {"shift three times", TransformPage::Shift, shift("0.1", "0", "3"), 0, 0, 3, 0.3, 0},
        {"mirror about y = x", TransformPage::Mirror, mirror("0", "0", "2", "2"), 1, 0, 1, 0, 1},
        {"mirror about x = 1", TransformPage::Mirror, mirror("1", "5", "1", "-5"), 3, 2, 1, -1, 2},
        {"mirror about a slanted line", TransformPage::Mirror, mirror("0", "1", "1", "0"), 0, 0, 1, 1, 1},
        {"a quarter turn is clockwise", TransformPage::Rotate, rotate("0", "0", "90"), 1, 0, 1, 0, -1},
        {"two quarter turns", TransformPage::Rotate, rotate("0", "0", "90", "3"), 1, 0, 2, -1, 0},
        {"three quarter turns", TransformPage::Rotate, rotate("0", "0", "90", "3"), 1, 0, 3, 0, 1},
        {"about another centre", TransformPage::Rotate, rotate("1", "1", "-90"), 2, 1, 1, 1, 2},
    };
    // The two- and three-quarter-turn cases read a repeat count of "3" but apply copies 2 and 3.
    // The count only has to be valid; k alone picks the copy.
    for (const Case& c : cases) {
        const std::optional<Transform> t = readTransform(c.page, c.texts);
        ASSERT_TRUE(t) << c.name;
        const Point2 p = t->apply(c.x, c.y, c.k);
        EXPECT_EQ(p.x, c.ex) << c.name;  // exact: round45 leaves no remainder of sin and cos
        EXPECT_EQ(p.y, c.ey) << c.name;
    }
}

// A rotation's angle counts modulo a whole turn, as typed and multiplied by the copy's
// number, so copy k is the turn by k times the angle however large either is.
TEST(TransformApply, ARotationIsATrueTurnWhateverItsAngleAndCopy)
{
    // One centre text serves as both the x and the y of the centre.
    struct Case {
        const char* name;
        std::string angle, centre;
        double x, y;
        int k;
        double ex, ey;
    };
    const Case cases[] = {
        // 10,000 turns and a quarter.
        {"a quarter turn more than 10,000 turns", "3600090", "0", 1000, 0, 1, 0, -1000},
        // 1e308 is a whole number 296 more than a multiple of 360, and 45 x 296 is 37 turns.
        {"copy 45 of a turn by 1e308 degrees", "1e308", "0.5", 1, 0, 45, 1, 0},
        // cos 296 = 0.438371146789, sin 296 = -0.898794046299, rounded to 8 decimals.
        {"a turn by 1e308 degrees", "1e308", "0", 1, 0, 1, 0.43837115, 0.89879405},
        {"a turn by -1e308 degrees", "-1e308", "0", 1, 0, 1, 0.43837115, -0.89879405},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The repeat count is k itself, so copy 45 is still within the count that readTransform
        // accepted.
        const std::optional<Transform> t =
            readTransform(TransformPage::Rotate, rotate(c.centre, c.centre, c.angle, std::to_string(c.k)));
        ASSERT_TRUE(t);
        const Point2 p = t->apply(c.x, c.y, c.k);
        EXPECT_EQ(p.x, c.ex);
        EXPECT_EQ(p.y, c.ey);
    }
}

// A segment from (0, 0) to (0.5, 0) is shifted by 1 three times. Copy k has its ends at x = k and
// x = k + 0.5, and its handle at the midpoint, k + 0.25.
TEST(TransformCopy, AShiftedSegmentRepeatedThreeTimesMakesThreeJoinedCopies)
{
    ScriptedSink sink;
    FigureBuilder b;
    const int a = b.point(0, 0);
    const int e = b.point(0.5, 0);
    connect(b.doc(), a, e);
    Document doc = b.finish();
    // Phase 1 is set with no scripted answers, and the test still expects no messages at all.
    doc.mesh_phase = 1;
    // No points and only segment 0 are selected, so the copies come from the segment alone.
    select(doc, {}, {0});
    const int groups = doc.nGroup;
    const Outcome r = run(doc, TransformOperation::Copy, TransformPage::Shift, shift("1", "0", "3"));
    ASSERT_EQ(r.outcome, TransformOutcome::Done);
    ASSERT_EQ(r.doc.S.size(), 4u);
    for (int k = 1; k <= 3; ++k) {
        const RSegment& s = r.doc.S[size_t(k)];
        EXPECT_EQ(r.doc.P[size_t(s.start)].x, k);
        EXPECT_EQ(r.doc.P[size_t(s.end)].x, k + 0.5);
        // Both ends of a copy share a group, and each of the three copies adds one group to
        // nGroup.
        EXPECT_EQ(r.doc.P[size_t(s.start)].group, r.doc.P[size_t(s.end)].group);
        EXPECT_EQ(s.hx, k + 0.25);
        EXPECT_FALSE(s.selected);
    }
    EXPECT_EQ(r.doc.nGroup, groups + 3);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_TRUE(r.doc.g.changed);
    EXPECT_GE(r.doc.g.changeLevel, 1);
}

// The source segment runs from (0, 0) to (0.5, 0). In every case its copy is refused, so S keeps
// one segment, and the single "not all copied" message appears once whatever was refused.
TEST(TransformCopy, RefusedCopiesAreCountedInOneMessageAndTheRestIsCopied)
{
    struct Case {
        const char* name;
        Texts texts;
        bool selectEnds;
        double obstacleX, obstacleY;  // a lone point in the way (NaN: none)
        std::vector<std::pair<double, double>> made;
        TransformOutcome outcome;
    };
    // NaN marks "no obstacle" and is tested with isnan, since NaN compares unequal to everything,
    // itself included.
    const double none = std::nan("");
    // Shifting by (0.5, 0) puts the start copy at (0.5, 0), the source's end. In the second case
    // the end copy (0.5, 1) falls on the lone point, so only (0, 1) is appended. In the third case
    // the start copy falls on the obstacle at (0, 1); the selected end point, tried on its own,
    // gives (0.5, 1).
    const Case cases[] = {
        {"the start copy lands on the source's end: nothing made", shift("0.5", "0"), false, none, none, {},
         TransformOutcome::Nothing},
        {"only the end copy is taken: the start copy stays alone", shift("0", "1"), false, 0.5, 1, {{0, 1}},
         TransformOutcome::Done},
        {"a point refused with its segment is tried again on its own", shift("0", "1"), true, 0, 1, {{0.5, 1}},
         TransformOutcome::Done},
    };
    for (const Case& c : cases) {
        ScriptedSink sink;
        FigureBuilder b;
        connect(b.doc(), b.point(0, 0), b.point(0.5, 0));
        if (!std::isnan(c.obstacleX)) b.point(c.obstacleX, c.obstacleY);
        Document doc = b.finish();
        doc.mesh_phase = 2;
        // Phase 2 asks the remesh question first, and Yes lets the copy go on.
        sink.answers = {Answer::Yes};
        select(doc, c.selectEnds ? std::vector<int>{0, 1} : std::vector<int>{}, {0});
        const size_t points = doc.P.size();
        const Outcome r = run(doc, TransformOperation::Copy, TransformPage::Shift, c.texts);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(coordinates(r.doc, points), c.made) << c.name;
        EXPECT_EQ(r.doc.S.size(), 1u) << c.name;
        EXPECT_EQ(sink.messages, std::vector<std::string>{kNotAllCopiedMessage}) << c.name;
        // A copy that appends anything marks the figure changed and drops the mesh phase from 2 to
        // 1. One that appends nothing leaves both as they were.
        const bool changed = c.outcome == TransformOutcome::Done;
        EXPECT_EQ(r.doc.g.changed, changed) << c.name;
        EXPECT_EQ(r.doc.mesh_phase, changed ? 1 : 2) << c.name;
    }
}

// Shifted by 1, the copy of the vertical segment from (0, 0) to (0, 1) becomes (1, 0) to (1, 1).
// That crosses the other segment at (1, 0.5), so the segment is refused while its two end points
// remain. The crossing message comes before the summary message.
TEST(TransformCopy, ACrossingCopyIsRefusedWithItsOwnMessageAndItsEndCopiesStay)
{
    ScriptedSink sink;
    FigureBuilder b;
    connect(b.doc(), b.point(0, 0), b.point(0, 1));
    connect(b.doc(), b.point(0.5, 0.5), b.point(1.5, 0.5));
    Document doc = b.finish();
    select(doc, {}, {0});
    const Outcome r = run(doc, TransformOperation::Copy, TransformPage::Shift, shift("1", "0"));
    EXPECT_EQ(r.outcome, TransformOutcome::Done);
    // The figure had four points before the copy, so only the two appended points are listed.
    EXPECT_EQ(coordinates(r.doc, 4), (std::vector<std::pair<double, double>>{{1, 0}, {1, 1}}));
    EXPECT_EQ(r.doc.S.size(), 2u);
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"Crossing!", kNotAllCopiedMessage}));
}

// Four connected segments form a square. The closing one, p3 to p0, carries the region, and the
// outline built when the loop closes takes that region (the test below checks 7). Outlines are
// deselected so each test picks its own selection.
Document unitSquare(int region)
{
    FigureBuilder b;
    const int p0 = b.point(0, 0), p1 = b.point(1, 0), p2 = b.point(1, 1), p3 = b.point(0, 1);
    connect(b.doc(), p0, p1);
    connect(b.doc(), p1, p2);
    connect(b.doc(), p2, p3);
    connect(b.doc(), p3, p0, region);
    Document doc = b.finish();
    for (ROutline& o : doc.O) o.selected = 0;
    return doc;
}

TEST(TransformCopy, ACopiedOutlineIsCopiedOnceAndClosedWithItsRegion)
{
    ScriptedSink sink;
    Document doc = unitSquare(7);
    ASSERT_EQ(doc.O.size(), 1u);
    ASSERT_EQ(doc.O[0].region, 7);
    // Segments 1 and 2 are selected both on their own and through outline 0. The square is still
    // copied only once: 8 segments and 8 points, not more.
    select(doc, {}, {1, 2}, {0});
    const Outcome r = run(doc, TransformOperation::Copy, TransformPage::Shift, shift("2", "0"));
    ASSERT_EQ(r.outcome, TransformOutcome::Done);
    EXPECT_EQ(r.doc.S.size(), 8u);
    EXPECT_EQ(r.doc.P.size(), 8u);
    ASSERT_EQ(r.doc.O.size(), 2u);
    EXPECT_EQ(r.doc.O[1].region, 7);
    EXPECT_EQ(r.doc.O[1].segs.size(), 4u);
    // fabs is used because the copied outline's area is checked only in size, whatever its
    // orientation.
    EXPECT_NEAR(std::fabs(r.doc.O[1].area), 1.0, 1e-12);
    EXPECT_TRUE(sink.messages.empty());
}

TEST(TransformCopy, AMirroredArcBulgesToTheOtherSide)
{
    ScriptedSink sink;
    FigureBuilder b;
    const int a = b.point(0, 0);
    const int e = b.point(1, 0);
    // From the checks below, 4 is the division and 0.75 the radius.
    addSegment(b.doc(), a, e, {4, 0.75});
    Document doc = b.finish();
    select(doc, {}, {0});
    // The mirror line through (0, 2) and (1, 2) is y = 2, so y becomes 4 - y and x is unchanged.
    // The radius changes sign and the division is kept.
    const Outcome r = run(doc, TransformOperation::Copy, TransformPage::Mirror, mirror("0", "2", "1", "2"));
    ASSERT_EQ(r.outcome, TransformOutcome::Done);
    ASSERT_EQ(r.doc.S.size(), 2u);
    EXPECT_EQ(r.doc.S[1].radius, -0.75);
    EXPECT_EQ(r.doc.S[1].division, 4);
    // The copy's handle is the original's mirrored about y = 2.
    EXPECT_NEAR(r.doc.S[1].hx, doc.S[0].hx, 1e-9);
    EXPECT_NEAR(r.doc.S[1].hy, 4 - doc.S[0].hy, 1e-9);
}

// Moving (0, 0) and (0, 1) by 2 in x puts them on the segment at x = 2, which runs from y = -1 to
// y = 2. The move is refused whole: no coordinate, flag, change level, mesh phase or undo step
// changes.
TEST(TransformMove, AMoveThatWouldTouchAnotherObjectChangesNothingAtAll)
{
    ScriptedSink sink;
    sink.answers = {Answer::Yes};
    FigureBuilder b;
    connect(b.doc(), b.point(0, 0), b.point(0, 1));
    connect(b.doc(), b.point(2, -1), b.point(2, 2));
    Document doc = b.finish();
    doc.mesh_phase = 2;
    doc.g.changeLevel = 0;
    select(doc, {0, 1}, {0});
    FigureUndo fu;
    RCoord view(400, 300);
    // A full copy taken before the run, so every point can be compared afterwards.
    const Document before = doc;
    EXPECT_EQ(runTransform(doc, fu, view, TransformOperation::Move, TransformPage::Shift, shift("2", "0")),
              TransformOutcome::Nothing);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"The Point is on the Segment."});
    EXPECT_EQ(coordinates(doc, 0), coordinates(before, 0));
    EXPECT_FALSE(doc.g.changed);
    EXPECT_EQ(doc.g.changeLevel, 0);
    EXPECT_EQ(doc.mesh_phase, 2);
    EXPECT_FALSE(fu.canUndo());
}

// Mirroring about y = 1 takes (0, 0) to (0, 2) and (1, 0) to (1, 2). The unselected point (5, 5)
// stays. The radius flips to -0.75 and the handle is recomputed from the new ends and radius.
TEST(TransformMove, AnAcceptedMoveMovesEverySelectedPointAndRecordsOneUndoStep)
{
    ScriptedSink sink;
    FigureBuilder b;
    const int a = b.point(0, 0);
    const int e = b.point(1, 0);
    const int lone = b.point(5, 5);
    addSegment(b.doc(), a, e, {2, 0.75});
    Document doc = b.finish();
    select(doc, {a, e}, {0});
    FigureUndo fu;
    RCoord view(400, 300);
    ASSERT_EQ(runTransform(doc, fu, view, TransformOperation::Move, TransformPage::Mirror, mirror("0", "1", "1", "1")),
              TransformOutcome::Done);
    EXPECT_EQ(coordinates(doc, 0), (std::vector<std::pair<double, double>>{{0, 2}, {1, 2}, {5, 5}}));
    EXPECT_EQ(doc.S[0].radius, -0.75);
    double hx = 0, hy = 0;
    // segmentHandle writes the handle of an arc from (0, 2) to (1, 2) with radius -0.75 into hx
    // and hy, so the stored handle is checked against the same computation.
    segmentHandle(0, 2, 1, 2, -0.75, hx, hy);
    EXPECT_EQ(doc.S[0].hx, hx);
    EXPECT_EQ(doc.S[0].hy, hy);
    EXPECT_TRUE(doc.g.changed);
    EXPECT_TRUE(fu.canUndo());
    // One undo step restores both the point and the radius, and leaves the unselected point as it
    // was.
    ASSERT_TRUE(fu.UndoFU(doc));
    EXPECT_EQ(doc.P[size_t(a)].y, 0);
    EXPECT_EQ(doc.S[0].radius, 0.75);
    EXPECT_EQ(doc.P[size_t(lone)].x, 5);
}

// A move takes its points to places that are finite numbers, or moves nothing and names
// the reach it would have; a place beyond the figure's bound but within the numbers is a
// move like any other (the mesher names that bound). A segment at the points keeps a
// handle that is a number, or nothing moves. The figure moved is saved and loads back.
TEST(TransformMove, NoMovePutsAPlaceThatIsNotANumberIntoTheFigure)
{
    // The expected refusal text is built from these two parts around the reach written by the
    // code, for example "2e+308".
    const std::string past = "The points would be moved too far from the origin: they would reach ";
    const std::string largest = " from it, and no coordinate can pass the largest number, 1.79769e+308.";
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;  // the figure's; the first is moved
        double radius;                                   // of a segment joining them, when two
        TransformPage page;
        Texts texts;
        std::vector<std::string> messages;
        std::vector<std::pair<double, double>> moved;  // the points after OK
    };
    const Case cases[] = {
        // 1e308 + 3 is 1e308 in a double; its 10-digit rounding keeps it.
        {"a lone point shifted by 1e308", {{3, 3}}, 0, TransformPage::Shift, shift("1e308", "0"), {},
         {{1e308, 3}}},
        {"a lone point shifted past the largest number", {{1e308, 3}}, 0, TransformPage::Shift, shift("1e308", "0"),
         {past + "2e+308" + largest}, {{1e308, 3}}},
        {"a lone point mirrored across the line x = 1e308", {{0, 0}}, 0, TransformPage::Mirror,
         mirror("1e308", "0", "1e308", "1"), {past + "2e+308" + largest}, {{0, 0}}},
        // The straight segment's handle lies halfway, though the sum of its ends' x is no
        // double.
        {"a straight segment shifted next to the largest number", {{0, 0}, {1e305, 1}}, 0, TransformPage::Shift,
         shift("1.7e308", "0"), {}, {{1.7e308, 0}, {1.7e308 + 1e305, 1}}},
        // A radius of 1e155 is straight across a chord of 1e160 (whose square is no double
        // either); across a chord of 1e153 (ten times the figure's coincidence tolerance) it
        // is an arc whose handle a double cannot hold: its radius squared is 1e310.
        {"a segment that would become an arc whose handle is no number", {{1e160, 0}, {0, 0}}, 1e155,
         TransformPage::Shift, shift("-1e160", "1e153"),
         {"The points cannot be moved so: the segment of radius 1e+155 at them would have its handle beyond the "
          "largest number."},
         {{1e160, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSink sink;
        FigureBuilder b;
        for (const auto& [x, y] : c.points) b.point(x, y);
        if (c.points.size() == 2) {
            addSegment(b.doc(), 0, 1, {.radius = c.radius, .type = 0});
            NewConnection(b.doc(), 0, 1, 0);
        }
        Document doc = b.finish();
        // Both points are selected only when the second point's expected place differs from its
        // start, as in the straight-segment case. Every other case moves the first point alone.
        const bool allMoved = c.moved.size() == 2 && c.moved[1] != c.points[1];
        select(doc, allMoved ? std::vector<int>{0, 1} : std::vector<int>{0}, {});
        const Document before = doc;
        FigureUndo fu;
        RCoord view(400, 300);
        const TransformOutcome outcome = runTransform(doc, fu, view, TransformOperation::Move, c.page, c.texts);
        EXPECT_EQ(sink.messages, c.messages);
        // Nothing is the expected outcome exactly when the points after OK are the points before.
        EXPECT_EQ(outcome, c.moved == c.points ? TransformOutcome::Nothing : TransformOutcome::Done);
        EXPECT_EQ(coordinates(doc, 0), c.moved);
        // An empty fault text is what figureFault returns for a figure that passes its checks,
        // refused moves included.
        EXPECT_EQ(figureFault(doc), "");
        if (c.points.size() == 2) {
            // Halving each x before adding keeps the sum finite: 1.7e308 / 2 + (1.7e308 + 1e305) /
            // 2 fits, while the plain sum would overflow.
            EXPECT_DOUBLE_EQ(doc.S[0].hx, c.moved[0].first / 2 + c.moved[1].first / 2);
        }
        if (c.moved == c.points) {
            // When nothing moved, a segment's handle must be the one it had before. 0.0 stands in
            // on both sides when the figure has no segment.
            EXPECT_EQ(doc.S.size() == 1 ? doc.S[0].hx : 0.0, before.S.size() == 1 ? before.S[0].hx : 0.0);
            EXPECT_FALSE(fu.canUndo());
            EXPECT_FALSE(doc.g.changed);
            continue;
        }
        // A moved figure is written and read back, so the places it holds must survive the save
        // format.
        TempFolder folder;
        ASSERT_EQ(savefile(doc, folder.dir(), "moved.QVS"), SaveOk);
        Document loaded;
        ASSERT_EQ(loadfile(loaded, folder.dir(), "moved.QVS"), LoadOk);
        // The document keeps 15 significant digits.
        ASSERT_EQ(loaded.P.size(), c.moved.size());
        for (size_t i = 0; i < c.moved.size(); ++i) {
            // x is checked to 1e-14 of its size. The y values, 3, 0 and 1, survive 15 digits
            // exactly.
            EXPECT_NEAR(loaded.P[i].x, c.moved[i].first, 1e-14 * std::fabs(c.moved[i].first)) << i;
            EXPECT_EQ(loaded.P[i].y, c.moved[i].second) << i;
        }
    }
}

// A single point shifted by (0, 0) lands where it was, so the run reports Nothing and does not
// mark the figure changed.
TEST(TransformMove, AMoveByNothingChangesNothing)
{
    ScriptedSink sink;
    FigureBuilder b;
    b.point(0, 0);
    Document doc = b.finish();
    select(doc, {0}, {});
    const Outcome r = run(doc, TransformOperation::Move, TransformPage::Shift, shift("0", "0"));
    EXPECT_EQ(r.outcome, TransformOutcome::Nothing);
    EXPECT_FALSE(r.doc.g.changed);
}

// The copy shifted by 0.5 makes nothing, and the move selects only the lone point 2 and shifts it
// by zero. Neither may push an undo step, drop the redo step or reset the mesh.
TEST(TransformRun, ACopyOrMoveThatChangesNothingLeavesTheUndoRingItsRedoAndTheMesh)
{
    struct Case {
        const char* name;
        TransformOperation op;
        Texts texts;
    };
    const Case cases[] = {
        // The start copy would lie on the source's own end point.
        {"a copy that makes nothing", TransformOperation::Copy, shift("0.5", "0")},
        {"a move by nothing", TransformOperation::Move, shift("0", "0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSink sink;
        sink.answers = {Answer::Yes};  // "You should remesh again, OK?"
        FigureBuilder b;
        connect(b.doc(), b.point(0, 0), b.point(0.5, 0));
        b.point(3, 3);
        Document doc = b.finish();
        // One edit, undone: a step to redo.
        FigureUndo fu;
        // Push, edit, push, then undo leaves one step that can be redone. That redo must still be
        // there after the run.
        fu.PushFU(doc);
        doc.P[2].x = 4;
        fu.PushFU(doc);
        ASSERT_TRUE(fu.UndoFU(doc));
        ASSERT_NE(doc.CanRedo, 0);
        const FigureUndo ringBefore = fu;
        doc.mesh_phase = 2;
        select(doc, c.op == TransformOperation::Move ? std::vector<int>{2} : std::vector<int>{}, {0});
        const std::vector<RPoint> points = doc.P;

        RCoord view(400, 300);
        EXPECT_EQ(runTransform(doc, fu, view, c.op, TransformPage::Shift, c.texts), TransformOutcome::Nothing);
        EXPECT_EQ(fu.figundodataend, ringBefore.figundodataend);
        EXPECT_EQ(fu.figundoend, ringBefore.figundoend);
        EXPECT_NE(doc.CanRedo, 0) << "redo as it was";
        EXPECT_EQ(doc.mesh_phase, 2) << "the mesh kept";
        EXPECT_FALSE(doc.g.changed);
        ASSERT_EQ(doc.P.size(), points.size());
        // The points' mark fields must also come back unchanged, so no marking from the run is
        // left in the figure.
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(doc.P[i].mark, points[i].mark) << i;
        // Redoing restores x = 4, which shows the step still at the top of the ring is the earlier
        // edit, not one added by the run.
        ASSERT_TRUE(fu.RedoFU(doc));
        EXPECT_EQ(doc.P[2].x, 4) << "the step redone is the edit's";
    }
}

// The remesh question is asked before the values are read: even the invalid text gets the
// question, and its message follows only after Yes. Either way the outcome is Stay and the figure
// keeps one point and phase 2.
TEST(TransformRun, KeepingTheMeshOrAnInvalidValueLeavesTheDialogOpenAndTheFigureAsItWas)
{
    struct Case {
        const char* name;
        std::deque<Answer> answers;
        Texts texts;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"No to remeshing", {Answer::No}, shift("1", "0"), {}},
        {"an invalid value after Yes", {Answer::Yes}, shift("one", "0"), {kInvalidValueMessage}},
    };
    for (const Case& c : cases) {
        ScriptedSink sink;
        sink.answers = c.answers;
        FigureBuilder b;
        b.point(0, 0);
        Document doc = b.finish();
        doc.mesh_phase = 2;
        select(doc, {0}, {});
        const Outcome r = run(doc, TransformOperation::Copy, TransformPage::Shift, c.texts);
        EXPECT_EQ(r.outcome, TransformOutcome::Stay) << c.name;
        EXPECT_EQ(sink.questions, std::vector<std::string>{kRemeshQuestion}) << c.name;
        EXPECT_EQ(sink.questionCaptions, std::vector<std::string>{"Warning"}) << c.name;
        EXPECT_EQ(sink.messages, c.messages) << c.name;
        EXPECT_EQ(r.doc.P.size(), 1u) << c.name;
        EXPECT_EQ(r.doc.mesh_phase, 2) << c.name;
    }
}

}  // namespace
}  // namespace quav::testing
