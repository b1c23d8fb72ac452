// Edit menu: on a script page the items act on the text and its undo ring, on the MESH
// page on the figure and its undo ring; an item that belongs to the other page is hidden
// (and so never runs, also not by its short cut). A script page that cannot be edited
// (EQUATION without a time coordinate) can still be copied from, but nothing changes it.
#include "workbench/menurules.h"

namespace quav {

MenuStates editMenuStates(const MenuSnapshot& s)
{
    MenuStates m;
    const auto set = [&m](const char* name, bool visible, bool enabled) {
        m[name].visible = visible;
        m[name].enabled = enabled;
    };
    if (!s.meshing) {
        const bool editable = s.scriptEditable;
        set("Undo1", true, editable && s.textCanUndo);
        set("Redo1", true, editable && s.textCanRedo);
        set("Cut1", true, editable && s.editor.hasSelection);
        set("Move1", false, false);
        set("Copy1", true, s.editor.hasSelection);
        m["Copy1"].caption = "Copy";
        set("Paste1", true, editable && s.editor.clipboardHasText && s.editor.clipboardHasFormats);
        set("Delete1", false, false);
        set("SelectAll1", true, true);
        set("ShowClipboard1", true, s.editor.clipboardHasText);
    } else {
        set("Undo1", true, s.figureCanUndo);
        set("Redo1", true, s.figureCanRedo);
        set("Cut1", false, false);
        set("Move1", true, s.selectedOutlines == 0 && s.selectedPoints > 0 && !s.selectedPointMustStayFixed);
        set("Copy1", true, s.selectedOutlines + s.selectedSegments + s.selectedPoints > 0);
        m["Copy1"].caption = "Copy ...";
        set("Paste1", false, false);
        set("Delete1", true, s.selectedPoints + s.selectedSegments > 0);
        set("SelectAll1", true, true);
        set("ShowClipboard1", false, false);
    }
    return m;
}

}  // namespace quav
