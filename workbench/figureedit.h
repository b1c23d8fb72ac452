// The pattern every edit of the figure follows on the MESH page, and the page's Edit menu
// commands that change the figure or its view: Delete, Undo, Redo, Select All, the
// selection view and the reset view.
//
// An edit asks before it throws a mesh away ("You should remesh again, OK?"), records one
// undo step, changes the figure, and finishes: the document is marked changed (change
// level at least 1), the mesh no longer counts (mesh_phase 1) and the view is fitted to
// the figure again, which also sets GridEpsilon. The window's update step then rebuilds
// the selection lists and the property grid from the flags. An edit that ends up changing
// nothing records no undo step and finishes nothing: the document, its change level and
// its mesh stay as they were.
#pragma once

#include "common/document.h"
#include "workbench/windowstate.h"

#include <string>
#include <vector>

namespace quav {

// The question asked before an edit discards the mesh. True when no mesh exists or the
// user answered Yes.
bool mayDiscardMesh(const Document& doc);

// The end of an edit that changed the figure (above); the canvas returns to the figure
// view, since no mesh is left to show.
void finishFigureEdit(Document& doc, WindowState& state);

// Whether the figure, with `division` for each segment of `segments` and for `added` new
// segments besides, asks for no more boundary points (each segment's division, at least
// 1) than a mesh may have grid points. Where a division is entered it is checked against
// this, so that a figure that could never be meshed is refused at once and not at every
// check of the figure, whose division points cost memory and time.
bool divisionFitsTheMesh(const Document& doc, const std::vector<int>& segments, int division, int added = 0);
// The mesher's message for a figure with too many points.
std::string tooManyGridPointsMessage();

// Whether a radius of `radius`, as a saved document holds it, keeps the arc from point
// `start` to point `end` of `doc` within the figure's bound: its centre and its handle
// within kFarthestCoordinate of the origin (mesh/meshrange.h), as its points must be. A
// straight segment always fits. Where a radius is entered it is checked against this,
// and refused with arcTooFarMessage: a radius of 1e308 would give the arc a handle at
// infinity, which no document can hold.
bool radiusFitsTheFigure(const Document& doc, int start, int end, double radius);
// The refusal of such a radius, naming it and the bound.
std::string arcTooFarMessage(double radius);

// A copy of the parts of the figure that an undo step saves. An edit that can only tell
// afterwards whether it changed anything keeps one, and records it as the undo step once
// it has (pushUndoStepOf).
struct FigureCopy {
    std::vector<RPoint> P;
    std::vector<RSegment> S;
    std::vector<ROutline> O;
    std::vector<RPath> path;
    int nGroup = 0;
};
FigureCopy copyFigure(const Document& doc);
// Records `before` (the figure before the edit just made) as the next undo step, as
// PushFU would have recorded it before the edit. `before` is left unspecified.
void pushUndoStepOf(FigureUndo& ring, Document& doc, FigureCopy& before);

// Delete: the selected segments, then the selected points with all their segments, from
// the highest entry of the selection lists down. Asks the remesh question first; false
// when declined (nothing changed). Precondition: the selection lists are those of the last
// update step.
bool deleteSelection(Document& doc, WindowState& state);

// Undo and Redo of the figure ring, which replace the figure as a whole: they ask the
// remesh question when a mesh exists and, done, finish like any other figure edit. False
// when declined or when the ring had no step to take.
bool undoFigure(Document& doc, WindowState& state);
bool redoFigure(Document& doc, WindowState& state);

// Select All: every grid point in the mesh view, every point, segment and outline in the
// figure view.
void selectAllOnCanvas(Document& doc, const WindowState& state);

// The selection view: with at least two selected points and segments together (outlines
// do not count), hides every other point and segment and fits the view to what is left.
// False (nothing done) otherwise.
bool selectionView(Document& doc, WindowState& state);
// The reset view: shows every point and segment again and fits the view to them.
void resetView(Document& doc, WindowState& state);

}  // namespace quav
