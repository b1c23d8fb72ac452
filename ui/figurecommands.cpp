// The MESH page's commands that open the figure dialogs: "Copy ..." and "Move ..." (the
// copy and move dialog with the caption that names the operation) and "Find ..." (the find
// region dialog). Both dialogs are made once with the window. They work on the selection
// lists of the last drawing; the window's refresh after the command draws the result.
#include "ui/commands.h"
#include "ui/dialogs/findregiondialog.h"
#include "ui/dialogs/transformdialog.h"
#include "ui/mainwindow.h"

namespace quav::ui {

void registerFigureDialogCommands(MainWindow& window)
{
    CommandDispatcher& commands = window.commands();
    Workbench& wb = window.workbench();
    auto* transform = new TransformDialog(&window);  // made once, owned by the window
    auto* findRegion = new FindRegionDialog(&window);
    commands.add("Copy1", PageScope::Mesh, [&wb, transform] { transform->ask(wb, TransformOperation::Copy); });
    commands.add("Move1", PageScope::Mesh, [&wb, transform] { transform->ask(wb, TransformOperation::Move); });
    commands.add("Find1", PageScope::Mesh, [&wb, findRegion] { findRegion->ask(wb.doc, wb.state.meshView); });
}

}  // namespace quav::ui
