// The Result menu's viewers and result texts, with the Select Variables dialog (TForm11)
// and the result text's progress window made once with the main window, and the Help
// menu's Help and Visit Website. Version
// and Check Update are registered by the about box and the update window.
#include "ui/commands.h"
#include "ui/dialogs/resulttextdialog.h"
#include "ui/dialogs/selectvariablesdialog.h"
#include "ui/mainwindow.h"
#include "workbench/runcommands.h"
#include "workbench/updatecheck.h"

#include <array>
#include <utility>

namespace quav::ui {

void registerResultCommands(MainWindow& window)
{
    CommandDispatcher& commands = window.commands();
    Workbench& wb = window.workbench();
    const LaunchFunction viewer = window.textViewer();
    const OpenFunction opener = window.desktopOpener();

    static constexpr std::array<std::pair<const char*, const char*>, 3> lists = {{
        {"ShowErrorList1", ".Q$ERR"},
        {"ShowCompileList1", ".Q$SYM"},
        {"ShowLogList1", ".LOG"},
    }};
    for (const auto& [name, ext] : lists)
        commands.add(name, PageScope::Any, [&wb, viewer, ext] { showWorkFile(wb.doc, ext, viewer); });

    auto* select = new SelectVariablesDialog(&window);  // made once, owned by the window
    auto* writing = new ResultTextDialog(&window);
    const ResultTextWriter writer = [writing](const ResultTextJob& job) { return writing->write(job); };
    const auto resultText = [&wb, select, viewer, writer](const char* ext) {
        const std::vector<std::string> SelVars = select->ask(selectableVariables(wb.doc));
        showResultText(wb.doc, ext, SelVars, wb.settings.significantdigit, viewer, writer);
    };
    commands.add("ShowResultText1", PageScope::Any, [resultText] { resultText(".QVO"); });
    commands.add("ShowResultText2", PageScope::Any, [resultText] { resultText(".Q$ASC"); });

    commands.add("Help2", PageScope::Any,
                 [&window, opener] { openManual(window.manualFolder(), opener); });
    commands.add("VisitWebsite1", PageScope::Any,
                 [&wb, opener] { visitWebsite(updateSite(wb.settingsPath), opener); });
}

}  // namespace quav::ui
