/*
 * Implements the MESH page's figure edits and view commands around one pattern. First
 * mayDiscardMesh asks before a mesh is lost, then figureUndo records the figure before the change,
 * and finishFigureEdit marks the document changed, sets mesh_phase to 1 and refits co1. The file
 * also holds the limit checks the dialogs use (total boundary points, arc bound). The FigureCopy
 * helpers let an edit push its pre-edit figure as an undo step afterwards. Delete consumes the
 * selection lists selP and selS but does not rebuild them.
 */
#include "workbench/figureedit.h"

#include "common/messagesink.h"
#include "document/docfile.h"
#include "geometry/deletion.h"
#include "geometry/selection.h"
#include "geometry/viewmapping.h"
#include "mesh/context.h"
#include "mesh/meshrange.h"
#include "platform/numfmt.h"

#include <algorithm>
#include <utility>

namespace quav {

namespace {

// Exchanges exactly the parts an undo step saves; a second call restores both sides.
void swapFigure(Document& doc, FigureCopy& copy)
{
    std::swap(doc.P, copy.P);
    std::swap(doc.S, copy.S);
    std::swap(doc.O, copy.O);
    std::swap(doc.path, copy.path);
    std::swap(doc.nGroup, copy.nGroup);
}

}  // namespace

// A mesh_phase below 2 means there is no mesh to lose, so nothing is asked. Otherwise only an
// explicit Yes allows the edit, with No as the default.
bool mayDiscardMesh(const Document& doc)
{
    if (doc.mesh_phase < 2) return true;
    return messageSink().ask("You should remesh again, OK?", "Warning", Buttons::YesNo, Answer::No) == Answer::Yes;
}

// A mesh_phase of 1 marks the mesh as no longer valid; updateScaleData refits co1 to the changed
// figure.
void finishFigureEdit(Document& doc, WindowState& state)
{
    markDataChanged(doc);
    doc.mesh_phase = 1;
    state.meshView = false;  // there is no mesh left to show
    updateScaleData(doc, state.co1);
}

// Each segment counts its division, at least 1; listed segments use `division` instead, and each
// of the `added` new ones adds `division`. E.g. divisions 4, 0, 10 with segments {2}, division 5
// and added 1 give 4 + 1 + 5 + 5 = 15.
bool divisionFitsTheMesh(const Document& doc, const std::vector<int>& segments, int division, int added)
{
    // Counted as doubles: a sum of ints may not fit one.
    const auto points = [](int n) { return double(std::max(n, 1)); };
    double total = double(added) * points(division);
    // An index outside doc.S is ignored, and a duplicate marks the same segment only once.
    std::vector<char> changed(doc.S.size(), 0);
    for (const int s : segments)
        if (s >= 0 && size_t(s) < doc.S.size()) changed[size_t(s)] = 1;
    for (size_t i = 0; i < doc.S.size(); ++i) total += points(changed[i] != 0 ? division : doc.S[i].division);
    return total <= double(kMaxGridPoints);
}

std::string tooManyGridPointsMessage() { return tooManyGridPointsText(kMaxGridPoints); }

// Start and end must be valid point indices. The radius is rounded as a saved document holds it
// before the bound test.
bool radiusFitsTheFigure(const Document& doc, int start, int end, double radius)
{
    const RPoint& a = doc.P[size_t(start)];
    const RPoint& b = doc.P[size_t(end)];
    return arcWithinFigureBound(a.x, a.y, b.x, b.y, realAsSaved(radius));
}

std::string arcTooFarMessage(double radius)
{
    return platform::format("A radius of %.15g takes this arc too far from the origin: the centre and the handle of "
                            "an arc must lie within %g of the origin, as the points of a figure must.",
                            radius, kFarthestCoordinate);
}

FigureCopy copyFigure(const Document& doc) { return {doc.P, doc.S, doc.O, doc.path, doc.nGroup}; }

// Swaps the pre-edit figure into doc so PushFU records it, then swaps back so doc again holds the
// edited figure.
void pushUndoStepOf(FigureUndo& ring, Document& doc, FigureCopy& before)
{
    swapFigure(doc, before);
    ring.PushFU(doc);
    swapFigure(doc, before);
}

bool deleteSelection(Document& doc, WindowState& state)
{
    if (!mayDiscardMesh(doc)) return false;
    // One undo step covers the whole deletion and is pushed before any object goes.
    state.figureUndo.PushFU(doc);
    // From the highest entry down: deleteSegment and deletePoint move the last element into
    // the freed slot and renumber the selection lists, so the entries still to come stay
    // valid.
    while (!doc.selS.empty()) {
        const int seg = doc.selS.back();
        deleteSegment(doc, seg);
        doc.selS.pop_back();
    }
    while (!doc.selP.empty()) {
        // The point's segments are deleted from the last entry of segs until none remain, so
        // deletePoint only ever removes a point without segments.
        const int p = doc.selP.back();
        while (!doc.P[size_t(p)].segs.empty()) deleteSegment(doc, doc.P[size_t(p)].segs.back());
        deletePoint(doc, p);
        doc.selP.pop_back();
    }
    finishFigureEdit(doc, state);
    return true;
}

// The question comes before the ring is touched. When the ring has no step, false is returned
// without finishing, so mesh_phase stays as it was.
bool undoFigure(Document& doc, WindowState& state)
{
    if (!mayDiscardMesh(doc)) return false;
    if (!state.figureUndo.UndoFU(doc)) return false;
    finishFigureEdit(doc, state);
    return true;
}

bool redoFigure(Document& doc, WindowState& state)
{
    if (!mayDiscardMesh(doc)) return false;
    if (!state.figureUndo.RedoFU(doc)) return false;
    finishFigureEdit(doc, state);
    return true;
}

void selectAllOnCanvas(Document& doc, const WindowState& state)
{
    // In the mesh view only grid points are selected; the figure's own flags stay as they are.
    if (state.meshView) {
        for (RGridPoint& g : doc.GP) g.selected = 1;
        return;
    }
    for (RPoint& p : doc.P) p.selected = 1;
    for (RSegment& s : doc.S) s.selected = 1;
    for (ROutline& o : doc.O) o.selected = 1;
}

bool selectionView(Document& doc, WindowState& state)
{
    // Outlines are not counted: one selected point plus one selected segment pass, while a
    // selection of outlines alone does not.
    if (doc.selP.size() + doc.selS.size() < 2) return false;
    // Every point and segment is excluded first, then the selected ones are shown again, so the
    // refit covers only the selection.
    for (RPoint& p : doc.P) p.excluded = 1;
    for (RSegment& s : doc.S) s.excluded = 1;
    for (const int p : doc.selP) doc.P[size_t(p)].excluded = 0;
    for (const int s : doc.selS) doc.S[size_t(s)].excluded = 0;
    updateScaleData(doc, state.co1);
    return true;
}

void resetView(Document& doc, WindowState& state)
{
    // Clears every exclusion flag that selectionView set and refits co1 over the whole figure.
    for (RPoint& p : doc.P) p.excluded = 0;
    for (RSegment& s : doc.S) s.excluded = 0;
    updateScaleData(doc, state.co1);
}

}  // namespace quav
