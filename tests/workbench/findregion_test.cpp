// The find region dialog without a display: bounds, and the three ways of combining the
// range with the selection, for outlines, segments and points alike.
#include "workbench/findregion.h"

#include <gtest/gtest.h>

namespace quav::testing {
namespace {

// Three objects of each kind with the regions 1, 2 and 5; object 2 of each kind (region 5)
// selected.
Document regions()
{
    // gReset comes before the objects are added. The selected flag is true only for region 5,
    // which is index 2 of each kind.
    Document doc;
    gReset(doc);
    for (const int r : {1, 2, 5}) {
        RPoint p;
        p.region = r;
        p.selected = r == 5;
        doc.P.push_back(p);
        RSegment s;
        s.region = r;
        s.selected = r == 5;
        doc.S.push_back(s);
        ROutline o;
        o.region = r;
        o.selected = r == 5;
        doc.O.push_back(o);
    }
    return doc;
}

// The three kinds are built in step, so any difference between their selections is a failure. The
// shared index list is returned.
std::vector<int> selected(const Document& doc)
{
    std::vector<int> kinds[3];
    for (size_t i = 0; i < 3; ++i) {
        if (doc.P[i].selected) kinds[0].push_back(int(i));
        if (doc.S[i].selected) kinds[1].push_back(int(i));
        if (doc.O[i].selected) kinds[2].push_back(int(i));
    }
    EXPECT_EQ(kinds[0], kinds[1]);
    EXPECT_EQ(kinds[0], kinds[2]);
    return kinds[0];
}

// "*" leaves a bound open and may have spaces around it. A range whose lower bound exceeds its
// upper bound matches nothing, so Reset clears the selection and Or keeps it.
TEST(FindRegion, CombinesTheRangeWithTheSelection)
{
    struct Case {
        const char* name;
        RegionCombine combine;
        std::string lower, upper;
        std::vector<int> selection;
    };
    const Case cases[] = {
        {"reset, everything", RegionCombine::Reset, "*", " * ", {0, 1, 2}},
        {"or, everything", RegionCombine::Or, "*", "*", {0, 1, 2}},
        {"and, everything keeps the selection", RegionCombine::And, "*", "*", {2}},
        {"reset, 2 to 2", RegionCombine::Reset, "2", "2", {1}},
        {"or, 2 to 2 joins the selected 5", RegionCombine::Or, "2", "2", {1, 2}},
        {"and, 1 to 3 drops the selected 5", RegionCombine::And, "1", "3", {}},
        {"and, an open upper bound", RegionCombine::And, "3", "*", {2}},
        {"reset, lower above upper", RegionCombine::Reset, "5", "1", {}},
        {"or, lower above upper", RegionCombine::Or, "5", "1", {2}},
    };
    // A fresh document per case. The false argument means the figure view, not the mesh view.
    for (const Case& c : cases) {
        Document doc = regions();
        ASSERT_TRUE(applyFindRegion(doc, false, {c.combine, c.lower, c.upper})) << c.name;
        EXPECT_EQ(selected(doc), c.selection) << c.name;
        // Changing the selection alone never marks the document changed.
        EXPECT_FALSE(doc.g.changed) << c.name;
    }
}

// Each pair has one bound that is neither a star nor an integer. applyFindRegion returns false and
// the selection of region 5 stays.
TEST(FindRegion, ABoundThatIsNeitherAStarNorAnIntegerChangesNothing)
{
    for (const auto& [lower, upper] : {std::pair{"x", "*"}, {"*", "2.5"}, {"", "3"}, {"**", "3"}}) {
        Document doc = regions();
        EXPECT_FALSE(applyFindRegion(doc, false, {RegionCombine::Reset, lower, upper})) << lower << upper;
        EXPECT_EQ(selected(doc), std::vector<int>{2});
    }
}

// In the mesh view, Reset clears the grid points' selection. The figure keeps region 5 selected
// and gains region 1, so the result is {0, 2}.
TEST(FindRegion, ResetInTheMeshViewClearsTheGridPointsInstead)
{
    Document doc = regions();
    doc.GP.resize(4);
    doc.GP[3].selected = 1;
    ASSERT_TRUE(applyFindRegion(doc, true, {RegionCombine::Reset, "1", "1"}));
    EXPECT_EQ(doc.GP[3].selected, 0);
    EXPECT_EQ(selected(doc), (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace quav::testing
