/*
 * Turns presses, moves and releases on the canvas into selections and into requests for the point
 * and segment dialogs, following MeshMode. In select mode, or whenever the mesh view is shown, a
 * press starts a rubber band. Its release then selects the objects in the band, or the single
 * object under the pointer. In the drawing's edit modes, a release asks for a new point or picks
 * the two ends of a segment. segStartP, startX_ and startY_ hold the first end between two
 * releases. SelectPoint holds the band's corners, and overlay reads both to draw the band or the
 * rubber line.
 */
#include "workbench/canvasediting.h"

#include "common/messagesink.h"
#include "geometry/predicates.h"
#include "geometry/selection.h"
#include "platform/numfmt.h"

#include <cstdlib>

namespace quav {

void CanvasEditing::checkMeshMode(Document& doc, EditTool tool)
{
    switch (tool) {
    case EditTool::Select: MeshMode = SelectMode; break;
    case EditTool::NewPoint:
        // Switching between the connect and new-point tools clears the drawing's selection, since
        // the meshView argument is false.
        if (MeshMode == ConnectFirstMode || MeshMode == ConnectSecondMode) deselect(doc, false, 7);
        MeshMode = NewPointMode;
        break;
    case EditTool::Connect:
        if (MeshMode == NewPointMode) deselect(doc, false, 7);
        MeshMode = ConnectFirstMode;
        break;
    }
}

int CanvasEditing::cursor(bool meshView) const
{
    // The mesh view always shows the arrow, because the edit modes apply only to the drawing.
    if (meshView) return kArrowCursor;
    switch (MeshMode) {
    case NewPointMode: return kNewPointCursor;
    case ConnectFirstMode:
    case ConnectSecondMode: return kNewLineCursor;
    default: return kArrowCursor;
    }
}

// All four corners start at the press point, so a press without any movement is a band of zero
// size.
void CanvasEditing::anchorAt(int x, int y) { SelectPoint.fill({x, y}); }

void CanvasEditing::followTo(int x, int y)
{
    // The corners go round the rectangle: 0 is the anchor, 1 shares the anchor's y, 2 is the
    // pointer and 3 shares the anchor's x.
    SelectPoint[2] = {x, y};
    SelectPoint[1] = {x, SelectPoint[0].y};
    SelectPoint[3] = {SelectPoint[0].x, y};
}

bool CanvasEditing::firstEndValid(const Document& doc) const
{
    // The figure may have changed under a waiting first end (an undo, a load): it counts
    // only while that point is still where it was chosen.
    if (segStartP < 0 || size_t(segStartP) >= doc.P.size()) return false;
    const RPoint& p = doc.P[size_t(segStartP)];
    return p.x == startX_ && p.y == startY_;
}

void CanvasEditing::press(WindowState& state, int x, int y)
{
    // In the drawing's edit modes a press starts nothing; their work happens on release.
    if (!state.meshView && MeshMode != SelectMode) return;
    anchorAt(x, y);
    state.dragging = true;
}

void CanvasEditing::move(const Document& doc, const WindowState& state, int x, int y)
{
    if (state.dragging) {
        // Corners are recomputed only when the pointer has actually moved.
        if (SelectPoint[2] != PixelPoint{x, y}) followTo(x, y);
    } else if (!state.meshView && MeshMode == ConnectSecondMode && firstEndValid(doc)) {
        // While a first end waits, corner 2 follows the pointer as the loose end of the rubber
        // line.
        followTo(x, y);
    }
}

void CanvasEditing::selectAt(Document& doc, const WindowState& state, int x, int y, bool shift)
{
    int kind = NoObject, index = -1;
    findObject(doc, state.co1, state.meshView, x, y, kind, index);
    if (!shift) deselect(doc, state.meshView, 7);
    // With Shift the object's mark toggles; without it the mark is set, after the selection was
    // cleared above.
    const auto mark = [shift](uint8_t& selected) { selected = shift ? uint8_t(selected == 0 ? 1 : 0) : uint8_t(1); };
    switch (kind) {
    case PointObject: mark(doc.P[size_t(index)].selected); break;
    case SegmentObject: mark(doc.S[size_t(index)].selected); break;
    case OutlineObject: mark(doc.O[size_t(index)].selected); break;
    case GridObject: mark(doc.GP[size_t(index)].selected); break;
    default: break;
    }
}

CanvasRequest CanvasEditing::release(Document& doc, WindowState& state, int x, int y, MouseButton button, bool shift)
{
    CanvasRequest request;
    const bool wasDragging = state.dragging;
    state.dragging = false;

    if (state.meshView || MeshMode == SelectMode) {
        const PixelPoint anchor = SelectPoint[0];
        // Both x and y must move by at least kDragMinimum; a drag along one axis only counts as a
        // click.
        if (wasDragging && std::abs(x - anchor.x) >= kDragMinimum && std::abs(y - anchor.y) >= kDragMinimum) {
            if (!shift) deselect(doc, state.meshView, 7);
            findObjectInRange(doc, state.co1, state.meshView, anchor.x, anchor.y, x, y, shift);
        } else {
            selectAt(doc, state, x, y, shift);
        }
        return request;
    }

    // A first end that is no longer valid sends the user back to choosing a first end.
    if (MeshMode == ConnectSecondMode && !firstEndValid(doc)) MeshMode = ConnectFirstMode;

    switch (MeshMode) {
    case NewPointMode:
        deselect(doc, false, 7);
        request = {CanvasRequest::PointDialog, x, y};
        break;
    case ConnectFirstMode: {
        deselect(doc, false, 7);
        int kind = NoObject, index = -1;
        findObject(doc, state.co1, false, x, y, kind, index);
        if (kind == PointObject) {
            segStartP = index;
            startX_ = doc.P[size_t(index)].x;
            startY_ = doc.P[size_t(index)].y;
            MeshMode = ConnectSecondMode;
            // Resetting the corners starts the rubber line at the click instead of at an earlier
            // pointer position.
            anchorAt(x, y);
        }
        break;
    }
    case ConnectSecondMode: {
        // The right button drops the waiting first end.
        if (button == MouseButton::Right) {
            MeshMode = ConnectFirstMode;
            break;
        }
        int kind = NoObject, index = -1;
        findObject(doc, state.co1, false, x, y, kind, index);
        if (kind != PointObject) break;
        // A segment is asked for only when the second point differs from the first and isConnect
        // gives a negative value for the pair; any other point gets the message and the first end
        // keeps waiting.
        if (index != segStartP && isConnect(doc, segStartP, index) < 0) {
            segEndP = index;
            MeshMode = ConnectFirstMode;
            request.kind = CanvasRequest::SegmentDialog;
        } else {
            messageSink().message("wrong point!");
        }
        break;
    }
    default: break;
    }
    return request;
}

CanvasOverlay CanvasEditing::overlay(const Document& doc, const WindowState& state) const
{
    // A drag in progress takes priority over the rubber line.
    if (state.dragging) return {CanvasOverlay::RubberBand, SelectPoint[0], SelectPoint[2]};
    if (!state.meshView && MeshMode == ConnectSecondMode && firstEndValid(doc)) {
        const RPoint& p = doc.P[size_t(segStartP)];
        // The first end is converted through the current co1 on every call, so the line stays on
        // that point if the view changes.
        return {CanvasOverlay::RubberLine, {state.co1.calcPX(p.x), state.co1.calcPY(p.y)}, SelectPoint[2]};
    }
    return {};
}

std::string cursorPositionText(const RCoord& view, int x, int y)
{
    // Each coordinate is printed 14 characters wide with 7 decimals.
    return platform::format("%14.7f,%14.7f", view.calcX(x), view.calcY(y));
}

}  // namespace quav
