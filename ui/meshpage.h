// The MESH page of the main window (Panel2, white, filling the client area): the domain
// editor. The window makes the panel and hands it to a MeshPageFactory, which fills it
// with the page's controls and may register the page's commands (Edit and Search menu
// entries for the MESH page scope) on the window's dispatcher. The window's parts name
// the factory; without one the page is the domain editor (ui/domaineditor.h).
#pragma once

#include <functional>

class QWidget;

namespace quav::ui {

class MainWindow;

using MeshPageFactory = std::function<void(MainWindow& window, QWidget& panel2)>;

}  // namespace quav::ui
