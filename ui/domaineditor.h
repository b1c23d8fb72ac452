// The domain editor on the MESH page: the tool bar and property grid on the left
// (Panel3), the canvas on the right, and the MESH page's Edit menu commands (Undo, Redo,
// Delete, Select All).
//
// The editor is a view of the workbench: the canvas editing machine (CanvasEditing), the
// grid's validation, the dialogs' OK and the view switch are decided in workbench/, and
// everything that changes the document runs through the window's dispatcher, so it ends
// with the window's refresh and with it the editor's update step (updateView): the
// selection lists, the property grid, status panel 2, the tool bar and the cursor follow
// the document, and the canvas's drawing is made anew at its next paint. Painting only
// draws.
//
// Tool bar (ToolBar1): "switch grid/segment" (ToolButton1, toggles the mesh view),
// "select", "create new point", "connect points" (ToolButton3, 4, 6, one of them down),
// "selection view" and "reset view" (ToolButton7, 8); the last five show only in the
// figure view. Tab reaches each button, and Space, Return or Enter presses it; a click
// leaves the focus where it was.
#pragma once

#include "geometry/canvas.h"
#include "workbench/canvasediting.h"

#include <QObject>

#include <array>

class QAction;
class QCursor;
class QToolBar;
class QWidget;

namespace quav::ui {

class DomainCanvas;
class MainWindow;
class MeshDialog;
class PointDialog;
class PropertyGrid;
class SegmentDialog;

class DomainEditor : public QObject {
    Q_OBJECT
public:
    // Fills `panel2` with the editor's controls and registers its commands on `window`.
    DomainEditor(MainWindow& window, QWidget& panel2);
    ~DomainEditor() override;

    // The update step (above). The window runs it after every command.
    void updateView();

    // Paints what the canvas shows now (figure, mesh or nothing) on `canvas`.
    void paintDrawing(Canvas& canvas) const;
    // The overlay of the rubber band or the rubber line.
    CanvasOverlay overlay() const;
    // The MESH page takes no input (no space coordinate): the canvas shows "NO CARE".
    bool noCare() const;

    // Mouse and size events of the canvas, in its pixels.
    void press(int x, int y);
    void move(int x, int y);
    void release(int x, int y, MouseButton button, bool shift);
    void resized(int width, int height);

    MainWindow& window() { return window_; }
    CanvasEditing& editing() { return editing_; }
    DomainCanvas* canvas() const { return canvas_; }
    PropertyGrid* grid() const { return grid_; }
    QToolBar* toolBar() const { return toolBar_; }
    // ToolButton1 .. ToolButton8 by number (2, 5 and 9 are separators: nullptr).
    QAction* toolButton(int number) const;
    PointDialog* pointDialog() const { return pointDialog_; }
    SegmentDialog* segmentDialog() const { return segmentDialog_; }
    MeshDialog* meshDialog() const { return meshDialog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls(QWidget& panel2);
    void takeKeys(QWidget* button);  // a tab stop that Return presses
    void registerCommands();
    void switchView(bool down);
    void chooseTool(EditTool tool);
    void gridEdited(const QString& key, const QString& value);
    void showCursor();

    MainWindow& window_;
    CanvasEditing editing_;
    DomainCanvas* canvas_ = nullptr;
    PropertyGrid* grid_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    std::array<QAction*, 9> buttons_{};  // index: button number - 1 (2, 5 and 9 the separators)
    PointDialog* pointDialog_ = nullptr;
    SegmentDialog* segmentDialog_ = nullptr;
    MeshDialog* meshDialog_ = nullptr;
    bool meshing_ = false;  // the mesh job runs: the document belongs to its worker
    bool showingState_ = false;  // the update step sets the buttons to the editing state
};

// The MESH page factory of the program: makes the window's DomainEditor (owned by it).
void buildDomainEditor(MainWindow& window, QWidget& panel2);

}  // namespace quav::ui
