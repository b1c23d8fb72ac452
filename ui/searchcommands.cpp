// The Search menu's commands on a script page: the find and replace dialog (TForm20) and
// the repeated search. Find on the MESH page (the find region dialog) belongs to the
// MESH page.
#include "ui/commands.h"
#include "ui/dialogs/findreplacedialog.h"
#include "ui/mainwindow.h"
#include "ui/scriptedit.h"
#include "workbench/findreplace.h"

namespace quav::ui {

void registerSearchCommands(MainWindow& window)
{
    CommandDispatcher& commands = window.commands();
    Workbench& wb = window.workbench();
    auto* dialog = new FindReplaceDialog(&window);  // made once, owned by the window
    const auto showDialog = [&wb, &window, dialog](FindMode mode) {
        const std::optional<FindReplaceState> fields = dialog->ask(mode, wb.state.fr);
        if (fields) acceptFindDialog(wb.doc, *window.activeMemo(), wb.state.undo, wb.state.fr, *fields, mode);
    };
    const auto repeat = [&wb, &window, showDialog](FindMode mode) {
        if (!repeatSearch(wb.doc, *window.activeMemo(), wb.state.undo, wb.state.fr, mode)) showDialog(mode);
    };
    commands.add("Find1", PageScope::Script, [showDialog] { showDialog(FindMode::Find); });
    commands.add("Replace1", PageScope::Script, [showDialog] { showDialog(FindMode::Replace); });
    commands.add("FindSame1", PageScope::Script, [repeat] { repeat(FindMode::Find); });
    commands.add("ReplaceSame1", PageScope::Script, [repeat] { repeat(FindMode::Replace); });
}

}  // namespace quav::ui
