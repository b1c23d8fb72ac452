// The Run menu's problem dialogs in the window: symbols typed and dragged, control data
// refused and stored, input sets stepped through and typed, each opened by its command.
#include "tests/ui/problemsteps.h"

#include "ui/dialogs/controldatadialog.h"
#include "ui/dialogs/inputdatadialog.h"
#include "ui/dialogs/findregiondialog.h"
#include "ui/dialogs/symboldialog.h"
#include "ui/dialogs/transformdialog.h"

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

void typeName(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

// The pointer position of row `row` of `list`, in the coordinates of `from`'s viewport.
QPoint rowPoint(const QListWidget* list, int row, const QListWidget* from, int dy = 0)
{
    QRect r = list->visualItemRect(list->item(row));
    if (row >= list->count()) r = QRect(0, list->count() * 16, 10, 16);
    const QPoint global = list->viewport()->mapToGlobal(r.center() + QPoint(0, dy));
    return from->viewport()->mapFromGlobal(global);
}

TEST_F(ProblemDialogs, SymbolsAreAddedAndDraggedAndOkStoresThemAtLevelTwo)
{
    ASSERT_TRUE(start(std::nullopt));
    runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [this](ui::SymbolDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Symbol definition : Untitled"));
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
        typeName(d.nameBox(1), QStringLiteral("K"));  // used as an input already
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        EXPECT_EQ(d.list(1)->count(), 0);
        EXPECT_EQ(d.nameBox(1)->text(), QStringLiteral("K"));

        // Drag "s" (input 2) to the top of the variables, then "q" onto the background.
        QListWidget* inputs = d.list(2);
        QTest::mousePress(inputs->viewport(), Qt::LeftButton, {}, rowPoint(inputs, 2, inputs));
        QTest::mouseMove(inputs->viewport(), rowPoint(inputs, 2, inputs, 6));
        QTest::mouseMove(inputs->viewport(), rowPoint(d.list(0), 0, inputs, -4));
        EXPECT_EQ(d.list(0)->count(), 1);
        EXPECT_EQ(d.list(2)->count(), 2);  // picked up
        grab(&d, "symboldialog-drag");
        QTest::mouseRelease(inputs->viewport(), Qt::LeftButton, {}, rowPoint(d.list(0), 0, inputs, -4));
        QTest::mousePress(inputs->viewport(), Qt::LeftButton, {}, rowPoint(inputs, 1, inputs));
        QTest::mouseMove(inputs->viewport(), rowPoint(inputs, 1, inputs, 6));
        const QPoint background =
            inputs->viewport()->mapFromGlobal(d.countLabel(1)->mapToGlobal(d.countLabel(1)->rect().center()));
        QTest::mouseMove(inputs->viewport(), background);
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
    EXPECT_EQ(doc.vnam[0], (Names{"s", "uv"}));
    EXPECT_EQ(doc.vnam[2], (Names{"k", "q"}));
    EXPECT_EQ(doc.ncv.inputs, 2);
    EXPECT_EQ(doc.g.PARMT, 1);
    EXPECT_EQ(doc.g.changeLevel, 2);
    EXPECT_EQ(window().statusPanel(0)->text(), QStringLiteral("Changed"));
    EXPECT_FALSE(window().memo(3)->isReadOnly());  // the page switch ran again: EQUATION takes edits
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ProblemDialogs, ARefusedCoordinateNameKeepsTheSymbolDialogOpenAndCancelKeepsTheDocument)
{
    ASSERT_TRUE(start(std::nullopt));
    runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [this](ui::SymbolDialog& d) {
        typeName(d.nameBox(0), QStringLiteral("u"));
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        d.coordinateSwitch(1)->setChecked(true);
        d.coordinateBox(1)->setText(QStringLiteral("U"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(sink.messages, Names{"U? (Parameter x)"});
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(workbench().doc.vnam[0].empty());
    EXPECT_EQ(workbench().doc.g.PARMX, 0);
    EXPECT_FALSE(workbench().doc.g.changed);
}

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
        d.timeBox()->setText(QStringLiteral("x"));
        EXPECT_FALSE(d.addTimeButton()->isEnabled());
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
    EXPECT_EQ(g.changeLevel, 1);
    EXPECT_EQ(window().statusPanel(0)->text(), QStringLiteral("Changed"));

    ui::ControlDataDialog watching;
    watching.prepare(workbench().doc, false);
    EXPECT_FALSE(watching.okButton()->isEnabled());
    EXPECT_EQ(watching.timeList()->count(), 3);
    EXPECT_EQ(watching.timeList()->item(2)->text(), QStringLiteral("10"));
    EXPECT_EQ(watching.edit("epsilon")->text(), QStringLiteral("-7"));
}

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
        QTest::mouseClick(d.backButton(), Qt::LeftButton);
        EXPECT_EQ(sink.messages, Names{"'abc' is not a valid floating point value."});
        EXPECT_EQ(d.numberLabel()->text(), QStringLiteral("No. 2"));  // the step did not go on
        EXPECT_EQ(d.valueBox(0)->text(), QStringLiteral("1"));
        d.valueBox(0)->setFocus();
        d.valueBox(0)->selectAll();
        QTest::keyClicks(d.valueBox(0), QStringLiteral("2.5e1"));
        QTest::keyClick(d.valueBox(0), Qt::Key_Return);
        EXPECT_EQ(d.valueBox(0)->text(), QStringLiteral("25"));
        grab(&d, "inputdatadialog");
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{1, 2}, {25, 2}}));
    EXPECT_EQ(doc.ncv.header, (Names{"base", "hot"}));
    EXPECT_EQ(doc.ncv.selectedSet, 1);
    EXPECT_TRUE(doc.g.changed);
}

TEST_F(ProblemDialogs, InputDataNeedsADeclaredInput)
{
    ASSERT_TRUE(start(std::nullopt));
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
        EXPECT_GT(controls, 3) << d->objectName().toStdString();
    }
}

}  // namespace
}  // namespace quav::testing
