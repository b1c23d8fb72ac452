/*
 * Fills the MESH page panel with empty controls: a fixed-width left column holding a toolbar above
 * a two-column key and value table, and a plain widget filling the rest. Its signature matches
 * MeshPageFactory; it ignores the window and registers no commands.
 */
#include "ui/meshpage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace quav::ui {

void buildPlaceholderMeshPage(MainWindow& /*window*/, QWidget& panel2)
{
    // Zero margins and spacing let the column and the canvas fill the panel edge to edge.
    auto* row = new QHBoxLayout(&panel2);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* panel3 = new QWidget(&panel2);
    panel3->setObjectName(QStringLiteral("Panel3"));
    // The column keeps 162 pixels, and the canvas gets stretch factor 1 below, so resizing the
    // window changes only the canvas.
    panel3->setFixedWidth(162);
    auto* column = new QVBoxLayout(panel3);
    column->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(panel3);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setAccessibleName(QStringLiteral("Tools"));
    column->addWidget(tools);
    auto* grid = new QTableWidget(0, 2, panel3);
    grid->setObjectName(QStringLiteral("ValueListEditor1"));
    grid->setAccessibleName(QStringLiteral("Properties"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 70);
    // Stretch 1 gives the table all of the column's height left below the toolbar.
    column->addWidget(grid, 1);
    row->addWidget(panel3);

    auto* canvas = new QWidget(&panel2);
    canvas->setObjectName(QStringLiteral("PaintBox1"));
    canvas->setAccessibleName(QStringLiteral("Canvas"));
    row->addWidget(canvas, 1);
}

}  // namespace quav::ui
