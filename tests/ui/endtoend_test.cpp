// Whole problems set up in the window from New with nothing but the program's own
// commands: the symbols and the control data in their dialogs, the domain drawn on the
// canvas and meshed, the equations typed into the script pages, compiled and executed,
// and the results compared with the exact solution.
//
// - The Poisson problem -(u_xx + u_yy) = 2 pi^2 sin(pi x) sin(pi y) on the unit square,
//   u = 0 on its boundary, exact u = sin(pi x) sin(pi y), on the spacing of
//   examples/poisson2d.QVS (ten divisions a side). The example itself is run through the
//   same window first, and the problem built by hand must be as accurate as it is.
// - The heat problem u_t = k u_xx on 0 < x < 1, u = sin(pi x) at t = 0 and u = 0 at both
//   ends, where the diffusivity k is an input with two data sets (1 and 0.5) and the set
//   shown at OK (0.5) is the one the run uses: exact u = exp(-k pi^2 t) sin(pi x).
#include "tests/ui/domaindrawing.h"
#include "tests/ui/problemsteps.h"

#include "document/workfiles.h"
#include "ui/dialogs/controldatadialog.h"
#include "ui/dialogs/inputdatadialog.h"
#include "ui/dialogs/symboldialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace quav::testing {
namespace {

namespace fs = std::filesystem;

const double kPiExact = std::acos(-1.0);

class EndToEnd : public UiTest {
protected:
    // Draws, on the MESH page, the points given and the segments joining them in order
    // (closing the loop when `closed`), each with `division` divisions; then meshes through
    // the view switch and goes back to the figure.
    void drawAndMesh(const std::vector<std::pair<std::string, std::string>>& points,
                     const std::vector<std::string>& pointRegions, const std::string& division,
                     const std::string& segmentRegion, bool closed)
    {
        window().selectPage(Page::Mesh);
        processEvents();
        DomainDrawing draw(window());
        ASSERT_TRUE(draw.ready());
        draw.clickTool(4);
        for (size_t i = 0; i < points.size(); ++i) draw.addPoint(points[i].first, points[i].second, pointRegions[i]);
        draw.clickTool(6);
        const int n = int(points.size());
        for (int i = 0; i + 1 < n; ++i) draw.connectPoints(i, i + 1, division, segmentRegion);
        if (closed) draw.connectPoints(n - 1, 0, division, segmentRegion);
        draw.clickTool(3);
        grab(&window(), closed ? "endtoend-square" : "endtoend-line");
        draw.clickTool(1);  // the mesh view: meshes through "Generate mesh"
        ASSERT_EQ(workbench().doc.mesh_phase, 2);
        grab(&window(), closed ? "endtoend-square-mesh" : "endtoend-line-mesh");
        draw.clickTool(1);
    }

    // Types `text` into the script page `page`, chosen in the page selector.
    void typePage(Page page, const QString& text)
    {
        window().selectPage(page);
        processEvents();
        ASSERT_FALSE(window().activeMemo()->isReadOnly());
        typeInto(window().activeMemo(), text);
    }

    // Compiles and executes the document; its results.
    ResultRecord compileAndExecute()
    {
        const QString log = compileInWindow(window());
        EXPECT_TRUE(log.contains(QStringLiteral("0 error(s), 0 warning(s)"))) << log.toStdString();
        EXPECT_EQ(workbench().doc.g.changeLevel, 0);
        const QString status = executeInMonitor(window());
        EXPECT_EQ(status, QStringLiteral("0 error(s), 0 warning(s) [0]"));
        return readLastRecord(workFilePath(workbench().doc, ".QVO"));
    }

    static double poissonMaxError(const ResultRecord& r)
    {
        double err = 0;
        for (size_t i = 0; i < r.u.size(); ++i)
            err = std::max(err, std::fabs(r.u[i] - std::sin(kPiExact * r.x[i]) * std::sin(kPiExact * r.y[i])));
        return err;
    }
};

TEST_F(EndToEnd, APoissonProblemBuiltFromNewIsAsAccurateAsTheExampleOnItsSpacing)
{
    // The example, meshed and run in the window: the accuracy to reach.
    const std::string example = home.file("poisson2d.QVS");
    fs::copy_file(fs::path(QUAV_SOURCE_DIR) / "examples/poisson2d.QVS", example);
    ASSERT_TRUE(start(example));
    window().resize(760, 520);
    window().selectPage(Page::Mesh);
    processEvents();
    DomainDrawing(window()).clickTool(1);
    ASSERT_EQ(workbench().doc.mesh_phase, 2);
    const ResultRecord reference = compileAndExecute();
    ASSERT_FALSE(reference.u.empty());
    const double exampleError = poissonMaxError(reference);
    ASSERT_LT(exampleError, 0.02);  // second order at h = 0.1: a fraction of h^2

    // From New, leaving the example's mesh unsaved.
    sink.answers = {Answer::No};
    ASSERT_TRUE(window().commands().run("New1"));
    EXPECT_EQ(sink.questions, std::vector<std::string>{"Save current document?"});
    ASSERT_FALSE(workbench().doc.g.named);
    runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [](ui::SymbolDialog& d) {
        d.nameBox(0)->setFocus();
        QTest::keyClicks(d.nameBox(0), QStringLiteral("u"));
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        d.coordinateSwitch(1)->setChecked(true);
        d.coordinateSwitch(2)->setChecked(true);
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    ASSERT_EQ(workbench().doc.vnam[0], std::vector<std::string>{"u"});
    ASSERT_EQ(workbench().doc.g.PARMX, 1);
    ASSERT_EQ(workbench().doc.g.PARMY, 1);
    runWithDialog<ui::ControlDataDialog>(window(), "SetControldata1", [](ui::ControlDataDialog& d) {
        d.edit("epsilon")->setText(QStringLiteral("-8"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    ASSERT_DOUBLE_EQ(workbench().doc.g.EPS, 1e-8);

    // Points and segments of region 1 (the boundary's attribute), the square's inside 0.
    drawAndMesh({{"0", "0"}, {"1", "0"}, {"1", "1"}, {"0", "1"}}, {"1", "1", "1", "1"}, "10", "1", true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(workbench().doc.GP.size(), 3 + reference.u.size());

    typePage(Page::Assume, QStringLiteral("u = 0"));
    typePage(Page::Initial, QStringLiteral("pi = 3.14159265358979\n"
                                           "r = u[x,2] + u[y,2] + 2*pi^2*sin(pi*x)*sin(pi*y)\n"
                                           "%if: attribute(1) ~ 1\n"
                                           "r = u\n"
                                           "%endif\n"
                                           "%equ: r"));
    grab(&window(), "endtoend-initial-page");
    const ResultRecord built = compileAndExecute();
    ASSERT_EQ(built.u.size(), reference.u.size());
    const double error = poissonMaxError(built);
    EXPECT_LE(error, exampleError * 1.05) << "the example reaches " << exampleError;
    EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
}

TEST_F(EndToEnd, AHeatProblemRunsWithTheDiffusivityOfTheInputSetShownAtOk)
{
    ASSERT_TRUE(start(std::nullopt));
    window().resize(760, 520);
    ASSERT_TRUE(window().commands().run("New1"));
    runWithDialog<ui::SymbolDialog>(window(), "DefineSymbol1", [](ui::SymbolDialog& d) {
        d.nameBox(0)->setFocus();
        QTest::keyClicks(d.nameBox(0), QStringLiteral("u"));
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        d.nameBox(2)->setFocus();
        QTest::keyClicks(d.nameBox(2), QStringLiteral("k"));
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        d.coordinateSwitch(0)->setChecked(true);
        d.coordinateSwitch(1)->setChecked(true);
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    ASSERT_EQ(workbench().doc.vnam[2], std::vector<std::string>{"k"});
    runWithDialog<ui::ControlDataDialog>(window(), "SetControldata1", [](ui::ControlDataDialog& d) {
        d.edit("to")->setText(QStringLiteral("0.1"));
        d.edit("default")->setText(QStringLiteral("0.001"));
        d.intervalBox()->setChecked(true);
        d.edit("interval time")->setText(QStringLiteral("0.05"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    ASSERT_EQ(workbench().doc.g.TEND, 0.1);
    runWithDialog<ui::InputDataDialog>(window(), "SetInputdata1", [](ui::InputDataDialog& d) {
        d.nameBox()->setText(QStringLiteral("unit"));
        d.valueBox(0)->setFocus();
        d.valueBox(0)->selectAll();
        QTest::keyClicks(d.valueBox(0), QStringLiteral("1"));
        QTest::mouseClick(d.newButton(), Qt::LeftButton);
        d.nameBox()->setText(QStringLiteral("half"));
        d.valueBox(0)->setFocus();
        d.valueBox(0)->selectAll();
        QTest::keyClicks(d.valueBox(0), QStringLiteral("0.5"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    ASSERT_EQ(workbench().doc.ncv.rows, (std::vector<std::vector<double>>{{1}, {0.5}}));
    ASSERT_EQ(workbench().doc.ncv.selectedSet, 1);

    // The ends carry the regions 1 and 2, the line between them 0.
    drawAndMesh({{"0", "0"}, {"1", "0"}}, {"1", "2"}, "20", "0", false);
    if (HasFatalFailure()) return;

    typePage(Page::Assume, QStringLiteral("pi = 3.14159265358979\nu = sin(pi*x)"));
    typePage(Page::Initial, QStringLiteral("pi = 3.14159265358979\n"
                                           "r = u - sin(pi*x)\n"
                                           "%if: attribute(1) > 0\n"
                                           "r = u\n"
                                           "%endif\n"
                                           "%equ: r"));
    typePage(Page::Equation, QStringLiteral("r = u[t] - k*u[x,2]\n"
                                            "%if: attribute(1) > 0\n"
                                            "r = u\n"
                                            "%endif\n"
                                            "%equ: r"));
    const ResultRecord r = compileAndExecute();
    ASSERT_EQ(r.u.size(), 21u);
    EXPECT_NEAR(r.t, 0.1, 1e-12);
    // Second order in h = 0.05 (the discrete decay rate k pi^2 (1 - pi^2 h^2 / 12)) and first
    // order in the step 1e-3 of the implicit scheme (t (k pi^2)^2 dt / 2 in the exponent):
    // 0.23 % of the amplitude exp(-0.5 pi^2 0.1) = 0.61 together, 1.4e-3 at x = 0.5. With
    // k = 1 the amplitude would be 0.37.
    double err = 0;
    for (size_t i = 0; i < r.u.size(); ++i)
        err = std::max(err, std::fabs(r.u[i] - std::exp(-0.5 * kPiExact * kPiExact * 0.1) * std::sin(kPiExact * r.x[i])));
    EXPECT_LT(err, 2.5e-3);
    EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
}

}  // namespace
}  // namespace quav::testing
