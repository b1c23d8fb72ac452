// What the main window knows besides the document: the page on show, the undo rings, the
// view mapping of the canvas, the find settings, and the rules that tie the title, the
// status bar and the change level to the document's flags.
//
// The document's change level says how much work lies between it and a runnable job:
// 0 the job file matches, 1 only data changed (the job file must be written again), 2 the
// scripts or symbols changed (the equations must be compiled). The changed flag says that
// the document differs from its file, the named flag that it has a file of its own. The
// title and status panel 0 are functions of these flags, so they can never disagree with
// them: "Untitled" until the document has a name, "Changed" while the flag is set.
//
// Every successful load (start-up, drop, Open, New) ends in resetAfterLoad. Commands
// that replace the script pages set pagesReplaced, which tells the window to fill its
// script editors from the document again.
#pragma once

#include "common/document.h"
#include "equations/textutil.h"
#include "geometry/figureundo.h"
#include "geometry/viewmapping.h"

#include <string>

namespace quav {

// The items of the page selector, in its order.
enum class Page : int { Assume = 0, SubVariable = 1, Initial = 2, Equation = 3, Mesh = 4 };
inline constexpr int kPageCount = 5;
inline constexpr int kScriptPageCount = 4;

struct WindowState {
    Page page = Page::Initial;  // the selector's item; start-up selects INITIAL
    int memo = -1;              // script page being edited (0-3), -1 on the MESH page or before the first switch
    TextUndoRing undo;          // one ring for the script page being edited
    FigureUndo figureUndo;      // "fu"
    RCoord co1{0, 0};           // view mapping of the canvas; the canvas sets its size
    FindReplaceState fr;        // find and replace settings
    bool dragging = false;      // a rectangle selection on the canvas may be under way
    bool meshView = false;      // the grid/segment switch is down: the canvas shows the mesh
    bool meshPanelEnabled = true;  // the MESH page takes input (a problem with a space coordinate)
    bool pagesReplaced = false;    // the script pages of the document were replaced
    // Which of the documents loaded into the window is open: every load (New and Open
    // too) counts it up, Save As does not. What was chosen for one document (the PDF
    // file its listing is printed into) ends with it, also between two untitled ones.
    int documentNumber = 0;

    bool meshing() const { return page == Page::Mesh; }
};

// The title bar: the document's file name once it has one, else "Untitled".
std::string windowTitle(const Document& doc);

// Status panel 0: "Changed" while the document differs from its file.
std::string changedPanelText(const Document& doc);

// An edit of the scripts or the symbols: changed, change level 2.
void markEquationsChanged(Document& doc);

// An edit of control data, input data or the figure: changed, the change level raised to
// at least 1 (a level of 2 stays 2).
void markDataChanged(Document& doc);

// After a successful load: changed cleared, change level 2, both undo rings emptied,
// no rectangle selection, the view mapping fitted to the figure, the script pages to be
// shown again, the document number counted up. Name, named flag, lock,
// view switch and MESH panel are each load path's own business.
void resetAfterLoad(Document& doc, WindowState& state);

// The page switch: shows `page`. Choosing another script page (or leaving the MESH page
// for one) empties the text undo ring, since its entries hold positions of the page they
// were made on; choosing the page already shown keeps it. The MESH page releases the
// grid/segment switch (segment view) and takes input only for a problem with a space
// coordinate.
void switchPage(WindowState& state, const Document& doc, Page page);

// Whether the script page `page` (0-3) can be edited: the EQUATION page only for a problem
// with a time coordinate; the others always.
bool scriptPageEditable(const Document& doc, int page);

// The name of a page as the selector shows it.
const char* pageCaption(Page page);

}  // namespace quav
