// What the enabling rules of the main menu look at, gathered at one moment: the page on
// show, the document's flags, the undo rings, the editor's selection and the clipboard,
// the selection on the canvas, and which files of the document exist. The rules
// (menurules.h) are pure functions of this snapshot, so a table of snapshots tests them
// all without a window.
#pragma once

#include "workbench/nuvexfile.h"
#include "workbench/workbench.h"

#include <map>
#include <string>

namespace quav {

// What only the window knows: the script editor's selection and the clipboard.
struct EditorFacts {
    bool hasSelection = false;       // the script page on show has a selection of length > 0
    bool clipboardHasText = false;   // the clipboard holds text
    bool clipboardHasFormats = false;  // the clipboard reports at least one format
};

struct MenuSnapshot {
    // Window
    bool meshing = false;   // the MESH page shows
    bool meshView = false;  // the canvas shows the mesh (grid/segment switch down)

    // Document
    bool changed = false;
    int changeLevel = 0;
    int PARMT = 0;
    int PARMX = 0;
    int PARMY = 0;
    int inputs = 0;       // declared inputs
    int mesh_phase = 1;   // 2: the document has a mesh
    bool hasGraphs = false;

    // Script page
    bool scriptEditable = false;  // a script page shows and takes edits (EQUATION only with a time coordinate)
    bool textCanUndo = false;
    bool textCanRedo = false;
    EditorFacts editor;

    // MESH page (selection lists of the last drawing)
    bool figureCanUndo = false;
    bool figureCanRedo = false;
    int selectedPoints = 0;
    int selectedSegments = 0;
    int selectedOutlines = 0;
    bool selectedPointMustStayFixed = false;  // some selected point lies on an outline

    // Files of the document in its work folder
    bool jobExists = false;             // ".Q$DAT"
    bool errorListExists = false;       // ".Q$ERR"
    bool compileListExists = false;     // ".Q$SYM"
    bool logExists = false;             // ".LOG"
    bool resultTextExists = false;      // ".QVO"
    bool incompleteResultExists = false;  // ".Q$ASC"
    bool encodedResultExists = false;   // ".OUT"

    // The plot program is installed. Asked only when the result file exists (the rule
    // before it in the Result menu); false without a plot program to ask.
    bool nuvexInstalled = false;
};

// The snapshot of `wb` now, with the window's facts; stats the document's files and asks
// `plot` (when given) whether Nuvex is installed.
MenuSnapshot buildMenuSnapshot(const Workbench& wb, const EditorFacts& editor, PlotProgram* plot = nullptr);

// The state of one menu entry after its menu's rule.
struct ItemState {
    bool visible = true;
    bool enabled = true;
    std::string caption;  // empty: the design caption
};

// The states a menu's rule gives, by entry name; entries it does not name keep
// visible, enabled and their design caption.
using MenuStates = std::map<std::string, ItemState, std::less<>>;

}  // namespace quav
