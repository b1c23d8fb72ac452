// The Edit menu's commands on a script page: Undo and Redo over the text undo ring, Cut,
// Copy, Paste and Select All. The MESH page's commands of the same entries belong to the
// MESH page; Show Clipboard to the clipboard viewer.
#include "ui/commands.h"
#include "ui/mainwindow.h"
#include "ui/scriptedit.h"

namespace quav::ui {

void registerEditCommands(MainWindow& window)
{
    CommandDispatcher& commands = window.commands();
    Workbench& wb = window.workbench();
    // The script page commands run only while a script page shows, so activeMemo() is set.
    const auto memo = [&window]() -> ScriptEdit& { return *window.activeMemo(); };
    commands.add("Undo1", PageScope::Script, [&wb, memo] { undoTextEdit(wb.doc, memo(), wb.state.undo); });
    commands.add("Redo1", PageScope::Script, [&wb, memo] { redoTextEdit(wb.doc, memo(), wb.state.undo); });
    commands.add("Cut1", PageScope::Script,
                 [&wb, &window, memo] { cutText(wb.doc, memo(), wb.state.undo, window.clipboard()); });
    commands.add("Copy1", PageScope::Script, [&window, memo] { copyText(memo(), window.clipboard()); });
    commands.add("Paste1", PageScope::Script,
                 [&wb, &window, memo] { pasteText(wb.doc, memo(), wb.state.undo, window.clipboard()); });
    commands.add("SelectAll1", PageScope::Script, [memo] { memo().selectAll(); });
}

}  // namespace quav::ui
