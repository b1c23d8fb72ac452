// The File menu's commands: the document commands of the workbench, and Exit.
#include "ui/commands.h"
#include "ui/mainwindow.h"

namespace quav::ui {

void registerFileCommands(MainWindow& window)
{
    CommandDispatcher& commands = window.commands();
    DocumentCommands& document = window.documentCommands();
    commands.add("New1", PageScope::Any, [&document] { document.newDocument(); });
    commands.add("Open1", PageScope::Any, [&document] { document.openDocument(); });
    commands.add("Save1", PageScope::Any, [&document] { document.save(); });
    commands.add("SaveAs1", PageScope::Any, [&document] { document.saveAs(); });
    commands.add("Equation1", PageScope::Any, [&document] { document.importEquations(); });
    commands.add("Mesh1", PageScope::Any, [&document] { document.importMeshFrom(); });
    commands.add("Temporaryfile1", PageScope::Any, [&document] { document.exportJobFile(); });
    // Closing runs the close query (closeEvent).
    commands.add("Exit1", PageScope::Any, [&window] { window.close(); });
}

}  // namespace quav::ui
