// The input data dialog without a display: the working copy of the data sets, stepping,
// adding, deleting, values typed, and what OK writes.
#include "workbench/inputdata.h"

#include <gtest/gtest.h>

namespace quav::testing {
namespace {

using Rows = std::vector<std::vector<double>>;
using Names = std::vector<std::string>;

// Two inputs named k and q, and three data sets. selectedSet is zero-based, so 1 is the set
// labelled "No. 2".
Document threeSets()
{
    Document doc;
    gReset(doc);
    doc.vnam[2] = {"k", "q"};
    doc.ncv.inputs = 2;
    doc.ncv.rows = {{1, 2}, {3, 4}, {5, 6}};
    doc.ncv.header = {"low", "mid", "high"};
    doc.ncv.selectedSet = 1;
    return doc;
}

// The editor opens on the document's selected set. With a set before it and one after it, every
// button is available.
TEST(InputData, OpensOnTheSelectedSetOfACopy)
{
    Document doc = threeSets();
    InputDataEditor e(doc);
    EXPECT_EQ(e.shown(), 1);
    EXPECT_EQ(e.label(), "No. 2");
    EXPECT_EQ(e.name(), "mid");
    EXPECT_EQ(e.valueText(0), "3");
    EXPECT_TRUE(e.canDelete() && e.canGoBack() && e.canGoForward());
    EXPECT_EQ(e.inputNames(), (Names{"k", "q"}));
    doc.g.named = true;
    doc.g.name = "heat.QVS";
    // The caption uses g.name once the document is named.
    EXPECT_EQ(inputDataCaption(doc), "Edit Input data : heat.QVS");
}

// A single set can neither be deleted nor stepped away from.
TEST(InputData, NewCopiesTheShownSetAndDeleteShowsTheOneThatFollowed)
{
    Document doc;
    gReset(doc);
    doc.vnam[2] = {"k"};
    doc.ncv.inputs = 1;
    doc.ncv.rows = {{2.5}};
    InputDataEditor e(doc);
    EXPECT_FALSE(e.canDelete() || e.canGoBack() || e.canGoForward());
    // newSet gives its name to the set being left. It adds a copy of that set's values at the end,
    // shows the copy, and the copy starts with the same name.
    e.newSet("base");
    EXPECT_EQ(e.setCount(), 2);
    EXPECT_EQ(e.label(), "No. 2");
    EXPECT_EQ(e.name(), "base");
    EXPECT_EQ(e.value(0), 2.5);
    // After deleting the last set, the previous one shows, and it carries the name "base" that
    // newSet gave it.
    e.deleteSet();
    EXPECT_EQ(e.label(), "No. 1");
    EXPECT_EQ(e.name(), "base");

    // Deleting the middle of three sets shows the one that followed, "high", now at index 1.
    // Deleting that last set shows the new last one.
    InputDataEditor middle(threeSets());
    middle.deleteSet();
    EXPECT_EQ(middle.label(), "No. 2");
    EXPECT_EQ(middle.name(), "high");
    middle.deleteSet();
    EXPECT_EQ(middle.label(), "No. 1");  // the last went: the new last one shows
    EXPECT_FALSE(middle.canDelete());
    // With one set left, deleteSet does nothing.
    middle.deleteSet();
    EXPECT_EQ(middle.setCount(), 1);
}

// Set 1 starts with 3 as its first value. Any refused text leaves 3 in place, while surrounding
// spaces and exponents are accepted.
TEST(InputData, ValuesAreNumbersInTheCLocaleOrTheyAreRefused)
{
    struct Case {
        const char* text;
        bool stored;
        double value;
    };
    const Case cases[] = {
        {"1.5", true, 1.5}, {" -2e-3 ", true, -2e-3}, {"1,5", false, 3}, {"abc", false, 3}, {"", false, 3},
        {"nan", false, 3},
    };
    for (const Case& c : cases) {
        InputDataEditor e(threeSets());
        EXPECT_EQ(e.setValue(0, c.text), c.stored) << c.text;
        EXPECT_EQ(e.value(0), c.value) << c.text;
    }
    EXPECT_EQ(invalidValueMessage("abc"), "'abc' is not a valid floating point value.");
}

// Trace: 40 goes into set 1. Leaving names set 1 "middle". Going back names set 2 "top". newSet
// renames set 1 "copy" and appends {3, 40}, which 7 then edits. OK names the shown set "copy 2"
// and selects index 3.
TEST(InputData, OkWritesEverySetAndSelectsTheOneShown)
{
    Document doc = threeSets();
    doc.g.changeLevel = 0;
    InputDataEditor e(doc);
    ASSERT_TRUE(e.setValue(1, "40"));
    e.goForward("middle");
    e.goForward("ignored at the end");  // nothing beyond the last set
    EXPECT_EQ(e.shown(), 2);
    e.goBack("top");
    e.newSet("copy");
    ASSERT_TRUE(e.setValue(0, "7"));
    e.apply(doc, "copy 2");
    EXPECT_EQ(doc.ncv.rows, (Rows{{1, 2}, {3, 40}, {5, 6}, {7, 40}}));
    EXPECT_EQ(doc.ncv.header, (Names{"low", "copy", "top", "copy 2"}));
    EXPECT_EQ(doc.ncv.selectedSet, 3);
    EXPECT_EQ(doc.g.changeLevel, 1);
    EXPECT_TRUE(doc.g.changed);
}

// After the delete, set index 1 is "high". goBack stores "renamed" there and shows "low", which OK
// keeps as it is.
TEST(InputData, ANameReachesItsSetOnlyWhenTheSetIsLeftOrOkTakesIt)
{
    Document doc = threeSets();
    InputDataEditor e(doc);
    e.deleteSet();  // "Delete" takes no name over
    e.goBack("renamed");
    EXPECT_EQ(e.name(), "low");
    e.apply(doc, "low");
    EXPECT_EQ(doc.ncv.header, (Names{"low", "renamed"}));
    EXPECT_EQ(doc.ncv.selectedSet, 0);
}

// OK always marks the data changed. It lifts changeLevel 0 to 1 but leaves a level of 2 alone.
TEST(InputData, OkWithoutEditsStillMarksTheDataChangedAndKeepsLevelTwo)
{
    for (const auto& [level, expected] : {std::pair{0, 1}, {2, 2}}) {
        Document doc = threeSets();
        doc.g.changeLevel = level;
        InputDataEditor e(doc);
        e.apply(doc, e.name());
        EXPECT_EQ(doc.ncv.rows, threeSets().ncv.rows);
        EXPECT_EQ(doc.g.changeLevel, expected);
        EXPECT_TRUE(doc.g.changed);
    }
}

}  // namespace
}  // namespace quav::testing
