// Step choice and the time loop: output times, automatic step control, result records,
// parameter lines, and the runs the loop ends with an error.
#include "jobwriter.h"
#include "solver/timeloop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/resource.h>

namespace quav::solver::testing {
namespace {

// A small heat job with a log and a base step of 0.01.
TestJob smallHeatForLoop()
{
    TestJob j = heatJob(5, 1.0, 0.01);
    j.IPRN = 1;
    j.IPRT = 1;
    j.EPS = 1e-6;
    return j;
}

struct Step {
    double current;
    int mode;
    bool lands;
};

// The steps deltat chooses from t = 0 until the last output time, the loop's way.
std::vector<Step> steps(std::vector<double> times, double delt, int autodelt, int maxSteps = 40)
{
    std::vector<Step> out;
    double t = 0, base = delt, current = delt;
    int k = 1, counter = 0, mode = kStepPlain;
    while (t < times.back() && k <= int(times.size()) && int(out.size()) < maxSteps) {
        const bool lands = deltat(times, current, base, t, counter, autodelt, k, mode);
        out.push_back({current, mode, lands});
        t = lands ? times[size_t(k - 2)] : t + current;
    }
    return out;
}

TEST(StepChoice, FixedStepApproachesOutputTimesWithoutPassingThem)
{
    // 0.3 fits three times into 1.0 with 0.1 left: the third step takes half of the 0.4
    // that remain, the fourth lands.
    const auto s = steps({1.0}, 0.3, 0);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_DOUBLE_EQ(s[0].current, 0.3);
    EXPECT_DOUBLE_EQ(s[1].current, 0.3);
    EXPECT_DOUBLE_EQ(s[2].current, 0.2);
    EXPECT_FALSE(s[2].lands);
    EXPECT_DOUBLE_EQ(s[3].current, 0.2);
    EXPECT_TRUE(s[3].lands);
    // An output time less than one step ahead is reached in one step.
    const auto one = steps({0.25, 1.0}, 0.3, 0);
    EXPECT_DOUBLE_EQ(one[0].current, 0.25);
    EXPECT_TRUE(one[0].lands);
}

TEST(StepChoice, AnOutputTimeEqualToTheCurrentTimeIsNoTarget)
{
    const std::vector<double> times{0.5, 1.0};
    double current = 0, base = 0.25;
    int k = 1, counter = 0, mode = kStepPlain;
    EXPECT_FALSE(deltat(times, current, base, 0.5, counter, 0, k, mode));
    EXPECT_EQ(k, 2);  // moved past 0.5: the target is 1.0
    EXPECT_DOUBLE_EQ(current, 0.25);
}

TEST(StepChoice, AutomaticIntervalsStartTrialPairs)
{
    const auto modes = [](int autodelt) {
        std::string m;
        for (const Step& s : steps({100.0}, 1.0, autodelt, 10)) m += char('0' + s.mode);
        return m;
    };
    EXPECT_EQ(modes(0), "0000000000");
    EXPECT_EQ(modes(1), "1212121212");
    // The fourth plain step is the first of a pair; after a pair, the third plain step.
    EXPECT_EQ(modes(4), "0001200120");
    // Each trial shrinks the base step by 0.7071068 (no check doubles it here).
    const auto s = steps({100.0}, 1.0, 1, 4);
    EXPECT_DOUBLE_EQ(s[0].current, 0.7071068);
    EXPECT_DOUBLE_EQ(s[1].current, 0.7071068);
    EXPECT_DOUBLE_EQ(s[2].current, 0.7071068 * 0.7071068);
}

// A job of one node and no coordinate: u_t = 1 - u would do, but the steps are what
// matter here: the residual u - FILE(1) when `fromFile`, else u_t - 1.
TestJob pointJob(std::vector<double> times, double delt, bool fromFile = false)
{
    TestJob j;
    j.mesh.x = {1.0};
    j.mesh.y = {1.0};
    j.mesh.nx = {0.0};
    j.mesh.ny = {0.0};
    j.mesh.attribute = {0};
    j.mesh.lists = {{1}};
    j.mesh.flatten();
    j.PARMX = j.PARMY = 0;
    j.times = std::move(times);
    j.DELT = delt;
    j.EPS = 1e-6;
    Code initial(j.constants);
    initial.u().residual();
    Code eq(j.constants);
    if (fromFile) eq.u().c(1.0).call(bc::FILE).op(bc::Subtract).residual();
    else eq.push(bc::StateT).c(1.0).op(bc::Subtract).residual();
    j.setGroup(kGroupInitial, initial);
    j.setGroup(kGroupEquation, eq);
    return j;
}

int asciiRecords(const std::string& qvo)
{
    // Records start with a line holding t alone; node lines of this job hold one value too,
    // so count the lines after the header (two lines) and halve.
    int n = 0;
    for (char ch : qvo) n += ch == '\n';
    return (n - 2) / 2;
}

TEST(TimeLoop, ResultRecordsFollowTheStepCount)
{
    for (const auto& [ifil, records] : std::vector<std::pair<int, int>>{{1, 9}, {3, 3}}) {
        TestJob j = pointJob({1.0}, 0.125);
        j.IFIL = ifil;
        InProcessRun r(testFolder() + std::to_string(ifil), j.text());
        r.run();
        ASSERT_EQ(r.isolve, 0) << ifil;
        EXPECT_EQ(r.u(0), 1.0);  // u_t = 1 from 0
        // The initial record, then every IFIL-th of the eight steps.
        EXPECT_EQ(asciiRecords(r.file(".QVO")), records) << ifil;
        // Encoded: t and one value per record, one line each, after the header line.
        EXPECT_EQ(r.file(".OUT").size(), size_t(80 * (1 + records))) << ifil;
    }
}

TEST(TimeLoop, EachStepTakesOneParameterLine)
{
    TestJob j = pointJob({1.0, 2.0, 3.0}, 1.0, true);
    InProcessRun r(testFolder(), j.text());
    std::ofstream(r.dir + "JOB.PRM", std::ios::binary) << "1 / values per line\r\n10\r\n20, 7\r\n";
    r.run();
    EXPECT_EQ(r.isolve, -4);  // the third step found no line
    EXPECT_EQ(r.nwrn, 1);
    EXPECT_NEAR(r.u(0), 20.0, 1e-9);  // the last values stay in force
    const std::string log = r.file(".LOG");
    EXPECT_NE(log.find("* time =  1.0000000E+00, dt =  1.0000000E+00 (repeated     2 times)\r\n"
                       "* [  1]   1.0000E+01"), std::string::npos) << log;
    EXPECT_NE(log.find(" ?  W0004  ?\r\n* time =  3.0000000E+00"), std::string::npos) << log;
    EXPECT_TRUE(r.file(".RST").starts_with("QUAV RESTART FILE  3.00000000000000E+00     1     1     0     1\r\n\r\n"
                                           "  2.00000000000000E+01\r\n"))
        << r.file(".RST");
}

// The check values the log shows, in order.
std::vector<double> checkValues(const std::string& log)
{
    std::vector<double> out;
    const std::regex line(R"( \*\* auto delta t check : +([0-9.E+-]+))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod((*it)[1]));
    return out;
}

TEST(TimeLoop, OnlyAFailedTrialKeepsTheStepReduced)
{
    // u_t = 1 + 0 * SQRT(0.012 - dt): the steps of 0.00707 solve; the first trial, a
    // double step of 0.01414, meets the square root of a negative number and fails,
    // so its check value is EPSDIF + 100. The next pair's trial (0.01) solves, agrees
    // exactly, and the step grows again.
    TestJob j = pointJob({0.03}, 0.01);
    j.AUTODELT = 1;
    Code eq(j.constants);
    eq.push(bc::StateT).c(1.0).op(bc::Subtract);
    eq.c(0.012).c(1.0).call(bc::SYSTEM).op(bc::Subtract).call(bc::SQRT).c(0.0).op(bc::Multiply).op(bc::Add);
    j.setGroup(kGroupEquation, eq.residual());
    InProcessRun r(testFolder(), j.text());
    r.run();
    EXPECT_EQ(r.isolve, 0);
    EXPECT_EQ(r.nerr, 0);
    const std::string log = r.file(".LOG");
    const std::vector<double> checks = checkValues(log);
    ASSERT_EQ(checks.size(), 2u) << log;
    EXPECT_EQ(checks[0], 100.01);
    EXPECT_LT(checks[1], 1e-12);
    EXPECT_NEAR(r.u(0), 0.03, 1e-12);
}

TEST(TimeLoop, ATrialThatDidNotConvergeStillGivesItsCheckValue)
{
    // LMAX 1 with EPS below 0: no solve ever counts as converged (W0011 each time), yet
    // one iteration solves u_t = 1 exactly, so every check value is 0 and the step grows.
    TestJob j = pointJob({0.2}, 0.01);
    j.LMAX = 1;
    j.EPS = -1.0;
    j.AUTODELT = 1;
    InProcessRun r(testFolder(), j.text());
    r.run();
    EXPECT_EQ(r.isolve, 0);
    EXPECT_EQ(r.nerr, 0);
    const std::string log = r.file(".LOG");
    const std::vector<double> checks = checkValues(log);
    ASSERT_GE(checks.size(), 3u) << log;
    for (const double check : checks) EXPECT_LT(check, 1e-9);
    // The pairs' steps: 0.0070711, 0.01, 0.0141421: doubled after each check, then
    // reduced for the next pair.
    const auto second = log.find("dt =  1.0000001E-02 (repeated     1 times)");
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_NE(log.find("dt =  1.4142137E-02 (repeated     1 times)", second), std::string::npos) << log;
    // Every solve warned, trials included: the warnings outnumber the output steps.
    EXPECT_EQ(r.nwrn, r.ctx->stats.newtonSolves);
    // One iteration with a difference-quotient Jacobian (DELP 1e-8) per step.
    EXPECT_NEAR(r.u(0), 0.2, 1e-9);
}

TEST(TimeLoop, ASmallStepGrowsInsteadOfEndingTheRun)
{
    // DELT 1e-6 towards TEND 1e7: thirteen decades, which the automatic step control
    // crosses by doubling after every passed check.
    TestJob j = pointJob({1e7}, 1e-6);
    j.AUTODELT = 1;
    j.IPRN = 0;
    j.ascii = 0;
    InProcessRun r(testFolder(), j.text());
    r.run();
    EXPECT_EQ(r.isolve, 0);
    EXPECT_EQ(r.nerr, 0);
    EXPECT_NEAR(r.u(0), 1e7, 1e-3);
    EXPECT_LT(r.ctx->stats.newtonSolves, 400);
}

TEST(TimeLoop, ConvergedTrialsThatAgreeGrowTheStep)
{
    TestJob j = smallHeatForLoop();
    j.AUTODELT = 1;
    j.EPSDIF = 10.0;  // every check passes
    j.times = {0.2};
    InProcessRun r(testFolder(), j.text());
    r.run();
    EXPECT_EQ(r.isolve, 0);
    const std::string log = r.file(".LOG");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"( \*\* auto delta t check : +([0-9.E+-]+))")));
    EXPECT_LT(std::stod(m[1]), 10.0);
    EXPECT_GT(std::stod(m[1]), 0.0);
    // Reduced to 0.7071068 DELT for the pair (its trial twice that), doubled after the
    // check and reduced again for the next pair: 1.0 DELT, as in the initial solve.
    EXPECT_NE(log.find("dt =  7.0710680E-03"), std::string::npos);
    EXPECT_NE(log.find("dt =  1.4142136E-02"), std::string::npos);
    const auto third = log.find("dt =  1.0000001E-02", log.find("auto delta t check"));
    EXPECT_NE(third, std::string::npos) << log;
}

TEST(TimeLoop, AJobWithoutStateVariablesStillSteps)
{
    // Only a sub variable, s = 2 t: every step evaluates it and nothing is solved.
    TestJob j = pointJob({1.0}, 0.5);
    j.nvar = 0;
    j.nsub = 1;
    j.groups = {};
    Code sub(j.constants);
    sub.c(2.0).t().op(bc::Multiply).store(bc::Sub);
    j.setGroup(kGroupSubVariable, sub);
    InProcessRun r(testFolder(), j.text());
    r.run();
    EXPECT_EQ(r.isolve, 0);
    EXPECT_TRUE(r.file(".QVO").ends_with("  1.00000000000000E+00\r\n  2.00000000000000E+00\r\n")) << r.file(".QVO");
}

TEST(TimeLoop, StepsThatCannotAdvanceEndTheRun)
{
    {
        TestJob j = pointJob({1.0}, 0.0);
        InProcessRun r(testFolder() + "zero", j.text());
        r.run();
        EXPECT_EQ(r.isolve, 11);
        EXPECT_EQ(r.nerr, 1);
        EXPECT_TRUE(r.file(".LOG").ends_with(" !  E0011  !\r\n  the time step is not positive\r\n"));
    }
    {
        // At t = 1e20 a step of 1 is lost in rounding: the time would never move.
        TestJob j = pointJob({1.0e20 + 1.0e6}, 1.0);
        j.TSTART = 1.0e20;
        InProcessRun r(testFolder() + "rounding", j.text());
        r.run();
        EXPECT_EQ(r.isolve, 11);
        EXPECT_EQ(r.nerr, 1);
        EXPECT_TRUE(r.file(".LOG").ends_with(" !  E0011  !\r\n  the time step is too small to advance the time\r\n"))
            << r.file(".LOG");
    }
}

TEST(TimeLoop, AValueTooLargeForTheEncodingLeavesNoPartialRecord)
{
    // The sub variable s = 1e92 t^10 reaches 1.024e95 at t = 2, beyond the one-digit
    // exponent.
    TestJob j = pointJob({1.0, 2.0}, 1.0);
    j.nsub = 1;
    Code sub(j.constants);
    sub.c(1e92).t().c(10.0).op(bc::IntPower).op(bc::Multiply).store(bc::Sub);
    j.setGroup(kGroupSubVariable, sub);
    InProcessRun r(testFolder(), j.text());
    r.run();
    EXPECT_EQ(r.isolve, 8);
    EXPECT_TRUE(r.file(".LOG").ends_with(" ! E0008 !\r\n  a value does not fit the encoded result file\r\n"));
    // Header, t = 0 and t = 1: three whole lines; the plain-text file holds two records.
    EXPECT_EQ(r.file(".Q$OUT").size(), 3 * 80u);
    EXPECT_EQ(asciiRecords(r.file(".Q$ASC")), 2);
    EXPECT_FALSE(r.exists(".OUT"));
}

// A full disk, stood in for by a limit on the size of the files this process writes.
// Only the soft limit moves, so the old one comes back; a write beyond it fails as a
// write to a full disk does, instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool set() const { return set_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

// A run that ends otherwise than normally (stopped, or failed) puts none of its results
// in place; a result file that did not reach the disk whole is still one more error of
// the run, told in its log after what ended it, and the file is cut back to its whole
// parts. Here the disk takes all of the plain-text results but their last byte, which
// goes with the close.
TEST(TimeLoop, AResultFileCutShortAtTheCloseOfARunThatEndedEarlyIsReported)
{
    const struct {
        const char* name;
        bool stop;          // asked to stop before the run begins
        bool singular;      // the equation leaves the rows of x >= 0.6 empty
        int isolve;         // of the run whose files all reach the disk
        std::string ended;  // the end of its log: what ended the run
    } cases[] = {
        {"stopped", true, false, 0, ""},
        {"Newton failure", false, true, 9, " ! E0009 !\r\n  the Jacobian matrix is singular\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestJob j = heatJob(41, 1.0, 0.05);
        j.ascii = 1;
        j.IPRN = 1;
        j.IPRT = 0;
        if (c.singular) {
            Code block(j.constants);
            block.push(bc::StateT).push(bc::StateX2).op(bc::Subtract).residual();
            Code eq(j.constants);
            eq.x().c(0.6).op(bc::Less);
            eq.b.jump(bc::JumpIfFalse, block.b.size());
            eq.b.bytes.insert(eq.b.bytes.end(), block.b.bytes.begin(), block.b.bytes.end());
            j.setGroup(kGroupEquation, eq);
        }
        const std::string folder = testFolder() + (c.stop ? "stopped" : "failed");
        InProcessRun whole(folder + "_whole", j.text());
        whole.istop = c.stop;
        whole.run();
        ASSERT_EQ(whole.isolve, c.isolve);
        ASSERT_TRUE(whole.file(".LOG").ends_with(c.ended)) << whole.file(".LOG");
        ASSERT_EQ(whole.file(".LOG").find("Job finished normally."), std::string::npos);
        const std::string written = whole.file(".Q$ASC");
        // The largest file of the run, so that the limit takes from it alone.
        for (const char* other : {".LOG", ".Q$OUT", ".Q$RST"})
            ASSERT_LT(whole.file(other).size(), written.size() - 1) << other;

        InProcessRun cut(folder, j.text());
        cut.istop = c.stop;
        {
            const FileSizeLimit limit(rlim_t(written.size() - 1));
            ASSERT_TRUE(limit.set());
            cut.run();
        }
        // A stopped run takes the code of the loss; a failed one keeps its own.
        EXPECT_EQ(cut.isolve, c.isolve == 0 ? 8 : c.isolve);
        EXPECT_EQ(cut.nerr, whole.nerr + 1);
        EXPECT_EQ(cut.file(".LOG"),
                  whole.file(".LOG") + " ! E0008 !\r\n  JOB.Q$ASC could not be written completely (File too large)\r\n");
        const std::string kept = cut.file(".Q$ASC");
        EXPECT_LT(kept.size(), written.size() - 1);
        EXPECT_TRUE(written.starts_with(kept));
        EXPECT_FALSE(cut.exists(".QVO"));
    }
}

}  // namespace
}  // namespace quav::solver::testing
