// ATTRIBUTE(j): facts about the evaluated node.
#include "solver/fieldfn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quav::solver::testing {
namespace {

TEST(Attribute, AnswersEachQuestionAboutTheNode)
{
    const std::vector<double> x{0.0, 3.0, 3.0}, y{0.0, 4.0, 6.0};
    struct Case {
        int j, node;
        double expected;
    };
    // With nodes (0,0), (3,4) and (3,6): j 1 gives the 7 passed in, j 2 the node number plus one,
    // j 3 and 4 the given 0.6 and -0.8, j 5 the distance from the origin; j 0 and 7 yield 0.0
    // rather than no value, since NAN would fail.
    const Case cases[] = {
        {1, 1, 7.0},  {2, 0, 1.0}, {2, 2, 3.0},  {3, 1, 0.6}, {4, 1, -0.8}, {5, 0, 0.0},
        {5, 1, 5.0},  {6, 1, 2.0}, {6, 2, 0.0},  {0, 1, 0.0}, {7, 1, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(attrib(c.j, 7, c.node, 0.6, -0.8, x, y, 3).value_or(NAN), c.expected)
            << c.j << " at " << c.node;
}

}  // namespace
}  // namespace quav::solver::testing
