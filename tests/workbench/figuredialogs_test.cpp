// "Point data" and "Segment data": what they open with and what their OK does.
#include "workbench/figuredialogs.h"

#include "geometry/drawing.h"
#include "geometry/viewmapping.h"
#include "mesh/context.h"
#include "tests/support/figure.h"
#include "tests/workbench/workbenchkit.h"
#include "workbench/figureedit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quav {
namespace {

using testing::FigureBuilder;
using testing::ScriptedSink;

// Fixture with both space coordinates switched on (PARMX and PARMY at 1) and a 400 by 400 view. It
// feeds text fields to the accept functions of the point and segment dialogs and reports whether
// the dialog would close or stay open.
struct Editor {
    Editor()
    {
        // With both coordinates on, the x and y fields and the radius field are enabled.
        // PointDialog.OpensAtTheClickInWorldCoordinates turns PARMY off to see the y field and
        // arcs switched off.
        b.doc().g.PARMX = 1;
        b.doc().g.PARMY = 1;
        // The view is 400 by 400. It is passed to updateScaleData and pointDialogFields and
        // decides the pixel-to-world mapping and GridEpsilon.
        state.co1 = RCoord(400, 400);
    }
    Document& doc() { return b.doc(); }
    // Points joined in a chain through the dialogs themselves.
    void fit() { updateScaleData(doc(), state.co1); }
    // Fields are strings, exactly as typed, so parsing and refusal are tested too. The region
    // defaults to "1".
    DialogStep point(const std::string& x, const std::string& y, const std::string& region = "1")
    {
        PointDialogFields f;
        f.x = x;
        f.y = y;
        f.region = region;
        return acceptPointData(doc(), state, f);
    }
    // a and e index the end points in doc().P. The defaults give a straight type 1 segment with
    // radius 0, bias 0, one division and region 1.
    DialogStep segment(int a, int e, int type = 1, const std::string& radius = "0", const std::string& bias = "0",
                       const std::string& division = "1", const std::string& region = "1")
    {
        SegmentDialogFields f;
        f.radius = radius;
        f.bias = bias;
        f.division = division;
        f.type = type;
        f.region = region;
        // The end points are passed beside the fields, not inside them.
        return acceptSegmentData(doc(), state, a, e, f);
    }

    // The builder owns the Document that doc() returns. state carries the view (co1) and the
    // figure undo ring (figureUndo) that the accept functions update.
    FigureBuilder b;
    WindowState state;
};

// The opening fields print world coordinates with seven decimals and take region "1" by default.
TEST(PointDialog, OpensAtTheClickInWorldCoordinates)
{
    Editor e;
    // The scale is set by hand, so the expected x of 0.5 and y of -1.25 for pixel (90, 485) hold
    // only for this scale and the 400 by 400 view.
    e.state.co1.scale = 100.0;
    const PointDialogFields f = pointDialogFields(e.doc(), e.state.co1, 90, 485);
    EXPECT_EQ(f.x, "0.5000000");
    EXPECT_EQ(f.y, "-1.2500000");
    EXPECT_EQ(f.region, "1");
    EXPECT_TRUE(f.xEnabled && f.yEnabled);
    // With only x as a space coordinate, the y field is disabled and fixed at zero. The segment
    // dialog also loses its radius field.
    e.doc().g.PARMY = 0;
    const PointDialogFields alongX = pointDialogFields(e.doc(), e.state.co1, 90, 485);
    EXPECT_FALSE(alongX.yEnabled);
    EXPECT_EQ(alongX.y, "0.0000000");
    const SegmentDialogFields s = segmentDialogFields(e.doc());
    EXPECT_FALSE(s.radiusEnabled) << "arcs only with both coordinates";
    // The four defaults joined: radius "0", bias "0", division "1", region "1".
    EXPECT_EQ(s.radius + s.bias + s.division + s.region, "0011");
    EXPECT_EQ(s.type, 1);
}

// The first two points and a segment build a straight outline piece from (0,0) to (2,0). Refused
// entries then try to land on it or beside it.
TEST(PointDialog, AddsASelectedPointOfItsOwnGroupOrStaysOpen)
{
    ScriptedSink sink;
    Editor e;
    // A negative region is accepted as given.
    ASSERT_EQ(e.point("0", "0", "-5"), DialogStep::Close);
    EXPECT_EQ(e.doc().P[0].region, -5) << "any integer";
    // No view was fitted yet, so there is no tolerance. An identical spot is still refused.
    EXPECT_EQ(e.point("0", "0"), DialogStep::StayOpen) << "the very same spot, while GridEpsilon is still 0";
    ASSERT_EQ(e.point("2", "0"), DialogStep::Close);
    // The segment runs along y = 0 from x 0 to 2, so (1, 0) lies on it. That is the "on the
    // segment" row below.
    ASSERT_EQ(e.segment(0, 1), DialogStep::Close);
    const struct {
        const char* name;
        const char* x;
        const char* y;
        const char* region;
    } refused[] = {
        {"x not a number", "1,5", "0", "1"},
        {"y empty", "1", "", "1"},
        {"region not an integer", "1", "1", "1.0"},
        {"on a point, within GridEpsilon", "2.00000000001", "0", "1"},
        {"on the segment", "1", "0", "1"},
        {"not a finite number", "1e999", "0", "1"},
    };
    // Each refusal keeps the dialog open and leaves the two points alone. SCOPED_TRACE names the
    // row in any failure.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(e.point(r.x, r.y, r.region), DialogStep::StayOpen);
        EXPECT_EQ(e.doc().P.size(), 2u);
    }
    EXPECT_TRUE(sink.messages.empty()) << "refusals say nothing";

    // Clearing both marks first shows that the accepted point below sets them, raising changeLevel
    // from 0 to 1.
    e.doc().g.changed = false;
    e.doc().g.changeLevel = 0;
    // (1, 1) is not joined to the chain. It becomes a selected point in group 1 beside the chain's
    // group, so nGroup reaches 2.
    ASSERT_EQ(e.point("1", "1"), DialogStep::Close);
    const RPoint& p = e.doc().P.back();
    EXPECT_EQ(p.selected, 1);
    EXPECT_EQ(p.group, 1);
    EXPECT_EQ(e.doc().nGroup, 2);
    EXPECT_TRUE(e.doc().g.changed);
    EXPECT_EQ(e.doc().g.changeLevel, 1);
    // The same pattern appears in the figure edit tests, where a span of 3 gives 3e-8 and a span
    // of 1 gives 1e-8. Here the figure spans 2 in x and GridEpsilon is 2e-8.
    EXPECT_EQ(e.doc().GridEpsilon, 2e-8) << "the view was fitted";

    // With a mesh: No keeps the dialog open and the mesh.
    e.doc().mesh_phase = 2;
    // The scripted answers are taken in turn. The first No keeps the mesh and the dialog. The
    // retry's Yes adds the point and drops mesh_phase from 2 to 1.
    sink.answers = {Answer::No, Answer::Yes};
    EXPECT_EQ(e.point("3", "3"), DialogStep::StayOpen);
    EXPECT_EQ(e.doc().mesh_phase, 2);
    EXPECT_EQ(e.point("3", "3"), DialogStep::Close);
    EXPECT_EQ(e.doc().mesh_phase, 1);
}

// Points 0 (0,0), 1 (1,0), 2 (1,1) and 3 (2,0). Segments 0-1 and 1-2 already meet at point 1.
TEST(SegmentDialog, RefusesBadFieldsAndABranchingOutline)
{
    ScriptedSink sink;
    Editor e;
    // The return values are ignored, since every spot here is free.
    for (const auto& xy : {std::pair{"0", "0"}, {"1", "0"}, {"1", "1"}, {"2", "0"}}) e.point(xy.first, xy.second);
    ASSERT_EQ(e.segment(0, 1), DialogStep::Close);
    ASSERT_EQ(e.segment(1, 2), DialogStep::Close);
    const struct {
        const char* name;
        const char* bias;
        const char* division;
    } silent[] = {{"bias 1", "1", "1"}, {"bias -1", "-1", "1"}, {"division 0", "0.5", "0"}, {"bias not a number", "x", "1"}};
    // Each row is refused with no message: the bias must lie strictly between -1 and 1, the
    // division must be at least 1, and the bias must parse as a number.
    for (const auto& r : silent) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(e.segment(1, 3, 1, "0", r.bias, r.division), DialogStep::StayOpen);
    }
    EXPECT_TRUE(sink.messages.empty());
    // With type 1, a segment from point 1 to point 3 would be the third outline side at one point.
    // Unlike the silent refusals, this one reports a message.
    EXPECT_EQ(e.segment(1, 3, 1), DialogStep::StayOpen) << "a third outline side at point 1";
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Invalid Outline!"});
    EXPECT_EQ(e.doc().S.size(), 2u);
    // Type 0 may branch at point 1. Its fields are stored as parsed: region -5, division 3, bias
    // 0.5.
    EXPECT_EQ(e.segment(1, 3, 0, "0", "0.5", "3", "-5"), DialogStep::Close) << "an inner border may";
    const RSegment& s = e.doc().S.back();
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.region, -5);
    EXPECT_EQ(s.division, 3);
    EXPECT_EQ(s.bias, 0.5);
    EXPECT_EQ(s.selected, 1);
    // Point 3 now lists only the new segment, index 2.
    EXPECT_EQ(e.doc().P[3].segs, std::vector<int>{2});
    EXPECT_EQ(e.doc().P[3].group, e.doc().P[0].group) << "joined into one group";
}

// The first segment spends 10 divisions. With those, kMaxGridPoints - 10 is the largest division
// still accepted, and kMaxGridPoints - 9 is one too many.
TEST(SegmentDialog, ADivisionPastThePointsAMeshMayHaveIsRefusedWithTheMeshersMessage)
{
    ScriptedSink sink;
    Editor e;
    for (const auto& xy : {std::pair{"0", "0"}, {"1", "0"}, {"1", "1"}}) e.point(xy.first, xy.second);
    ASSERT_EQ(e.segment(0, 1, 1, "0", "0", "10"), DialogStep::Close);
    // With a mesh present, a refused division must not reach the remesh question. sink.questions
    // staying empty proves this.
    e.doc().mesh_phase = 2;  // refused before the remesh question
    const std::string fills = std::to_string(kMaxGridPoints - 10);
    const std::string over = std::to_string(kMaxGridPoints - 9);
    for (const std::string& division : {std::string("2000000000"), over}) {
        SCOPED_TRACE(division);
        // "2000000000" still fits an int and is refused by the same count check as "over".
        EXPECT_EQ(e.segment(1, 2, 1, "-1", "0", division), DialogStep::StayOpen);
    }
    EXPECT_EQ(sink.messages, std::vector<std::string>(2, tooManyGridPointsMessage()));
    EXPECT_TRUE(sink.questions.empty());
    EXPECT_EQ(e.doc().S.size(), 1u);
    EXPECT_EQ(e.doc().mesh_phase, 2);
    // This Yes answers the remesh question that the accepted segment asks.
    sink.answers = {Answer::Yes};
    EXPECT_EQ(e.segment(1, 2, 1, "0", "0", fills), DialogStep::Close);
    ASSERT_EQ(e.doc().S.size(), 2u);
    EXPECT_EQ(e.doc().S[1].division, int(kMaxGridPoints - 10));
}

// The saved document keeps fifteen significant digits: a bias that it would hold as -1 or
// 1 is refused as that bias is, and one just inside stays.
TEST(SegmentDialog, ABiasIsJudgedAsTheSavedDocumentHoldsIt)
{
    // A single sink spans all rows, so the final check covers every row at once.
    ScriptedSink sink;
    const struct {
        const char* name;
        const char* bias;
        DialogStep step;
    } rows[] = {
        {"below 1, saved as 1", "0.9999999999999999", DialogStep::StayOpen},
        {"above -1, saved as -1", "-0.9999999999999999", DialogStep::StayOpen},
        {"the last saved form below 1", "0.999999999999999", DialogStep::Close},
        {"the last saved form above -1", "-0.999999999999999", DialogStep::Close},
    };
    // Each row builds a fresh Editor, so S starts empty and the expected size is 1 or 0.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Editor e;
        for (const auto& xy : {std::pair{"0.3", "0.3"}, {"0.7", "0.7"}}) e.point(xy.first, xy.second);
        // Sixteen nines round to 1 at fifteen significant digits, so they are refused like a bias
        // of 1. Fifteen nines survive the rounding and are accepted.
        EXPECT_EQ(e.segment(0, 1, 1, "0", r.bias), r.step);
        ASSERT_EQ(e.doc().S.size(), r.step == DialogStep::Close ? 1u : 0u);
        if (r.step == DialogStep::Close) {
            // The stored bias is the parsed double itself, not the fifteen-digit rounding.
            EXPECT_EQ(e.doc().S[0].bias, std::stod(r.bias));
        }
    }
    EXPECT_TRUE(sink.messages.empty()) << "refused as a bias of 1 is, without a word";
}

// A radius whose arc would have its centre or its handle beyond 1e30 of the origin (at
// infinity for 1e308) is refused with that bound named, and the dialog stays open.
TEST(SegmentDialog, ARadiusThatTakesTheArcPastTheFiguresBoundIsRefused)
{
    // Each row sets a chord and a radius. A refusal must name the radius in its message, ask
    // nothing, and add no segment.
    const struct {
        const char* name;
        std::pair<const char*, const char*> a, b;
        const char* radius;
        bool refused;
    } rows[] = {
        {"1e308: the handle overflows", {"0.3", "0.3"}, {"0.7", "0.7"}, "1e308", true},
        {"the most negative double", {"0.3", "0.3"}, {"0.7", "0.7"}, "-1.7976931348623157e308", true},
        // A vertical chord of 1: the centre lies the radius to its right, the handle on it.
        {"the centre at the bound", {"0", "0"}, {"0", "1"}, "1e30", false},
        {"the centre past the bound", {"0", "0"}, {"0", "1"}, "1.000001e30", true},
        // A chord of 0.8e30 at x = 0.9e30: radius -0.5e30 puts the centre at 0.6e30 and the
        // handle at 1.1e30; radius 0.5e30 the centre at 1.2e30 and the handle at 0.7e30.
        {"only the handle past the bound", {"0.9e30", "-0.4e30"}, {"0.9e30", "0.4e30"}, "-0.5e30", true},
        {"only the centre past the bound", {"0.9e30", "-0.4e30"}, {"0.9e30", "0.4e30"}, "0.5e30", true},
        {"both within at x = 0.7e30", {"0.7e30", "-0.4e30"}, {"0.7e30", "0.4e30"}, "-0.5e30", false},
        {"a radius below half the chord is a straight segment", {"0.3", "0.3"}, {"0.7", "0.7"}, "1e-300", false},
    };
    // A fresh sink and Editor per row keep messages and segments apart between rows.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ScriptedSink sink;
        Editor e;
        ASSERT_EQ(e.point(r.a.first, r.a.second), DialogStep::Close);
        ASSERT_EQ(e.point(r.b.first, r.b.second), DialogStep::Close);
        // Accepted arcs then pass the remesh question with the scripted Yes. Refused ones must
        // stop before it.
        e.doc().mesh_phase = 2;  // refused before the remesh question
        sink.answers = {Answer::Yes};
        EXPECT_EQ(e.segment(0, 1, 1, r.radius), r.refused ? DialogStep::StayOpen : DialogStep::Close);
        if (r.refused) {
            // The message carries the radius as parsed from the row's text.
            EXPECT_EQ(sink.messages, std::vector<std::string>{arcTooFarMessage(std::stod(r.radius))});
            EXPECT_TRUE(sink.questions.empty());
            EXPECT_TRUE(e.doc().S.empty());
            continue;
        }
        EXPECT_TRUE(sink.messages.empty());
        ASSERT_EQ(e.doc().S.size(), 1u);
        EXPECT_EQ(e.doc().S[0].radius, std::stod(r.radius));
        // An accepted arc keeps its radius exactly and has finite handle coordinates hx and hy,
        // even for the tiny 1e-300 radius.
        EXPECT_TRUE(std::isfinite(e.doc().S[0].hx) && std::isfinite(e.doc().S[0].hy));
    }
    // The radius and the bound print in the default floating form, so 1e308 appears as 1e+308.
    EXPECT_EQ(arcTooFarMessage(1e308),
              "A radius of 1e+308 takes this arc too far from the origin: the centre and the handle of an arc must "
              "lie within 1e+30 of the origin, as the points of a figure must.");
}

// Points 0 to 3 make vertical segments at x 1 and 2. Point 4 is the free point (1.5, 0.5), and
// points 5 and 6 lie at x 0 and 3 on y = 0.5.
TEST(SegmentDialog, ACrossingSegmentSelectsEveryOffenderAndAddsNothing)
{
    ScriptedSink sink;
    Editor e;
    // Two vertical segments and a free point on the line y = 0.5 between them.
    for (const auto& xy : {std::pair{"1", "0"}, {"1", "1"}, {"2", "0"}, {"2", "1"}, {"1.5", "0.5"}, {"0", "0.5"},
                           {"3", "0.5"}})
        e.point(xy.first, xy.second);
    ASSERT_EQ(e.segment(0, 1), DialogStep::Close);
    ASSERT_EQ(e.segment(2, 3), DialogStep::Close);
    // Clearing the changed mark, noting the undo end and clearing every selection means anything
    // seen afterwards comes from the crossing check alone.
    e.doc().g.changed = false;
    const int undo = e.state.figureUndo.figundodataend;
    for (RPoint& p : e.doc().P) p.selected = 0;
    for (RSegment& s : e.doc().S) s.selected = 0;

    // The segment from point 5 to point 6 crosses both verticals and runs through point 4. It is
    // refused, yet the dialog closes, reports "Crossing!" and selects all three offenders.
    EXPECT_EQ(e.segment(5, 6), DialogStep::Close);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Crossing!"});
    EXPECT_EQ(e.doc().S.size(), 2u);
    EXPECT_EQ(e.doc().S[0].selected + e.doc().S[1].selected, 2);
    EXPECT_EQ(e.doc().P[4].selected, 1);
    // Nothing was added, so the figure stays unchanged and the undo ring does not grow.
    EXPECT_FALSE(e.doc().g.changed);
    EXPECT_EQ(e.state.figureUndo.figundodataend, undo);
}

// Two sides leave no closed loop and no outline. The third side, back to point 0, closes the
// triangle.
TEST(SegmentDialog, ClosingATriangleMakesItsOutlineWithRegionZero)
{
    ScriptedSink sink;
    Editor e;
    for (const auto& xy : {std::pair{"0", "0"}, {"1", "0"}, {"0", "1"}}) e.point(xy.first, xy.second);
    ASSERT_EQ(e.segment(0, 1, 1, "0", "0", "1", "7"), DialogStep::Close);
    ASSERT_EQ(e.segment(1, 2, 1, "0", "0", "1", "7"), DialogStep::Close);
    EXPECT_TRUE(e.doc().O.empty());
    ASSERT_EQ(e.segment(2, 0, 1, "0", "0", "1", "7"), DialogStep::Close);
    ASSERT_EQ(e.doc().O.size(), 1u);
    // The new outline takes region 0 and is selected. The sides keep the region 7 they were given.
    EXPECT_EQ(e.doc().O[0].region, 0);
    EXPECT_EQ(e.doc().O[0].selected, 1);
    EXPECT_EQ(e.doc().S[2].region, 7);
    // Six undo steps cover the three points and three segments. The outline does not add a step of
    // its own.
    EXPECT_EQ(e.state.figureUndo.figundodataend, 6) << "one undo step per object";
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace quav
