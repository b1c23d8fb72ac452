// The domain editor on the MESH page, driven like a user drives it: the mouse on the
// canvas and the tool bar, the point, segment and mesh dialogs, the property grid and the
// Edit menu's short cuts.
#include "tests/support/recordingcanvas.h"
#include "tests/ui/uitestkit.h"
#include "ui/dialogs/meshdialog.h"
#include "ui/dialogs/pointdialog.h"
#include "ui/dialogs/segmentdialog.h"
#include "ui/domaincanvas.h"
#include "ui/domaineditor.h"
#include "ui/propertygrid.h"
#include "ui/qtmessagesink.h"

#include "document/loadsave.h"
#include "platform/numfmt.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace quav::testing {

namespace {

// Fixture that opens a saved document on the MESH page and drives the domain editor only through
// the mouse, the keyboard and the dialogs. Its helpers cache the editor in editor_ and dereference
// it unchecked, so openMeshPage must run first in every test.
class DomainEditorTest : public UiTest {
protected:
    // Opens a document of a problem in x and y (or as given) on the MESH page.
    void openMeshPage(int parmx = 1, int parmy = 1)
    {
        // A fresh document from gReset, given four one-line pages and the spatial parameters, is
        // written to the test home and then opened. The program under test therefore loads it the
        // way a user's file would be loaded.
        Document doc;
        gReset(doc);
        doc.g.PARMX = parmx;
        doc.g.PARMY = parmy;
        doc.pages = {std::vector<std::string>{"a = 1"}, {"b = 2"}, {"r = 1"}, {"e = 4"}};
        // savefile is handed the home directory with a trailing slash and the file name
        // separately. The test requires its result to be 0.
        ASSERT_EQ(savefile(doc, home.file("") + "/", "domain.QVS"), 0);
        ASSERT_TRUE(start(home.file("domain.QVS")));
        // A fixed window size keeps the canvas geometry the same from run to run, so the fixed
        // pixel positions used by the tests, such as (30, 30) and (5, 5), land in the same places.
        window().resize(760, 520);
        window().selectPage(Page::Mesh);
        processEvents();
        editor_ = window().findChild<ui::DomainEditor*>();
        ASSERT_NE(editor_, nullptr);
    }

    ui::DomainEditor& editor() { return *editor_; }
    ui::DomainCanvas* canvas() { return editor_->canvas(); }
    Document& doc() { return workbench().doc; }

    // Converts world coordinates to canvas pixels through the view co1. The view is read on every
    // call, so positions stay right after a zoom or a reset of the view.
    QPoint pixelOf(double x, double y) const
    {
        const RCoord& view = editor_->window().workbench().state.co1;
        return {view.calcPX(x), view.calcPY(y)};
    }
    // Precondition: p must be a valid index into P. The int is cast to size_t and used without a
    // bounds check.
    QPoint pixelOfPoint(int p) { return pixelOf(doc().P[size_t(p)].x, doc().P[size_t(p)].y); }

    // Clicks the widget that the tool bar made for the action, not the action itself, so the
    // button's own click handling runs. The ASSERT stops the helper if the action has no widget.
    // The events processed afterwards let the mode change take effect before the next step.
    void clickTool(int number)
    {
        QWidget* button = editor_->toolBar()->widgetForAction(editor_->toolButton(number));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        processEvents();
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(canvas(), button, keys, at);
        processEvents();
    }
    // The move to the midpoint gives the canvas an intermediate motion event between press and
    // release, as a real drag would.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas(), (from + to) / 2);
        QTest::mouseMove(canvas(), to);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
        processEvents();
    }

    // A point through "Point data", typed in; the tool is "create new point".
    void addPoint(const std::string& x, const std::string& y, const std::string& shot = {})
    {
        // The handler is registered before the click because the click opens "Point data" modally
        // and does not return until the dialog closes. The handler types the coordinates and
        // presses OK from inside that modal loop.
        whenModal([x, y, shot](QWidget* modal) {
            auto* dialog = qobject_cast<ui::PointDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            if (!shot.empty()) grab(dialog, shot);
            dialog->xEdit()->setText(QString::fromStdString(x));
            dialog->yEdit()->setText(QString::fromStdString(y));
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        // The click position only opens the dialog. The point's coordinates come from the typed x
        // and y; P[2] = (1, 1) in the first test shows this.
        click(QPoint(30, 30));
    }

    // A segment through "Segment data" from point a to point b; the tool is "connect points".
    void connectPoints(int a, int b, const std::string& radius, const std::string& division, const std::string& shot = {},
                       int type = 1)
    {
        // The first click picks point a and leaves the editor waiting for the second point. The
        // click on b then opens "Segment data", which the handler fills in. A type of 1 gives an
        // outline segment and 0 an inner border.
        click(pixelOfPoint(a));
        whenModal([radius, division, shot, type](QWidget* modal) {
            auto* dialog = qobject_cast<ui::SegmentDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            if (!shot.empty()) grab(dialog, shot);
            dialog->radiusEdit()->setText(QString::fromStdString(radius));
            dialog->divisionEdit()->setText(QString::fromStdString(division));
            dialog->typeList()->setCurrentIndex(type);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        click(pixelOfPoint(b));
    }

    // The unit square with outward arcs on its left and right sides, four divisions a
    // side, and a free point inside at (0.5, 0.3).
    void drawSquareWithArcs(bool shots = false)
    {
        // Points are created in the order 0 (0, 0), 1 (1, 0), 2 (1, 1), 3 (0, 1), 4 (0.5, 0.3), so
        // the tests can address them by index. The sides become S[0] bottom, S[1] right, S[2] top
        // and S[3] left. Both vertical sides get radius -1. The loop closes on the fourth side.
        clickTool(4);
        addPoint("0", "0", shots ? "pointdialog" : "");
        addPoint("1", "0");
        addPoint("1", "1");
        addPoint("0", "1");
        addPoint("0.5", "0.3");
        clickTool(6);
        connectPoints(0, 1, "0", "4", shots ? "segmentdialog" : "");
        connectPoints(1, 2, "-1", "4");
        connectPoints(2, 3, "0", "4");
        connectPoints(3, 0, "-1", "4");
        // Ends in select mode, which most tests expect as their starting tool.
        clickTool(3);
    }

    // Types `value` into the grid's row `key` and commits it with Enter.
    void editRow(const QString& key, const QString& value)
    {
        // Opens the line editor of the value column, selects its text so that typing replaces it,
        // and commits with Return. An empty value uses Backspace to clear the selection, because
        // typing an empty string sends no keys.
        ui::PropertyGrid* grid = editor_->grid();
        const int row = grid->rowOf(key);
        ASSERT_GE(row, 0) << key.toStdString();
        grid->setCurrentCell(row, 1);
        grid->editItem(grid->item(row, 1));
        auto* edit = grid->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        if (value.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, value);
        QTest::keyClick(edit, Qt::Key_Return);
        // Events are processed twice so that work queued while the first pass handles the commit
        // also runs before the test checks the result.
        processEvents();
        processEvents();
    }

    // Returns an empty string both when the key has no row and when its cell is blank.
    QString gridValue(const QString& key)
    {
        const int row = editor_->grid()->rowOf(key);
        return row < 0 ? QString() : editor_->grid()->item(row, 1)->text();
    }

    ui::DomainEditor* editor_ = nullptr;
};

TEST_F(DomainEditorTest, AUnitSquareWithArcsDrawnByMouseIsMeshedThroughTheDialog)
{
    openMeshPage();
    grab(&window(), "domain-empty");
    drawSquareWithArcs(true);

    // Five points, four sides. Tool 1 switches between the figure and the mesh and meshes on its
    // first switch.
    ASSERT_EQ(doc().P.size(), 5u);
    ASSERT_EQ(doc().S.size(), 4u);
    EXPECT_EQ(doc().P[2].x, 1.0);
    EXPECT_EQ(doc().P[2].y, 1.0);
    EXPECT_EQ(doc().S[1].radius, -1.0);
    EXPECT_EQ(doc().S[3].division, 4);
    ASSERT_EQ(doc().O.size(), 1u) << "closing the square makes its outline";
    EXPECT_EQ(doc().O[0].segs.size(), 4u);
    EXPECT_EQ(doc().O[0].region, 0);
    EXPECT_TRUE(doc().g.changed);
    EXPECT_EQ(window().statusPanel(0)->text(), QStringLiteral("Changed"));
    EXPECT_TRUE(sink.messages.empty());

    // The figure as painted: each arc as an arc primitive from its end points, every
    // point a disc.
    RecordingCanvas figure;
    editor().paintDrawing(figure);
    EXPECT_GE(figure.count(CanvasCall::Arc), 2u);
    EXPECT_EQ(figure.count(CanvasCall::Rectangle), 1u) << "the outline's label";
    grab(&window(), "domain-square");

    // The status bar follows the cursor in world coordinates.
    QTest::mouseMove(canvas(), pixelOf(0.5, 0.5));
    processEvents();
    // The expected text is computed from the pixel converted back to world coordinates, not from
    // 0.5 itself. Pixel rounding can move the shown value slightly off 0.5.
    EXPECT_EQ(window().statusPanel(1)->text().toStdString(),
              platform::format("%14.7f,%14.7f", workbench().state.co1.calcX(pixelOf(0.5, 0.5).x()),
                               workbench().state.co1.calcY(pixelOf(0.5, 0.5).y())));

    clickTool(1);  // switch grid/segment: meshes through "Generate mesh"
    // mesh_phase 2 marks a generated mesh. In the mesh view the select tool is hidden and the
    // property grid is disabled and emptied.
    ASSERT_EQ(doc().mesh_phase, 2);
    EXPECT_TRUE(workbench().state.meshView);
    EXPECT_TRUE(editor().toolButton(1)->isChecked());
    EXPECT_FALSE(editor().toolButton(3)->isVisible());
    ASSERT_GT(doc().CT.size(), 8u);
    EXPECT_EQ(window().statusPanel(2)->text().toStdString(),
              platform::format("%d Grids, %d Triangles", int(doc().GP.size()), int(doc().CT.size())));
    EXPECT_FALSE(editor().grid()->isEnabled());
    EXPECT_EQ(editor().grid()->rowCount(), 0);
    // The free point inside the square is a grid point of the mesh.
    bool freePointMeshed = false;
    // The exact comparison expects the mesher to keep the typed coordinates of the free point
    // unchanged.
    for (const RGridPoint& g : doc().GP) freePointMeshed |= g.x == 0.5 && g.y == 0.3;
    EXPECT_TRUE(freePointMeshed);

    RecordingCanvas mesh;
    editor().paintDrawing(mesh);
    // Each triangle is painted as one MoveTo and three LineTo calls. Every edge uses the kFuchsia
    // pen.
    EXPECT_EQ(mesh.count(CanvasCall::MoveTo), doc().CT.size());
    EXPECT_EQ(mesh.count(CanvasCall::LineTo), 3 * doc().CT.size());
    for (const CanvasCall& c : mesh.of(CanvasCall::LineTo)) ASSERT_EQ(c.pen, kFuchsia);
    grab(&window(), "domain-mesh");

    // Leaving the mesh view keeps mesh_phase at 2, re-enables the grid and clears the counts from
    // status panel 2.
    clickTool(1);  // back to the figure: the mesh stays
    EXPECT_FALSE(workbench().state.meshView);
    EXPECT_EQ(doc().mesh_phase, 2);
    EXPECT_TRUE(editor().grid()->isEnabled());
    EXPECT_TRUE(window().statusPanel(2)->text().isEmpty());
}

TEST_F(DomainEditorTest, AGridValueThatIsDroppedStaysTypedUntilThePageIsShownAnew)
{
    openMeshPage();
    drawSquareWithArcs();
    click(pixelOfPoint(4));  // the free point
    ASSERT_EQ(doc().selP, std::vector<int>{4});
    // The snapshot of the points and the undo depth let every case check that nothing changed and
    // that no undo record was pushed.
    const std::vector<RPoint> points = doc().P;
    const int undoDepth = workbench().state.figureUndo.figundodataend;

    struct Case {
        const char* key;
        const char* typed;
    };
    // "abc" and "1e" do not parse as numbers, and region is left blank. Each value is dropped
    // silently: the figure stays as it was, no message appears, and the cell keeps the typed text.
    const Case cases[] = {{"y", "abc"}, {"x", "1e"}, {"region", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        editRow(QString::fromLatin1(c.key), QString::fromLatin1(c.typed));
        EXPECT_EQ(gridValue(QString::fromLatin1(c.key)), QString::fromLatin1(c.typed));
        EXPECT_EQ(doc().P[4].x, points[4].x);
        EXPECT_EQ(doc().P[4].y, points[4].y);
        EXPECT_EQ(doc().P[4].region, points[4].region);
        EXPECT_EQ(workbench().state.figureUndo.figundodataend, undoDepth);
        EXPECT_TRUE(sink.messages.empty());
    }

    // Anything that shows the page anew shows the figure's values.
    click(pixelOfPoint(4));
    EXPECT_EQ(gridValue("y"), QStringLiteral("0.3"));
    EXPECT_EQ(gridValue("x"), QStringLiteral("0.5"));
    EXPECT_EQ(gridValue("region"), QStringLiteral("1"));
}

TEST_F(DomainEditorTest, ARefusedGridEditLeavesFigureMeshAndChangeLevel)
{
    openMeshPage();
    drawSquareWithArcs();
    // Two switches make the mesh and return to the figure, so a mesh exists while the figure is
    // edited.
    clickTool(1);
    clickTool(1);
    ASSERT_EQ(doc().mesh_phase, 2);
    doc().g.changeLevel = 0;  // as after a compile
    const std::vector<RPoint> points = doc().P;
    const size_t triangles = doc().CT.size();
    const int undoDepth = workbench().state.figureUndo.figundodataend;

    click(pixelOfPoint(4));  // the free point
    ASSERT_EQ(doc().selP, std::vector<int>{4});
    EXPECT_EQ(gridValue("x"), QStringLiteral("0.5"));
    EXPECT_EQ(gridValue("y"), QStringLiteral("0.3"));
    grab(&window(), "domain-point-selected");

    // The answer is queued before the edit because the question is asked while the edit is being
    // committed.
    sink.answers = {Answer::Yes};  // "You should remesh again, OK?"
    // y = 0 puts the free point on the bottom side, between (0, 0) and (1, 0). The edit is refused
    // after the question: the point, the mesh, changeLevel and the undo depth all stay as they
    // were.
    editRow("y", "0");             // onto the bottom side
    ASSERT_EQ(sink.messages, std::vector<std::string>{"The Point is on the Segment."});
    EXPECT_EQ(sink.questions, std::vector<std::string>{"You should remesh again, OK?"});
    EXPECT_EQ(doc().P[4].y, 0.3);
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(doc().P[i].x, points[i].x);
    EXPECT_EQ(doc().mesh_phase, 2);
    EXPECT_EQ(doc().CT.size(), triangles);
    EXPECT_EQ(doc().g.changeLevel, 0);
    EXPECT_EQ(workbench().state.figureUndo.figundodataend, undoDepth);
    EXPECT_EQ(gridValue("y"), QStringLiteral("0.3")) << "the grid shows the value the point has";

    // An accepted edit moves it and discards the mesh.
    sink.answers = {Answer::Yes};
    // The accepted move drops the mesh back to phase 1 and raises changeLevel from 0 to 1.
    editRow("y", "0.4");
    EXPECT_EQ(doc().P[4].y, 0.4);
    EXPECT_EQ(doc().mesh_phase, 1);
    EXPECT_EQ(doc().g.changeLevel, 1);
    // Undo (Ctrl+Z on the MESH page) brings it back.
    canvas()->setFocus();
    press(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(doc().P[4].y, 0.3);
}

TEST_F(DomainEditorTest, CancelLeavesTheFigureAndNoMesh)
{
    openMeshPage();
    drawSquareWithArcs();
    const std::vector<RPoint> points = doc().P;
    const std::vector<RSegment> segments = doc().S;
    ui::MeshDialog* dialog = editor().meshDialog();
    QString shownCaption;
    // Queued before the switch, so it runs first thing in the dialog's modal loop, before
    // the worker's end can arrive.
    QMetaObject::invokeMethod(
        qApp,
        [dialog, &shownCaption] {
            // Records the caption only if the mesh dialog is the active modal widget, so an empty
            // caption would show that the dialog was never modal.
            shownCaption = QApplication::activeModalWidget() == dialog ? dialog->windowTitle() : QString();
            grab(dialog, "meshdialog");
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible()) << "the dialog waits for its worker";
        },
        Qt::QueuedConnection);
    // Returns only after the dialog has closed. After the cancel, the view stays on the figure,
    // the switch stays up, no grid points or triangles remain, and mesh_phase stays at 1.
    clickTool(1);
    EXPECT_EQ(shownCaption, QStringLiteral("Generate mesh"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(doc().mesh_phase, 1);
    EXPECT_TRUE(doc().GP.empty());
    EXPECT_TRUE(doc().CT.empty());
    EXPECT_FALSE(workbench().state.meshView);
    EXPECT_FALSE(editor().toolButton(1)->isChecked());
    EXPECT_TRUE(editor().toolButton(3)->isVisible());
    ASSERT_EQ(doc().P.size(), points.size());
    ASSERT_EQ(doc().S.size(), segments.size());
    // The figure is compared field by field, including each point's segment list, to show that the
    // cancelled mesher left no trace in the points or segments.
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(doc().P[i].x, points[i].x);
        EXPECT_EQ(doc().P[i].y, points[i].y);
        EXPECT_EQ(doc().P[i].segs, points[i].segs);
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(doc().S[i].radius, segments[i].radius);
        EXPECT_EQ(doc().S[i].start, segments[i].start);
        EXPECT_EQ(doc().S[i].end, segments[i].end);
    }
}

// The switch on a figure past the range that meshes: the program's own message box, with
// the mesher's caption and qvs2dat's words, and the switch up again.
TEST_F(DomainEditorTest, AFigurePastTheRangeIsNamedInAMessageBox)
{
    openMeshPage();
    clickTool(4);
    // The square is 1 across, and its points reach 1e8 from the origin, 1e8 times its size. That
    // is past the 1e7 ratio named in the expected message.
    addPoint("1e8", "0");
    addPoint("100000001", "0");
    addPoint("100000001", "1");
    addPoint("1e8", "1");
    clickTool(6);
    // (p + 1) % 4 joins 0-1, 1-2, 2-3 and 3-0, closing the ring so that an outline exists.
    for (int p = 0; p < 4; ++p) connectPoints(p, (p + 1) % 4, "0", "10");
    clickTool(3);
    ASSERT_EQ(doc().O.size(), 1u);

    // A real message sink is swapped in so the program shows its own QMessageBox. The recording
    // sink is put back right after the switch, so later checks on sink see only their own
    // messages.
    ui::QtMessageSink boxes(&window());
    setMessageSink(&boxes);
    QString title, text;
    whenModal([&title, &text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        grab(box, "domain-range-box");
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    clickTool(1);
    setMessageSink(&sink);
    EXPECT_EQ(title.toStdString(), "Generate mesh");
    EXPECT_EQ(text.toStdString(),
              "The figure lies too far from the origin for its size to be meshed: its points reach 1e+08 from the "
              "origin, more than 1e+07 times its size (1 across). Move it within 1e+07 times its size of the origin.");
    EXPECT_FALSE(workbench().state.meshView);
    EXPECT_FALSE(editor().toolButton(1)->isChecked());
    EXPECT_EQ(doc().mesh_phase, 1);
    EXPECT_EQ(doc().selP, std::vector<int>{1}) << "the point that reaches farthest";
    grab(&window(), "domain-range-selected");
}

TEST_F(DomainEditorTest, RubberBandSelectsAndItsMovesRepaintOnlyStrips)
{
    openMeshPage();
    drawSquareWithArcs();
    click(QPoint(5, 5));  // empty space clears the selection
    ASSERT_TRUE(doc().selP.empty());
    // Waits for the canvas's first drawing and forces one more repaint, so the count taken next is
    // a settled baseline.
    processUntil([this] { return canvas()->drawings() > 0; });
    canvas()->repaint();
    const int drawings = canvas()->drawings();

    // A band around the bottom-left corner point only.
    const QPoint corner = pixelOfPoint(0);
    // The press at corner + (-20, 20) and ten moves of (4, -4) end at corner + (20, -20), a band
    // 40 pixels square centred on point 0. A repaint after each move lets the drawing count show
    // whether the figure was redrawn.
    QTest::mousePress(canvas(), Qt::LeftButton, {}, corner + QPoint(-20, 20));
    for (int k = 1; k <= 10; ++k) {
        QTest::mouseMove(canvas(), corner + QPoint(-20 + 4 * k, 20 - 4 * k));
        canvas()->repaint();
    }
    EXPECT_EQ(canvas()->drawings(), drawings) << "moves of the band only copy the drawing back";
    const CanvasOverlay band = editor().overlay();
    ASSERT_EQ(band.kind, CanvasOverlay::RubberBand);
    // The strips of the 40 x 40 band: its outline, three pixels wide, not its inside.
    const QRect box = ui::overlayRegion(band).boundingRect();
    // 40 pixels plus the 3-pixel width of the outline gives 43.
    EXPECT_EQ(box.width(), 43);
    long area = 0;
    for (const QRect& r : ui::overlayRegion(band)) area += long(r.width()) * r.height();
    // Four 3 x 43 strips overlap in four 3 x 3 corners: 516 - 36 = 480, the same as 43 x 43 minus
    // the inner 37 x 37.
    EXPECT_EQ(area, 4 * 3 * 43 - 4 * 9);
    grab(canvas(), "domain-rubberband");
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, corner + QPoint(20, -20));
    processEvents();
    EXPECT_EQ(doc().selP, std::vector<int>{0});
    EXPECT_TRUE(doc().selS.empty()) << "no handle lies inside";

    // A drag of 6 pixels is a click at the release position: here on empty space.
    drag(corner + QPoint(-30, 30), corner + QPoint(-24, 24));
    EXPECT_TRUE(doc().selP.empty());

    // Shift+click adds, Shift+click again removes.
    click(pixelOfPoint(1), Qt::LeftButton, Qt::ShiftModifier);
    click(pixelOfPoint(2), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(doc().selP, (std::vector<int>{1, 2}));
    click(pixelOfPoint(1), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(doc().selP, std::vector<int>{2});
}

TEST_F(DomainEditorTest, ConnectingWrongPointsAndTheRightButton)
{
    openMeshPage();
    drawSquareWithArcs();
    clickTool(6);
    EXPECT_EQ(canvas()->cursor().shape(), Qt::BitmapCursor) << "NEW_LINE";
    // Picking the first point switches to ConnectSecondMode, and the cursor motion draws a rubber
    // line from that point.
    click(pixelOfPoint(0));
    EXPECT_EQ(editor().editing().MeshMode, ConnectSecondMode);
    QTest::mouseMove(canvas(), pixelOf(0.5, 0.6));
    EXPECT_EQ(editor().overlay().kind, CanvasOverlay::RubberLine);
    grab(canvas(), "domain-rubberline");
    {
        // The rubber line shows teal, also where it crosses the white canvas.
        const QImage shot = canvas()->grab().toImage();
        const QPoint from = pixelOfPoint(0), to = pixelOf(0.5, 0.6);
        int teal = 0, other = 0;
        for (int k = 1; k < 20; ++k) {
            const QPoint p = from + (to - from) * k / 20;
            bool onLine = false;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) onLine |= shot.pixelColor(p + QPoint(dx, dy)) == QColor(0, 128, 128);
            ++(onLine ? teal : other);
        }
        EXPECT_EQ(other, 0) << teal << " of 19 points along the line are teal";
    }
    // Neither the first point itself nor point 1, which S[0] already joins to point 0, is accepted
    // as the second point. The editor keeps waiting in ConnectSecondMode.
    click(pixelOfPoint(0));  // the first point itself
    click(pixelOfPoint(1));  // already joined to it
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"wrong point!", "wrong point!"}));
    EXPECT_EQ(editor().editing().MeshMode, ConnectSecondMode);
    // The right button abandons the pending connection and removes the rubber line.
    click(pixelOf(0.5, 0.6), Qt::RightButton);
    EXPECT_EQ(editor().editing().MeshMode, ConnectFirstMode);
    EXPECT_EQ(editor().overlay().kind, CanvasOverlay::None);

    // An inner border from the free point to (0, 1); then the diagonal from (0, 0) to
    // (1, 1) would cross it: "Crossing!", nothing added, the inner border selected.
    click(pixelOfPoint(4));
    click(pixelOf(0.5, 0.6));  // nothing there: still waiting for the second point
    EXPECT_EQ(editor().editing().MeshMode, ConnectSecondMode);
    click(pixelOf(0.5, 0.6), Qt::RightButton);
    // Type 0 adds an inner border, S[4], from (0.5, 0.3) to (0, 1).
    connectPoints(4, 3, "0", "1", {}, 0);
    ASSERT_EQ(doc().S.size(), 5u);
    EXPECT_EQ(doc().S[4].type, 0);
    EXPECT_EQ(editor().editing().MeshMode, ConnectFirstMode);
    sink.messages.clear();
    // The diagonal y = x meets S[4] at t = 1/6, at about (0.417, 0.417), inside both segments. No
    // segment is added, and the crossed one is selected.
    connectPoints(0, 2, "0", "1", {}, 0);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Crossing!"});
    EXPECT_EQ(doc().S.size(), 5u);
    EXPECT_EQ(doc().selS, std::vector<int>{4});
    EXPECT_EQ(editor().editing().MeshMode, ConnectFirstMode);
}

// A screen reader works a tool button through its accessible action ("Toggle" for the
// buttons that stay down, "Press" for the others); each must do what a click does.
TEST_F(DomainEditorTest, ToolButtonsAccessibleActionsDoWhatTheirClicksDo)
{
    openMeshPage();
    drawSquareWithArcs();
    // Performs the button's first accessible action, after checking that it is Toggle for a
    // checkable button and Press otherwise.
    const auto act = [this](int number) {
        QWidget* button = editor().toolBar()->widgetForAction(editor().toolButton(number));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr);
        QAccessibleActionInterface* actions = face->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_FALSE(actions->actionNames().isEmpty());
        const QString first = actions->actionNames().first();
        EXPECT_EQ(first, editor().toolButton(number)->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                                                    : QAccessibleActionInterface::pressAction());
        actions->doAction(first);
        processEvents();
    };
    enum class Via { Click, Action };
    const struct {
        const char* name;
        Via via;
        int button;
        std::function<void()> before;
        int mode;
        bool meshView;
    } steps[] = {
        {"new point", Via::Action, 4, {}, NewPointMode, false},
        {"connect", Via::Action, 6, {}, ConnectFirstMode, false},
        {"connect again, by click, drops the first point", Via::Click, 6, [this] { click(pixelOfPoint(0)); },
         ConnectFirstMode, false},
        {"connect again drops the first point", Via::Action, 6, [this] { click(pixelOfPoint(0)); }, ConnectFirstMode,
         false},
        {"select", Via::Action, 3, {}, SelectMode, false},
        {"select again", Via::Action, 3, {}, SelectMode, false},
        {"mesh view", Via::Action, 1, {}, SelectMode, true},
        {"figure view", Via::Action, 1, {}, SelectMode, false},
    };
    // Each step runs its optional set-up, works the button by a click or by its action, and checks
    // the mode and the view. In the figure view exactly one of buttons 3, 4 and 6 must be down.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.before) step.before();
        if (step.via == Via::Click) clickTool(step.button);
        else act(step.button);
        EXPECT_EQ(editor().editing().MeshMode, step.mode);
        EXPECT_EQ(workbench().state.meshView, step.meshView);
        EXPECT_EQ(editor().toolButton(1)->isChecked(), step.meshView);
        if (!step.meshView) {
            // Maps the mode to its button: SelectMode to 3, NewPointMode to 4, and any other mode
            // to 6.
            const int down = step.mode == SelectMode ? 3 : step.mode == NewPointMode ? 4 : 6;
            for (const int n : {3, 4, 6}) EXPECT_EQ(editor().toolButton(n)->isChecked(), n == down) << n;
        }
    }
    EXPECT_EQ(doc().mesh_phase, 2) << "the mesh view's first show made the mesh";

    // "selection view" and "reset view" by their actions.
    const RCoord whole = workbench().state.co1;
    click(pixelOfPoint(0));
    click(pixelOfPoint(4), Qt::LeftButton, Qt::ShiftModifier);
    // With points 0 and 4 selected, action 7 zooms in (the scale grows) and action 8 restores the
    // scale of the whole figure.
    act(7);
    EXPECT_GT(workbench().state.co1.scale, whole.scale);
    act(8);
    EXPECT_EQ(workbench().state.co1.scale, whole.scale);
}

TEST_F(DomainEditorTest, SelectionViewZoomsAndResetViewRestores)
{
    openMeshPage();
    drawSquareWithArcs();
    const RCoord whole = workbench().state.co1;
    click(pixelOfPoint(0));
    // A single selected point is not enough for the selection view, so the scale stays the same.
    clickTool(7);  // one point selected: nothing happens
    EXPECT_EQ(workbench().state.co1.scale, whole.scale);
    click(pixelOfPoint(4), Qt::LeftButton, Qt::ShiftModifier);
    clickTool(7);
    EXPECT_GT(workbench().state.co1.scale, whole.scale);
    // Point 2, not selected, is marked excluded while zoomed, so only the two selected points are
    // painted as pies. The reset clears the mark.
    EXPECT_EQ(doc().P[2].excluded, 1);
    RecordingCanvas zoomed;
    editor().paintDrawing(zoomed);
    EXPECT_EQ(zoomed.count(CanvasCall::Pie), 2u) << "only the two selected points show";
    grab(&window(), "domain-selectionview");
    clickTool(8);
    EXPECT_EQ(workbench().state.co1.scale, whole.scale);
    EXPECT_EQ(doc().P[2].excluded, 0);
}

TEST_F(DomainEditorTest, DeleteAndSelectAllOnTheMeshPage)
{
    openMeshPage();
    drawSquareWithArcs();
    click(pixelOfPoint(4));
    canvas()->setFocus();
    // Del removes the selected free point 4 and leaves the square.
    press(QKeySequence("Del"));
    EXPECT_EQ(doc().P.size(), 4u);
    press(QKeySequence("Ctrl+A"));
    EXPECT_EQ(doc().selP.size(), 4u);
    EXPECT_EQ(doc().selS.size(), 4u);
    EXPECT_EQ(doc().selO.size(), 1u);
    // With several items selected, the grid shows a value only where all of them agree: every
    // division is 4, while the radii are 0 and -1.
    EXPECT_EQ(gridValue("division"), QStringLiteral("4"));
    EXPECT_EQ(gridValue("radius"), QString()) << "the radii differ";
    EXPECT_EQ(gridValue("type"), QStringLiteral("Outline"));
    EXPECT_NE(editor().grid()->item(editor().grid()->rowOf("x"), 1)->flags() & Qt::ItemIsEditable, Qt::ItemIsEditable)
        << "the corners end outline segments";
    grab(&window(), "domain-all-selected");
    // Deleting everything also removes the outline. Ctrl+Z restores four points and the outline,
    // and Ctrl+B redoes the deletion.
    press(QKeySequence("Del"));
    EXPECT_TRUE(doc().P.empty());
    EXPECT_TRUE(doc().S.empty());
    EXPECT_TRUE(doc().O.empty());
    press(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(doc().P.size(), 4u);
    EXPECT_EQ(doc().O.size(), 1u);
    press(QKeySequence("Ctrl+B"));  // Redo
    EXPECT_TRUE(doc().P.empty());
}

TEST_F(DomainEditorTest, GridTypesOnlyWhatItTakesAndPicksTheType)
{
    openMeshPage();
    drawSquareWithArcs();
    // (0.5, 1.0) is the handle at the middle of the top side, S[2].
    click(pixelOf(0.5, 1.0));  // the handle of the top side
    ASSERT_EQ(doc().selS, std::vector<int>{2});
    // The cell receives "05", and the stored bias is 0.999, not 5.
    editRow("bias", "0,5 ");  // comma and blank never reach the cell: "05"
    EXPECT_EQ(doc().S[2].bias, 0.999);
    editRow("label", "Top");
    EXPECT_EQ(doc().S[2].tag, "Top");

    ui::PropertyGrid* grid = editor().grid();
    const int row = grid->rowOf("type");
    grid->setCurrentCell(row, 1);
    grid->editItem(grid->item(row, 1));
    auto* list = grid->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    grab(&window(), "domain-grid-picklist");
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand, as a
    // user's pick would emit it. Index 0 is InnerBorder.
    list->setCurrentIndex(0);
    emit list->activated(0);
    processEvents();
    processEvents();
    EXPECT_EQ(doc().S[2].type, 0);
    EXPECT_EQ(gridValue("type"), QStringLiteral("InnerBorder"));
}

TEST_F(DomainEditorTest, TheGridShowsItsKeysAndWholeValuesWhereverTheUserClicks)
{
    openMeshPage();
    drawSquareWithArcs();
    click(pixelOf(0.5, 1.0));  // the top side: every segment row, "type" among them
    ui::PropertyGrid* grid = editor().grid();
    ASSERT_GE(grid->rowOf("type"), 0);
    const int row = grid->rowOf("type");
    // Clicks the centre of the type row's value cell in the viewport, as a user would, before the
    // column widths are checked.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    processEvents();
    processEvents();
    grab(&window(), "domain-grid-values");
    const int keyWidth = grid->columnWidth(0);
    const int valueWidth = grid->columnWidth(1);
    EXPECT_EQ(grid->columnViewportPosition(0), 0) << "the key column stays in sight";
    EXPECT_LE(keyWidth + valueWidth, grid->viewport()->width());
    const QFontMetrics metrics(grid->font());
    EXPECT_GE(keyWidth, metrics.horizontalAdvance(QStringLiteral("division")));
    // The value column needs the width of "InnerBorder", the longest type name, plus at least 6
    // pixels to show it whole.
    EXPECT_GT(valueWidth, metrics.horizontalAdvance(QStringLiteral("InnerBorder")) + 6) << "the longest pick shows whole";
}

TEST_F(DomainEditorTest, AProblemWithoutSpaceShowsNoCare)
{
    // PARMX and PARMY are both 0, a problem in neither x nor y. The mesh panel is disabled, and
    // the canvas shows a grey banner instead of a figure.
    openMeshPage(0, 0);
    EXPECT_FALSE(window().meshPanel()->isEnabled());
    processUntil([this] { return canvas()->drawings() > 0; });
    grab(&window(), "domain-nocare");
    const QImage shot = canvas()->grab().toImage();
    bool grey = false;
    // Scans the middle row of pixels for the banner's grey, (192, 192, 192), and stops at the
    // first match.
    for (int x = 0; x < shot.width() && !grey; ++x) grey = shot.pixelColor(x, shot.height() / 2) == QColor(192, 192, 192);
    EXPECT_TRUE(grey) << "the banner crosses the middle of the canvas";
}

}  // namespace

}  // namespace quav::testing
