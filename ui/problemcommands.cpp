// The Run menu's commands that define the problem: the symbol definition, control data
// and input data dialogs. Each dialog is made once with the window and filled from the
// document every time it opens; the execution monitor shows the same control data dialog
// read-only.
#include "ui/commands.h"
#include "ui/dialogs/controldatadialog.h"
#include "ui/dialogs/inputdatadialog.h"
#include "ui/dialogs/symboldialog.h"
#include "ui/mainwindow.h"

namespace quav::ui {

void registerProblemCommands(MainWindow& window)
{
    CommandDispatcher& commands = window.commands();
    Workbench& wb = window.workbench();
    auto* symbols = new SymbolDialog(&window);  // made once, owned by the window
    auto* control = new ControlDataDialog(&window);
    auto* inputs = new InputDataDialog(&window);
    commands.add("DefineSymbol1", PageScope::Any, [&wb, &window, symbols] {
        symbols->ask(wb.doc, wb.state.figureUndo);
        // The coordinate switches decide which pages and the MESH page take input.
        window.selectPage(wb.state.page);
    });
    commands.add("SetControldata1", PageScope::Any, [&wb, control] { control->ask(wb.doc, true); });
    commands.add("SetInputdata1", PageScope::Any, [&wb, inputs] { inputs->ask(wb.doc); });
}

}  // namespace quav::ui
