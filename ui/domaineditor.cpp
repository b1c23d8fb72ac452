#include "ui/domaineditor.h"

#include "geometry/drawing.h"
#include "ui/dialogs/meshdialog.h"
#include "ui/dialogs/pointdialog.h"
#include "ui/dialogs/segmentdialog.h"
#include "ui/domaincanvas.h"
#include "ui/mainwindow.h"
#include "ui/propertygrid.h"
#include "workbench/figuredialogs.h"
#include "workbench/figureedit.h"
#include "workbench/meshview.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace quav::ui {

namespace {

// Pictures of the tool buttons, drawn at 16 x 16 pixels.
QIcon toolIcon(int number)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen ink(QColor(32, 32, 32), 1.2);
    p.setPen(ink);
    switch (number) {
    case 1:  // grid/segment: a patch of triangles
        p.setPen(QPen(QColor(200, 0, 200), 1.0));
        p.drawPolygon(QPolygonF({QPointF(2, 14), QPointF(8, 2), QPointF(14, 14)}));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        p.drawLine(QPointF(5, 8), QPointF(8, 14));
        p.drawLine(QPointF(11, 8), QPointF(8, 14));
        break;
    case 3:  // select: an arrow
        p.setBrush(QColor(32, 32, 32));
        p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(4, 13), QPointF(7, 10), QPointF(9, 14), QPointF(10.5, 13.3),
                                 QPointF(8.6, 9.4), QPointF(12, 9.4)}));
        break;
    case 4:  // new point: a dot with a plus
        p.setBrush(QColor(32, 32, 32));
        p.drawEllipse(QPointF(6, 10), 2.5, 2.5);
        p.drawLine(QPointF(11, 2), QPointF(11, 8));
        p.drawLine(QPointF(8, 5), QPointF(14, 5));
        break;
    case 6:  // connect: two dots joined
        p.drawLine(QPointF(3.5, 12.5), QPointF(12.5, 3.5));
        p.setBrush(QColor(32, 32, 32));
        p.drawEllipse(QPointF(3.5, 12.5), 2.2, 2.2);
        p.drawEllipse(QPointF(12.5, 3.5), 2.2, 2.2);
        break;
    case 7:  // selection view: a magnifier over a box
        p.setPen(QPen(QColor(32, 32, 32), 1.0, Qt::DotLine));
        p.drawRect(QRectF(1.5, 1.5, 9, 9));
        p.setPen(ink);
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
        p.setPen(QPen(QColor(32, 32, 32), 2.0));
        p.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 14.5));
        break;
    case 8:  // reset view: a box with arrows to its corners
        p.drawRect(QRectF(4.5, 4.5, 7, 7));
        p.drawLine(QPointF(1.5, 1.5), QPointF(4.5, 4.5));
        p.drawLine(QPointF(14.5, 1.5), QPointF(11.5, 4.5));
        p.drawLine(QPointF(1.5, 14.5), QPointF(4.5, 11.5));
        p.drawLine(QPointF(14.5, 14.5), QPointF(11.5, 11.5));
        break;
    default: break;
    }
    return QIcon(picture);
}

// The cursors of the editing states, registered under their numbers.
QCursor cursorNumber(int number)
{
    switch (number) {
    case kNewPointCursor: return QCursor(QPixmap(QStringLiteral(":/cursors/NEW_POINT.xpm")), 15, 15);
    case kNewLineCursor: return QCursor(QPixmap(QStringLiteral(":/cursors/NEW_LINE.xpm")), 15, 15);
    default: return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace

DomainEditor::DomainEditor(MainWindow& window, QWidget& panel2) : QObject(&panel2), window_(window)
{
    buildControls(panel2);
    pointDialog_ = new PointDialog(&window);
    segmentDialog_ = new SegmentDialog(&window);
    meshDialog_ = new MeshDialog(&window);
    registerCommands();
    window.addRefreshHook([this] { updateView(); });
}

DomainEditor::~DomainEditor() = default;

void DomainEditor::buildControls(QWidget& panel2)
{
    auto* row = new QHBoxLayout(&panel2);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* panel3 = new QWidget(&panel2);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setFixedWidth(162);
    auto* column = new QVBoxLayout(panel3);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolBar_ = new QToolBar(panel3);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setAccessibleName(QStringLiteral("Tools"));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setContentsMargins(0, 0, 0, 0);
    toolBar_->layout()->setSpacing(0);
    toolBar_->layout()->setContentsMargins(1, 1, 1, 1);
    const auto addButton = [this](int number, const char* hint, bool checkable) {
        QAction* a = toolBar_->addAction(toolIcon(number), QString::fromLatin1(hint));
        a->setObjectName(QStringLiteral("ToolButton%1").arg(number));
        a->setToolTip(QString::fromLatin1(hint));
        a->setCheckable(checkable);
        if (QWidget* w = toolBar_->widgetForAction(a)) {
            w->setObjectName(a->objectName());
            w->setAccessibleName(QString::fromLatin1(hint));
            w->setFixedSize(23, 22);  // six buttons and their separators fit the left panel
            takeKeys(w);
        }
        buttons_[size_t(number - 1)] = a;
        return a;
    };
    QAction* viewButton = addButton(1, "switch grid/segment", true);
    buttons_[1] = toolBar_->addSeparator();
    // One tool is always down. The group lets a click take the down tool up, and the
    // toggle handler below puts it down again at once; so a click on any tool, down or
    // not, and a screen reader's toggle all arrive as one toggle to down.
    auto* tools = new QActionGroup(this);
    tools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    tools->addAction(addButton(3, "select", true))->setChecked(true);
    tools->addAction(addButton(4, "create new point", true));
    buttons_[4] = toolBar_->addSeparator();
    tools->addAction(addButton(6, "connect points", true));
    buttons_[8] = toolBar_->addSeparator();
    QAction* zoomButton = addButton(7, "selection view", false);
    QAction* resetButton = addButton(8, "reset view", false);
    // Separators have names of their own, but no entry in the button list.
    for (const int n : {2, 5, 9}) buttons_[size_t(n - 1)]->setObjectName(QStringLiteral("ToolButton%1").arg(n));
    // The tool bar's own button for the tools it has no room for shows only when the panel
    // is too narrow; it has no caption to be read by.
    if (auto* more = toolBar_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setToolTip(QStringLiteral("more tools"));
        more->setAccessibleName(QStringLiteral("more tools"));
        takeKeys(more);
    }
    column->addWidget(toolBar_);

    grid_ = new PropertyGrid(panel3);
    column->addWidget(grid_, 1);
    row->addWidget(panel3);

    canvas_ = new DomainCanvas(*this, &panel2);
    row->addWidget(canvas_, 1);

    // The checkable buttons act on their toggles, not on their clicks: assistive
    // technology toggles a button without clicking it, and must reach the same state.
    // Toggles that the update step makes to show the state are not acts of the user.
    connect(viewButton, &QAction::toggled, this, [this](bool down) {
        if (!showingState_) switchView(down);
    });
    const std::array<std::pair<QAction*, EditTool>, 3> toolButtons = {
        {{buttons_[2], EditTool::Select}, {buttons_[3], EditTool::NewPoint}, {buttons_[5], EditTool::Connect}}};
    for (const auto& [button, tool] : toolButtons) {
        connect(button, &QAction::toggled, this, [this, tools, button, tool](bool down) {
            if (showingState_) return;
            if (down) chooseTool(tool);
            else if (std::ranges::none_of(tools->actions(), &QAction::isChecked)) button->setChecked(true);
        });
    }
    connect(zoomButton, &QAction::triggered, this, [this] {
        Workbench& wb = window_.workbench();
        window_.commands().guard([&wb] { selectionView(wb.doc, wb.state); });
    });
    connect(resetButton, &QAction::triggered, this, [this] {
        Workbench& wb = window_.workbench();
        window_.commands().guard([&wb] { resetView(wb.doc, wb.state); });
    });
    connect(grid_, &PropertyGrid::edited, this, &DomainEditor::gridEdited);
}

void DomainEditor::registerCommands()
{
    CommandDispatcher& commands = window_.commands();
    Workbench& wb = window_.workbench();
    commands.add("Undo1", PageScope::Mesh, [&wb] { undoFigure(wb.doc, wb.state); });
    commands.add("Redo1", PageScope::Mesh, [&wb] { redoFigure(wb.doc, wb.state); });
    commands.add("Delete1", PageScope::Mesh, [&wb] { deleteSelection(wb.doc, wb.state); });
    commands.add("SelectAll1", PageScope::Mesh, [&wb] { selectAllOnCanvas(wb.doc, wb.state); });
}

void DomainEditor::takeKeys(QWidget* button)
{
    // Tab reaches the button, but a click leaves the focus where it was (in the grid).
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(this);
}

bool DomainEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Space presses a tool button as any button; Return and Enter do so too, as on the
    // dialogs' buttons.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QToolButton*>(watched);
        if (button != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QAction* DomainEditor::toolButton(int number) const
{
    if (number < 1 || number > int(buttons_.size()) || number == 2 || number == 5 || number == 9) return nullptr;
    return buttons_[size_t(number - 1)];
}

void DomainEditor::updateView()
{
    if (meshing_) return;  // the document belongs to the mesh job's worker
    Workbench& wb = window_.workbench();
    const bool meshView = wb.state.meshView;
    {
        const QScopedValueRollback showing(showingState_, true);
        buttons_[0]->setChecked(meshView);
        for (const int n : {2, 3, 4, 5, 6, 7, 8, 9}) buttons_[size_t(n - 1)]->setVisible(!meshView);
        switch (editing_.MeshMode) {
        case NewPointMode: buttons_[3]->setChecked(true); break;
        case ConnectFirstMode:
        case ConnectSecondMode: buttons_[5]->setChecked(true); break;
        default: buttons_[2]->setChecked(true); break;
        }
    }
    const DomainPanels panels = updateDomainView(wb.doc, wb.state);
    grid_->showRows(panels.rows, panels.gridEnabled);
    window_.setStatusText(2, QString::fromStdString(panels.meshCounts));
    showCursor();
    canvas_->invalidate();
}

void DomainEditor::paintDrawing(Canvas& canvas) const
{
    if (meshing_) return;
    const Workbench& wb = window_.workbench();
    if (!wb.state.meshView) drawDomain(wb.doc, wb.state.co1, canvas);
    else if (wb.doc.mesh_phase >= 2) drawMesh(wb.doc, wb.state.co1, canvas);
}

CanvasOverlay DomainEditor::overlay() const
{
    if (meshing_) return {};
    const Workbench& wb = window_.workbench();
    return editing_.overlay(wb.doc, wb.state);
}

bool DomainEditor::noCare() const { return !window_.workbench().state.meshPanelEnabled; }

void DomainEditor::showCursor()
{
    canvas_->setCursor(cursorNumber(editing_.cursor(window_.workbench().state.meshView)));
}

void DomainEditor::press(int x, int y)
{
    const CanvasOverlay before = overlay();
    editing_.press(window_.workbench().state, x, y);
    canvas_->overlayChanged(before);
}

void DomainEditor::move(int x, int y)
{
    Workbench& wb = window_.workbench();
    const CanvasOverlay before = overlay();
    editing_.move(wb.doc, wb.state, x, y);
    canvas_->overlayChanged(before);
    window_.setStatusText(1, QString::fromStdString(cursorPositionText(wb.state.co1, x, y)));
}

void DomainEditor::release(int x, int y, MouseButton button, bool shift)
{
    Workbench& wb = window_.workbench();
    window_.commands().guard([&] {
        const CanvasRequest request = editing_.release(wb.doc, wb.state, x, y, button, shift);
        if (request.kind == CanvasRequest::PointDialog) {
            pointDialog_->run(pointDialogFields(wb.doc, wb.state.co1, request.x, request.y),
                              [&wb](const PointDialogFields& f) { return acceptPointData(wb.doc, wb.state, f); });
        } else if (request.kind == CanvasRequest::SegmentDialog) {
            const int start = editing_.segStartP, end = editing_.segEndP;
            segmentDialog_->run(segmentDialogFields(wb.doc), [&wb, start, end](const SegmentDialogFields& f) {
                return acceptSegmentData(wb.doc, wb.state, start, end, f);
            });
            editing_.segmentDialogClosed();
        }
    });
}

void DomainEditor::resized(int width, int height)
{
    RCoord& view = window_.workbench().state.co1;
    view.width = width;
    view.height = height;
    view.calcScaleData();
}

void DomainEditor::switchView(bool down)
{
    Workbench& wb = window_.workbench();
    window_.commands().guard([&] {
        struct Running {
            bool& flag;
            explicit Running(bool& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        };
        {
            const Running running(meshing_);
            switchMeshView(wb.doc, wb.state, down, *meshDialog_);
        }
        if (!wb.state.meshView) {
            // Back in the figure view the editing state is the tool button's again.
            const EditTool tool = buttons_[3]->isChecked() ? EditTool::NewPoint
                                  : buttons_[5]->isChecked() ? EditTool::Connect
                                                             : EditTool::Select;
            editing_.checkMeshMode(wb.doc, tool);
        }
    });
}

void DomainEditor::chooseTool(EditTool tool)
{
    Workbench& wb = window_.workbench();
    window_.commands().guard([&] { editing_.checkMeshMode(wb.doc, tool); });
}

void DomainEditor::gridEdited(const QString& key, const QString& value)
{
    Workbench& wb = window_.workbench();
    GridEdit outcome = GridEdit::Ignored;
    window_.commands().guard([&] { outcome = validateGridEdit(wb.doc, wb.state, key.toStdString(), value.toStdString()); });
    // A dropped edit (an empty value, a number that does not convert) leaves what was typed
    // in its cell until the page is shown anew; the update after the command showed the
    // value the figure holds.
    if (outcome == GridEdit::Ignored) grid_->showTypedValue(key, value);
}

void buildDomainEditor(MainWindow& window, QWidget& panel2) { new DomainEditor(window, panel2); }

}  // namespace quav::ui
