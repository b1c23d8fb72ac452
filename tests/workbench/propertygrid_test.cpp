// The property grid: its rows for a selection, its key filter, and the application of an
// edited row with its checks, undo step and mesh invalidation.
#include "workbench/propertygrid.h"

#include "geometry/drawing.h"
#include "geometry/figurecheck.h"
#include "geometry/validation.h"
#include "geometry/viewmapping.h"
#include "mesh/context.h"
#include "mesh/meshjob.h"
#include "tests/support/figure.h"
#include "tests/workbench/workbenchkit.h"
#include "workbench/figureedit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quav {
namespace {

using testing::FigureBuilder;
using testing::ScriptedSink;
using testing::TempFolder;

// Flattens the rows into one string so that a whole grid compares in one check. Each row becomes
// "key=value" and then ";". A read-only row gets "[list]" if it has a pick list and "[ro]" if not,
// and an editable row gets no marker, even when it has a pick list. For example, a read-only x of
// 0 gives "x=0[ro];", and no rows give "".
std::string rowsText(const std::vector<PropertyRow>& rows)
{
    std::string s;
    for (const PropertyRow& r : rows)
        s += r.key + "=" + r.value + (r.readOnly ? (r.pickList ? "[list]" : "[ro]") : "") + ";";
    return s;
}

// The square (0,0) (1,0) (1,1) (0,1) with its outline, and two free points inside.
struct Square {
    // The tests later read back region 4 for the two free points and division 2 for the four
    // sides. Points 0 to 3 are the corners in counter-clockwise order, segments 0 to 3 are the
    // sides from p0 to p1 onward, and points 4 and 5 are the free points.
    Square()
    {
        const int p0 = b.point(0, 0), p1 = b.point(1, 0), p2 = b.point(1, 1), p3 = b.point(0, 1);
        b.segment(p0, p1, 2);
        b.segment(p1, p2, 2);
        b.segment(p2, p3, 2);
        b.segment(p3, p0, 2);
        b.point(0.3, 0.5, 4);
        b.point(0.7, 0.5, 4);
        // The outline is added to the finished document by hand. It lists all four sides, has its
        // label point at the centre (0.5, 0.5) and has region 1.
        Document& d = b.finish();
        ROutline o;
        o.segs = {0, 1, 2, 3};
        o.x = o.y = 0.5;
        o.region = 1;
        d.O.push_back(o);
        // Every point starts in group 0 with one group in all. Tests that add points give them new
        // groups and raise nGroup to match.
        for (RPoint& p : d.P) p.group = 0;
        d.nGroup = 1;
        // The window coordinate and scale data are set here, so every test that takes this figure
        // starts from the same view.
        state.co1 = RCoord(400, 400);
        updateScaleData(d, state.co1);
    }
    Document& doc() { return b.doc(); }
    // Clears every selection flag on points, segments and outlines before setting the given ones,
    // so each call replaces the selection instead of adding to it. Indices are positions in P, S
    // and O and are not range-checked. The selection lists are rebuilt last, so they match the
    // flags set here.
    void select(std::vector<int> points, std::vector<int> segments = {}, std::vector<int> outlines = {})
    {
        for (RPoint& p : doc().P) p.selected = 0;
        for (RSegment& s : doc().S) s.selected = 0;
        for (ROutline& o : doc().O) o.selected = 0;
        for (const int p : points) doc().P[size_t(p)].selected = 1;
        for (const int s : segments) doc().S[size_t(s)].selected = 1;
        for (const int o : outlines) doc().O[size_t(o)].selected = 1;
        rebuildSelectionLists(doc());
    }

    FigureBuilder b;
    WindowState state;
};

TEST(PropertyRows, ShowTheCommonValuesOfTheSelection)
{
    // setUp changes a fresh Square before its selection is made, and rows holds the expected
    // rowsText of the grid for that selection.
    struct Row {
        const char* name;
        std::function<void(Square&)> setUp;
        std::string rows;
    };
    const Row rows[] = {
        {"nothing selected", [](Square& s) { s.select({}); }, ""},
        {"two free points, same y",
         [](Square& s) { s.select({4, 5}); },
         "x=;y=0.5;region=4;"},
        {"a corner is fixed", [](Square& s) { s.select({0}); }, "x=0[ro];y=0[ro];region=0;"},
        {"no x coordinate",
         [](Square& s) {
             // With PARMX at 0, the x of even a free point is shown read-only, while y and region
             // stay editable.
             s.doc().g.PARMX = 0;
             s.select({4});
         },
         "x=0.3[ro];y=0.5;region=4;"},
        {"segments, radius read-only along a line",
         [](Square& s) {
             // With PARMY at 0, the selected sides show radius read-only. The bias is blank
             // because segment 1's 0.25 differs from segment 0's 0.
             s.doc().g.PARMY = 0;
             s.doc().S[1].bias = 0.25;
             s.select({}, {0, 1});
         },
         "radius=0[ro];bias=;division=2;type=Outline[list];region=0;label=;"},
        {"tags that differ only in case",
         [](Square& s) {
             // Tags that differ only in case still count as one common value, and the grid shows
             // the first one, "Wall".
             s.doc().S[0].tag = "Wall";
             s.doc().S[1].tag = "WALL";
             s.select({}, {0, 1});
         },
         "radius=0;bias=0;division=2;type=Outline[list];region=0;label=Wall;"},
        {"an outline whose label differs in case blanks it",
         [](Square& s) {
             // A segment tag and an outline label that differ only in case give a blank label,
             // unlike two segment tags.
             s.doc().S[0].tag = "Wall";
             s.doc().O[0].label = "wall";
             s.doc().O[0].region = 0;
             s.select({}, {0}, {0});
         },
         "radius=0;bias=0;division=2;type=Outline[list];region=0;label=;"},
        {"only an outline",
         [](Square& s) {
             // An outline alone shows only region and label, with its region 1 from the
             // constructor.
             s.doc().O[0].label = "Area";
             s.select({}, {}, {0});
         },
         "region=1;label=Area;"},
        {"inner border and outline types differ",
         [](Square& s) {
             // Type 0 is shown as InnerBorder elsewhere in these tests. Mixing it with an outline
             // side blanks the type, but the row keeps its pick list.
             s.doc().S[2].type = 0;
             s.select({}, {1, 2});
         },
         "radius=0;bias=0;division=2;type=[list];region=0;label=;"},
        {"a negative point region is a region like any other",
         [](Square& s) {
             // The point's -5 and the segment's 3 differ, so region is blank. No special meaning
             // is given to the negative value.
             s.doc().P[4].region = -5;
             s.doc().S[0].region = 3;
             s.select({4}, {0});
         },
         "x=0.3;y=0.5;radius=0;bias=0;division=2;type=Outline[list];region=;label=;"},
        {"points and outlines: the labels compare with nothing",
         [](Square& s) {
             // The outline's "Area" label does not appear, because the grid does not compare
             // points' labels with outlines' labels. The matching region 4 still shows.
             s.doc().O[0].label = "Area";
             s.doc().O[0].region = 4;
             s.select({4}, {}, {0});
         },
         "x=0.3;y=0.5;region=4;label=;"},
    };
    // Each row gets a fresh Square so that no setup leaks into the next, and SCOPED_TRACE names
    // the failing row.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Square s;
        r.setUp(s);
        EXPECT_EQ(rowsText(propertyRows(s.doc())), r.rows);
    }
    // The type pick list is ordered InnerBorder, Outline, and region has no pick list at all.
    EXPECT_EQ(pickListFor("type"), (std::vector<std::string>{"InnerBorder", "Outline"}));
    EXPECT_TRUE(pickListFor("region").empty());
}

TEST(PropertyGridKeys, SwallowPunctuationAndLetNumbersAndNamesThrough)
{
    // Blanks and these ASCII punctuation marks are refused. The failing character is streamed into
    // the message.
    for (const char c : std::string(" !\"#$%&'(),/:;<=>?@[\\]^`{|}~")) EXPECT_FALSE(gridKeyAccepted(char32_t(c))) << c;
    // Letters, digits, the sign and decimal characters, underscore and the editing controls
    // backspace, tab, carriage return and DEL all pass. They are streamed as integers because some
    // are not printable.
    for (const char c : std::string("azAZ09*+-._\b\t\r\x7f")) EXPECT_TRUE(gridKeyAccepted(char32_t(c))) << int(c);
    // A non-ASCII letter passes, so the filter does not stop at ASCII.
    EXPECT_TRUE(gridKeyAccepted(U'\u00e9'));
}

// What an edit is checked against: the figure, the mesh state, the change level, the undo
// history and the questions and messages shown.
struct Outcome {
    GridEdit result;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
};

TEST(GridEdit, AppliesTheValueToTheSelection)
{
    // result is the expected GridEdit outcome, check inspects the document after the edit, and
    // messages is what the sink must have been told. It is empty by default for the many rows that
    // report nothing.
    struct Row {
        const char* name;
        std::vector<int> points, segments, outlines;
        std::string key, value;
        GridEdit result;
        std::function<void(const Document&)> check;
        std::vector<std::string> messages = {};
    };
    // Bias is clamped to plus or minus 0.999 after blanks are trimmed, so 1.5 gives 0.999 and " -7
    // " gives -0.999. Division takes the integer part and is raised to at least 1: 2.7 gives 2,
    // which equals the old value and so is Unchanged, while 0 and -3 both give 1. A value equal to
    // the current one, like x 0.3 on point 4, is Unchanged rather than Applied.
    const Row rows[] = {
        {"bias 1.5 becomes 0.999", {}, {0, 1}, {}, "bias", "1.5", GridEdit::Applied,
         [](const Document& d) { EXPECT_EQ(d.S[1].bias, 0.999); }},
        {"bias -7 becomes -0.999", {}, {0}, {}, "bias", " -7 ", GridEdit::Applied,
         [](const Document& d) { EXPECT_EQ(d.S[0].bias, -0.999); }},
        // The saved document keeps fifteen digits: these two are saved as 1 and -1.
        {"bias 0.9999999999999999 becomes 0.999", {}, {0}, {}, "bias", "0.9999999999999999", GridEdit::Applied,
         [](const Document& d) { EXPECT_EQ(d.S[0].bias, 0.999); }},
        {"bias -0.9999999999999999 becomes -0.999", {}, {0}, {}, "bias", "-0.9999999999999999", GridEdit::Applied,
         [](const Document& d) { EXPECT_EQ(d.S[0].bias, -0.999); }},
        {"bias 0.999999999999999 stays", {}, {0}, {}, "bias", "0.999999999999999", GridEdit::Applied,
         [](const Document& d) { EXPECT_EQ(d.S[0].bias, 0.999999999999999); }},
        {"a radius whose arcs would leave the figure's bound", {}, {0, 1}, {}, "radius", "1e308", GridEdit::Refused,
         [](const Document& d) { EXPECT_EQ(d.S[0].radius + d.S[1].radius, 0.0); }, {arcTooFarMessage(1e308)}},
        {"division 2.7 becomes 2", {}, {0}, {}, "division", "2.7", GridEdit::Unchanged,
         [](const Document& d) { EXPECT_EQ(d.S[0].division, 2); }},
        {"division 0 becomes 1", {}, {0}, {}, "division", "0", GridEdit::Applied,
         [](const Document& d) { EXPECT_EQ(d.S[0].division, 1); }},
        {"division -3 becomes 1", {}, {0}, {}, "division", "-3", GridEdit::Applied,
         [](const Document& d) { EXPECT_EQ(d.S[0].division, 1); }},
        {"an empty label clears tags and labels", {}, {0}, {0}, "label", "", GridEdit::Applied,
         [](const Document& d) {
             // An empty label clears both the segment tag "Wall" and the outline label "Area".
             EXPECT_EQ(d.S[0].tag, "");
             EXPECT_EQ(d.O[0].label, "");
         }},
        {"a label without the blanks at its ends", {}, {1}, {0}, "label", " Top \t", GridEdit::Applied,
         [](const Document& d) {
             // " Top \t" is trimmed at both ends before it is stored in the tag and the label.
             EXPECT_EQ(d.S[1].tag, "Top");
             EXPECT_EQ(d.O[0].label, "Top");
         }},
        {"a label that only loses its blanks", {}, {0}, {}, "label", "Wall ", GridEdit::Unchanged,
         [](const Document& d) { EXPECT_EQ(d.S[0].tag, "Wall"); }},
        {"a label the file would take for the end of a block", {}, {0, 1}, {0}, "label", " $END ", GridEdit::Refused,
         [](const Document& d) {
             // A refused label writes nothing, not even to segment 1, whose empty tag could have
             // taken it.
             EXPECT_EQ(d.S[0].tag, "Wall");
             EXPECT_EQ(d.S[1].tag, "");
             EXPECT_EQ(d.O[0].label, "Area");
         },
         {"The label \"$END\" cannot be saved: the document file would take it for the end of a block."}},
        {"region for points, segments and outlines", {4}, {2}, {0}, "region", "-5", GridEdit::Applied,
         [](const Document& d) {
             // One region value reaches all three kinds of selected object, and a negative value
             // is stored as it is.
             EXPECT_EQ(d.P[4].region, -5);
             EXPECT_EQ(d.S[2].region, -5);
             EXPECT_EQ(d.O[0].region, -5);
         }},
        {"moving two joined points together", {4, 5}, {}, {}, "y", "0.8", GridEdit::Applied,
         [](const Document& d) {
             // Segment 4 joins points 4 and 5, so once both ends sit at y 0.8 its straight
             // handle's y is 0.8 too.
             EXPECT_EQ(d.P[4].y, 0.8);
             EXPECT_EQ(d.P[5].y, 0.8);
             EXPECT_EQ(d.S[4].hy, 0.8) << "the handle follows";
         }},
        {"an arc that would cross a side keeps its radius, the others take it", {}, {1, 5}, {}, "radius", "0.3",
         GridEdit::Applied,
         [](const Document& d) {
             // Only the spoke keeps its old radius of 0. The edit still counts as Applied because
             // segment 1 took the value, and the crossing is reported once as a message.
             EXPECT_EQ(d.S[5].radius, 0.0) << "the spoke bulging across the left side";
             EXPECT_EQ(d.S[1].radius, 0.3) << "shorter than half its chord: still straight, no conflict";
         },
         {"Crossing!"}},
        {"a point onto a side", {4}, {}, {}, "x", "0", GridEdit::Refused,
         [](const Document& d) { EXPECT_EQ(d.P[4].x, 0.3); }, {"The Point is on the Segment."}},
        {"a point onto another", {4, 5}, {}, {}, "x", "0.7", GridEdit::Refused,
         [](const Document& d) {
             // Both selected points would take x 0.7 at y 0.5 and so coincide with each other, so
             // neither moves.
             EXPECT_EQ(d.P[4].x, 0.3);
             EXPECT_EQ(d.P[5].x, 0.7);
         },
         {"There is a POINT at the coordinates."}},
        {"an outline side to inner border and back", {}, {0}, {}, "type", "InnerBorder", GridEdit::Applied,
         [](const Document& d) { EXPECT_EQ(d.S[0].type, 0); }},
        {"a third outline side at a corner stays an inner border", {}, {5}, {}, "type", "Outline",
         GridEdit::Unchanged, [](const Document& d) { EXPECT_EQ(d.S[5].type, 0); }},
        {"not a number", {4}, {}, {}, "x", "1e", GridEdit::Ignored, [](const Document&) {}},
        {"no number at all", {}, {0}, {}, "division", "nan", GridEdit::Ignored, [](const Document&) {}},
        {"an empty region", {4}, {}, {}, "region", "  ", GridEdit::Ignored, [](const Document&) {}},
        {"a region that is no integer", {4}, {}, {}, "region", "1.5", GridEdit::Ignored, [](const Document&) {}},
        {"a fixed corner cannot be typed into", {0}, {}, {}, "x", "0.1", GridEdit::Ignored,
         [](const Document& d) { EXPECT_EQ(d.P[0].x, 0.0); }},
        {"a key that is not shown", {4}, {}, {}, "radius", "1", GridEdit::Ignored, [](const Document&) {}},
        {"the value it has", {4}, {}, {}, "x", "0.3", GridEdit::Unchanged, [](const Document&) {}},
        // The six segments ask for 2 boundary points each.
        {"a division past the points a mesh may have", {}, {0, 1}, {}, "division", "1e12", GridEdit::Refused,
         [](const Document& d) { EXPECT_EQ(d.S[0].division + d.S[1].division, 4); }, {tooManyGridPointsMessage()}},
        {"a division that fills the mesh", {}, {0}, {}, "division", std::to_string(kMaxGridPoints - 10),
         GridEdit::Applied, [](const Document& d) { EXPECT_EQ(d.S[0].division, int(kMaxGridPoints - 10)); }},
        {"one more point than fills it", {}, {0}, {}, "division", std::to_string(kMaxGridPoints - 9), GridEdit::Refused,
         [](const Document& d) { EXPECT_EQ(d.S[0].division, 2); }, {tooManyGridPointsMessage()}},
    };
    // Every row starts from the same figure: the square, two inner borders, a tag on side 0, a
    // label on the outline and change level 0.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Square s;
        Document& d = s.doc();
        // Inner borders join the two free points (4) and corner 0 to the first of them (5).
        RSegment inner;
        // Segment 4 is an inner border (type 0) from point 4 to point 5 with division 2.
        inner.start = 4;
        inner.end = 5;
        inner.type = 0;
        inner.division = 2;
        testing::addSegment(d, inner);
        // The spoke copies the inner border and changes only its ends, giving segment 5 from
        // corner 0 to point 4.
        RSegment spoke = inner;
        spoke.start = 0;
        spoke.end = 4;
        // With the spoke there are six segments of division 2. The other five then ask 10 points,
        // so division kMaxGridPoints - 10 on segment 0 fills the mesh exactly, and kMaxGridPoints
        // - 9 passes it by one and is refused.
        testing::addSegment(d, spoke);
        d.S[0].tag = "Wall";
        d.O[0].label = "Area";
        // Change level is reset to 0 so that a single applied edit shows as exactly 1.
        d.g.changeLevel = 0;
        s.select(r.points, r.segments, r.outlines);
        // A full copy taken before the edit gives the values to compare against after a refusal or
        // an undo.
        const Document before = d;
        ScriptedSink sink;
        const GridEdit result = validateGridEdit(d, s.state, r.key, r.value);
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(sink.messages, r.messages);
        EXPECT_TRUE(sink.questions.empty()) << "no mesh, no question";
        r.check(d);
        // Only Applied marks the document changed, raises the change level and records one undo
        // step. Unchanged, Refused and Ignored do none of these.
        const bool applied = result == GridEdit::Applied;
        EXPECT_EQ(d.g.changed, applied);
        EXPECT_EQ(d.g.changeLevel, applied ? 1 : 0);
        EXPECT_EQ(s.state.figureUndo.figundodataend, applied ? 1 : 0) << "one undo step for a change, none otherwise";
        // When nothing was applied, the coordinates, marks, radii and types are checked field by
        // field against the copy, including rows where a partial write could have slipped through.
        if (!applied) {
            for (size_t i = 0; i < d.P.size(); ++i) {
                EXPECT_EQ(d.P[i].x, before.P[i].x);
                EXPECT_EQ(d.P[i].y, before.P[i].y);
                EXPECT_EQ(d.P[i].mark, before.P[i].mark);
            }
            for (size_t i = 0; i < d.S.size(); ++i) {
                EXPECT_EQ(d.S[i].radius, before.S[i].radius);
                EXPECT_EQ(d.S[i].type, before.S[i].type);
            }
        } else {
            // The undo step restores the figure as it was.
            ASSERT_TRUE(s.state.figureUndo.UndoFU(d));
            for (size_t i = 0; i < d.P.size(); ++i) EXPECT_EQ(d.P[i].y, before.P[i].y);
            for (size_t i = 0; i < d.S.size(); ++i) {
                EXPECT_EQ(d.S[i].bias, before.S[i].bias);
                EXPECT_EQ(d.S[i].tag, before.S[i].tag);
            }
        }
    }
}

// A point typed to a place leaves every segment at it a handle that is a number, or stays
// where it is: the handle of a straight segment lies halfway between its ends however far
// they are, and an arc whose radius squared passes the largest double has none.
TEST(GridEdit, APointEditLeavesEveryHandleANumber)
{
    struct Row {
        const char* name;
        // The listed points are added in order as points 0 and 1, and segment 0 joins them.
        std::vector<std::pair<double, double>> points;  // joined by an inner border
        double radius;
        std::vector<int> selected;
        std::string key, value;
        GridEdit result;
        std::vector<std::pair<double, double>> after;
        std::vector<std::string> messages = {};
    };
    // In the first row both ends move to y -1.7e308. Their sum would pass the largest double, so
    // the expected handle y of -1.7e308 requires a midpoint found without that overflow.
    const Row rows[] = {
        {"two joined points near the lowest number", {{0.3, 0}, {0.7, 0}}, 0, {0, 1}, "y", "-1.7e308",
         GridEdit::Applied, {{0.3, -1.7e308}, {0.7, -1.7e308}}},
        // A radius of 1e155 is straight across a chord of 1e160; across one of 1e153 (ten
        // times the coincidence tolerance) it is an arc whose radius squared is no double.
        {"a segment that would become an arc without a handle", {{1e160, 1e153}, {0, 0}}, 1e155, {0}, "x", "0",
         GridEdit::Refused, {{1e160, 1e153}, {0, 0}},
         {"The points cannot be moved so: the segment of radius 1e+155 at them would have its handle beyond the "
          "largest number."}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FigureBuilder b;
        // The points are added in order, so the first pair is point 0 and the second is point 1.
        for (const auto& [x, y] : r.points) b.point(x, y);
        // Segment 0 is an inner border from point 0 to point 1 with the row's radius.
        testing::addSegment(b.doc(), 0, 1, {.radius = r.radius, .type = 0});
        NewConnection(b.doc(), 0, 1, 0);
        Document& d = b.finish();
        // Flags are set directly and then the lists are rebuilt, as Square::select does.
        for (const int p : r.selected) d.P[size_t(p)].selected = 1;
        rebuildSelectionLists(d);
        WindowState state;
        ScriptedSink sink;
        EXPECT_EQ(validateGridEdit(d, state, r.key, r.value), r.result);
        EXPECT_EQ(sink.messages, r.messages);
        std::vector<std::pair<double, double>> after;
        for (const RPoint& p : d.P) after.emplace_back(p.x, p.y);
        EXPECT_EQ(after, r.after);
        // A straight segment's handle lies halfway between its ends. In row one both ends have the
        // same y, so that y is expected. In row two the ends are (1e160, 1e153) and (0, 0), so the
        // handle y is 1e153 / 2 = 5e152 both before and after the refused edit.
        EXPECT_DOUBLE_EQ(d.S[0].hy, r.radius == 0 ? r.after[0].second : r.after[0].second / 2);
        // figureFault returns an empty string only when the figure passes its checks, so neither
        // row may leave a broken figure behind.
        EXPECT_EQ(figureFault(d), "");
    }
}

TEST(GridEdit, WithAMeshOnlyAChangeDiscardsIt)
{
    struct Row {
        const char* name;
        std::string key, value;
        Answer answer;
        GridEdit result;
        bool asked;
        std::vector<int> segments = {};  // selected with point 4
    };
    const Row rows[] = {
        {"accepted and changed", "y", "0.6", Answer::Yes, GridEdit::Applied, true},
        {"the user keeps the mesh", "y", "0.6", Answer::No, GridEdit::Declined, true},
        {"refused by its check", "x", "0.7", Answer::Yes, GridEdit::Refused, true},
        {"the value it had", "y", "0.5", Answer::Yes, GridEdit::Unchanged, true},
        {"not a number: no question", "y", "abc", Answer::Yes, GridEdit::Ignored, false},
        {"empty: no question", "region", "", Answer::Yes, GridEdit::Ignored, false},
        {"a division no mesh could take: no question", "division", "1e12", Answer::Yes, GridEdit::Refused, false, {0}},
        {"a radius no side could take: no question", "radius", "-1e308", Answer::Yes, GridEdit::Refused, false, {0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Square s;
        Document& d = s.doc();
        // The edit sees mesh phase 2 with ten GP and four CT records, a meshed document, so a real
        // change must first ask whether to drop the mesh.
        d.mesh_phase = 2;
        d.GP.resize(10);
        d.CT.resize(4);
        d.g.changeLevel = 0;
        d.CanRedo = 0;
        s.select({4}, r.segments);
        ScriptedSink sink;
        // One scripted answer is given to the remesh question, for the rows that ask it.
        sink.answers = {r.answer};
        EXPECT_EQ(validateGridEdit(d, s.state, r.key, r.value), r.result);
        // The question is asked before the point checks run: the x 0.7 row is asked and then
        // Refused, and an unchanged y is asked too. Values that fail to parse, and a division or
        // radius that no figure could take, are turned down before the question.
        if (r.asked) {
            EXPECT_EQ(sink.questions, std::vector<std::string>{"You should remesh again, OK?"});
            EXPECT_EQ(sink.questionCaptions, std::vector<std::string>{"Warning"});
        } else {
            EXPECT_TRUE(sink.questions.empty());
        }
        const bool applied = r.result == GridEdit::Applied;
        // Only an applied edit lowers the mesh phase to 1. A declined, refused or unchanged edit
        // leaves phase 2.
        EXPECT_EQ(d.mesh_phase, applied ? 1 : 2);
        EXPECT_EQ(d.g.changeLevel, applied ? 1 : 0);
        EXPECT_EQ(d.g.changed, applied);
        EXPECT_EQ(d.GP.size(), 10u) << "the mesh records stay until a new mesh replaces them";
        // canUndo is true only after an applied edit, since refused and declined edits record no
        // step.
        EXPECT_EQ(s.state.figureUndo.canUndo(), applied);
    }
}

// A radius is taken by each selected segment whose arc it keeps within the figure's
// bound; the others keep theirs, and the refusal is said once.
TEST(GridEdit, ARadiusIsTakenWhereTheArcStaysWithinTheFiguresBound)
{
    Square s;
    Document& d = s.doc();
    // A chord of 0.8e30 at x = 0.9e30: a radius of -0.5e30 puts its handle at 1.1e30.
    const int top = s.b.point(0.9e30, 0.4e30), bottom = s.b.point(0.9e30, -0.4e30);
    RSegment far;
    far.start = bottom;
    far.end = top;
    far.type = 0;
    far.division = 2;
    const int farSide = testing::addSegment(d, far);
    RSegment wide = far;  // and a second one, for the message said once
    wide.start = s.b.point(0.95e30, -0.4e30);
    wide.end = s.b.point(0.95e30, 0.4e30);
    const int wideSide = testing::addSegment(d, wide);
    // Each new pair forms a group of its own, so the three groups are 0, 1 and 2.
    d.P[size_t(top)].group = d.P[size_t(bottom)].group = 1;
    d.P[size_t(wide.start)].group = d.P[size_t(wide.end)].group = 2;
    d.nGroup = 3;
    // Segment 0 is the bottom side of the square. It can take the radius, so the edit is Applied
    // even though both far segments are refused.
    s.select({}, {0, farSide, wideSide});
    ScriptedSink sink;
    EXPECT_EQ(validateGridEdit(d, s.state, "radius", "-0.5e30"), GridEdit::Applied);
    // Two segments are refused, but the message appears only once.
    EXPECT_EQ(sink.messages, std::vector<std::string>{arcTooFarMessage(-0.5e30)});
    EXPECT_EQ(d.S[0].radius, -0.5e30) << "the bottom side of the square bulges by less than 1";
    EXPECT_EQ(d.S[size_t(farSide)].radius, 0.0);
    EXPECT_EQ(d.S[size_t(wideSide)].radius, 0.0);
    // The refused far segment stays straight, and its handle keeps the chord's midpoint x of
    // 0.9e30.
    EXPECT_EQ(d.S[size_t(farSide)].hx, 0.9e30);
}

// Collects the table names in order, so that comparisons check both the names and their order.
std::vector<std::string> tableNames(const std::vector<RIntegral>& tables)
{
    std::vector<std::string> names;
    for (const RIntegral& t : tables) names.push_back(t.name);
    return names;
}

// Collects each table's item list in order, to compare what a table covers as well as its name.
std::vector<std::vector<int>> tableItems(const std::vector<RIntegral>& tables)
{
    std::vector<std::vector<int>> items;
    for (const RIntegral& t : tables) items.push_back(t.items);
    return items;
}

// A label typed into the grid for a side and the outline of a meshed square: what the
// grid keeps makes the integration tables that a save and a load give back unchanged,
// and what no document could keep is refused as it is typed, before the remesh question.
TEST(GridLabel, WhatTheGridKeepsSavesAndLoadsBackToTheSameTables)
{
    // The exact "$END", alone or with blanks around it, has one shared refusal text.
    const std::string endRefusal =
        "The label \"$END\" cannot be saved: the document file would take it for the end of a block.";
    // Side 2 keeps the tag "rim". A kept label equal to "rim" merges both sides into one boundary
    // table. An empty kept label leaves only "rim" and no area table. Any other label gives two
    // boundary tables with side 0's first. Lower-case "$end" and "$END 2" are kept, while a line
    // break, a carriage return or text that is not UTF-8 is refused.
    const struct {
        const char* name;
        std::string typed;
        std::string kept;                      // the tag and the label held
        std::vector<std::string> boundary;     // the boundary tables' names, side 0 first
        bool area = true;                      // the outline makes an area table
        std::string refusal = {};              // the message when the label is refused
    } cases[] = {
        {"a trailing blank", "rim ", "rim", {"rim"}},
        {"a leading blank", " rim", "rim", {"rim"}},
        {"tabs around it", "\tRim\t", "Rim", {"Rim"}},
        {"blanks only", "   ", "", {"rim"}, false},
        {"empty", "", "", {"rim"}, false},
        {"an inner blank", "inner rim", "inner rim", {"inner rim", "rim"}},
        {"quotes", "say \"hi\"", "say \"hi\"", {"say \"hi\"", "rim"}},
        {"a quote first", "\"rim", "\"rim", {"\"rim", "rim"}},
        {"a comma", "di,sc", "di,sc", {"di,sc", "rim"}},
        {"an inner tab", "a\tb", "a\tb", {"a\tb", "rim"}},
        {"control characters inside", std::string("a\0b\x01", 4) + "c", std::string("a\0b\x01", 4) + "c",
         {std::string("a\0b\x01", 4) + "c", "rim"}},
        {"non-ASCII", "W\u00e4rme \u9762", "W\u00e4rme \u9762", {"W\u00e4rme \u9762", "rim"}},
        {"a dollar first", "$rim", "$rim", {"$rim", "rim"}},
        {"a keyword of the file", "$INTEGRAL2", "$INTEGRAL2", {"$INTEGRAL2", "rim"}},
        {"the end in lower case", "$end", "$end", {"$end", "rim"}},
        {"the end and more", "$END 2", "$END 2", {"$END 2", "rim"}},
        {"a number", "12", "12", {"12", "rim"}},
        {"DEL, which names no area", "\x7f", "\x7f", {"\x7f", "rim"}, false},
        {"the end", "$END", "", {}, true, endRefusal},
        {"the end in blanks", " $END\t", "", {}, true, endRefusal},
        {"a line break", "a\nb", "", {}, true,
         "The label \"a\nb\" cannot be saved: it holds a line break, which the document file cannot hold."},
        {"a carriage return", "a\r\nb", "", {}, true,
         "The label \"a\r\nb\" cannot be saved: it holds a line break, which the document file cannot hold."},
        {"not UTF-8", "\xffrim", "", {}, true, "The label \"\xffrim\" cannot be saved: it is not UTF-8 text."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Square s;
        Document& d = s.doc();
        d.S[2].tag = "rim";
        d.O[0].label = "Area";
        // The two free points are given groups of their own, which the mesh run below needs.
        d.P[4].group = 1;  // the free points are groups of their own
        d.P[5].group = 2;
        d.nGroup = 3;
        // Meshing first means the edit meets a meshed document, and the tables it made are kept to
        // compare against after a refusal.
        ASSERT_EQ(meshFigure(d, nullptr).status, MeshStatus::Done);
        const std::vector<RIntegral> meshed = d.Integ1;
        s.select({}, {0}, {0});
        ScriptedSink sink;
        // The scripted Yes accepts the remesh question whenever it is asked.
        sink.answers = {Answer::Yes};
        const GridEdit result = validateGridEdit(d, s.state, "label", c.typed);
        // In a refusal nothing moves: side 0's empty tag and the outline's "Area" stay, the mesh
        // stays at phase 2 with its tables, and no undo step is recorded.
        if (!c.refusal.empty()) {
            EXPECT_EQ(result, GridEdit::Refused);
            EXPECT_EQ(sink.messages, std::vector<std::string>{c.refusal});
            EXPECT_EQ(sink.captions, std::vector<std::string>{""}) << "the program's own caption";
            EXPECT_TRUE(sink.questions.empty()) << "refused before the remesh question";
            EXPECT_EQ(d.S[0].tag, "");
            EXPECT_EQ(d.O[0].label, "Area");
            EXPECT_EQ(d.mesh_phase, 2) << "the mesh stays";
            EXPECT_EQ(tableNames(d.Integ1), tableNames(meshed));
            EXPECT_FALSE(s.state.figureUndo.canUndo());
            continue;
        }
        // The applied label is stored trimmed in both the tag and the outline label. The mesh is
        // then made again, so the tables reflect the new label.
        ASSERT_EQ(result, GridEdit::Applied);
        EXPECT_EQ(d.S[0].tag, c.kept);
        EXPECT_EQ(d.O[0].label, c.kept);
        ASSERT_EQ(meshFigure(d, nullptr).status, MeshStatus::Done);
        EXPECT_EQ(tableNames(d.Integ1), c.boundary);
        // An area table is expected only when the outline's label makes one, and its name is the
        // kept label.
        EXPECT_EQ(tableNames(d.Integ2), c.area ? std::vector<std::string>{c.kept} : std::vector<std::string>{});

        // The document is saved to a temporary folder and loaded into a fresh document, to prove
        // the file holds the label unchanged.
        TempFolder tmp;
        SaveReport saved;
        ASSERT_EQ(savefile(d, tmp.dir(), "labels.QVS", &saved), SaveOk) << saved.fault;
        Document back;
        LoadReport loaded;
        ASSERT_EQ(loadfile(back, tmp.dir(), "labels.QVS", &loaded), LoadOk) << loaded.fault;
        // The load must report no dropped mesh, so the tables compared below come from the saved
        // mesh.
        EXPECT_EQ(loaded.meshDropped, "");
        EXPECT_EQ(back.S.at(0).tag, c.kept);
        EXPECT_EQ(back.O.at(0).label, c.kept);
        // Both boundary and area tables must come back with the same names and the same items in
        // the same order.
        EXPECT_EQ(tableNames(back.Integ1), tableNames(d.Integ1));
        EXPECT_EQ(tableItems(back.Integ1), tableItems(d.Integ1));
        EXPECT_EQ(tableNames(back.Integ2), tableNames(d.Integ2));
        EXPECT_EQ(tableItems(back.Integ2), tableItems(d.Integ2));
    }
}

}  // namespace
}  // namespace quav
