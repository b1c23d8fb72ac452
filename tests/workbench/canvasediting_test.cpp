// The canvas editing machine: tool buttons, picking, the drag rule and the connect states.
#include "workbench/canvasediting.h"

#include "geometry/viewmapping.h"
#include "tests/support/figure.h"
#include "tests/support/recordingsink.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

using testing::FigureBuilder;
using testing::RecordingSink;

// One world unit = 100 pixels, the origin at pixel (40, 360).
struct Canvas {
    // The view mapping of every canvas test; the pixel helpers go through it so no test hard-codes
    // a pixel.
    Canvas()
    {
        state.co1 = RCoord(400, 400);
        state.co1.scale = 100.0;
    }
    // World to pixel through the mapping's own conversion, so expectations follow its rounding.
    int px(double x) const { return state.co1.calcPX(x); }
    int py(double y) const { return state.co1.calcPY(y); }
    // A press and a release at one spot with no move between, so no drag distance builds up; the
    // request is the one the release returns.
    CanvasRequest clickAt(Document& doc, int x, int y, MouseButton button = MouseButton::Left, bool shift = false)
    {
        editing.press(state, x, y);
        return editing.release(doc, state, x, y, button, shift);
    }

    // Shared by every call of `editing`; the press sets its dragging flag and the release clears
    // it.
    WindowState state;
    CanvasEditing editing;
};

// Sums the selected flags of points, segments and outlines, which the tests keep at 0 or 1.
int selectedCount(const Document& doc)
{
    int n = 0;
    for (const RPoint& p : doc.P) n += p.selected;
    for (const RSegment& s : doc.S) n += s.selected;
    for (const ROutline& o : doc.O) n += o.selected;
    return n;
}

TEST(MeshMode, ToolButtonsChooseTheStateAndClearTheSelectionOnTheWay)
{
    struct Row {
        const char* name;
        int from;
        EditTool tool;
        int to;
        bool clears;
        int cursor;
    };
    // States 0 to 3 are select, new point, waiting for the first end and waiting for the second.
    // Leaving select or entering select never clears; moving between the other tools does, except
    // a Connect that only drops the first end.
    const Row rows[] = {
        {"select from connecting", 3, EditTool::Select, 0, false, kArrowCursor},
        {"new point from select", 0, EditTool::NewPoint, 1, false, kNewPointCursor},
        {"new point from connect", 2, EditTool::NewPoint, 1, true, kNewPointCursor},
        {"new point from the second end", 3, EditTool::NewPoint, 1, true, kNewPointCursor},
        {"connect from new point", 1, EditTool::Connect, 2, true, kNewLineCursor},
        {"connect from select", 0, EditTool::Connect, 2, false, kNewLineCursor},
        {"connect again drops the first end only", 3, EditTool::Connect, 2, false, kNewLineCursor},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FigureBuilder b;
        b.point(0, 0);
        Document& doc = b.finish();
        doc.P[0].selected = 1;
        // A fresh machine per row, so no state carries over.
        CanvasEditing editing;
        editing.MeshMode = r.from;
        editing.checkMeshMode(doc, r.tool);
        EXPECT_EQ(editing.MeshMode, r.to);
        EXPECT_EQ(doc.P[0].selected == 0, r.clears);
        // `cursor(false)` is the figure view's cursor, `cursor(true)` the mesh view's.
        EXPECT_EQ(editing.cursor(false), r.cursor);
        EXPECT_EQ(editing.cursor(true), kArrowCursor) << "the mesh view has the arrow";
    }
}

TEST(Picking, ReachesFivePixelsAndPrefersPointsThenHandlesThenHigherIndices)
{
    struct Row {
        const char* name;
        int dx, dy;  // offset of the click from point 1's pixel
        int point;   // the point selected, -1 none
    };
    // The reach is a square: five pixels on both axes still hits, six on either misses.
    const Row rows[] = {
        {"on it", 0, 0, 1},         {"five right and down", 5, 5, 1},  {"five left and up", -5, -5, 1},
        {"six right", 6, 0, -1},    {"six up", 0, -6, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FigureBuilder b;
        b.point(0, 0);
        b.point(2, 2);
        Document& doc = b.finish();
        Canvas c;
        c.clickAt(doc, c.px(2) + r.dx, c.py(2) + r.dy);
        EXPECT_EQ(doc.P[1].selected != 0, r.point == 1);
        EXPECT_EQ(selectedCount(doc), r.point < 0 ? 0 : 1);
    }

    // Two points within reach: the higher index wins.
    {
        FigureBuilder b;
        b.point(1.0, 1.0);
        b.point(1.03, 1.0);
        Document& doc = b.finish();
        Canvas c;
        c.clickAt(doc, c.px(1.0), c.py(1.0));
        EXPECT_EQ(doc.P[1].selected, 1);
        EXPECT_EQ(doc.P[0].selected, 0);
    }
    // A point exactly on a segment's handle beats the handle; a handle beats a label.
    {
        FigureBuilder b;
        // The segment's handle is its midpoint, (1, 0).
        const int a = b.point(0, 0), e = b.point(2, 0);
        b.segment(a, e);
        b.point(1, 0);  // on the handle (made without checks)
        Document& doc = b.finish();
        // An outline label 2 pixels from the handle, within reach of the same click.
        doc.O.resize(1);
        doc.O[0].x = 1.0;
        doc.O[0].y = 0.02;
        Canvas c;
        c.clickAt(doc, c.px(1), c.py(0));
        EXPECT_EQ(doc.P[2].selected, 1);
        EXPECT_EQ(doc.S[0].selected, 0);
        // With the point gone the handle is the nearest candidate; the plain click replaces the
        // point's selection.
        doc.P.pop_back();
        c.clickAt(doc, c.px(1), c.py(0));
        EXPECT_EQ(doc.S[0].selected, 1);
        EXPECT_EQ(doc.O[0].selected, 0);
    }
}

TEST(Picking, ShiftTogglesOneObjectAndAPlainClickOnNothingClearsAll)
{
    FigureBuilder b;
    b.point(0, 0);
    b.point(1, 0);
    Document& doc = b.finish();
    Canvas c;
    c.clickAt(doc, c.px(0), c.py(0));
    c.clickAt(doc, c.px(1), c.py(0), MouseButton::Left, true);
    EXPECT_EQ(selectedCount(doc), 2);
    c.clickAt(doc, c.px(0), c.py(0), MouseButton::Right, true);  // any button selects
    EXPECT_EQ(doc.P[0].selected, 0);
    EXPECT_EQ(doc.P[1].selected, 1);
    // Three units away from both points, so the click meets nothing and clears both.
    c.clickAt(doc, c.px(3), c.py(3));
    EXPECT_EQ(selectedCount(doc), 0);
}

TEST(DragRule, SevenPixelsInBothDirectionsMakeARubberBandElseAClickAtTheRelease)
{
    struct Row {
        const char* name;
        int dx, dy;
        bool band;
    };
    // A band needs at least 7 pixels on both axes; the sign does not matter.
    const Row rows[] = {
        {"seven and seven", 7, 7, true},       {"seven and six: a click", 7, 6, false},
        {"six and seven: a click", -6, -30, false}, {"far up and left", -40, -40, true},
        {"none: a click", 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FigureBuilder b;
        b.point(1, 1);
        b.point(3, 3);  // out of every band and click below
        Document& doc = b.finish();
        doc.P[1].selected = 1;
        Canvas c;
        // Anchor 4 pixels beside point 0, so the band from there covers it whatever its
        // direction, and a click at the release position only sometimes does.
        const int ax = c.px(1) + 4 * (r.dx < 0 ? 1 : -1), ay = c.py(1) + 4 * (r.dy < 0 ? 1 : -1);
        // The press starts dragging at once; only the release judges the distance.
        c.editing.press(c.state, ax, ay);
        EXPECT_TRUE(c.state.dragging);
        c.editing.move(doc, c.state, ax + r.dx, ay + r.dy);
        const CanvasOverlay o = c.editing.overlay(doc, c.state);
        EXPECT_EQ(o.kind, CanvasOverlay::RubberBand);
        EXPECT_EQ(o.to, (PixelPoint{ax + r.dx, ay + r.dy}));
        // The band's other two corners: corner 1 keeps the anchor's y, corner 3 its x.
        EXPECT_EQ(c.editing.SelectPoint[1], (PixelPoint{ax + r.dx, ay}));
        EXPECT_EQ(c.editing.SelectPoint[3], (PixelPoint{ax, ay + r.dy}));
        const CanvasRequest req = c.editing.release(doc, c.state, ax + r.dx, ay + r.dy, MouseButton::Left, false);
        EXPECT_EQ(req.kind, CanvasRequest::None);
        EXPECT_FALSE(c.state.dragging);
        EXPECT_EQ(c.editing.overlay(doc, c.state).kind, CanvasOverlay::None);
        EXPECT_EQ(doc.P[1].selected, 0) << "the selection was replaced";
        // A click selects what lies within 5 pixels of the release: "seven and six" releases 3 and
        // 2 pixels from point 0 and picks it, "six and seven" lands 26 pixels up and misses.
        const bool releaseOnPoint = std::abs(ax + r.dx - c.px(1)) <= 5 && std::abs(ay + r.dy - c.py(1)) <= 5;
        EXPECT_EQ(doc.P[0].selected != 0, r.band || releaseOnPoint);
    }
}

// Press and release 40 pixels apart with no move between still make a band, which covers points 0
// and 1.
TEST(DragRule, ShiftBandTogglesWhatItCovers)
{
    FigureBuilder b;
    b.point(0, 0);
    b.point(0.1, 0);
    b.point(2, 2);
    Document& doc = b.finish();
    doc.P[0].selected = 1;
    doc.P[2].selected = 1;
    Canvas c;
    c.editing.press(c.state, c.px(-0.2), c.py(0.2));
    c.editing.release(doc, c.state, c.px(0.2), c.py(-0.2), MouseButton::Left, true);
    EXPECT_EQ(doc.P[0].selected, 0);
    EXPECT_EQ(doc.P[1].selected, 1);
    EXPECT_EQ(doc.P[2].selected, 1) << "outside the band: kept";
}

TEST(Connecting, FirstPointThenAnotherOpensTheSegmentDialog)
{
    RecordingSink sink;
    FigureBuilder b;
    const int p0 = b.point(0, 0), p1 = b.point(1, 0);
    b.point(0, 1);
    b.segment(p0, p1);
    Document& doc = b.finish();
    Canvas c;
    c.editing.checkMeshMode(doc, EditTool::Connect);

    // A click on nothing leaves the machine waiting for the first end.
    c.clickAt(doc, c.px(0.5), c.py(0.5));  // nothing: still waiting for the first point
    EXPECT_EQ(c.editing.MeshMode, ConnectFirstMode);
    c.clickAt(doc, c.px(0), c.py(0), MouseButton::Right);  // the right button starts too
    EXPECT_EQ(c.editing.MeshMode, ConnectSecondMode);
    EXPECT_EQ(c.editing.segStartP, 0);
    EXPECT_FALSE(c.state.dragging) << "no rubber band while connecting";

    // The rubber line runs from the first end's pixel to the cursor.
    c.editing.move(doc, c.state, c.px(0.5), c.py(0.5));
    const CanvasOverlay line = c.editing.overlay(doc, c.state);
    EXPECT_EQ(line.kind, CanvasOverlay::RubberLine);
    EXPECT_EQ(line.from, (PixelPoint{c.px(0), c.py(0)}));
    EXPECT_EQ(line.to, (PixelPoint{c.px(0.5), c.py(0.5)}));

    // The first end itself and a point already joined to it by a segment are refused with the same
    // message, and the machine keeps waiting for the second end.
    c.clickAt(doc, c.px(0), c.py(0));  // itself
    c.clickAt(doc, c.px(1), c.py(0));  // joined already
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"wrong point!", "wrong point!"}));
    EXPECT_EQ(c.editing.MeshMode, ConnectSecondMode);
    c.clickAt(doc, c.px(0.5), c.py(0.5));  // nothing: still waiting
    EXPECT_EQ(c.editing.MeshMode, ConnectSecondMode);

    // A third point asks for the segment dialog with both ends known and returns to waiting for
    // the first end.
    const CanvasRequest req = c.clickAt(doc, c.px(0), c.py(1));
    EXPECT_EQ(req.kind, CanvasRequest::SegmentDialog);
    EXPECT_EQ(c.editing.segEndP, 2);
    EXPECT_EQ(c.editing.MeshMode, ConnectFirstMode) << "whatever the dialog does";

    c.clickAt(doc, c.px(0), c.py(0));
    // A right click on nothing in the second state cancels the pending first end.
    c.clickAt(doc, c.px(3), c.py(3), MouseButton::Right);  // the right button cancels
    EXPECT_EQ(c.editing.MeshMode, ConnectFirstMode);
    EXPECT_EQ(c.editing.overlay(doc, c.state).kind, CanvasOverlay::None);
}

// After the pop_back the stored first end, index 2, no longer exists.
TEST(Connecting, AFirstPointThatMovedOrWentIsDropped)
{
    RecordingSink sink;
    FigureBuilder b;
    b.point(0, 0);
    b.point(1, 0);
    b.point(0, 1);
    Document& doc = b.finish();
    Canvas c;
    c.editing.checkMeshMode(doc, EditTool::Connect);
    c.clickAt(doc, c.px(0), c.py(1));
    ASSERT_EQ(c.editing.segStartP, 2);
    doc.P.pop_back();  // an undo took it away
    EXPECT_EQ(c.editing.overlay(doc, c.state).kind, CanvasOverlay::None);
    // The next click acts as a first click: it picks the first end anew.
    EXPECT_EQ(c.clickAt(doc, c.px(1), c.py(0)).kind, CanvasRequest::None);
    EXPECT_EQ(c.editing.MeshMode, ConnectSecondMode);
    EXPECT_EQ(c.editing.segStartP, 1);
    EXPECT_TRUE(sink.messages.empty());
}

TEST(NewPoint, AClickAsksForThePointDialogAndClearsTheSelection)
{
    FigureBuilder b;
    b.point(0, 0);
    Document& doc = b.finish();
    doc.P[0].selected = 1;
    Canvas c;
    c.editing.checkMeshMode(doc, EditTool::NewPoint);
    // In new-point mode a press starts no drag.
    c.editing.press(c.state, 10, 20);
    EXPECT_FALSE(c.state.dragging);
    // Any button makes the request, which carries the release's pixel position.
    const CanvasRequest req = c.editing.release(doc, c.state, 10, 20, MouseButton::Middle, false);
    EXPECT_EQ(req.kind, CanvasRequest::PointDialog);
    EXPECT_EQ(req.x, 10);
    EXPECT_EQ(req.y, 20);
    EXPECT_EQ(doc.P[0].selected, 0);
    // Each world coordinate is written 14 wide with seven decimals, the two joined by a comma.
    EXPECT_EQ(cursorPositionText(c.state.co1, c.px(0.5), c.py(-1.25)), "     0.5000000,    -1.2500000");
}

// Only kind 1 grid points are picked; a click that meets no such point clears the selection.
TEST(MeshViewCanvas, SelectsInteriorGridPointsWhateverTheHiddenState)
{
    Document doc;
    doc.GP.resize(5);
    doc.GP[3].kind = 1;
    doc.GP[3].x = 1.0;
    doc.GP[4].kind = 2;  // boundary: not pickable
    doc.GP[4].x = 2.0;
    Canvas c;
    c.state.meshView = true;
    c.editing.MeshMode = NewPointMode;
    // In the mesh view new-point mode asks for no dialog.
    EXPECT_EQ(c.clickAt(doc, c.px(1), c.py(0)).kind, CanvasRequest::None);
    EXPECT_EQ(doc.GP[3].selected, 1);
    c.clickAt(doc, c.px(2), c.py(0));
    EXPECT_EQ(doc.GP[3].selected, 0);
    EXPECT_EQ(doc.GP[4].selected, 0);
    EXPECT_EQ(c.editing.MeshMode, NewPointMode) << "the state waits for the figure view";
}

}  // namespace
}  // namespace quav
