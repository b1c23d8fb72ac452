#include <gtest/gtest.h>

#include "figures.h"
#include "mesh/paths.h"
#include "mesh/roughmesh.h"
#include "mesh_checker.h"

namespace quav {
namespace {

using testing::checkMesh;

TEST(RoughMesh, RectangleOfFourSides)
{
    Document doc = testing::polygon({0, 3, 3, 0}, {0, 0, 2, 2}, {1, 1, 1, 1});
    MeshContext mc;
    mc.verifyLocation = true;
    ASSERT_EQ(CheckPath(doc, mc), 0);
    ASSERT_EQ(roughMesh(doc, mc).status, MeshStatus::Done);
    EXPECT_EQ(doc.GP.size(), 7u);
    EXPECT_EQ(doc.CT.size(), 2u);
    EXPECT_DOUBLE_EQ(mc.divmax, 3.0);
    EXPECT_DOUBLE_EQ(mc.divmin, 2.0);
    for (auto& f : checkMesh(doc, &mc, {})) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace quav
