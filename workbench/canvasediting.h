// The editing machine of the MESH page's canvas: the state the tool buttons choose, and
// what a press, a move and a release of the mouse do in it.
//
// MeshMode:
//   0 select       press anchors a rubber band; a release at least 7 pixels from the
//                  anchor in x and in y selects what lies in the rectangle (Shift toggles),
//                  any other release is a click that picks the object under the cursor
//                  (Shift toggles it, otherwise it alone is selected; empty space clears);
//   1 new point    a release opens "Point data" at the world position of the cursor;
//   2 connect      a release on a point chooses it as the first end (state 3);
//   3 connect      a rubber line follows the cursor from the first end; a right-button
//                  release goes back to 2; a release on another point not yet joined to
//                  the first opens "Segment data" and goes back to 2 whatever the dialog
//                  does; the first point again, or one joined to it: "wrong point!".
// The tool buttons: "select" gives 0; "create new point" gives 1 and clears the selection
// when it comes from 2 or 3; "connect points" gives 2 and clears the selection when it
// comes from 1 (from 3 it only drops the first end).
//
// Picking reaches 5 pixels in x and y around an object's anchor (geometry/selection.h):
// a point beats a segment handle, a handle an outline label, a higher index a lower one.
//
// The mesh view (grid/segment switch down) shows no figure to draw on: there the canvas
// only selects grid points, as state 0 does, whatever state the hidden buttons hold.
//
// The machine decides; the window shows. A release tells the window which dialog to open
// (CanvasRequest), a move which overlay to draw (rubber band or rubber line); every
// release ends with the window's update step.
#pragma once

#include "common/document.h"
#include "geometry/viewmapping.h"
#include "workbench/windowstate.h"

#include <array>
#include <optional>
#include <string>

namespace quav {

inline constexpr int kPickReach = 5;    // pixels around an anchor that pick it
inline constexpr int kDragMinimum = 7;  // a release this far from the anchor in x and y ends a rubber band

enum MeshModeState : int { SelectMode = 0, NewPointMode = 1, ConnectFirstMode = 2, ConnectSecondMode = 3 };

// The three grouped tool buttons: "select", "create new point", "connect points".
enum class EditTool { Select, NewPoint, Connect };

enum class MouseButton { Left, Right, Middle };

struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// What a release asks the window to do besides its update step.
struct CanvasRequest {
    enum Kind { None, PointDialog, SegmentDialog } kind = None;
    int x = 0;  // PointDialog: the pixel of the click
    int y = 0;
};

// What the canvas draws over the figure.
struct CanvasOverlay {
    enum Kind { None, RubberBand, RubberLine } kind = None;
    PixelPoint from;  // rubber band: the anchor; rubber line: the first end's pixel
    PixelPoint to;    // the cursor
    friend bool operator==(const CanvasOverlay&, const CanvasOverlay&) = default;
};

// The cursor of the canvas: 0 the arrow, 1 "NEW_POINT", 2 "NEW_LINE".
inline constexpr int kArrowCursor = 0;
inline constexpr int kNewPointCursor = 1;
inline constexpr int kNewLineCursor = 2;

class CanvasEditing {
public:
    int MeshMode = SelectMode;
    // The rubber band: [0] and [4] the anchor, [2] the cursor, [1] and [3] the other two
    // corners; in state 3, [2] is the free end of the rubber line.
    std::array<PixelPoint, 5> SelectPoint{};
    int segStartP = -1;  // first end of the segment being connected (state 3)
    int segEndP = -1;    // second end, while "Segment data" is open

    // A tool button went down (checkMeshMode).
    void checkMeshMode(Document& doc, EditTool tool);
    // The cursor for the state and view.
    int cursor(bool meshView) const;

    // Mouse press at pixel (x, y): in state 0 (and in the mesh view) anchors a rubber band
    // and sets state.dragging.
    void press(WindowState& state, int x, int y);
    // Mouse move: follows the cursor with the rubber band or the rubber line.
    void move(const Document& doc, const WindowState& state, int x, int y);
    // Mouse release; clears state.dragging. May show "wrong point!".
    CanvasRequest release(Document& doc, WindowState& state, int x, int y, MouseButton button, bool shift);
    // "Segment data" has closed, in any way.
    void segmentDialogClosed() { segEndP = -1; }

    // What the canvas draws over the figure now.
    CanvasOverlay overlay(const Document& doc, const WindowState& state) const;

private:
    void anchorAt(int x, int y);
    void followTo(int x, int y);
    bool firstEndValid(const Document& doc) const;
    void selectAt(Document& doc, const WindowState& state, int x, int y, bool shift);

    double startX_ = 0.0;  // where the first end stood when it was chosen
    double startY_ = 0.0;
};

// Status panel 1 while the cursor is over the canvas: its world position "%14.7f,%14.7f".
std::string cursorPositionText(const RCoord& view, int x, int y);

}  // namespace quav
