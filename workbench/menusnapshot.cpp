/*
 * Gathers in one pass everything the menu rules read. It copies the window's view flags and the
 * document's switches, asks both undo histories, counts the canvas selections and checks which of
 * the document's work files exist on disk.
 */
#include "workbench/menusnapshot.h"

#include "document/workfiles.h"
#include "geometry/outlines.h"
#include "platform/files.h"

namespace quav {

MenuSnapshot buildMenuSnapshot(const Workbench& wb, const EditorFacts& editor, PlotProgram* plot)
{
    const Document& doc = wb.doc;
    const WindowState& state = wb.state;
    MenuSnapshot s;
    s.meshing = state.meshing();
    s.meshView = state.meshView;

    s.changed = doc.g.changed;
    s.changeLevel = doc.g.changeLevel;
    s.PARMT = doc.g.PARMT;
    s.PARMX = doc.g.PARMX;
    s.PARMY = doc.g.PARMY;
    s.inputs = doc.ncv.inputs;
    s.mesh_phase = doc.mesh_phase;
    s.hasGraphs = !doc.ga.empty();

    // A negative memo makes the page not editable without calling scriptPageEditable at all.
    s.scriptEditable = state.memo >= 0 && scriptPageEditable(doc, state.memo);
    s.textCanUndo = state.undo.canUndo();
    s.textCanRedo = state.undo.canRedo();
    s.editor = editor;

    s.figureCanUndo = state.figureUndo.canUndo();
    s.figureCanRedo = doc.CanRedo != 0;
    s.selectedPoints = int(doc.selP.size());
    s.selectedSegments = int(doc.selS.size());
    s.selectedOutlines = int(doc.selO.size());
    // Indices outside doc.P are skipped before MustBeFixedPt sees them, and one point that must
    // stay fixed is enough to set the flag.
    for (const int p : doc.selP)
        if (p >= 0 && p < int(doc.P.size()) && MustBeFixedPt(doc, p)) s.selectedPointMustStayFixed = true;

    // Each flag below checks for the file with that extension at workFilePath, so every snapshot
    // checks the disk seven times.
    const auto exists = [&doc](std::string_view ext) { return platform::fileExists(workFilePath(doc, ext)); };
    s.jobExists = exists(".Q$DAT");
    s.errorListExists = exists(".Q$ERR");
    s.compileListExists = exists(".Q$SYM");
    s.logExists = exists(".LOG");
    s.resultTextExists = exists(".QVO");
    s.incompleteResultExists = exists(".Q$ASC");
    s.encodedResultExists = exists(".OUT");
    // By the order of the &&, the plot program is asked only when the result text exists and a
    // plot program was passed.
    s.nuvexInstalled = s.resultTextExists && plot != nullptr && plot->NuvexInstalled();
    return s;
}

}  // namespace quav
