// The Run menu's problem dialogs in the window: symbols typed and dragged, control data
// refused and stored, input sets stepped through and typed, each opened by its command.
#include "tests/ui/problemsteps.h"
#include "tests/support/figure.h"

#include "ui/dialogs/controldatadialog.h"
#include "ui/dialogs/inputdatadialog.h"
#include "ui/dialogs/findregiondialog.h"
#include "ui/dialogs/symboldialog.h"
#include "ui/dialogs/transformdialog.h"
#include "ui/dialogs/valuegrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace quav::testing {
namespace {

using ProblemDialogs = UiTest;
using Names = std::vector<std::string>;

// Types the text as key presses rather than setting it, so the box's own key handling runs; this
// is how the blank in "u v" is dropped at 596 and how Return reaches the dialog at 599.
void typeName(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

// The pointer position of row `row` of `list`, in the coordinates of `from`'s viewport.
QPoint rowPoint(const QListWidget* list, int row, const QListWidget* from, int dy = 0)
{
    // The item's rectangle in `list`'s viewport coordinates; `dy` later shifts its centre down or
    // up by that many pixels.
    QRect r = list->visualItemRect(list->item(row));
    if (row >= list->count()) r = QRect(0, list->count() * 16, 10, 16);
    const QPoint global = list->viewport()->mapToGlobal(r.center() + QPoint(0, dy));
    return from->viewport()->mapFromGlobal(global);
}

// One run through the symbol dialog. It types names and adds them with Enter and with Add, and
// checks that "K" is refused while "k" is already an input. It drags one name into another list
// and drops another on the background, then stores the result with OK.
TEST_F(ProblemDialogs, SymbolsAreAddedAndDraggedAndOkStoresThemAtLevelTwo)
{
    ASSERT_TRUE(start(std::nullopt));
    // The lambda works on the dialog that the DefineSymbol1 command opens. What the document holds
    // is checked only after the dialog has closed.
    runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [this](ui::SymbolDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Symbol definition : Untitled"));
        // Add starts disabled while every name box is empty. It turns on once box 0 holds "uv".
        EXPECT_FALSE(d.addButton()->isEnabled());
        typeName(d.nameBox(0), QStringLiteral("u v"));  // the blank is swallowed
        EXPECT_EQ(d.nameBox(0)->text(), QStringLiteral("uv"));
        EXPECT_TRUE(d.addButton()->isEnabled());
        QTest::keyClick(d.nameBox(0), Qt::Key_Return);  // Enter adds
        EXPECT_EQ(d.list(0)->count(), 1);
        EXPECT_EQ(d.countLabel(0)->text(), QStringLiteral("1"));
        for (const char* name : {"k", "q", "s"}) {
            typeName(d.nameBox(2), QString::fromLatin1(name));
            QTest::mouseClick(d.addButton(), Qt::LeftButton);
        }
        // "K" differs from the input "k" only in case and is refused. List 1 stays empty and the
        // box keeps the text so it can be corrected.
        typeName(d.nameBox(1), QStringLiteral("K"));  // used as an input already
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        EXPECT_EQ(d.list(1)->count(), 0);
        EXPECT_EQ(d.nameBox(1)->text(), QStringLiteral("K"));

        // Drag "s" (input 2) to the top of the variables, then "q" onto the background.
        QListWidget* inputs = d.list(2);
        // Press on row 2 ("s") and move 6 pixels inside the inputs. Then move to 4 pixels above
        // the centre of the first variable, so the drop lands before "uv".
        QTest::mousePress(inputs->viewport(), Qt::LeftButton, {}, rowPoint(inputs, 2, inputs));
        QTest::mouseMove(inputs->viewport(), rowPoint(inputs, 2, inputs, 6));
        QTest::mouseMove(inputs->viewport(), rowPoint(d.list(0), 0, inputs, -4));
        // While the button is held, "s" has left the inputs (count 2) but is not yet in the
        // variables (count 1). It is placed only on release.
        EXPECT_EQ(d.list(0)->count(), 1);
        EXPECT_EQ(d.list(2)->count(), 2);  // picked up
        grab(&d, "symboldialog-drag");
        QTest::mouseRelease(inputs->viewport(), Qt::LeftButton, {}, rowPoint(d.list(0), 0, inputs, -4));
        // With "s" gone, row 1 of the inputs is now "q".
        QTest::mousePress(inputs->viewport(), Qt::LeftButton, {}, rowPoint(inputs, 1, inputs));
        QTest::mouseMove(inputs->viewport(), rowPoint(inputs, 1, inputs, 6));
        // The centre of the count label of list 1, expressed in the inputs viewport. It is a spot
        // over no list.
        const QPoint background =
            inputs->viewport()->mapFromGlobal(d.countLabel(1)->mapToGlobal(d.countLabel(1)->rect().center()));
        QTest::mouseMove(inputs->viewport(), background);
        // "q" is picked up, leaving only "k" in the inputs.
        EXPECT_EQ(d.list(2)->count(), 1);
        QTest::mouseRelease(inputs->viewport(), Qt::LeftButton, {}, background);
        EXPECT_EQ(d.list(2)->count(), 2);

        d.coordinateSwitch(0)->setChecked(true);
        EXPECT_TRUE(d.coordinateBox(0)->isEnabled());
        EXPECT_FALSE(d.coordinateBox(1)->isEnabled());
        grab(&d, "symboldialog");
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    const Document& doc = workbench().doc;
    // The order in each list is what the dialog showed at OK: the dragged "s" comes first in the
    // variables.
    EXPECT_EQ(doc.vnam[0], (Names{"s", "uv"}));
    EXPECT_EQ(doc.vnam[2], (Names{"k", "q"}));
    // The number of inputs follows the inputs list, which held two names after the drag.
    EXPECT_EQ(doc.ncv.inputs, 2);
    EXPECT_EQ(doc.g.PARMT, 1);
    EXPECT_EQ(doc.g.changeLevel, 2);
    EXPECT_EQ(window().statusPanel(0)->text(), QStringLiteral("Changed"));
    EXPECT_FALSE(window().memo(3)->isReadOnly());  // the page switch ran again: EQUATION takes edits
    EXPECT_TRUE(sink.messages.empty());
}

// Coordinate box 1 holds "U", which clashes with the variable "u" apart from case. OK then leaves
// the dialog open with a message, and Cancel stores nothing: no variable, PARMX still 0, and the
// document unchanged.
TEST_F(ProblemDialogs, ARefusedCoordinateNameKeepsTheSymbolDialogOpenAndCancelKeepsTheDocument)
{
    ASSERT_TRUE(start(std::nullopt));
    runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [this](ui::SymbolDialog& d) {
        typeName(d.nameBox(0), QStringLiteral("u"));
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        d.coordinateSwitch(1)->setChecked(true);
        d.coordinateBox(1)->setText(QStringLiteral("U"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        // A refused OK keeps the dialog on screen; only Cancel closes it.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(sink.messages, Names{"U? (Parameter x)"});
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(workbench().doc.vnam[0].empty());
    EXPECT_EQ(workbench().doc.g.PARMX, 0);
    EXPECT_FALSE(workbench().doc.g.changed);
}

// A drag given up with Escape, and a dialog closed under a pressed button: the release
// that follows finds nothing to finish, and no name is lost or moved. The drag begins at
// the press, so Escape with the button held gives it up however little the pointer moved;
// only after the release is Escape Cancel.
TEST_F(ProblemDialogs, EscapeGivesADragUpAndAReleaseAfterTheDialogClosedDoesNothing)
{
    // What follows the press: Escape while the button is still held, release and then Escape, or
    // closing the dialog by `reject()` while the button is held.
    enum class Then { Escape, ReleaseThenEscape, CloseByHand };
    struct Case {
        const char* name;
        int list;    // where the button is pressed
        int row;     // pressed on; beyond the names for the space below them
        int moveBy;  // pixels down before Escape
        Then then;
        bool stays;  // the dialog is still open afterwards
    };
    const int beyond = QApplication::startDragDistance() + 4;
    const Case cases[] = {
        {"Escape during a drag in the variables", 0, 0, beyond, Then::Escape, true},
        {"Escape during a drag in the sub variables", 1, 0, beyond, Then::Escape, true},
        {"Escape during a drag in the inputs", 2, 0, beyond, Then::Escape, true},
        {"Escape during a drag in the temporaries", 3, 0, beyond, Then::Escape, true},
        {"Escape with the button held, moved less than a drag needs", 0, 0, 2, Then::Escape, true},
        {"Escape with the button held, not moved", 2, 0, 0, Then::Escape, true},
        {"Escape with the button held below the names", 3, 5, 2, Then::Escape, true},
        {"Escape after the release is Cancel", 0, 0, 2, Then::ReleaseThenEscape, false},
        {"the dialog closed during a drag", 2, 0, beyond, Then::CloseByHand, false},
    };
    ASSERT_TRUE(start(std::nullopt));
    Document& doc = workbench().doc;
    // Each of the four lists starts with a name so that any list can be pressed on row 0.
    // Variables u v, sub variable w, input k and temporary tmp go with one input set {1.5}.
    doc.vnam = {Names{"u", "v"}, Names{"w"}, Names{"k"}, Names{"tmp"}};
    doc.nv[0] = 2;
    doc.nv[1] = 1;
    doc.nv[2] = 1;
    doc.ncv.inputs = 1;
    doc.ncv.rows = {{1.5}};
    const Document before = doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget* list = nullptr;
        QPoint at;
        runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [&](ui::SymbolDialog& d) {
            typeName(d.nameBox(3), QStringLiteral("added"));
            QTest::mouseClick(d.addButton(), Qt::LeftButton);
            list = d.list(c.list);
            const int count = list->count();
            at = rowPoint(list, c.row, list);
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
            at += QPoint(0, c.moveBy);
            QTest::mouseMove(list->viewport(), at);
            // Only a move of `beyond` starts the drag and takes the pressed name out of its list.
            // Smaller moves leave the count as it was.
            EXPECT_EQ(list->count(), c.moveBy == beyond ? count - 1 : count) << "picked up once the drag began";
            if (c.then == Then::ReleaseThenEscape) QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
            // `reject()` closes the dialog with the button still held. Every other case sends
            // Escape to whatever widget has the focus.
            if (c.then == Then::CloseByHand) d.reject();
            else QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_EQ(d.isVisible(), c.stays);
            // When the dialog closed, the remaining checks need the dialog and are skipped. Those
            // cases are checked after `runWithDialog` returns.
            if (!c.stays) return;
            // Escape must put a picked-up name back at its place, row 0 of the list it came from.
            ASSERT_EQ(list->count(), count) << "the name is back";
            EXPECT_EQ(list->item(0)->text(), QString::fromStdString(doc.vnam[size_t(c.list)][0]));
            // The held button is released only now; a drag that was given up must not drop the
            // name anywhere.
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
            EXPECT_EQ(list->count(), count) << "the release puts nothing anywhere";
            EXPECT_EQ(d.list(3)->count(), 2) << "the added temporary is kept";
            // OK stores the edits, including the added temporary, and nothing the aborted drag
            // touched.
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
        });
        if (!c.stays) {
            // The release comes after the dialog's showing ended.
            if (c.then != Then::ReleaseThenEscape) QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
            // Lets any events queued by the late release run before the document is compared.
            processEvents();
            EXPECT_EQ(doc.vnam, before.vnam) << "Cancel keeps the document";
            EXPECT_FALSE(doc.g.changed);
        } else {
            // The cases that stayed open end with OK. The temporaries then gain "added" and the
            // other three lists stay as they were.
            Names temporaries = before.vnam[3];
            temporaries.push_back("added");
            EXPECT_EQ(doc.vnam[3], temporaries);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(doc.vnam[size_t(k)], before.vnam[size_t(k)]);
        }
        EXPECT_TRUE(sink.messages.empty());
        doc = before;
    }
}

// "No" to emptying the figure goes back to the dialog with nothing stored; "Yes" then
// stores every edit, the switch with them.
TEST_F(ProblemDialogs, NoToTheCoordinateQuestionReturnsToTheSymbolDialogWithNothingStored)
{
    // The first case turns y on; the second turns x off while a temporary is also called "x".
    // Either change empties the figure, which is why the question is asked.
    struct Case {
        const char* name;
        int coordinate;  // switched
        bool on;         // to on (from off) or to off (from on)
        const char* temporary;
    };
    const Case cases[] = {
        {"y switched on", 2, true, "s"},
        {"x switched off with a temporary named like it", 1, false, "x"},
    };
    ASSERT_TRUE(start(std::nullopt));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document& doc = workbench().doc;
        doc.g.PARMX = 1;
        doc.g.PARMY = 0;
        doc.P.clear();
        addPoint(doc, 0, 0);
        doc.g.changed = false;
        doc.g.changeLevel = 0;
        const Document before = doc;
        sink.questions.clear();
        sink.answers = {Answer::No, Answer::Yes};
        runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [&](ui::SymbolDialog& d) {
            typeName(d.nameBox(3), QString::fromLatin1(c.temporary));
            QTest::mouseClick(d.addButton(), Qt::LeftButton);
            d.coordinateSwitch(c.coordinate)->setChecked(c.on);
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
            // The coordinate question is asked once, at the first OK. After No the dialog is still
            // open and every part of the document equals `before`.
            EXPECT_EQ(sink.questions, Names{kSwitchCoordinateQuestion});
            EXPECT_TRUE(d.isVisible()) << "No goes back to the dialog";
            EXPECT_EQ(doc.vnam, before.vnam);
            EXPECT_EQ(doc.g.PARMX, before.g.PARMX);
            EXPECT_EQ(doc.g.PARMY, before.g.PARMY);
            EXPECT_EQ(doc.P.size(), 1u);
            EXPECT_FALSE(doc.g.changed);
            EXPECT_EQ(d.list(3)->count(), 1) << "the edits are still there";
            // The switch keeps the state it was set to, so the second OK repeats the same change.
            EXPECT_EQ(d.coordinateSwitch(c.coordinate)->isChecked(), c.on);
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << "Yes goes on";
        });
        EXPECT_EQ(doc.vnam[3], Names{c.temporary});
        // Coordinate 1 is PARMX and coordinate 2 is PARMY; each ends at 1 when switched on and 0
        // when switched off.
        EXPECT_EQ(c.coordinate == 1 ? doc.g.PARMX : doc.g.PARMY, c.on ? 1 : 0);
        // Yes removes the figure's only point.
        EXPECT_TRUE(doc.P.empty());
        EXPECT_EQ(doc.g.changeLevel, 2);
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_TRUE(sink.answers.empty());
        doc.vnam[3].clear();
        doc.nv[2] = 0;
    }
}

// The control data dialog refuses a default of 0 with a message and stays open. It then stores the
// corrected values, and a second dialog prepared from the document shows them back.
TEST_F(ProblemDialogs, ControlDataRefusesAWrongValueThenStoresAndShowsWhatItStored)
{
    ASSERT_TRUE(start(std::nullopt));
    workbench().doc.g.PARMT = 1;
    workbench().doc.g.changeLevel = 0;
    runWithDialog<ui::ControlDataDialog>(window(), "SetControldata1", [this](ui::ControlDataDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Control data : Untitled"));
        EXPECT_TRUE(d.okButton()->isEnabled());
        EXPECT_FALSE(d.fdmButton()->isEnabled());  // no space coordinate
        EXPECT_FALSE(d.edit("auto adjustment interval")->isEnabled());
        d.autoAdjustBox()->setChecked(true);
        EXPECT_TRUE(d.edit("auto adjustment interval")->isEnabled());
        d.specifyTimeBox()->setChecked(true);
        for (const char* t : {"2", "1", "1e1"}) {
            d.timeBox()->setText(QString::fromLatin1(t));
            EXPECT_TRUE(d.addTimeButton()->isEnabled());
            QTest::mouseClick(d.addTimeButton(), Qt::LeftButton);
        }
        // Text that is not a number disables Add; the three times added before stay in the list.
        d.timeBox()->setText(QStringLiteral("x"));
        EXPECT_FALSE(d.addTimeButton()->isEnabled());
        // A default of 0 makes OK fail with "wrong value !". The 0.5 typed next is stored as DELT.
        d.edit("default")->setText(QStringLiteral("0"));
        grab(&d, "controldatadialog");
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(sink.messages, Names{"wrong value !"});
        d.edit("default")->setText(QStringLiteral("0.5"));
        d.edit("epsilon")->setText(QStringLiteral("-7"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    const RControlData& g = workbench().doc.g;
    EXPECT_EQ(g.DELT, 0.5);
    EXPECT_TRUE(g.autoStep);
    EXPECT_DOUBLE_EQ(g.EPS, 1e-7);
    EXPECT_EQ(g.TGRID_B, (std::vector<double>{1, 2, 10}));
    // This dialog records level 1; the symbol dialog records level 2.
    EXPECT_EQ(g.changeLevel, 1);
    EXPECT_EQ(window().statusPanel(0)->text(), QStringLiteral("Changed"));

    // A dialog prepared with `false` has OK disabled, but it still fills the time list and the
    // edits from the document.
    ui::ControlDataDialog watching;
    watching.prepare(workbench().doc, false);
    EXPECT_FALSE(watching.okButton()->isEnabled());
    EXPECT_EQ(watching.timeList()->count(), 3);
    EXPECT_EQ(watching.timeList()->item(2)->text(), QStringLiteral("10"));
    EXPECT_EQ(watching.edit("epsilon")->text(), QStringLiteral("-7"));
}

// New makes set 2 from set 1, name "base" and values 1 and 2. A refused value stops the step back,
// Enter turns "2.5e1" into "25", and OK stores both sets.
TEST_F(ProblemDialogs, InputSetsAreSteppedThroughAndARefusedValueStopsTheStep)
{
    ASSERT_TRUE(start(std::nullopt));
    Document& doc = workbench().doc;
    doc.vnam[2] = {"k", "q"};
    doc.ncv.inputs = 2;
    doc.ncv.rows = {{1, 2}};
    doc.ncv.header = {"base"};
    runWithDialog<ui::InputDataDialog>(window(), "SetInputdata1", [this](ui::InputDataDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Input data : Untitled"));
        EXPECT_EQ(d.numberLabel()->text(), QStringLiteral("No. 1"));
        ASSERT_EQ(d.grid()->rowCount(), 2);
        EXPECT_EQ(d.grid()->item(1, 0)->text(), QStringLiteral("q"));
        EXPECT_EQ(d.valueBox(1)->text(), QStringLiteral("2"));
        EXPECT_FALSE(d.deleteButton()->isEnabled());
        QTest::mouseClick(d.newButton(), Qt::LeftButton);
        EXPECT_EQ(d.numberLabel()->text(), QStringLiteral("No. 2"));
        EXPECT_EQ(d.nameBox()->text(), QStringLiteral("base"));
        d.nameBox()->setText(QStringLiteral("hot"));
        d.valueBox(0)->setFocus();
        d.valueBox(0)->selectAll();
        QTest::keyClicks(d.valueBox(0), QStringLiteral("abc"));
        // Moving to another set first checks the typed value. "abc" gives the message and the set
        // stays No. 2, with the box back at its last good value.
        QTest::mouseClick(d.backButton(), Qt::LeftButton);
        EXPECT_EQ(sink.messages, Names{"'abc' is not a valid floating point value."});
        EXPECT_EQ(d.numberLabel()->text(), QStringLiteral("No. 2"));  // the step did not go on
        EXPECT_EQ(d.valueBox(0)->text(), QStringLiteral("1"));
        d.valueBox(0)->setFocus();
        d.valueBox(0)->selectAll();
        QTest::keyClicks(d.valueBox(0), QStringLiteral("2.5e1"));
        QTest::keyClick(d.valueBox(0), Qt::Key_Return);
        // Enter takes the value and shows it as a number: "2.5e1" becomes "25".
        EXPECT_EQ(d.valueBox(0)->text(), QStringLiteral("25"));
        EXPECT_TRUE(d.isVisible()) << "Enter in a cell is not OK";
        grab(&d, "inputdatadialog");
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{1, 2}, {25, 2}}));
    EXPECT_EQ(doc.ncv.header, (Names{"base", "hot"}));
    // OK makes the set that was shown the selected one: index 1, which is No. 2.
    EXPECT_EQ(doc.ncv.selectedSet, 1);
    EXPECT_TRUE(doc.g.changed);
}

// Enter in a value cell checks the value and takes it over into the shown row, but stores nothing
// in the document. Only Enter in the name box is OK, and it stores the rows and selects the set
// shown.
TEST_F(ProblemDialogs, EnterInAValueCellTakesTheRowOverAndNothingElse)
{
    ASSERT_TRUE(start(std::nullopt));
    Document& doc = workbench().doc;
    doc.vnam[2] = {"k", "q"};
    doc.ncv.inputs = 2;
    doc.ncv.rows = {{1, 2}, {3, 4}};
    doc.ncv.header = {"base", "hot"};
    doc.ncv.selectedSet = 0;
    doc.g.changed = false;
    const auto typeAndEnter = [](QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    runWithDialog<ui::InputDataDialog>(window(), "SetInputdata1", [&](ui::InputDataDialog& d) {
        // Set 2 is shown while set 1 (index 0) stays selected, so a change in `selectedSet` can
        // only come from OK.
        QTest::mouseClick(d.forwardButton(), Qt::LeftButton);  // the set shown is not the selected one
        ASSERT_EQ(d.numberLabel()->text(), QStringLiteral("No. 2"));
        typeAndEnter(d.valueBox(1), QStringLiteral("abc"));
        EXPECT_EQ(sink.messages, Names{"'abc' is not a valid floating point value."});
        EXPECT_TRUE(d.isVisible()) << "a refused value keeps the dialog open";
        // The refused "abc" is replaced by the cell's last value, "4", and the cell keeps the
        // focus.
        EXPECT_EQ(d.valueBox(1)->text(), QStringLiteral("4"));
        EXPECT_TRUE(d.valueBox(1)->hasFocus());

        typeAndEnter(d.valueBox(1), QStringLiteral("40"));
        EXPECT_TRUE(d.isVisible()) << "an accepted value keeps the dialog open";
        EXPECT_EQ(d.valueBox(1)->text(), QStringLiteral("40"));
        // The accepted 40 lives only in the dialog until OK.
        EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{1, 2}, {3, 4}})) << "nothing stored before OK";
        EXPECT_EQ(doc.ncv.selectedSet, 0);
        EXPECT_FALSE(doc.g.changed);

        // Enter in the name box is the dialog's: OK.
        d.nameBox()->setFocus();
        QTest::keyClick(d.nameBox(), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{1, 2}, {3, 40}}));
    EXPECT_EQ(doc.ncv.selectedSet, 1);
    // The only message is the one for "abc".
    EXPECT_EQ(sink.messages.size(), 1u);
}

// Enter and Escape on both columns of the grid, as typed: Enter only takes the row over,
// Escape in a value cell only ends its edit and keeps the cell, where the next keys go, and
// only a second Escape or one outside a cell is Cancel.
TEST_F(ProblemDialogs, EnterAndEscapeInTheInputGridStayInTheGrid)
{
    // Name is q's key cell in column 0, reached by a click; Value is q's value edit box.
    enum class At { Name, Value };
    struct Case {
        const char* name;
        At at;
        const char* typed;  // into q's value cell first
        std::vector<Qt::Key> keys;
        bool open;          // afterwards
        bool inCell;        // q's value cell has the focus afterwards (while open)
        const char* shown;  // q's value cell
        double stored;      // q after OK (or untouched after Cancel)
    };
    // Short names that keep the key lists of the table below readable.
    const auto R = Qt::Key_Return;
    const auto E = Qt::Key_Escape;
    // As an example, the case {R, R, E, E} takes 40 with Enter, ends the edit with the first
    // Escape and cancels with the second. That leaves the shown "40" but the stored 2.
    const Case cases[] = {
        {"Enter on a name", At::Name, "", {R}, true, false, "2", 2},
        {"Enter on a name after a value was typed", At::Name, "40", {R, Qt::Key_Enter}, true, false, "40", 40},
        {"Enter in a value", At::Value, "40", {R}, true, true, "40", 40},
        {"Escape in a value ends its edit", At::Value, "40", {E}, true, true, "2", 2},
        {"Escape after Enter keeps the value taken", At::Value, "40", {R, R, E}, true, true, "40", 40},
        {"typing after Escape is the cell's again", At::Value, "40", {E, Qt::Key_7, E}, true, true, "2", 2},
        {"a second Escape is Cancel", At::Value, "40", {R, R, E, E}, false, false, "40", 2},
        {"Escape on a name is Cancel", At::Name, "40", {E}, false, false, "40", 2},
    };
    ASSERT_TRUE(start(std::nullopt));
    Document& doc = workbench().doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.vnam[2] = {"k", "q"};
        doc.ncv.inputs = 2;
        doc.ncv.rows = {{1, 2}};
        doc.ncv.header = {"base"};
        doc.g.changed = false;
        runWithDialog<ui::InputDataDialog>(window(), "SetInputdata1", [&](ui::InputDataDialog& d) {
            QLineEdit* q = d.valueBox(1);
            // The typed text replaces the whole cell, since it is selected first. An empty `typed`
            // leaves "2".
            q->setFocus();
            q->selectAll();
            QTest::keyClicks(q, QString::fromLatin1(c.typed));
            // A click on q's key cell moves the focus into the grid, so the keys that follow start
            // there.
            if (c.at == At::Name) {
                QWidget* names = d.grid()->viewport();
                QTest::mouseClick(names, Qt::LeftButton, {}, d.grid()->visualItemRect(d.grid()->item(1, 0)).center());
            }
            // The focus widget is looked up again for each key, because Enter and Escape can move
            // the focus between the edit box and the grid.
            for (const Qt::Key key : c.keys) {
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                QTest::keyClick(focus, key);
            }
            EXPECT_EQ(d.isVisible(), c.open);
            // `inCell` is only checked while open, so closed cases expect false.
            EXPECT_EQ(d.isVisible() && q->hasFocus(), c.inCell);
            EXPECT_EQ(q->text(), QString::fromLatin1(c.shown));
            // Open cases end with OK, so `stored` is whatever the row held at that point.
            if (d.isVisible()) QTest::mouseClick(d.okButton(), Qt::LeftButton);
        });
        // After Cancel the row keeps its 2 whatever was shown.
        EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{1, c.stored}}));
        // Changed exactly when the case ended with OK, since every OK here stores.
        EXPECT_EQ(doc.g.changed, c.open);
        EXPECT_TRUE(sink.messages.empty());
    }
}

// Where the keyboard's focus is in the input data dialog: a control, or a cell of the grid
// (the grid itself on a key, the value's edit box on a value).
struct InputSpot {
    enum Kind { New, Delete, Back, Forward, Name, Key, Value, Ok, Cancel, Elsewhere } kind;
    // Used only for Key and Value. All other spots leave it at 0, so the defaulted `==` below
    // compares them by kind alone.
    int row = 0;  // of a key or a value
    friend bool operator==(const InputSpot&, const InputSpot&) = default;
    friend std::ostream& operator<<(std::ostream& out, const InputSpot& s)
    {
        static const char* const names[] = {"New", "Delete", "<", ">", "name box", "key", "value", "OK", "Cancel",
                                            "elsewhere"};
        // Printed by gtest when `focusIn` and the expected spot differ.
        out << names[s.kind];
        if (s.kind == Key || s.kind == Value) out << " " << s.row;
        return out;
    }
};

// Finds where the focus is. A value edit box wins; next comes the grid itself on column 0, read as
// the key of its current row; then the named controls. Anything else is Elsewhere, including the
// grid with its current cell in the value column.
InputSpot focusIn(const ui::InputDataDialog& d)
{
    const QWidget* f = QApplication::focusWidget();
    for (int row = 0; row < d.grid()->rowCount(); ++row)
        if (f == d.valueBox(row)) return {InputSpot::Value, row};
    // `currentRow` tells which key: the grid holds the focus for all key cells at once.
    if (f == d.grid() && d.grid()->currentColumn() == 0) return {InputSpot::Key, d.grid()->currentRow()};
    const std::pair<const QWidget*, InputSpot::Kind> controls[] = {
        {d.newButton(), InputSpot::New},   {d.deleteButton(), InputSpot::Delete}, {d.backButton(), InputSpot::Back},
        {d.forwardButton(), InputSpot::Forward}, {d.nameBox(), InputSpot::Name},   {d.okButton(), InputSpot::Ok},
        {d.cancelButton(), InputSpot::Cancel}};
    for (const auto& [w, kind] : controls)
        if (f == w) return {kind};
    return {InputSpot::Elsewhere};
}

// Puts the focus where a case starts. A key cell needs a click on its centre, so the grid both
// takes the focus and moves its current cell there. Everything else takes `setFocus` directly, and
// Elsewhere does nothing.
void putFocus(ui::InputDataDialog& d, InputSpot at)
{
    switch (at.kind) {
    case InputSpot::Key:
        QTest::mouseClick(d.grid()->viewport(), Qt::LeftButton, {},
                          d.grid()->visualItemRect(d.grid()->item(at.row, 0)).center());
        break;
    case InputSpot::Value: d.valueBox(at.row)->setFocus(); break;
    case InputSpot::New: d.newButton()->setFocus(); break;
    case InputSpot::Delete: d.deleteButton()->setFocus(); break;
    case InputSpot::Back: d.backButton()->setFocus(); break;
    case InputSpot::Forward: d.forwardButton()->setFocus(); break;
    case InputSpot::Name: d.nameBox()->setFocus(); break;
    case InputSpot::Ok: d.okButton()->setFocus(); break;
    case InputSpot::Cancel: d.cancelButton()->setFocus(); break;
    case InputSpot::Elsewhere: break;
    }
}

// A key as the window system delivers it: Shift+Tab comes as Backtab.
struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Tab and Shift+Tab walk the grid's cells and leave it at its ends; Ctrl+Tab and
// Ctrl+Shift+Tab leave it from any cell; every control of the dialog is reached.
TEST_F(ProblemDialogs, TabLeavesTheInputGridAtItsEndsAndReachesEveryControl)
{
    using S = InputSpot;
    const Stroke tab{Qt::Key_Tab};
    const Stroke backtab{Qt::Key_Backtab, Qt::ShiftModifier};
    const Stroke ctrlTab{Qt::Key_Tab, Qt::ControlModifier};
    const Stroke ctrlBacktab{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier};
    struct Case {
        const char* name;
        InputSpot from;
        std::vector<Stroke> keys;
        InputSpot to;
    };
    // With three rows, Tab goes key 0, value 0, key 1, value 1, key 2, value 2, OK, Cancel, New,
    // Delete, <, >, name box, and back to key 0. That makes the 13 steps of the round trips below,
    // ending where they began.
    const Case cases[] = {
        {"Tab walks from a value to the next key", {S::Value, 0}, {tab}, {S::Key, 1}},
        {"Tab walks from a key to its value", {S::Key, 1}, {tab}, {S::Value, 1}},
        {"Tab on the last value leaves for OK", {S::Value, 2}, {tab}, {S::Ok}},
        {"Shift+Tab walks from a key to the value before", {S::Key, 1}, {backtab}, {S::Value, 0}},
        {"Shift+Tab on the first key leaves for the name box", {S::Key, 0}, {backtab}, {S::Name}},
        {"Shift+Tab on the first value reaches the first key, then the name box", {S::Value, 0}, {backtab, backtab},
         {S::Name}},
        {"Tab from the name box comes in on the first key, whatever cell was left", {S::Value, 1}, {ctrlBacktab, tab},
         {S::Key, 0}},
        {"Shift+Tab from OK comes in on the last value", {S::Ok}, {backtab}, {S::Value, 2}},
        {"Ctrl+Tab leaves from a value", {S::Value, 0}, {ctrlTab}, {S::Ok}},
        {"Ctrl+Tab leaves from a key", {S::Key, 1}, {ctrlTab}, {S::Ok}},
        {"Ctrl+Shift+Tab leaves from a value", {S::Value, 2}, {ctrlBacktab}, {S::Name}},
        {"Ctrl+Shift+Tab leaves from a key", {S::Key, 2}, {ctrlBacktab}, {S::Name}},
        {"Tab from OK reaches Cancel", {S::Ok}, {tab}, {S::Cancel}},
        {"Tab from Cancel goes round to New", {S::Cancel}, {tab}, {S::New}},
        {"Tab from New reaches Delete", {S::New}, {tab}, {S::Delete}},
        {"Tab from Delete reaches <", {S::Delete}, {tab}, {S::Back}},
        {"Tab from < reaches >", {S::Back}, {tab}, {S::Forward}},
        {"Tab from > reaches the name box", {S::Forward}, {tab}, {S::Name}},
        {"Shift+Tab from New goes round to Cancel", {S::New}, {backtab}, {S::Cancel}},
        {"Tab goes once round the whole dialog",
         {S::Value, 0},
         std::vector<Stroke>(13, tab),
         {S::Value, 0}},
        {"Shift+Tab goes once round the whole dialog",
         {S::Value, 0},
         std::vector<Stroke>(13, backtab),
         {S::Value, 0}},
    };
    // Builds the dialog with no main window, shown and prepared straight from a fresh document.
    ensureApplication();
    Document doc;
    gReset(doc);
    doc.vnam[2] = {"k", "q", "s"};
    doc.ncv.inputs = 3;
    doc.ncv.rows = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    doc.ncv.header = {"a", "b", "c"};
    // Set No. 2 of three is shown, which keeps both arrows enabled.
    doc.ncv.selectedSet = 1;  // "Delete", "<" and ">" all take the focus
    ui::InputDataDialog d;
    d.prepare(doc);
    d.show();
    // The dialog must be the active window before keys sent to the focus widget behave as typed.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checking the starting spot first keeps a failed `putFocus` from looking like a wrong Tab
        // order.
        putFocus(d, c.from);
        ASSERT_EQ(focusIn(d), c.from);
        for (const Stroke& k : c.keys) QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
        EXPECT_EQ(focusIn(d), c.to);
        EXPECT_TRUE(d.isVisible());
        // No key in any case changes the set shown.
        EXPECT_EQ(d.numberLabel()->text(), QStringLiteral("No. 2"));
    }
    grab(&d, "inputdatadialog-tab");
    EXPECT_TRUE(sink.messages.empty());
}

// A keyboard-only user types values, walks to a button and presses it: Return, Space and
// keypad Enter press the button that has the focus; Enter in the grid only takes the row
// over, and keypad Enter is Return everywhere.
TEST_F(ProblemDialogs, KeysAfterTypingInTheInputGridPressTheButtonReachedAndKeepTheValues)
{
    using S = InputSpot;
    using Rows = std::vector<std::vector<double>>;
    const Stroke tab{Qt::Key_Tab};
    // Keypad Enter is Key_Enter with the keypad flag, as the window system delivers it.
    const Stroke keypadEnter{Qt::Key_Enter, Qt::KeypadModifier};
    struct Case {
        const char* name;
        std::vector<Stroke> keys;  // after "7" in k's value and "8" in q's, q's cell keeping the focus
        bool open;                 // afterwards
        const char* label;         // while open
        InputSpot at;              // while open
        Rows stored;               // the document's sets afterwards
        int selected;
    };
    // The rows after "7" and "8" have been taken into set 1, compared with the rows as they
    // started.
    const Rows typed = {{7, 8}, {3, 4}};
    const Rows untouched = {{1, 2}, {3, 4}};
    // From q's value, which is the last cell of this two-row grid, Tab goes OK, Cancel, New,
    // Delete and then skips the disabled "<". Four Shift+Tabs go q's key, k's value, k's key and
    // the name box. New copies the shown 7 and 8 into set 3, which OK then selects (index 2).
    const Case cases[] = {
        {"Tab to OK, Return", {tab, {Qt::Key_Return}}, false, "", {}, typed, 0},
        {"Tab to OK, Space", {tab, {Qt::Key_Space}}, false, "", {}, typed, 0},
        {"Tab to OK, keypad Enter", {tab, keypadEnter}, false, "", {}, typed, 0},
        {"Ctrl+Tab to OK, Return", {{Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Return}}, false, "", {}, typed, 0},
        {"keypad Enter in a value takes the row over", {keypadEnter}, true, "No. 1", {S::Value, 1}, untouched, 0},
        {"Ctrl+Return in a value takes the row over", {{Qt::Key_Return, Qt::ControlModifier}}, true, "No. 1",
         {S::Value, 1}, untouched, 0},
        {"keypad Enter in the name box is OK",
         {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Backtab, Qt::ShiftModifier},
          {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}, keypadEnter},
         false, "", {}, typed, 0},
        {"Tab to Cancel, Return", {tab, tab, {Qt::Key_Return}}, false, "", {}, untouched, 0},
        {"Tab to New, Return", {tab, tab, tab, {Qt::Key_Return}}, true, "No. 3", {S::New}, untouched, 0},
        {"Tab to New, keypad Enter, then to OK", {tab, tab, tab, keypadEnter, {Qt::Key_Backtab, Qt::ShiftModifier},
         {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Space}}, false, "", {}, {{7, 8}, {3, 4}, {7, 8}}, 2},
        {"Tab past the disabled < to >, Space, then Ctrl+Tab to OK", {tab, tab, tab, tab, tab, {Qt::Key_Space},
         {Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Return}}, false, "", {}, typed, 1},
    };
    ASSERT_TRUE(start(std::nullopt));
    Document& doc = workbench().doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.vnam[2] = {"k", "q"};
        doc.ncv.inputs = 2;
        doc.ncv.rows = untouched;
        doc.ncv.header = {"base", "hot"};
        doc.ncv.selectedSet = 0;
        doc.g.changed = false;
        runWithDialog<ui::InputDataDialog>(window(), "SetInputdata1", [&](ui::InputDataDialog& d) {
            // The dialog opens with its focus in the first value cell.
            ASSERT_EQ(focusIn(d), (InputSpot{S::Value, 0})) << "the dialog opens in the first value";
            const auto type = [](const char* text) {
                // Ctrl+A selects the cell's text, so the digit typed replaces it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
            };
            type("7");
            // Two Tabs, since the key cell of row 1 lies between the two value cells.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(focusIn(d), (InputSpot{S::Value, 1}));
            type("8");
            for (const Stroke& k : c.keys) QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
            EXPECT_EQ(d.isVisible(), c.open);
            // Closed dialogs are checked only through the document after `runWithDialog` returns.
            if (!d.isVisible()) return;
            EXPECT_EQ(d.numberLabel()->text(), QString::fromLatin1(c.label));
            EXPECT_EQ(focusIn(d), c.at);
            EXPECT_EQ(d.valueBox(0)->text(), QStringLiteral("7"));
            EXPECT_EQ(d.valueBox(1)->text(), QStringLiteral("8"));
        });
        EXPECT_EQ(doc.ncv.rows, c.stored);
        EXPECT_EQ(doc.ncv.selectedSet, c.selected);
        // A case changes the document exactly when it stored rows different from those it started
        // with.
        EXPECT_EQ(doc.g.changed, c.stored != untouched);
        EXPECT_TRUE(sink.messages.empty());
    }
}

// The value cells as assistive technology reads them: each cell is named by the value it
// shows, and the edit box in it is part of the tree, named by its input. The key cell
// that the grid's focus moves to is the one that reads as focused.
TEST_F(ProblemDialogs, InputDataCellsShowTheirValuesToAssistiveTechnology)
{
    // Checks the accessibility tree of a dialog prepared directly: cell names, the editors inside
    // the value cells, the column header, and which key cell reads as focused.
    ensureApplication();
    Document doc;
    gReset(doc);
    doc.vnam[2] = {"k", "q"};
    doc.ncv.inputs = 2;
    doc.ncv.rows = {{1.5, -2}, {7, 8}};
    doc.ncv.header = {"a", "b"};
    ui::InputDataDialog d;
    d.prepare(doc);
    d.show();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(d.grid());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Input data"));
    ASSERT_EQ(table->tableInterface()->rowCount(), 2);
    ASSERT_EQ(table->tableInterface()->columnCount(), 2);
    // Reads "(none)" when there is no cell, so a missing cell fails the comparison instead of
    // dereferencing null.
    const auto cellName = [table](int row, int column) {
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
        return cell != nullptr ? cell->text(QAccessible::Name) : QStringLiteral("(none)");
    };

    struct Step {
        const char* name;
        std::function<void()> act;
        QString k, q;  // the value cells' names afterwards
    };
    // Names follow the text in the edit box at once: "typing" uses `setText`, with no Enter. After
    // "next set" they show set 2's 7 and 8.
    const Step steps[] = {
        {"opened", [] {}, QStringLiteral("1.5"), QStringLiteral("-2")},
        {"typing", [&] { d.valueBox(0)->setText(QStringLiteral("2.2")); }, QStringLiteral("2.2"), QStringLiteral("-2")},
        {"next set", [&] { QTest::mouseClick(d.forwardButton(), Qt::LeftButton); }, QStringLiteral("7"),
         QStringLiteral("8")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The key cells are named by the input symbols in every step.
        EXPECT_EQ(cellName(0, 0), QStringLiteral("k"));
        EXPECT_EQ(cellName(1, 0), QStringLiteral("q"));
        EXPECT_EQ(cellName(0, 1), step.k);
        EXPECT_EQ(cellName(1, 1), step.q);
    }

    // The headers, and the editor inside its cell, reached from the dialog down.
    std::vector<QAccessibleInterface*> all;
    // Collects every node under the dialog, depth first, so headers and editors are found wherever
    // they lie in the tree.
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node == nullptr) return;
        all.push_back(node);
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&d));
    // Returns the first node the test accepts, or null when no node does.
    const auto find = [&all](const std::function<bool(QAccessibleInterface*)>& is) {
        for (QAccessibleInterface* node : all)
            if (is(node)) return node;
        return static_cast<QAccessibleInterface*>(nullptr);
    };
    EXPECT_NE(find([](QAccessibleInterface* n) {
                  return n->role() == QAccessible::ColumnHeader && n->text(QAccessible::Name) == QStringLiteral("Value");
              }),
              nullptr);
    for (int row = 0; row < 2; ++row) {
        // Each editor is found by its widget. It is named by its input, holds set 2's value, and
        // is child 0 of its value cell in column 1.
        QAccessibleInterface* editor = find([&](QAccessibleInterface* n) { return n->object() == d.valueBox(row); });
        ASSERT_NE(editor, nullptr) << "the editor of row " << row << " is in the tree";
        EXPECT_EQ(editor->text(QAccessible::Name), row == 0 ? QStringLiteral("k") : QStringLiteral("q"));
        ASSERT_NE(editor->textInterface(), nullptr);
        EXPECT_EQ(editor->textInterface()->text(0, editor->textInterface()->characterCount()),
                  row == 0 ? QStringLiteral("7") : QStringLiteral("8"));
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 1);
        EXPECT_EQ(cell->indexOfChild(editor), 0);
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
        EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
                  QStringLiteral("Value"));
    }
    // The label still reads "No. 2" from the forward step.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(d.numberLabel())->text(QAccessible::Name), QStringLiteral("No. 2"));

    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // A click on q's key cell must make that cell the focused one; Up then moves the focus to k's
    // cell.
    QTest::mouseClick(d.grid()->viewport(), Qt::LeftButton, {}, d.grid()->visualItemRect(d.grid()->item(1, 0)).center());
    EXPECT_TRUE(table->tableInterface()->cellAt(1, 0)->state().focused);
    QTest::keyClick(d.grid(), Qt::Key_Up);
    EXPECT_FALSE(table->tableInterface()->cellAt(1, 0)->state().focused);
    EXPECT_TRUE(table->tableInterface()->cellAt(0, 0)->state().focused);
}

// With a fresh untitled document that has no inputs, the Run menu offers symbols and control data
// but not input data.
TEST_F(ProblemDialogs, InputDataNeedsADeclaredInput)
{
    ASSERT_TRUE(start(std::nullopt));
    // The actions' enabled states are updated only here, when the Run menu is updated.
    window().updateMenu("Run1");
    EXPECT_FALSE(window().action("SetInputdata1")->isEnabled());
    EXPECT_TRUE(window().action("DefineSymbol1")->isEnabled());
    EXPECT_TRUE(window().action("SetControldata1")->isEnabled());
}

}  // namespace
}  // namespace quav::testing

namespace quav::testing {
namespace {

// What a screen reader is told each control of the five dialogs is called.
TEST(DialogNames, EveryControlOfTheProblemAndFigureDialogsHasAName)
{
    // The five dialogs are built without the main window. Only the input data dialog needs
    // preparing, with one input, so that its grid has a row and a value edit box to check.
    ensureApplication();
    ui::SymbolDialog symbols;
    ui::ControlDataDialog control;
    ui::InputDataDialog inputs;
    ui::TransformDialog transform;
    ui::FindRegionDialog findRegion;
    Document doc;
    gReset(doc);
    doc.vnam[2] = {"k"};
    doc.ncv.inputs = 1;
    doc.ncv.rows = {{1}};
    inputs.prepare(doc);
    for (QDialog* d : std::initializer_list<QDialog*>{&symbols, &control, &inputs, &transform, &findRegion}) {
        int controls = 0;
        // Every button, line edit, item view and tab widget under the dialog counts as a control.
        // Each must have a non-empty accessible name, and a failure names the dialog and the
        // widget class.
        for (QWidget* w : d->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabWidget*>(w);
            // The headers and the corner button of a grid are the grid's own parts.
            if (!isControl || qobject_cast<QAbstractItemView*>(w->parentWidget())) continue;
            ++controls;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
                << d->objectName().toStdString() << ": " << w->metaObject()->className();
        }
        // A dialog with three or fewer controls found fails here, rather than passing with little
        // or nothing checked.
        EXPECT_GT(controls, 3) << d->objectName().toStdString();
    }
}

}  // namespace
}  // namespace quav::testing
