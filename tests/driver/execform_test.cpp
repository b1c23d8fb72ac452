// The run window on the offscreen platform, with a stand-in solver.
#include "driver/execform.h"
#include "platform/files.h"
#include "standin.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

// fontconfig keeps its configuration cache to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace quav::driver {
namespace {

namespace fs = std::filesystem;
using testing::resetStandIn;
using testing::standInScript;

constexpr int kArea = 10000;

// One application for all tests, ended after the last one.
class Application : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[20] = "driver_window_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};
const auto* const application = ::testing::AddGlobalTestEnvironment(new Application);

// Runs the event loop until `done` holds or `ms` milliseconds have passed. `ms` bounds
// what must happen, it is no measure: the default leaves room for a loaded machine.
bool processUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class ExecForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetStandIn();
        dir_ = tmp_.path();
        job_ = (dir_ / "job.DAT").string();
        std::ofstream(job_, std::ios::binary) << *platform::readFile(std::string(QUAV_TEST_DATA) + "/jobs/heat1d.DAT");
    }
    quav::testing::TempFolder tmp_;
    fs::path dir_;
    std::string job_;
};

TEST_F(ExecForm, StopSetsTheStopRequestAndTheWindowClosesItselfAtTheEnd)
{
    standInScript().waitForStop = true;
    TExecForm form(run::SolverBinding(&testing::standInSolver), kArea);
    ASSERT_TRUE(form.FormShow(job_));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("QVDriver : job.DAT"));
    ASSERT_TRUE(processUntil([&] { return !form.iterationText().isEmpty(); }));
    EXPECT_EQ(form.button()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(form.indicatorActive());

    form.button()->click();
    EXPECT_EQ(form.session().controller().cells().istop, 1);
    ASSERT_TRUE(processUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.button()->text(), QStringLiteral("Close"));
    EXPECT_TRUE(form.statusText().endsWith(QStringLiteral(" (Canceled)"))) << form.statusText().toStdString();
    EXPECT_FALSE(form.indicatorActive());
    EXPECT_EQ(platform::readFile((dir_ / "job.ERR").string()).value_or(""),
              "return code :  0,      0 error(s),      0 warning(s)\r\n(execution stopped by user action)\r\n");
    EXPECT_EQ(form.session().exitStatus(), 1);
}

TEST_F(ExecForm, CleanRunClosesItselfAndLeavesNoSummary)
{
    TExecForm form(run::SolverBinding(&testing::standInSolver), kArea);
    ASSERT_TRUE(form.FormShow(job_));
    form.show();
    ASSERT_TRUE(processUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.timeText(), QStringLiteral(" 7.5000000E-01"));
    EXPECT_EQ(form.iterationText(), QStringLiteral("3"));
    EXPECT_EQ(form.errorText(), QStringLiteral(" 2.50000E-07"));
    EXPECT_EQ(form.statusText(), QStringLiteral("0 error(s), 0 warning(s) [0]"));
    EXPECT_FALSE(fs::exists(dir_ / "job.ERR"));
    EXPECT_EQ(form.session().exitStatus(), 0);
}

// The window closes itself at the end, so what it has no place for must reach someone:
// a summary that cannot be written is told on standard error, as in the console.
TEST_F(ExecForm, ASummaryThatCannotBeWrittenIsToldOnStandardError)
{
    standInScript().nerr = 1;
    fs::create_directory(dir_ / "job.ERR");  // a folder where the summary goes
    TExecForm form(run::SolverBinding(&testing::standInSolver), kArea);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(form.FormShow(job_));
    form.show();
    const bool closed = processUntil([&] { return !form.isVisible(); });
    form.session().close();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(closed);
    EXPECT_NE(err.find("Summary file can not be written!\ncannot write " + (dir_ / "job.ERR").string()),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("return code :  0,      1 error(s),      0 warning(s)"), std::string::npos) << err;
    EXPECT_EQ(form.session().exitStatus(), 1);
}

TEST_F(ExecForm, ManualCloseKeepsTheWindowUntilClose)
{
    const std::string qvd = (dir_ / "manual.QVD").string();
    std::ofstream(qvd) << "$QVDRIVER\n$TEMPLATE job.DAT\n$DESTINATION out.DAT\n$MANUALCLOSE 1\n";
    standInScript().nwrn = 1;
    TExecForm form(run::SolverBinding(&testing::standInSolver), kArea);
    ASSERT_TRUE(form.FormShow(qvd));
    form.show();
    ASSERT_TRUE(processUntil([&] { return form.button()->text() == QStringLiteral("Close") && form.session().ended(); }));
    // Give a self-close every chance to happen: it must not.
    processUntil([] { return false; }, 300);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.statusText(), QStringLiteral("0 error(s), 1 warning(s) [0]"));
    EXPECT_EQ(platform::readFile((dir_ / "out.ERR").string()).value_or(""),
              "return code :  0,      0 error(s),      1 warning(s)\r\n");
    form.button()->click();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace quav::driver
