// The copy/move and find region dialogs on their own: what they show for the problem's
// coordinates, the mirror line kept upright while typed, OK performing on the figure or
// staying open, the find fields kept between openings.
#include "tests/ui/uitestkit.h"

#include "document/loadsave.h"
#include "geometry/figurecheck.h"
#include "tests/geometry/figure_support.h"
#include "tests/support/figure.h"
#include "tests/ui/domaindrawing.h"
#include "ui/dialogs/findregiondialog.h"
#include "ui/dialogs/transformdialog.h"
#include "ui/qtmessagesink.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace quav::testing {
namespace {

// Runs dialogs straight on its own workbench and scripted sink, without a main window; each test
// builds the document it needs.
class FigureDialogs : public ::testing::Test {
protected:
    // Called first, so that a QApplication exists before any dialog widget is constructed by the
    // test bodies.
    FigureDialogs() { ensureApplication(); }

    // A workbench holding the segment (0, 0)-(0.5, 0) of a two-dimensional problem, selected.
    void segmentSelected()
    {
        FigureBuilder b;
        const int a = b.point(0, 0);
        const int e = b.point(0.5, 0);
        b.segment(a, e);
        wb.doc = b.finish();
        // The selection is set twice, in the segment's own flag and in the selS index list; the
        // copy in CopyOkPerforms reads the selected segment from this state.
        wb.doc.S[0].selected = 1;
        wb.doc.selS = {0};
        wb.state.co1 = RCoord(400, 300);
    }

    ScriptedSink sink;
    Workbench wb;
};

// Prepared for a problem with only PARMX set, the dialog must disable the y fields, copy the typed
// mirror x into the line's other end so it stays vertical, and offer no rotation.
TEST_F(FigureDialogs, TheTransformDialogShowsThePagesAndKeepsTheMirrorLineOfALineProblemUpright)
{
    ui::TransformDialog d;
    RControlData line;
    line.PARMX = 1;
    d.prepare(line, TransformOperation::Copy);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Copy"));
    ASSERT_EQ(d.pages()->count(), 3);
    EXPECT_EQ(d.pages()->tabText(0), QStringLiteral("Pararell"));
    EXPECT_EQ(d.pages()->tabText(2), QStringLiteral("Rotate"));
    EXPECT_EQ(d.edit(ShiftX)->accessibleName(), QStringLiteral("x-direction :"));
    // A line problem has no y direction, so the shift in y cannot be edited.
    EXPECT_FALSE(d.edit(ShiftY)->isEnabled());
    grab(&d, "transformdialog-copy");
    d.pages()->setCurrentIndex(1);
    d.edit(MirrorXStart)->setFocus();
    d.edit(MirrorXStart)->selectAll();
    QTest::keyClicks(d.edit(MirrorXStart), QStringLiteral("2.5"));
    // Typing 2.5 into the mirror start's x also fills the end's x with 2.5, so start and end share
    // x and the mirror line stays upright.
    EXPECT_EQ(d.edit(MirrorXEnd)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(d.edit(MirrorYEnd)->text(), QStringLiteral("1"));
    grab(&d, "transformdialog-mirror-line");
    d.pages()->setCurrentIndex(2);
    EXPECT_EQ(d.edit(RotateAngle)->text(), QStringLiteral("Not Available"));
    EXPECT_FALSE(d.edit(RotateAngle)->isEnabled());
    grab(&d, "transformdialog-rotate-line");

    // The same dialog prepared again, now for a plane problem and a Move, must return to the first
    // page and enable ShiftY; a Move has no repeat count, so that box is hidden.
    RControlData plane;
    plane.PARMX = plane.PARMY = 1;
    d.prepare(plane, TransformOperation::Move);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Move"));
    EXPECT_EQ(d.pages()->currentIndex(), 0);
    EXPECT_TRUE(d.edit(ShiftY)->isEnabled());
    EXPECT_FALSE(d.edit(ShiftRepeat)->isVisible());
    EXPECT_EQ(d.edit(MirrorXStart)->text(), QStringLiteral("0"));  // reset at every opening
    grab(&d, "transformdialog-move");
    d.hide();
}

TEST_F(FigureDialogs, CopyOkPerformsOnTheFigureAndAnInvalidValueKeepsTheDialogOpen)
{
    segmentSelected();
    ui::TransformDialog d;
    // Stay is the starting value; the call to ask must turn it into Done.
    TransformOutcome outcome = TransformOutcome::Stay;
    // The handler runs once ask shows the dialog modally; everything about the dialog is checked
    // inside it, because ask blocks until the dialog closes.
    whenModal([this](QWidget* modal) {
        auto* t = qobject_cast<ui::TransformDialog*>(modal);
        ASSERT_NE(t, nullptr);
        // A word in a number field: OK must show the invalid value message through the sink and
        // leave the dialog open.
        t->edit(ShiftX)->setText(QStringLiteral("one"));
        QTest::mouseClick(t->okButton(), Qt::LeftButton);
        EXPECT_TRUE(t->isVisible());
        EXPECT_EQ(sink.messages, std::vector<std::string>{kInvalidValueMessage});
        // Shift 1 in x, repeated twice: the segment (0, 0)-(0.5, 0) gains copies at x + 1 and x +
        // 2, so three segments in all, and the last point lands at 0.5 + 2 = 2.5.
        t->edit(ShiftX)->setText(QStringLiteral("1"));
        t->edit(ShiftRepeat)->setText(QStringLiteral("2"));
        QTest::mouseClick(t->okButton(), Qt::LeftButton);
        EXPECT_FALSE(t->isVisible());
    });
    outcome = d.ask(wb, TransformOperation::Copy);
    EXPECT_EQ(outcome, TransformOutcome::Done);
    EXPECT_EQ(wb.doc.S.size(), 3u);
    EXPECT_EQ(wb.doc.P.back().x, 2.5);
    EXPECT_TRUE(wb.doc.g.changed);
    EXPECT_TRUE(wb.state.figureUndo.canUndo());
}

TEST_F(FigureDialogs, FindRegionKeepsItsFieldsAndStaysOpenOnAnUnreadableBound)
{
    Document& doc = wb.doc;
    // Three points at x = 1, 2, 3, passing r as the last argument too; P[2] starts selected so the
    // search can be checked against an existing selection.
    for (const int r : {1, 2, 3}) addPoint(doc, r, 0, r);
    doc.P[2].selected = 1;
    ui::FindRegionDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Find region"));
    EXPECT_TRUE(d.resetButton()->isChecked());
    whenModal([](QWidget* modal) {
        auto* f = qobject_cast<ui::FindRegionDialog*>(modal);
        ASSERT_NE(f, nullptr);
        // With Or chosen, the points found are added to the selection: the bound "x" cannot be
        // read and keeps the dialog open, then " 1 " with spaces is accepted, so P[0] is selected,
        // P[1] is not, and P[2] stays selected.
        f->orButton()->setChecked(true);
        f->lowerBox()->setText(QStringLiteral("x"));
        f->upperBox()->setText(QStringLiteral("1"));
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        f->lowerBox()->setText(QStringLiteral(" 1 "));
        grab(f, "findregiondialog");
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(d.ask(doc, false));
    EXPECT_EQ(doc.P[0].selected, 1);
    EXPECT_EQ(doc.P[1].selected, 0);
    EXPECT_EQ(doc.P[2].selected, 1);
    EXPECT_TRUE(sink.messages.empty());

    // The second opening must show the Or choice and the lower bound typed before, with focus in
    // the lower box; And is then chosen and the dialog cancelled.
    whenModal([](QWidget* modal) {
        auto* f = qobject_cast<ui::FindRegionDialog*>(modal);
        ASSERT_NE(f, nullptr);
        QApplication::setActiveWindow(f);  // no window manager activates it
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        EXPECT_TRUE(f->orButton()->isChecked());
        EXPECT_EQ(f->lowerBox()->text(), QStringLiteral(" 1 "));
        EXPECT_TRUE(f->lowerBox()->hasFocus());
        f->andButton()->setChecked(true);
        QTest::mouseClick(f->cancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(d.ask(doc, false));
    EXPECT_EQ(doc.P[2].selected, 1);  // Cancel changes no selection
    // Even after Cancel the dialog keeps the And choice made while it was open, as read back
    // through fields().
    EXPECT_EQ(d.fields().combine, RegionCombine::And);
}

}  // namespace
}  // namespace quav::testing

namespace quav::testing {
namespace {

class FigureCommands : public UiTest {
protected:
    // What copyTurned gathered: each box's text in order, the accessible name of the label showing
    // that text, and whether the Copy dialog closed after OK.
    struct Boxes {
        std::vector<std::string> shown, heard;
        bool closed = false;
    };
    // What OK of the Copy dialog shows when it turns the selection about (x, y) by `angle`
    // degrees `repeat` times, with the program's own boxes: their texts in order, what a
    // screen reader reads of each (its label's own text, count and all), and whether the
    // dialog closed. Each box is pictured as `shots`-1, -2, ... and answered with OK.
    Boxes copyTurned(const QString& x, const QString& y, const QString& angle, const QString& repeat,
                     const std::string& shots)
    {
        Boxes boxes;
        // Swaps the scripted sink for the program's own message boxes, so real QMessageBox windows
        // appear; the scripted sink is put back before returning.
        ui::QtMessageSink qtBoxes(&window());
        setMessageSink(&qtBoxes);
        // The boxes are modal and block inside the Copy command, so a 5 ms timer polls for them
        // and answers each one.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&boxes, &shots] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks that find no visible box, or find the Copy dialog itself, change nothing.
            if (box == nullptr || !box->isVisible()) return;
            boxes.shown.push_back(box->text().toStdString());
            // Only the label whose text equals the box's text is read, giving the name a screen
            // reader would announce for the message.
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text() == box->text())
                    boxes.heard.push_back(
                        QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name).toStdString());
            grab(box, shots + "-" + std::to_string(boxes.shown.size()));
            box->accept();
        });
        whenModal([&](QWidget* modal) {
            auto* t = qobject_cast<ui::TransformDialog*>(modal);
            ASSERT_NE(t, nullptr);
            t->pages()->setCurrentIndex(int(TransformPage::Rotate));
            t->edit(RotateXCenter)->setText(x);
            t->edit(RotateYCenter)->setText(y);
            t->edit(RotateAngle)->setText(angle);
            t->edit(RotateRepeat)->setText(repeat);
            QTest::mouseClick(t->okButton(), Qt::LeftButton);
            // If OK left the dialog open, it is rejected so that the Copy command can return and
            // the test goes on.
            boxes.closed = !t->isVisible();
            if (!boxes.closed) t->reject();
        });
        // The timer runs only while the Copy command is executing, so it can act on nothing else.
        answer.start();
        EXPECT_TRUE(window().commands().run("Copy1"));
        answer.stop();
        setMessageSink(&sink);
        return boxes;
    }
};

// The Edit and Search menus must offer Copy, Move and Find for a selected point, each opening its
// dialog, and a Move done through its dialog must change the point and mark the document changed.
TEST_F(FigureCommands, TheMeshPageOpensCopyMoveAndFindRegionFromItsMenus)
{
    ASSERT_TRUE(start(std::nullopt));
    Document& doc = workbench().doc;
    doc.g.PARMX = doc.g.PARMY = 1;
    addPoint(doc, 0, 0);
    addPoint(doc, 1, 0, 3);
    window().selectPage(Page::Mesh);
    doc.P[1].selected = 1;
    doc.selP = {1};
    std::vector<QString> captions;
    const auto captionThenCancel = [&captions](QWidget* modal) {
        captions.push_back(modal->windowTitle());
        static_cast<QDialog*>(modal)->reject();
    };
    // updateMenu sets each action's text and enabled state from the selection; without it the
    // checks below would read a stale state.
    for (const char* menu : {"Edit1", "Search1"}) window().updateMenu(menu);
    EXPECT_EQ(window().action("Copy1")->text(), QStringLiteral("Copy ..."));
    EXPECT_TRUE(window().action("Move1")->isEnabled());
    EXPECT_TRUE(window().action("Find1")->isEnabled());
    // A new handler is registered before each command, since each opens its own modal dialog; each
    // handler records the title and cancels.
    for (const char* command : {"Copy1", "Move1", "Find1"}) {
        whenModal(captionThenCancel);
        EXPECT_TRUE(window().commands().run(command)) << command;
    }
    EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("Copy"), QStringLiteral("Move"),
                                              QStringLiteral("Find region")}));

    whenModal([](QWidget* modal) {
        auto* t = qobject_cast<ui::TransformDialog*>(modal);
        ASSERT_NE(t, nullptr);
        t->edit(ShiftY)->setText(QStringLiteral("2"));
        QTest::mouseClick(t->okButton(), Qt::LeftButton);
    });
    // Moves the selected point P[1] from y = 0 by 2, to y = 2.
    EXPECT_TRUE(window().commands().run("Move1"));
    EXPECT_EQ(doc.P[1].y, 2);
    EXPECT_EQ(window().statusPanel(0)->text(), QStringLiteral("Changed"));
}

}  // namespace
}  // namespace quav::testing

namespace quav::testing {
namespace {

// A segment drawn with the canvas tools and a region on its second point is then copied, moved and
// searched by region, all through keys, menus and the canvas.
TEST_F(FigureCommands, ASegmentDrawnOnTheCanvasIsCopiedMovedAndFoundByRegion)
{
    ASSERT_TRUE(start(std::nullopt));
    window().resize(760, 520);
    workbench().doc.g.PARMX = workbench().doc.g.PARMY = 1;
    window().selectPage(Page::Mesh);
    processEvents();
    DomainDrawing draw(window());
    ASSERT_TRUE(draw.ready());
    Document& doc = draw.doc();
    draw.clickTool(4);
    draw.addPoint("0", "0");
    draw.addPoint("0.5", "0", "2");
    draw.clickTool(6);
    draw.connectPoints(0, 1, "1");
    draw.clickTool(3);
    ASSERT_EQ(doc.S.size(), 1u);

    // The segment is picked at its middle, (0.25, 0), between its ends at x = 0 and x = 0.5.
    draw.click(draw.pixelOf(0.25, 0));  // the segment's handle
    ASSERT_EQ(doc.selS, std::vector<int>{0});
    whenModal([](QWidget* modal) {
        auto* t = qobject_cast<ui::TransformDialog*>(modal);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->windowTitle(), QStringLiteral("Copy"));
        t->edit(ShiftX)->setText(QStringLiteral("1"));
        t->edit(ShiftRepeat)->setText(QStringLiteral("3"));
        QTest::mouseClick(t->okButton(), Qt::LeftButton);
    });
    // Shift 1 repeated 3 times adds three segments with two points each, so P[7] is the third copy
    // of (0.5, 0): x = 0.5 + 3 = 3.5, keeping region 2.
    press(QKeySequence("Ctrl+C"));
    ASSERT_EQ(doc.S.size(), 4u);
    EXPECT_EQ(doc.P[7].x, 3.5);
    EXPECT_EQ(doc.P[7].region, 2);
    grab(&window(), "figure-copied");

    // Clicking point 0 selects it in place of the segment, so Move acts on that point alone.
    draw.click(draw.pixelOfPoint(0));
    window().updateMenu("Edit1");
    ASSERT_TRUE(window().action("Move1")->isEnabled());
    whenModal([](QWidget* modal) {
        auto* t = qobject_cast<ui::TransformDialog*>(modal);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->windowTitle(), QStringLiteral("Move"));
        t->edit(ShiftY)->setText(QStringLiteral("0.5"));
        QTest::mouseClick(t->okButton(), Qt::LeftButton);
    });
    // Move is triggered through its action, and processEvents lets the dialog run before the
    // results are read.
    window().action("Move1")->trigger();
    processEvents();
    EXPECT_EQ(doc.P[0].y, 0.5);
    // With P[0] at y = 0.5 and P[1] at y = 0, the segment's handle lies midway, at hy = 0.25.
    EXPECT_DOUBLE_EQ(doc.S[0].hy, 0.25);

    whenModal([](QWidget* modal) {
        auto* f = qobject_cast<ui::FindRegionDialog*>(modal);
        ASSERT_NE(f, nullptr);
        f->lowerBox()->setText(QStringLiteral("2"));
        f->upperBox()->setText(QStringLiteral("2"));
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    });
    press(QKeySequence("Ctrl+F"));
    // Only the odd points carry region 2: point 1 and its three copies 3, 5 and 7. Points found
    // replace the selection, so no segment stays selected.
    EXPECT_EQ(doc.selP, (std::vector<int>{1, 3, 5, 7}));  // the points of region 2, drawn selected
    EXPECT_TRUE(doc.selS.empty());
    grab(&window(), "figure-found");
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace quav::testing

namespace quav::testing {
namespace {

// A copy of as many copies as the figure holds runs on a worker: after a moment its
// progress window shows, the main window goes on repainting, and Cancel ends the copy
// with the figure as it was, no undo step and the Copy dialog still open with its input.
TEST_F(FigureCommands, ALongCopyRunsWhileTheWindowRepaintsAndCancelLeavesTheFigure)
{
    ASSERT_TRUE(start(std::nullopt));
    Document& doc = workbench().doc;
    const Document figure = selectedSquareSegmentAndPoint();
    doc.g.PARMX = doc.g.PARMY = 1;
    doc.P = figure.P;
    doc.S = figure.S;
    doc.O = figure.O;
    doc.nGroup = figure.nGroup;
    window().selectPage(Page::Mesh);
    window().updateMenu("Edit1");
    ASSERT_EQ(doc.selO, std::vector<int>{0});
    ASSERT_TRUE(window().action("Copy1")->isEnabled());

    // Counts the window's paint events, proving the main window repaints while the copy runs.
    PaintCounter painted(&window());
    bool asked = false, seen = false, stayed = false;
    QString shown;
    QTimer watch;
    watch.setInterval(5);
    // Once the progress window is seen, the paint count is reset and a repaint requested; Cancel
    // is clicked only at a later tick that has found a paint, so the click proves the window
    // painted during the copy.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* progress = QApplication::activeModalWidget();
        // seen stops the handler after the one Cancel.
        if (seen || progress == nullptr || progress->objectName() != "CopyProgress") return;
        if (!asked) {
            painted.paints = 0;
            window().update();
            asked = true;
            return;
        }
        if (painted.paints == 0) return;
        seen = true;
        shown = progress->findChild<QLabel*>("Label1")->text();
        grab(progress, "copy-progress");
        progress->findChild<QPushButton*>("Button1")->click();
    });
    whenModal([&stayed](QWidget* modal) {
        auto* t = qobject_cast<ui::TransformDialog*>(modal);
        ASSERT_NE(t, nullptr);
        t->edit(ShiftX)->setText(QStringLiteral("2"));
        // 7 + 7 x 285713 points: all a figure may hold.
        t->edit(ShiftRepeat)->setText(QStringLiteral("285713"));
        QTest::mouseClick(t->okButton(), Qt::LeftButton);
        // True only if the Copy dialog stays open after the cancelled copy and still shows the
        // repeat count typed.
        stayed = t->isVisible() && t->edit(ShiftRepeat)->text() == QStringLiteral("285713");
        // Rejecting the still open dialog lets the Copy command return.
        t->reject();
    });
    watch.start();
    EXPECT_TRUE(window().commands().run("Copy1"));
    watch.stop();
    EXPECT_TRUE(seen) << "the window did not go on while the copies were made";
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Copy "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" of 285713"))) << shown.toStdString();
    EXPECT_TRUE(stayed);
    // The cancelled copy must leave the figure, the undo history and the changed flag as they
    // were.
    EXPECT_TRUE(sameFigure(doc, figure));
    EXPECT_FALSE(workbench().state.figureUndo.canUndo());
    EXPECT_FALSE(doc.g.changed);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace quav::testing

namespace quav::testing {
namespace {

// OK on a copy whose every copy the figure refuses, the example's bottom side turned 30
// times about its middle, with the program's own boxes: one box a kind of message, not
// one a copy, and the copies' end points left behind.
TEST_F(FigureCommands, ACopyRefusedThirtyTimesShowsOneBoxAKindOfMessage)
{
    const std::string example = home.file("poisson2d.QVS");
    std::filesystem::copy_file(std::filesystem::path(QUAV_SOURCE_DIR) / "examples/poisson2d.QVS", example);
    ASSERT_TRUE(start(example));
    Document& doc = workbench().doc;
    // Selects each segment whose both ends lie on y = 0; bottom keeps the index of the last one,
    // which must be the only one.
    int bottom = -1;
    for (size_t s = 0; s < doc.S.size(); ++s) {
        const bool low = doc.P[size_t(doc.S[s].start)].y == 0 && doc.P[size_t(doc.S[s].end)].y == 0;
        doc.S[s].selected = low;
        if (low) bottom = int(s);
    }
    // Points and outlines are unselected so the copy acts on the bottom segment alone.
    for (RPoint& p : doc.P) p.selected = 0;
    for (ROutline& o : doc.O) o.selected = 0;
    window().selectPage(Page::Mesh);
    processEvents();
    window().updateMenu("Edit1");
    ASSERT_EQ(doc.selS, std::vector<int>{bottom});
    ASSERT_TRUE(doc.selO.empty());
    const size_t points = doc.P.size();
    const size_t segments = doc.S.size();

    // The bottom side turned by 1 degree about (0.5, 0), thirty times.
    const Boxes boxes = copyTurned("0.5", "0", "1", "30", "copy-refused");
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Crossing! (30 copies were not made.)", kNotAllCopiedMessage}));
    EXPECT_EQ(boxes.heard, boxes.shown);
    EXPECT_TRUE(boxes.closed);
    // Each of the 30 refused copies still leaves its two end points: 30 x 2 = 60 more points, and
    // no more segments.
    EXPECT_EQ(doc.P.size(), points + 60);
    EXPECT_EQ(doc.S.size(), segments);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace quav::testing

namespace quav::testing {
namespace {

// The unit square turned 110 times by 1e308 degrees about its middle, right after start-up,
// through the dialog and the program's own boxes: a turn of 296 degrees a copy, whose first
// 44 copies cross the square and whose later ones fall on it or on them. Two boxes with
// their counts, none asking for support; every point a number, and the document saved
// loads again.
TEST_F(FigureCommands, ACopyTurnedBy1e308DegreesIsSavedAndLoadsAgain)
{
    const std::string path = home.file("square.QVS");
    {
        FigureBuilder b;
        const int corners[4] = {b.point(0, 0), b.point(1, 0), b.point(1, 1), b.point(0, 1)};
        for (int i = 0; i < 4; ++i) {
            b.segment(corners[i], corners[(i + 1) % 4]);
            NewConnection(b.doc(), corners[i], corners[(i + 1) % 4], 1);
        }
        Document square;
        gReset(square);
        square.g.PARMX = square.g.PARMY = 1;
        square.P = b.doc().P;
        square.S = b.doc().S;
        square.O = b.doc().O;
        square.nGroup = b.doc().nGroup;
        ASSERT_EQ(savefile(square, home.folder().dir(), "square.QVS"), SaveOk);
    }
    ASSERT_TRUE(start(path));
    Document& doc = workbench().doc;
    EXPECT_DOUBLE_EQ(doc.GridEpsilon, 1e-8) << "the square's tolerance from the start";
    window().selectPage(Page::Mesh);
    processEvents();
    // Ctrl+A selects the whole figure, which must show up as its one outline.
    press(QKeySequence("Ctrl+A"));
    window().updateMenu("Edit1");
    ASSERT_EQ(doc.selO, std::vector<int>{0});

    const Boxes boxes = copyTurned("0.5", "0.5", "1e308", "110", "far-turn");
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Crossing! (176 copies were not made.)", kNotAllCopiedMessage}));
    EXPECT_EQ(boxes.heard, boxes.shown);
    EXPECT_TRUE(boxes.closed);
    // Each of the 44 copies made leaves its four corner points, while no segment is added.
    EXPECT_EQ(doc.P.size(), 4u + 44 * 4);
    EXPECT_EQ(doc.S.size(), 4u);
    EXPECT_EQ(figureFault(doc), "");

    // The document is saved over the file and loaded into a separate Document, which must hold the
    // same points.
    EXPECT_TRUE(window().commands().run("Save1"));
    Document loaded;
    EXPECT_EQ(loadfile(loaded, home.folder().dir(), "square.QVS"), LoadOk);
    EXPECT_EQ(loaded.P.size(), 4u + 44 * 4);
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace quav::testing
