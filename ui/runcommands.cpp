// The Run menu's Compile and Execute: the compile log window (TForm8) and the execution
// monitor (TForm25), each made once with the main window. The dialog items of the menu
// (Define Symbol, Set Control data, Set Input data) are registered by their dialogs'
// own command file (problemcommands.cpp).
#include "ui/commands.h"
#include "ui/dialogs/compilelogdialog.h"
#include "ui/dialogs/controldatadialog.h"
#include "ui/dialogs/executionmonitor.h"
#include "ui/mainwindow.h"
#include "common/messagesink.h"
#include "platform/files.h"
#include "workbench/runcommands.h"

namespace quav::ui {

void registerRunCommands(MainWindow& window)
{
    CommandDispatcher& commands = window.commands();
    auto* compileLog = new CompileLogDialog(&window);  // made once, owned by the window
    auto* monitor = new ExecutionMonitor(window.solver(), &window);
    monitor->setViewer(window.textViewer());
    // The control data dialog is made by the problem commands after this; the monitor
    // finds it when its button is used, and shows it read-only (only Cancel leaves it).
    monitor->setShowControlData([&window] {
        if (auto* control = window.findChild<ControlDataDialog*>()) control->ask(window.document(), false);
    });
    commands.add("Compile1", PageScope::Any, [&window, compileLog] {
        Document& doc = window.document();
        switch (compileStep(doc.g.changeLevel, platform::fileExists(jobFilePath(doc)))) {
        case CompileStep::CompileWindow: compileLog->compile(doc); break;
        case CompileStep::WriteJob: writeJobFile(doc); break;
        case CompileStep::Nothing: break;
        }
    });
    commands.add("Execute1", PageScope::Any, [&window, monitor] {
        if (!window.solver().bound()) {
            messageSink().message("QVSolver can not be loaded: " + window.solverFailure());
            return;
        }
        const Document& doc = window.document();
        monitor->execute(doc, jobFilePath(doc));
    });
}

}  // namespace quav::ui
