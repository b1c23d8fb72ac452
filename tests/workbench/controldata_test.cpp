// The control data dialog without a display: what it shows, what takes input, the
// output-time list, and every check and store of OK.
#include "workbench/controldata.h"

#include "document/docfile.h"

#include <gtest/gtest.h>

#include <functional>

namespace quav::testing {
namespace {

// Each case takes its own document, reset by gReset, so an edit or a store in one case cannot leak
// into the next.
Document freshDocument()
{
    Document doc;
    gReset(doc);
    return doc;
}

TEST(ControlData, ANewDocumentShowsItsDefaults)
{
    // controlDataFields turns the stored control data into the dialog's texts. The three tolerance
    // fields show base-10 exponents, so "-6" stands for an epsilon of 1e-6.
    const ControlDataFields f = controlDataFields(freshDocument().g);
    EXPECT_EQ(f.from, "0");
    EXPECT_EQ(f.to, "1000");
    EXPECT_EQ(f.step, "1");
    EXPECT_FALSE(f.autoAdjust);
    EXPECT_EQ(f.autoInterval, "10");
    EXPECT_EQ(f.outputInterval, "1");
    EXPECT_FALSE(f.interval);
    EXPECT_EQ(f.intervalValue, "1");
    EXPECT_FALSE(f.specifyTime);
    EXPECT_TRUE(f.times.empty());
    EXPECT_FALSE(f.restart);
    EXPECT_FALSE(f.fem);
    EXPECT_EQ(f.iterationLimit, "100");
    EXPECT_EQ(f.epsilon, "-6");
    EXPECT_EQ(f.omega, "1");
    EXPECT_EQ(f.deltaPhi, "-8");
    EXPECT_EQ(f.outputLevel, "2");
    EXPECT_EQ(f.autoTolerance, "-2");
    EXPECT_EQ(f.mises, "1");
}

TEST(ControlData, OkRefusesTextsThatAreNoNumbersAndValuesOutOfRangeAndStoresNothing)
{
    using Edit = std::function<void(ControlDataFields&)>;
    struct Case {
        const char* name;
        Edit edit;
        ControlDataVerdict verdict;
    };
    // Each edit is applied on top of a valid start time of "-1". The expected verdict is
    // WrongInput when a text does not convert, and WrongValue when it converts but lies out of
    // range.
    const Case cases[] = {
        {"from no number", [](auto& f) { f.from = "abc"; }, ControlDataVerdict::WrongInput},
        {"to empty", [](auto& f) { f.to = ""; }, ControlDataVerdict::WrongInput},
        {"decimal comma", [](auto& f) { f.to = "1,5"; }, ControlDataVerdict::WrongInput},
        {"step 0", [](auto& f) { f.step = "0"; }, ControlDataVerdict::WrongValue},
        {"step negative", [](auto& f) { f.step = "-0.1"; }, ControlDataVerdict::WrongValue},
        {"auto interval not an integer", [](auto& f) { f.autoInterval = "1.5"; }, ControlDataVerdict::WrongInput},
        {"auto interval 0", [](auto& f) { f.autoInterval = "0"; }, ControlDataVerdict::WrongValue},
        {"time-grid interval 0, also when off", [](auto& f) { f.intervalValue = "0"; },
         ControlDataVerdict::WrongValue},
        {"an output time no number", [](auto& f) { f.times = {"1", "x"}; }, ControlDataVerdict::WrongInput},
        {"output interval 0", [](auto& f) { f.outputInterval = "0"; }, ControlDataVerdict::WrongValue},
        {"output interval beyond int", [](auto& f) { f.outputInterval = "4294967296"; },
         ControlDataVerdict::WrongInput},
        {"iteration limit in exponent form", [](auto& f) { f.iterationLimit = "1e2"; },
         ControlDataVerdict::WrongInput},
        {"epsilon no number", [](auto& f) { f.epsilon = "-6x"; }, ControlDataVerdict::WrongInput},
        {"epsilon beyond doubles", [](auto& f) { f.epsilon = "400"; }, ControlDataVerdict::WrongValue},
        {"delta phi to zero", [](auto& f) { f.deltaPhi = "-400"; }, ControlDataVerdict::WrongValue},
        {"omega no number", [](auto& f) { f.omega = "one"; }, ControlDataVerdict::WrongInput},
        {"hidden mises 0", [](auto& f) { f.mises = "0"; }, ControlDataVerdict::WrongValue},
        {"output level not an integer", [](auto& f) { f.outputLevel = "2.0"; }, ControlDataVerdict::WrongInput},
        {"auto dt tolerance empty", [](auto& f) { f.autoTolerance = " "; }, ControlDataVerdict::WrongInput},
        {"the first failing check decides",
         [](auto& f) {
             // A step of 0 fails its range check before the unconvertible iteration limit is
             // reached, so the checks run field by field and the first failure decides the
             // verdict.
             f.step = "0";
             f.iterationLimit = "x";
         },
         ControlDataVerdict::WrongValue},
        {"a conversion before a range check",
         [](auto& f) {
             // The start time comes before the step, so its failed conversion wins over the step's
             // failed range check.
             f.from = "x";
             f.step = "0";
         },
         ControlDataVerdict::WrongInput},
    };
    for (const Case& c : cases) {
        Document doc = freshDocument();
        // TEND is 7 and changeLevel is 0, not the reset values, so any partial store on a refusal
        // would show up in the checks below.
        doc.g.changeLevel = 0;
        doc.g.TEND = 7;
        const RControlData before = doc.g;
        ControlDataFields f = controlDataFields(doc.g);
        f.from = "-1";  // a valid edit that must not be stored either
        c.edit(f);
        // A refusal must leave the whole document as it was: the start time, the end time, the
        // change level and the changed flag.
        EXPECT_EQ(applyControlData(doc, f), c.verdict) << c.name;
        EXPECT_EQ(doc.g.TSTART, before.TSTART) << c.name;
        EXPECT_EQ(doc.g.TEND, 7) << c.name;
        EXPECT_EQ(doc.g.changeLevel, 0) << c.name;
        EXPECT_FALSE(doc.g.changed) << c.name;
    }
    // The user sees one message per kind of refusal, not one message per field.
    EXPECT_STREQ(controlDataMessage(ControlDataVerdict::WrongInput), "wrong input !");
    EXPECT_STREQ(controlDataMessage(ControlDataVerdict::WrongValue), "wrong value !");
}

TEST(ControlData, OkStoresEveryFieldAndReopensWithWhatItStored)
{
    Document doc = freshDocument();
    // PARMT and PARMX are set so that the time fields and the method both take input; without
    // PARMX the method is kept, as a later test shows.
    doc.g.PARMT = 1;
    doc.g.PARMX = 1;
    ControlDataFields f = controlDataFields(doc.g);
    f.from = "0.5";
    f.to = "2.5e1";
    f.step = "0.25";
    f.autoAdjust = true;
    f.autoInterval = "7";
    f.outputInterval = "3";
    f.interval = false;
    f.intervalValue = "5";
    f.specifyTime = true;
    f.times = {"1", "1e1"};
    f.restart = true;
    f.fem = true;
    f.iterationLimit = "20";
    f.epsilon = "-9";
    f.omega = "0.8";
    f.deltaPhi = "-7";
    f.outputLevel = "0";
    f.autoTolerance = "-3";
    f.mises = "4";
    // Set to 0 first so the check below shows that OK stores 1 here, whatever the document held
    // before.
    doc.g.asciiOutput = 0;
    ASSERT_EQ(applyControlData(doc, f), ControlDataVerdict::Stored);
    const RControlData& g = doc.g;
    EXPECT_EQ(g.TSTART, 0.5);
    // "2.5e1" is stored as 25 and reopens as "25", so the dialog reformats a number rather than
    // keeping the typed text.
    EXPECT_EQ(g.TEND, 25);
    EXPECT_EQ(g.DELT, 0.25);
    EXPECT_TRUE(g.autoStep);
    EXPECT_EQ(g.AUTODELT, 7);
    EXPECT_EQ(g.IFIL, 3);
    // With the interval switch off, the value 5 is stored negated as -5; reopening shows the
    // switch off and "5" again.
    EXPECT_EQ(g.TGRID_A, -5);
    EXPECT_EQ(g.TGRID_B, (std::vector<double>{1, 10}));
    EXPECT_EQ(g.RESTART, 1);
    // The checked FEM switch is stored as METHOD 2.
    EXPECT_EQ(g.METHOD, 2);
    EXPECT_EQ(g.LMAX, 20);
    // The exponent -9 becomes 10^-9, which a double holds only approximately, so the check
    // compares with a tolerance.
    EXPECT_DOUBLE_EQ(g.EPS, 1e-9);
    EXPECT_EQ(g.OMEGA, 0.8);
    EXPECT_DOUBLE_EQ(g.DELP, 1e-7);
    EXPECT_EQ(g.IPRT, 0);
    EXPECT_DOUBLE_EQ(g.EPSDIF, 1e-3);
    EXPECT_EQ(g.MISES, 4);
    EXPECT_EQ(g.asciiOutput, 1);

    // Reopening must read back what OK stored: "1e1" returns as "10", and each tolerance returns
    // as the exponent that was typed.
    const ControlDataFields again = controlDataFields(doc.g);
    EXPECT_FALSE(again.interval);
    EXPECT_EQ(again.intervalValue, "5");
    EXPECT_EQ(again.times, (std::vector<std::string>{"1", "10"}));
    EXPECT_EQ(again.epsilon, "-9");
    EXPECT_EQ(again.deltaPhi, "-7");
    EXPECT_EQ(again.autoTolerance, "-3");
    EXPECT_EQ(again.to, "25");
}

// The saved document keeps fifteen digits: an end time that it holds at or before the
// start leaves a run in time nothing to run through. A restart runs from the time of its
// restart file, and a problem without time has no range.
TEST(ControlData, AnEndTimeMustBeAfterTheStartAsTheSavedDocumentHoldsThem)
{
    // "0.1000000000000001" rounds to 0.1 in fifteen digits, so it equals the start and is refused.
    // "0.100000000000001" differs in the fifteenth digit and is accepted. A restart or a PARMT of
    // 0 skips the range check.
    const struct {
        const char* name;
        const char* from;
        const char* to;
        int parmt;
        bool restart;
        ControlDataVerdict verdict;
    } rows[] = {
        {"saved onto the start", "0.1", "0.1000000000000001", 1, false, ControlDataVerdict::WrongValue},
        {"the first saved form after it", "0.1", "0.100000000000001", 1, false, ControlDataVerdict::Stored},
        {"equal", "2", "2", 1, false, ControlDataVerdict::WrongValue},
        {"before it", "1", "-1", 1, false, ControlDataVerdict::WrongValue},
        {"the widest range", "-1e308", "1e308", 1, false, ControlDataVerdict::Stored},
        {"a restart", "0.1", "0.1000000000000001", 1, true, ControlDataVerdict::Stored},
        {"no time coordinate", "5", "5", 0, false, ControlDataVerdict::Stored},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Document doc = freshDocument();
        doc.g.PARMT = r.parmt;
        ControlDataFields f = controlDataFields(doc.g);
        f.from = r.from;
        f.to = r.to;
        f.restart = r.restart;
        EXPECT_EQ(applyControlData(doc, f), r.verdict);
        const bool stored = r.verdict == ControlDataVerdict::Stored;
        // A refused row leaves TEND at the reset value of 1000 and does not set the changed flag.
        EXPECT_EQ(doc.g.TEND, stored ? std::stod(r.to) : 1000.0);
        EXPECT_EQ(doc.g.changed, stored);
    }
}

// What the dialog shows of a tolerance is what its OK stores again. An exponent typed as
// an integer reopens as typed, also where its power lies below the normal doubles
// (10^-320 is held as 9.99988867182683E-321), and every reopened exponent stores, on OK, the
// tolerance that the saved document held.
TEST(ControlData, AToleranceReopensWithAnExponentThatStoresItAgain)
{
    // The helper types one exponent into all three tolerance fields, stores it, reopens, and
    // stores the reopened texts on a copy. The value saved the second time must equal the value
    // saved the first time.
    const auto reopened = [](const std::string& typed) {
        Document doc = freshDocument();
        ControlDataFields f = controlDataFields(doc.g);
        f.epsilon = f.deltaPhi = f.autoTolerance = typed;
        EXPECT_EQ(applyControlData(doc, f), ControlDataVerdict::Stored) << typed;
        const ControlDataFields again = controlDataFields(doc.g);
        EXPECT_EQ(again.deltaPhi, again.epsilon);
        EXPECT_EQ(again.autoTolerance, again.epsilon);
        Document twice = doc;
        EXPECT_EQ(applyControlData(twice, again), ControlDataVerdict::Stored) << typed;
        EXPECT_EQ(realAsSaved(twice.g.EPS), realAsSaved(doc.g.EPS)) << typed << " shown as " << again.epsilon;
        return again.epsilon;
    };
    // The exponents run from deep in the subnormal doubles up to 308, near the largest double, so
    // every integer exponent must survive a round trip unchanged.
    for (int exponent = -323; exponent <= 308; ++exponent)
        EXPECT_EQ(reopened(std::to_string(exponent)), std::to_string(exponent));
    EXPECT_EQ(reopened("-6.5"), "-6.5");
    EXPECT_EQ(reopened("0.25"), "0.25");
    EXPECT_EQ(reopened("-320.5"), "-320.5");
    EXPECT_EQ(reopened("-6.123456789"), "-6.123456789");
    // 4.9e-324, the smallest double, is the power of every exponent from -323.6 to -323.2
    // or so: the shortest of them is shown.
    EXPECT_EQ(reopened("-323.4"), "-323.3");
}

TEST(ControlData, AnEmptyOrUncheckedTimeListIsStoredEmpty)
{
    for (const bool specify : {true, false}) {
        Document doc = freshDocument();
        // A list held before OK must be cleared both by an empty checked list and by an unchecked
        // switch. The reopened switch then shows off, because it follows the stored list.
        doc.g.TGRID_B = {3, 4};
        ControlDataFields f = controlDataFields(doc.g);
        f.specifyTime = specify;
        if (specify) f.times.clear();
        ASSERT_EQ(applyControlData(doc, f), ControlDataVerdict::Stored);
        EXPECT_TRUE(doc.g.TGRID_B.empty()) << specify;
        EXPECT_FALSE(controlDataFields(doc.g).specifyTime) << specify;
    }
}

TEST(ControlData, OkRaisesTheChangeLevelToOneAndKeepsTwo)
{
    // OK raises a change level of 0 to 1 and never lowers a level of 2.
    for (const auto& [level, expected] : {std::pair{0, 1}, {1, 1}, {2, 2}}) {
        Document doc = freshDocument();
        doc.g.changeLevel = level;
        ASSERT_EQ(applyControlData(doc, controlDataFields(doc.g)), ControlDataVerdict::Stored);
        EXPECT_EQ(doc.g.changeLevel, expected);
        EXPECT_TRUE(doc.g.changed);
    }
}

TEST(ControlData, WithoutASpaceCoordinateTheMethodIsKept)
{
    for (const int method : {1, 2}) {
        Document doc = freshDocument();
        doc.g.METHOD = method;
        const ControlDataFields f = controlDataFields(doc.g);
        // In a fresh document the third argument false leaves the method disabled, and OK then
        // keeps whichever METHOD was stored.
        EXPECT_FALSE(controlDataEnabling(f, doc.g, false).method);
        ASSERT_EQ(applyControlData(doc, f), ControlDataVerdict::Stored);
        EXPECT_EQ(doc.g.METHOD, method);
    }
}

TEST(ControlData, OutputTimesStayAscendingAndKeepTheirTextsUntilOk)
{
    ControlDataFields f = controlDataFields(freshDocument().g);
    f.specifyTime = true;
    // Each accepted text is inserted in ascending numeric order and kept as typed, and the entry
    // text is cleared. "2.0" equals 2 and lands after it; "1e1" is 10 and goes last.
    for (const char* t : {"2", "1", "3", "2.0", "1e1"}) {
        f.timeText = t;
        ASSERT_TRUE(addOutputTime(f).has_value()) << t;
        EXPECT_TRUE(f.timeText.empty());
    }
    EXPECT_EQ(f.times, (std::vector<std::string>{"1", "2", "2.0", "3", "1e1"}));
    f.timeText = "soon";
    // An unconvertible text is refused, and the list stays at five entries.
    EXPECT_FALSE(addOutputTime(f).has_value());
    EXPECT_EQ(f.times.size(), 5u);
}

TEST(ControlData, EnablingFollowsTheSwitchesAndTheTimeCoordinate)
{
    RControlData g = freshDocument().g;
    ControlDataFields f = controlDataFields(g);
    // The reset data has no time coordinate, so every time group is disabled.
    ControlDataEnabling e = controlDataEnabling(f, g, true);
    EXPECT_FALSE(e.timeGroups);
    EXPECT_FALSE(e.from);
    EXPECT_FALSE(e.timeControls);
    EXPECT_FALSE(e.remove);  // "specify time" is off

    // Turning on the time and y coordinates, restart, auto adjust and specify time enables the
    // time controls, the list, Add, Remove and the method.
    g.PARMT = 1;
    g.PARMY = 1;
    f.restart = true;
    f.autoAdjust = true;
    f.specifyTime = true;
    f.timeText = "1.5";
    e = controlDataEnabling(f, g, true);
    EXPECT_TRUE(e.timeGroups && e.timeControls && e.autoInterval && e.timeList && e.add && e.remove && e.method);
    // A restart takes its start time from the restart file, so the start field stays disabled.
    EXPECT_FALSE(e.from);  // restart keeps the start time
    // The time-grid value is disabled because the interval switch is off in the reset data.
    EXPECT_FALSE(e.intervalValue);
    f.timeText = "1.5s";
    // Add is enabled only for an entry text that converts, so trailing letters or blanks alone
    // disable it.
    EXPECT_FALSE(controlDataEnabling(f, g, false).add);
    f.timeText = "  ";
    EXPECT_FALSE(controlDataEnabling(f, g, false).add);
}

}  // namespace
}  // namespace quav::testing
