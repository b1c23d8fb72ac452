/*
 * Deep copies of the figure are saved and restored here: PushFU writes a snapshot into the ring
 * before an edit, and UndoFU and RedoFU move figundoend back or forward by restoring a slot
 * through PopFU. currentSaved_ tells whether the current figure is already the snapshot in slot
 * figundoend, which decides whether an undo must push it first. MoveWork is a separate single
 * copy, held by a flag and released when popped.
 */
#include "geometry/figureundo.h"

#include <algorithm>

namespace quav {

namespace {

void save(const Document& doc, RFigureSnapshot& slot)
{
    slot.groupCount = doc.nGroup;
    slot.pointCopy = doc.P;
    slot.segmentCopy = doc.S;
    slot.outlineCopy = doc.O;
    slot.pathCopy = doc.path;
    slot.pointCount = int(doc.P.size());
    slot.segmentCount = int(doc.S.size());
    slot.outlineCount = int(doc.O.size());
    slot.pathCount = int(doc.path.size());
}

template <class T>
void restoreList(std::vector<T>& live, const std::vector<T>& copy, int count)
{
    // Clamps to the copy's size, so a count larger than the copy cannot read past it.
    live.assign(copy.begin(), copy.begin() + std::min<std::size_t>(std::size_t(count), copy.size()));
}

void restore(Document& doc, const RFigureSnapshot& slot)
{
    restoreList(doc.P, slot.pointCopy, slot.pointCount);
    restoreList(doc.S, slot.segmentCopy, slot.segmentCount);
    restoreList(doc.O, slot.outlineCopy, slot.outlineCount);
    restoreList(doc.path, slot.pathCopy, slot.pathCount);
    doc.nGroup = slot.groupCount;
}

void release(RFigureSnapshot& slot) { slot = RFigureSnapshot{}; }

}  // namespace

void FigureUndo::PushFU(Document& doc)
{
    // A full ring has start equal to end with all 30 slots in use, so the oldest snapshot is
    // dropped by advancing start.
    if (figundostart == figundoend && figundodataend >= kSlots) {
        figundodataend = kSlots - 1;
        figundostart = (figundostart + 1) % kSlots;
    }
    save(doc, fu[figundoend]);
    figundoend = (figundoend + 1) % kSlots;
    const int span = figundoend - figundostart;
    // A span of 0 after a push can only mean a full ring, so it counts as 30: start 5 and end 5
    // give 30.
    figundodataend = span > 0 ? span : span + kSlots;
    doc.CanRedo = 0;
    currentSaved_ = false;
}

bool FigureUndo::UndoFU(Document& doc)
{
    if (currentSaved_ ? figundoend == figundostart : figundodataend == 0) return false;
    const int target = figundoend == 0 ? kSlots - 1 : figundoend - 1;
    // The push advances figundoend, but target was taken before it, so the slot restored is the
    // newest snapshot saved before the current figure.
    if (!currentSaved_) PushFU(doc);
    PopFU(doc, target);
    ++doc.CanRedo;
    return true;
}

bool FigureUndo::RedoFU(Document& doc)
{
    const int position = (figundoend - figundostart + kSlots) % kSlots;  // 0 = the oldest snapshot
    if (doc.CanRedo <= 0 || !currentSaved_ || position + 1 >= figundodataend) return false;
    const int target = figundoend == kSlots - 1 ? 0 : figundoend + 1;
    PopFU(doc, target);
    --doc.CanRedo;
    return true;
}

void FigureUndo::PopFU(Document& doc, int slot)
{
    restore(doc, fu[slot]);
    figundoend = slot;
    currentSaved_ = true;
}

void FigureUndo::PushMW(const Document& doc)
{
    save(doc, MoveWork);
    moveWorkHeld_ = true;
}

bool FigureUndo::PopMW(Document& doc)
{
    if (!moveWorkHeld_) return false;
    restore(doc, MoveWork);
    release(MoveWork);
    moveWorkHeld_ = false;
    return true;
}

void FigureUndo::reset()
{
    figundostart = figundoend = figundodataend = 0;
    currentSaved_ = false;
}

}  // namespace quav
