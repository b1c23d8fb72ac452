// A document whose stored mesh is broken loads without it: the mesh is dropped with its
// first fault shown, everything else of the document stays, and qvs2dat meshes the figure
// anew, giving the job of the intact document.
#include "document/import.h"
#include "document/loadsave.h"

#include "tests/document/sampledoc.h"
#include "tests/document/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace quav;
using namespace quav::testing;

namespace {

const std::string kExamples = std::string(QUAV_SOURCE_DIR) + "/examples/";

struct Damage {
    const char* name;
    std::function<void(Document&)> apply;
    const char* fault;  // a part of the reason the load gives
};

// The heat example's line grid damaged as the reproducers were: one grid point's neighbour
// list emptied or pointing far away, or moved onto its neighbour's x.
const std::vector<Damage>& heatGridDamages()
{
    static const std::vector<Damage> damages = {
        {"nbr_none", [](Document& d) { d.GP[5].nbrs.clear(); },
         "the grid point at (0.1, 0) does not list the grid points next to it on the line as its neighbours"},
        {"nbr_far",
         [](Document& d) {
             d.GP[5].nbrs = {3, 20};
         },
         "the grid point at (0.1, 0) does not list the grid points next to it on the line as its neighbours"},
        {"dup", [](Document& d) { d.GP[5].x = 0.05; }, "two grid points lie at one place on the line, (0.05, 0)"},
    };
    return damages;
}

class StoredMesh : public ::testing::Test {
protected:
    // The heat example as a document (loaded from the example file).
    Document heatExample()
    {
        Document doc;
        EXPECT_EQ(loadfile(doc, kExamples, "heat1d.QVS"), LoadOk);
        EXPECT_EQ(doc.mesh_phase, 2);
        return doc;
    }
    // `doc` saved as `name` in the test's folder; its path.
    std::string saved(const Document& doc, const std::string& name)
    {
        EXPECT_EQ(savefile(doc, tmp.dir(), name), SaveOk);
        return tmp.file(name);
    }

    TempFolder tmp;
    RecordingSink sink;
};

}  // namespace

TEST_F(StoredMesh, ABrokenLineGridIsDroppedAndTheRestOfTheDocumentKept)
{
    const Document intact = heatExample();
    for (const Damage& c : heatGridDamages()) {
        Document damaged = intact;
        c.apply(damaged);
        saved(damaged, "damaged.QVS");
        Document doc = sampleDocument();
        LoadReport report;
        sink.messages.clear();
        ASSERT_EQ(loadfile(doc, tmp.dir(), "damaged.QVS", &report), LoadOk) << c.name;
        EXPECT_EQ(report.meshDropped, c.fault) << c.name;
        ASSERT_EQ(sink.messages.size(), 1u) << c.name;
        EXPECT_NE(sink.messages[0].find(c.fault), std::string::npos) << sink.messages[0];
        EXPECT_NE(sink.messages[0].find("dropped"), std::string::npos) << sink.messages[0];
        // Everything but the mesh is the intact document.
        Document expected = intact;
        expected.GP.clear();
        expected.mesh_phase = 1;
        expectSameStored(doc, expected);
    }
    // The intact example keeps its grid, and says nothing.
    Document doc;
    LoadReport report;
    sink.messages.clear();
    ASSERT_EQ(loadfile(doc, kExamples, "heat1d.QVS", &report), LoadOk);
    EXPECT_EQ(report.meshDropped, "");
    EXPECT_TRUE(sink.messages.empty());
    expectSameStored(doc, intact);
}

// Until its first refit the window meshes with its start tolerance, finer than the one a
// load fits to the figure: grid points that far apart came from the mesher and stay.
TEST_F(StoredMesh, PointsApartByTheWindowsStartToleranceAreKept)
{
    struct Case {
        double gap;
        bool kept;
    };
    for (const Case c : {Case{10 * kStartGridEpsilon, true}, Case{kStartGridEpsilon / 10, false}}) {
        Document heat = heatExample();
        heat.GP[5].x = heat.GP[4].x + c.gap;
        saved(heat, "close.QVS");
        Document doc;
        LoadReport report;
        ASSERT_EQ(loadfile(doc, tmp.dir(), "close.QVS", &report), LoadOk) << c.gap;
        EXPECT_EQ(report.meshDropped.empty(), c.kept) << c.gap << ": " << report.meshDropped;
        EXPECT_EQ(doc.GP.size(), c.kept ? heat.GP.size() : 0u) << c.gap;
    }
}

// With a broken triangle mesh go its integration tables, which name its grid points; a
// line grid has no tables of its own and leaves them.
TEST_F(StoredMesh, ATriangleMeshGoesWithItsTablesALineGridLeavesThem)
{
    Document sample = sampleDocument();
    sample.CT[0].orient = 1;  // against the turn of its corners
    saved(sample, "sample.QVS");
    Document doc;
    LoadReport report;
    ASSERT_EQ(loadfile(doc, tmp.dir(), "sample.QVS", &report), LoadOk);
    EXPECT_NE(report.meshDropped.find("turns against its orientation flag"), std::string::npos) << report.meshDropped;
    EXPECT_TRUE(doc.GP.empty());
    EXPECT_TRUE(doc.CT.empty());
    EXPECT_TRUE(doc.Integ1.empty());
    EXPECT_TRUE(doc.Integ2.empty());
    EXPECT_EQ(doc.S.size(), sample.S.size());
    EXPECT_EQ(doc.pages, sample.pages);

    Document heat = heatExample();
    heat.GP[5].nbrs.clear();
    heat.Integ1 = {{"left", {3}}};
    saved(heat, "heat.QVS");
    ASSERT_EQ(loadfile(doc, tmp.dir(), "heat.QVS", &report), LoadOk);
    EXPECT_NE(report.meshDropped, "");
    EXPECT_TRUE(doc.GP.empty());
    ASSERT_EQ(doc.Integ1.size(), 1u);
    EXPECT_EQ(doc.Integ1[0].items, std::vector<int>{3});
}

// Mesh indices out of range no longer refuse the document: only the mesh goes.
TEST_F(StoredMesh, IndicesOutOfTheMeshDropOnlyTheMesh)
{
    const Document sample = sampleDocument();
    const Damage cases[] = {
        {"neighbour past the grid", [](Document& d) { d.GP[3].nbrs.push_back(6); },
         "lists a neighbour that does not exist"},
        {"source past the figure", [](Document& d) { d.GP[3].source = 4; },
         "stands on a figure point that does not exist"},
        {"corner past the grid", [](Document& d) { d.CT[0].v[2] = 6; }, "has a corner that is no grid point"},
        {"neighbour past the triangles", [](Document& d) { d.CT[0].nbr[0] = 1; },
         "names a neighbour that does not exist"},
        {"segment past the figure", [](Document& d) { d.CT[0].seg[0] = 3; }, "lies on a segment that does not exist"},
        {"boundary table past the grid", [](Document& d) { d.Integ1[0].items.push_back(-6); },
         "names a grid point that does not exist"},
        {"area table past the grid",
         [](Document& d) {
             d.Integ2[0].items = {3, 4, 6};
         },
         "names a triangle that is not in the mesh"},
    };
    for (const Damage& c : cases) {
        Document damaged = sample;
        c.apply(damaged);
        saved(damaged, "doc.QVS");
        Document doc;
        LoadReport report;
        ASSERT_EQ(loadfile(doc, tmp.dir(), "doc.QVS", &report), LoadOk) << c.name;
        EXPECT_NE(report.meshDropped.find(c.fault), std::string::npos) << c.name << ": " << report.meshDropped;
        EXPECT_EQ(doc.mesh_phase, 1) << c.name;
        EXPECT_TRUE(doc.GP.empty()) << c.name;
        EXPECT_EQ(doc.P.size(), sample.P.size()) << c.name;
    }
}

TEST_F(StoredMesh, AMeshImportTakesTheFigureWithoutABrokenMesh)
{
    Document source = sampleDocument();
    source.GP[4].nbrs.clear();
    saved(source, "source.QVS");
    Document doc = sampleDocument();
    doc.P.clear(), doc.S.clear(), doc.O.clear(), doc.GP.clear(), doc.CT.clear();
    doc.mesh_phase = 1;
    sink.messages.clear();
    ASSERT_EQ(importMesh(doc, tmp.dir(), "source.QVS"), ImportOk);
    EXPECT_EQ(doc.P.size(), source.P.size());
    EXPECT_TRUE(doc.GP.empty());
    EXPECT_EQ(doc.mesh_phase, 1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("lists fewer neighbours than a triangle gives it"), std::string::npos);
}

// qvs2dat meshes the figure of a document whose mesh was dropped, as it meshes one without
// a mesh, and says so: the job is the intact example's.
TEST_F(StoredMesh, Qvs2datMeshesTheFigureAnew)
{
    const std::string committed = readBytes(kExamples + "heat1d.DAT");
    const Document intact = heatExample();
    for (const Damage& c : heatGridDamages()) {
        Document damaged = intact;
        c.apply(damaged);
        const std::string path = saved(damaged, std::string(c.name) + ".QVS");
        ASSERT_EQ(qvs2dat({path, tmp.file("out.DAT")}, tmp.file("err")), 0)
            << c.name << ": " << readBytes(tmp.file("err"));
        const std::string err = readBytes(tmp.file("err"));
        EXPECT_NE(err.find(c.fault), std::string::npos) << err;
        EXPECT_NE(err.find("the stored mesh was dropped; meshing the figure anew"), std::string::npos) << err;
        EXPECT_EQ(readBytes(tmp.file("out.DAT")), committed) << c.name;
    }
}
