// Undo and redo of the figure, and the trial copy of a tentative edit.
//
// The figure (P, S, O, path and nGroup, with every flag the records carry) is saved whole,
// deep, before each edit into a ring of 30 snapshots. Slot arithmetic is modulo 30:
// figundostart is the oldest snapshot, figundodataend the number of slots of the history
// counted from it, figundoend the slot the next push writes or, after an undo or redo, the
// slot just restored. While the current figure has no snapshot of its own (after a push or
// a reset) an undo first pushes it, so that it can be redone. The count of redo steps,
// CanRedo, lives in the document, because loading a document and meshing clear it.
//
// Undo never steps past the oldest snapshot and redo never past the newest: such a call is
// refused and changes nothing, so a slot outside the history (empty, or in a full ring the
// newest one) is never restored.
//
// The ring belongs to the window that edits the figure, not to the document; the selection
// lists and the mesh are not part of it.
#pragma once

#include <array>
#include <vector>

#include "common/document.h"

namespace quav {

// One saved figure. The counts equal the sizes of the copies; a count of 0 means no copy.
struct RFigureSnapshot {
    std::vector<RPoint> pointCopy;
    std::vector<RSegment> segmentCopy;
    std::vector<ROutline> outlineCopy;
    std::vector<RPath> pathCopy;
    int pointCount = 0;
    int segmentCount = 0;
    int outlineCount = 0;
    int pathCount = 0;
    int groupCount = 0;  // nGroup
};

class FigureUndo {
public:
    static constexpr int kSlots = 30;

    // Saves the figure into slot figundoend (dropping the oldest snapshot when the ring is
    // full), advances figundoend and ends the redo history (doc.CanRedo = 0).
    void PushFU(Document& doc);
    // Steps back one snapshot; false (nothing changed) when there is none to step back to.
    bool UndoFU(Document& doc);
    // Steps forward one snapshot; false (nothing changed) when no redo is pending.
    bool RedoFU(Document& doc);
    // Restores the figure from `slot` and makes it current; the slot keeps its copy.
    void PopFU(Document& doc, int slot);

    // Saves the figure into MoveWork (no change to the ring or to CanRedo).
    void PushMW(const Document& doc);
    // Restores the figure from MoveWork and releases the copy; false (nothing changed)
    // when no copy is held.
    bool PopMW(Document& doc);

    // Empties the history (new, open, drop and import of a document); the slots keep their
    // copies until later pushes overwrite them.
    void reset();

    // The Edit menu's tests: Undo is offered while the history is not empty, Redo while
    // doc.CanRedo is not 0.
    bool canUndo() const { return figundodataend > 0; }

    std::array<RFigureSnapshot, kSlots> fu;
    int figundostart = 0;
    int figundoend = 0;
    int figundodataend = 0;
    RFigureSnapshot MoveWork;

private:
    bool currentSaved_ = false;  // the current figure is the snapshot in slot figundoend
    bool moveWorkHeld_ = false;
};

}  // namespace quav
