#include "document/import.h"

#include "document/loadsave.h"
#include "tests/document/sampledoc.h"
#include "tests/document/testutil.h"

#include <gtest/gtest.h>

using namespace quav;
using namespace quav::testing;
using Lines = std::vector<std::string>;

namespace {

// The open document: another problem in t, x and y with a figure, mesh, closed paths,
// selection lists and redo data of its own.
Document openDocument()
{
    Document d;
    gReset(d);
    d.g.PARMT = d.g.PARMX = d.g.PARMY = 1;
    d.g.LMAX = 77;
    d.vnam[0] = {"w"};
    d.nv[0] = 1;
    d.pages = {Lines{"a = 1"}, Lines{"s = 2"}, Lines{"%equ: w[t]"}, Lines{"%equ: w[t] - w[x,2]"}};
    for (int i = 0; i < 6; ++i) d.P.push_back({double(i), 0.0, {}, 0, i % 4, 0, 0, 0});
    d.S.resize(5);
    for (int i = 0; i < 5; ++i) d.S[i].start = i, d.S[i].end = i + 1, d.S[i].tag = "old";
    d.O.resize(2);
    d.path = {{0, {0, 1, 2}}};
    d.nGroup = 4;
    d.GP.resize(9);
    d.CT.resize(4);
    d.Integ1 = {{"old", {7, -8}}};
    d.Integ2 = {{"old", {6, 7, 8}}};
    d.mesh_phase = 2;
    d.selP = {5};
    d.selS = {4};
    d.RegSegR = {3};
    d.CanRedo = 1;
    return d;
}

std::string docText(const Lines& records, int version = 2040200)
{
    // After an empty "$ASSUME" block, which every written document holds.
    std::string text = "$QUAV " + std::to_string(version) + "\r\n$ASSUME\r\n$END\r\n";
    for (const auto& r : records) text += r + "\r\n";
    return text;
}

class Import : public ::testing::Test {
protected:
    // Writes `text` as the source file and returns its name.
    std::string source(const std::string& text)
    {
        writeBytes(tmp.file("src.QVS"), text);
        return "src.QVS";
    }

    TempFolder tmp;
    RecordingSink sink;
};

}  // namespace

TEST_F(Import, ResultCodesAndAnOpenDocumentUntouchedByAFailedImport)
{
    const struct {
        const char* name;
        const char* text;  // nullptr: no file
        int equation, mesh;
    } cases[] = {
        {"missing file", nullptr, 99, 99},
        {"empty file", "", 2, 2},
        {"blank first line", "\r\n$QUAV 2040200\r\n", 99, 99},
        {"not a document", "$DOC 1\r\n", 3, 3},
        {"older format", "$VERSION 10600\r\n$LMAX 1\r\n", 4, 4},
        {"older format too new", "$VERSION 20000\r\n", 5, 5},
        {"later version", "$QUAV 2050000\r\n$DOMAIN\r\nu = 1\r\n$END\r\n", 6, 6},
        {"x flag differs", "$QUAV 2040200\r\n$PARMX 0,x\r\n$PARMY 1,y\r\n$SEG_POINT\r\n0.0 0.0 1 0 0\r\n$END\r\n", 0, 7},
        {"y flag differs after the figure",
         "$QUAV 2040200\r\n$PARMX 1,x\r\n$SEG_POINT\r\n0.0 0.0 1 0 0\r\n$END\r\n$PARMY 0,y\r\n", 0, 7},
        {"short point row", "$QUAV 2040200\r\n$SEG_POINT\r\n0.0 0.0 1 0 2 0\r\n$END\r\n", 0, 99},
        {"segment without its points",
         "$QUAV 2040200\r\n$SEG_POINT\r\n0.0 0.0 1 0 0\r\n$END\r\n$SEG_LINE\r\n0 1 0 0 0 1 1 0 0\r\n$END\r\n", 0, 99},
        {"malformed settings record", "$QUAV 2040200\r\n$LMAX many\r\n", 0, 99},
        // A figure only ever holds finite numbers: what a save wrote for one that did not.
        {"a point at no number", "$QUAV 2040200\r\n$SEG_POINT\r\nNAN NAN 1 0 0\r\n$END\r\n", 0, 99},
        {"a point past the largest number", "$QUAV 2040200\r\n$SEG_POINT\r\n1e999 0.0 1 0 0\r\n$END\r\n", 0, 99},
    };
    const Document original = openDocument();
    for (const auto& c : cases) {
        for (const bool mesh : {false, true}) {
            std::filesystem::remove(tmp.file("src.QVS"));
            const std::string name = c.text ? source(c.text) : "src.QVS";
            Document doc = openDocument();
            const int result = mesh ? importMesh(doc, tmp.dir(), name) : importEquation(doc, tmp.dir(), name);
            EXPECT_EQ(result, mesh ? c.mesh : c.equation) << c.name << (mesh ? " (mesh)" : " (equation)");
            if (result == 0) continue;
            SCOPED_TRACE(c.name);
            expectSameStored(doc, original);
            EXPECT_EQ(doc.path.size(), 1u);
            EXPECT_EQ(doc.selP, original.selP);
            EXPECT_EQ(doc.CanRedo, 1);
        }
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(Import, EquationsReplaceTheFourPagesOnly)
{
    const Document src = sampleDocument();
    ASSERT_EQ(savefile(src, tmp.dir(), "saved.QVS"), 0);
    Document doc = openDocument();
    ASSERT_EQ(importEquation(doc, tmp.dir(), "saved.QVS"), 0);
    Document expected = openDocument();
    expected.pages = src.pages;
    expectSameStored(doc, expected);

    // A page whose block is missing becomes empty; a repeated block gives the later one;
    // the highest accepted version still reads.
    doc = openDocument();
    ASSERT_EQ(importEquation(doc, tmp.dir(),
                             source(docText({"$ASSUME", "x = 1", "$END", "$DOMAIN", "first", "$END", "$LMAX 3",
                                             "$INITIAL", "%equ: u[t]", "$END", "$DOMAIN", "second", "  ", "$END"},
                                            2049999))),
              0);
    EXPECT_EQ(doc.pages[Assume], Lines{"x = 1"});
    EXPECT_EQ(doc.pages[SubVariable], Lines{});
    EXPECT_EQ(doc.pages[Initial], Lines{"%equ: u[t]"});
    EXPECT_EQ(doc.pages[Equation], (Lines{"second", ""}));
    EXPECT_EQ(doc.g.LMAX, 77);

    // Writers before 2.0.2.2 put a blank line after every script line.
    ASSERT_EQ(importEquation(doc, tmp.dir(), source(docText({"$DOMAIN", "a", "", "b", "", "$END"}, 2000201))), 0);
    EXPECT_EQ(doc.pages[Equation], (Lines{"a", "b"}));
}

TEST_F(Import, MeshReplacesTheWholeFigureAndMesh)
{
    const Document src = sampleDocument();
    ASSERT_EQ(savefile(src, tmp.dir(), "saved.QVS"), 0);
    Document doc = openDocument();
    const auto folder = std::filesystem::current_path();
    ASSERT_EQ(importMesh(doc, tmp.dir(), "saved.QVS"), 0);
    EXPECT_EQ(std::filesystem::current_path(), folder);  // unlike a load, no folder is entered

    Document expected = openDocument();
    expected.P = src.P;
    expected.S = src.S;
    expected.O = src.O;
    expected.nGroup = src.nGroup;
    expected.GP = src.GP;
    expected.CT = src.CT;
    expected.Integ1 = src.Integ1;
    expected.Integ2 = src.Integ2;
    expected.mesh_phase = 2;
    expectSameStored(doc, expected);  // tags, labels and tables come along
    EXPECT_TRUE(doc.path.empty());
    EXPECT_TRUE(doc.selP.empty());
    EXPECT_TRUE(doc.selS.empty());
    EXPECT_TRUE(doc.RegSegR.empty());
    EXPECT_EQ(doc.CanRedo, 0);

    // A source with a figure but no mesh leaves no grid points, triangles or tables that
    // belonged to the mesh that was there before.
    doc = openDocument();
    ASSERT_EQ(importMesh(doc, tmp.dir(),
                         source(docText({"$PARMX 1,x", "$PARMY 1,y", "$SEG_POINT", "0.0 0.0 0 3 1 0",
                                         "1.0 0.0 0 3 1 0", "$END", "$SEG_LINE", "0 1 0.5 0 0 4 0 0 0", "$END"}))),
              0);
    ASSERT_EQ(doc.P.size(), 2u);
    ASSERT_EQ(doc.S.size(), 1u);
    EXPECT_EQ(doc.S[0].tag, "");
    EXPECT_TRUE(doc.O.empty());
    EXPECT_TRUE(doc.GP.empty());
    EXPECT_TRUE(doc.CT.empty());
    EXPECT_TRUE(doc.Integ1.empty());
    EXPECT_TRUE(doc.Integ2.empty());
    EXPECT_EQ(doc.mesh_phase, 1);
    EXPECT_EQ(doc.nGroup, 4);  // group 3 read
    EXPECT_EQ(doc.pages, openDocument().pages);
    EXPECT_EQ(doc.vnam, openDocument().vnam);
}
