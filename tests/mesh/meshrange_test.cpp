// The sizes and places of figures that the mesher meshes in double precision: a figure
// just inside each bound meshes soundly, one just outside is refused at once, in words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures.h"
#include "mesh/meshjob.h"
#include "mesh/meshrange.h"
#include "mesh/quality.h"
#include "mesh/soundness.h"
#include "mesh_checker.h"
#include "recorders.h"

namespace quav {
namespace {

// A square `size` across with its lower left corner at (at, at), its sides divided into
// `divisions` parts each (the first side into `first`), meshed by the automatic choice.
Document square(double size, double at, int divisions, int first = 0)
{
    Document doc = testing::polygon({at, at + size, at + size, at}, {at, at, at + size, at + size},
                                    {first > 0 ? first : divisions, divisions, divisions, divisions});
    testing::buildOutlines(doc);
    return doc;
}

TEST(MeshRange, FiguresJustInsideMeshSoundlyAndJustOutsideAreRefused)
{
    struct Case {
        const char* name;
        Document doc;
        const char* refusal;  // the start of the message; empty: the figure meshes
    };
    const std::vector<Case> cases = {
        {"a square 1e-60 across", square(1e-60, 0.0, 6), ""},
        {"a square 0.9e-60 across", square(0.9e-60, 0.0, 6),
         "The figure is too small to be meshed: it measures 9e-61 across; a figure must measure at least 1e-60 "
         "across, with its points within 1e+30 of the origin."},
        {"a unit square 9.9e6 from the origin", square(1.0, 9.9e6, 6), ""},
        {"a unit square 1.01e7 from the origin", square(1.0, 1.01e7, 6),
         "The figure lies too far from the origin for its size to be meshed: its points reach 1.01e+07 from the "
         "origin, more than 1e+07 times its size (1 across). Move it within 1e+07 times its size of the origin."},
        {"a square 1e23 across, 9.9e29 from the origin", square(1e23, 9.9e29, 6), ""},
        {"a square 1e23 across, 1.01e30 from the origin", square(1e23, 1.01e30, 6),
         "The figure lies too far from the origin to be meshed: its points reach 1.01e+30 from it; the points of a "
         "figure must lie within 1e+30 of the origin."},
        // One side of 200 divisions: the finest spacing is 0.005, 1e9 of it 5e6.
        {"a finely divided side 4.95e6 from the origin", square(1.0, 4.95e6, 6, 200), ""},
        {"a finely divided side 5.05e6 from the origin", square(1.0, 5.05e6, 6, 200),
         "The figure lies too far from the origin for its finest division to be meshed: its points reach 5.05e+06 "
         "from the origin, more than 1e+09 times the finest spacing of its division points (0.005). Move it "
         "within 1e+09 times that spacing of the origin, or divide its segments more coarsely."},
        // Exactly at the bound: a side of 1 in 1,000 parts reaching 1e6. Its spacing measures
        // 0.00099999993 between the rounded division points there, but it is the 0.001 given.
        {"a side of 1,000 divisions reaching exactly 1e9 times its spacing", square(1.0, 999999.0, 6, 1000), ""},
        // Just past each bound, where six digits would show the figure at the bound: what
        // the message says holds of the numbers it shows.
        {"a side of 1,000 divisions reaching 1000002", square(1.0, 1000001.0, 6, 1000),
         "The figure lies too far from the origin for its finest division to be meshed: its points reach 1000002 "
         "from the origin, more than 1e+09 times the finest spacing of its division points (0.001). Move it "
         "within 1e+09 times that spacing of the origin, or divide its segments more coarsely."},
        {"a unit square reaching 10000000.5", square(1.0, 9999999.5, 6),
         "The figure lies too far from the origin for its size to be meshed: its points reach 10000000.5 from the "
         "origin, more than 1e+07 times its size (1 across). Move it within 1e+07 times its size of the origin."},
        {"a square 1e23 across reaching 1.0000002e30", square(1e23, 1.0000002e30 - 1e23, 6),
         "The figure lies too far from the origin to be meshed: its points reach 1.0000002e+30 from it; the points "
         "of a figure must lie within 1e+30 of the origin."},
        {"a square 0.9999999e-60 across", square(0.9999999e-60, 0.0, 6),
         "The figure is too small to be meshed: it measures 9.999999e-61 across; a figure must measure at least "
         "1e-60 across, with its points within 1e+30 of the origin."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = c.doc;
        testing::RecordingSink sink;
        const MeshOutcome out = meshFigure(doc, nullptr);
        if (*c.refusal != '\0') {
            EXPECT_EQ(out.status, MeshStatus::Failed);
            EXPECT_EQ(out.message, c.refusal);
            EXPECT_TRUE(doc.GP.empty());
            EXPECT_EQ(doc.mesh_phase, 1);
            continue;
        }
        ASSERT_EQ(out.status, MeshStatus::Done) << out.message;
        EXPECT_EQ(meshSoundnessFault(doc), "");
        // The checker's own circle test squares absolute coordinates, which far from the
        // origin leaves it no digits to judge the flips by; links, orientation, boundary
        // edges and the domain it checks as everywhere.
        testing::CheckOptions o;
        o.delaunay = false;
        for (const std::string& f : testing::checkMesh(doc, nullptr, o)) ADD_FAILURE() << f;
        for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t)
            ASSERT_GE(smallestAngle(doc, t), kQualityAngle - 1e-6) << "triangle " << t;
    }
}

}  // namespace
}  // namespace quav
