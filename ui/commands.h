// The command files of the main window, one per menu area. Each registers its commands
// on the window's dispatcher with the menu entry they belong to (e.g. "Save1"); an entry
// becomes enabled by its menu's rule only once a command is registered for it. The
// window calls every function below once, after its controls exist.
#pragma once

namespace quav::ui {

class MainWindow;

void registerFileCommands(MainWindow& window);    // filecommands.cpp: New .. Export, Exit
void registerEditCommands(MainWindow& window);    // editcommands.cpp: the script pages' Edit menu
void registerSearchCommands(MainWindow& window);  // searchcommands.cpp: the script pages' Search menu
void registerRunCommands(MainWindow& window);     // runcommands.cpp: Compile, Execute
void registerResultCommands(MainWindow& window);  // resultcommands.cpp: the Result menu's viewers, Help
void registerProblemCommands(MainWindow& window);  // problemcommands.cpp: symbols, control data, input data
void registerFigureDialogCommands(MainWindow& window);  // figurecommands.cpp: MESH page Copy, Move, Find
// toolwindowcommands.cpp: the commands that open a window of their own (Preference, Page
// Setup, Print, Show Clipboard, Nuvex, Version, Check Update)
void registerToolWindowCommands(MainWindow& window);

}  // namespace quav::ui
