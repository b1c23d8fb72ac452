/*
 * Checks how document files are read and written. It covers loadfile's result codes and reports,
 * savefile's fixed-width rows, the checks that refuse malformed figures and indices, text
 * encodings, limits on lines and numbers, and the locale. The LoadSave fixture writes each text to
 * doc.QVS in a temporary folder and loads it, while its sink records the messages a load shows.
 * docText builds a current-version file from records. sampleDocument and the sample.QVS file
 * describe the same document, and expectSameStored compares two documents on what a file stores.
 */
#include "document/loadsave.h"

#include "document/docfile.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "tests/document/sampledoc.h"
#include "tests/document/testutil.h"
#include "tests/support/locale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>

using namespace quav;
using namespace quav::testing;

namespace {

// The folder of sample document files, taken from the build's QUAV_TEST_DATA setting.
const std::string kData = std::string(QUAV_TEST_DATA) + "/document/";

// A document file of the current version holding `records` (lines joined by CR LF).
std::string docText(const std::vector<std::string>& records, int version = 2040200)
{
    // The first line "$QUAV <version>" carries the version; 2040200 is the version savefile writes
    // at the top of a file.
    std::string text = "$QUAV " + std::to_string(version) + "\r\n";
    for (const auto& r : records) text += r + "\r\n";
    return text;
}

// A figure of one segment from 0 to 1 along x and its line grid of three points, without
// a "$CELL_TRIANGLE" block.
const std::vector<std::string> kLineGrid = {
    "$PARMX 1,x", "$SEG_POINT", "0 0 0 0 1 0", "1 0 0 0 1 0", "$END", "$SEG_LINE", "0 1 0.5 0 0 2 0 0 0", "$END",
    "$GRID_POINT", "1 1 -1 0 0 0 0", "1 1 -1 0 0 0 0", "1 1 -1 0 0 0 0", "0 0 0 2 0 0 1 4 5", "0.5 0 -1 2 0 0 1 3 5",
    "1 0 1 2 0 0 1 3 4", "$END"};

class LoadSave : public ::testing::Test {
protected:
    // Loads `text` as a file into `doc`.
    int load(Document& doc, const std::string& text)
    {
        // Every load reuses the same file name, overwriting the text of the previous call.
        writeBytes(tmp.file("doc.QVS"), text);
        return loadfile(doc, tmp.dir(), "doc.QVS");
    }
    // Expects LoadOk but still returns the document, so later checks report their own differences.
    Document loaded(const std::string& text)
    {
        Document doc;
        EXPECT_EQ(load(doc, text), LoadOk);
        return doc;
    }

    TempFolder tmp;
    RecordingSink sink;
};

}  // namespace

TEST_F(LoadSave, ResultCodesAndADocumentUntouchedByAFailedLoad)
{
    // Each case starts from the sample document and must leave it exactly as stored, so a load
    // that fails part-way changes nothing. Only a later version shows a message. The older
    // $VERSION header is judged by range, with 10599 too old and 20000 too new. A blank first line
    // is a read error, not an empty file.
    const struct {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
        {"empty file", "", LoadEmpty},
        {"blank first line", "\r\n$QUAV 2040200\r\n", LoadReadError},
        {"not a document", "$DOC 1\r\n", LoadNotADocument},
        {"later version", "$QUAV 2050000\r\n$LMAX 1\r\n", LoadLaterVersion},
        {"version not a number", "$QUAV 2.4\r\n", LoadReadError},
        {"value not a number", docText({"$LMAX 5", "$DELT x"}), LoadReadError},
        {"blank line between records", docText({"$LMAX 5", "", "$IPRT 1"}), LoadReadError},
        {"coordinate without its name", docText({"$PARMX 1"}), LoadReadError},
        {"short point row", docText({"$SEG_POINT", "0.0 0.0 1 0 2 0", "$END"}), LoadReadError},
        {"negative count", docText({"$SEG_POINT", "0.0 0.0 1 0 -1", "$END"}), LoadReadError},
        {"short triangle row", docText({"$CELL_TRIANGLE", "3 4 5 -1 -1 -1 -1 -1 -1 -1 -1 -1 1 0 1.0", "$END"}),
         LoadReadError},
        {"oversized table count", docText({"$INTEGRAL1", "1", "wall", "2000000000", "3", "$END"}), LoadReadError},
        {"graph cut short", docText({"$GRAPH", "g", "1", "$END"}), LoadReadError},
        {"older format too old", "$VERSION 10599\r\n", LoadOlderTooOld},
        {"older format too new", "$VERSION 20000\r\n", LoadOlderTooNew},
    };
    const Document original = sampleDocument();
    for (const auto& c : cases) {
        Document doc = sampleDocument();
        sink.messages.clear();
        EXPECT_EQ(load(doc, c.text), c.result) << c.name;
        expectSameStored(doc, original);
        const std::vector<std::string> shown =
            c.result == LoadLaterVersion ? std::vector<std::string>{"Later version required"} : std::vector<std::string>{};
        EXPECT_EQ(sink.messages, shown) << c.name;
    }

    Document doc = sampleDocument();
    // A missing file gives LoadCannotOpen, again with the document untouched.
    EXPECT_EQ(loadfile(doc, tmp.dir(), "missing.QVS"), LoadCannotOpen);
    expectSameStored(doc, original);

    // The highest version this program loads.
    EXPECT_EQ(loaded(docText({"$LMAX 7"}, 2049999)).g.LMAX, 7);

    // The reason names the record.
    writeBytes(tmp.file("doc.QVS"), docText({"$LMAX 5", "$DELT x"}));
    // The LoadReport carries a fault text that names the record.
    LoadReport report;
    EXPECT_EQ(loadfile(doc, tmp.dir(), "doc.QVS", &report), LoadReadError);
    EXPECT_EQ(report.fault, "The document is malformed: its \"$DELT\" record holds a value that is not a number.");
}

TEST_F(LoadSave, BlankDocumentCreatesAndEntersTheFolder)
{
    // The name "$" asks for a blank document: the folder is created and becomes the current
    // directory, and the pages, figure and mesh are emptied. changeLevel and named, set just
    // above, survive the reset.
    Document doc = sampleDocument();
    doc.g.changeLevel = 2;
    doc.g.named = true;
    const std::string dir = tmp.dir() + "work/";
    ASSERT_EQ(loadfile(doc, dir, "$"), LoadOk);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir));
    for (const auto& page : doc.pages) EXPECT_TRUE(page.empty());
    EXPECT_TRUE(doc.P.empty());
    EXPECT_TRUE(doc.GP.empty());
    EXPECT_EQ(doc.nv[0], 0);
    EXPECT_EQ(doc.coordName[1], "x");
    EXPECT_EQ(doc.mesh_phase, 1);
    // What a reset leaves alone.
    EXPECT_EQ(doc.g.RESTART, 1);
    EXPECT_EQ(doc.g.changeLevel, 2);
    EXPECT_TRUE(doc.g.named);
    // A blank document has no integration tables, whatever the one before held.
    EXPECT_TRUE(doc.Integ1.empty());
}

TEST_F(LoadSave, SampleFileLoadsWithTheValuesItSpells)
{
    // changeLevel, dir and name are set before the load and come through it unchanged, even though
    // the file is read from kData.
    Document doc;
    doc.g.changeLevel = 1;
    doc.g.dir = "/somewhere/";
    doc.g.name = "kept.QVS";
    ASSERT_EQ(loadfile(doc, kData, "sample.QVS"), LoadOk);
    EXPECT_EQ(doc.g.changeLevel, 1);
    EXPECT_EQ(doc.g.dir, "/somewhere/");
    EXPECT_EQ(doc.g.name, "kept.QVS");
    EXPECT_EQ(doc.g.RESTART, 1);
    // The sample spells edge values: a negative start, a listed time of 1e-120, reals of 1e300 and
    // -1e-100, an empty third header, an indented comment with a two-byte letter, and a blank
    // script line.
    EXPECT_EQ(doc.g.TSTART, -1.5);
    EXPECT_TRUE(doc.g.autoStep);
    EXPECT_EQ(doc.g.AUTODELT, 7);
    EXPECT_EQ(doc.g.TGRID_B, (std::vector<double>{1.0, 2.5, 1e-120}));
    EXPECT_EQ(doc.coordName, (std::array<std::string, 3>{"time", "r", "z"}));
    EXPECT_EQ(doc.nv[0], 2);
    EXPECT_EQ(doc.nv[1], 1);
    EXPECT_EQ(doc.nv[2], 1);
    EXPECT_EQ(doc.ncv.inputs, 2);
    EXPECT_EQ(doc.ncv.header, (std::vector<std::string>{"base", "hot case", ""}));
    EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{1.0, -1e-100}, {2.5, 3.0}, {0.0, 1e300}}));
    EXPECT_EQ(doc.ncv.selectedSet, 1);
    EXPECT_EQ(doc.pages[Equation][0], "   # indented comment \xC3\xA9");
    EXPECT_EQ(doc.pages[Initial], (std::vector<std::string>{"%equ: u[time]", "", "%equ: v[time]"}));
    ASSERT_EQ(doc.ga.size(), 1u);
    EXPECT_EQ(doc.ga[0].name, "Graph 1");
    EXPECT_EQ(doc.ga[0].axis.scaleCode(), 1011);
    EXPECT_EQ(doc.ga[0].data[0].values, (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_EQ(doc.ga[0].axes[0].exponent, -2);
    EXPECT_EQ(doc.S[0].tag, "wall");
    EXPECT_EQ(doc.S[1].tag, "");
    EXPECT_EQ(doc.S[2].radius, -2.0);
    EXPECT_EQ(doc.O[0].label, "plate");
    EXPECT_EQ(doc.nGroup, 2);
    EXPECT_EQ(doc.mesh_phase, 2);
    EXPECT_EQ(doc.GP[3].nbrs, (std::vector<int>{4, 5}));
    EXPECT_EQ(doc.CT[0].key, 1e35);
    EXPECT_EQ(doc.CT[0].seg[2], 0);
    EXPECT_EQ(doc.Integ1[0].items, (std::vector<int>{3, -4, 4, 5}));
    EXPECT_EQ(doc.Integ2[1].name, "empty");
    // The sample file must load to exactly sampleDocument.
    expectSameStored(doc, sampleDocument());
}

TEST_F(LoadSave, WriterFormatResavesByteForByte)
{
    // Each file is loaded and saved again and must come back byte for byte, so the loader keeps
    // every stored field and the writer's format cannot drift; savefile returns 0 on success.
    for (const std::string& path : {kData + "sample.QVS", std::string(QUAV_SOURCE_DIR) + "/examples/heat1d.QVS",
                                   std::string(QUAV_SOURCE_DIR) + "/examples/poisson2d.QVS"}) {
        Document doc;
        ASSERT_EQ(loadfile(doc, platform::folderOf(path), platform::fileNameOf(path)), LoadOk) << path;
        ASSERT_EQ(savefile(doc, tmp.dir(), "again.QVS"), 0);
        EXPECT_EQ(readBytes(tmp.file("again.QVS")), readBytes(path)) << path;
    }
}

TEST_F(LoadSave, SaveThenLoadGivesTheSameDocument)
{
    const Document original = sampleDocument();
    ASSERT_EQ(savefile(original, tmp.dir(), "rt.QVS"), 0);
    // rfind at position 0 checks that the file begins with the current version line.
    EXPECT_EQ(readBytes(tmp.file("rt.QVS")).rfind("$QUAV 2040200\r\n", 0), 0u);
    Document doc;
    ASSERT_EQ(loadfile(doc, tmp.dir(), "rt.QVS"), LoadOk);
    expectSameStored(doc, original);
    // The test also requires the program's own version number to be below kLaterVersion.
    EXPECT_LT(platform::ownVersionNumber(), kLaterVersion);
}

TEST_F(LoadSave, RowsKeepTheFixedWidthFormats)
{
    // A document with one row of each type shows the width of every field; the expected rows are
    // built with snprintf in the same formats.
    Document d;
    gReset(d);
    d.P = {{-0.125, 3e5, {0, 0}, 12, 3, 0, 0, 0}};
    RSegment s;
    s.start = 0, s.end = 0, s.hx = 1.5, s.hy = -2.0, s.radius = 0.25, s.division = 4, s.type = 1, s.region = 7;
    s.bias = 0.5, s.tag = "in";
    d.S = {s};
    ROutline o;
    o.region = 2, o.x = 0.5, o.y = 0.25, o.area = -1.0, o.segs = {0, 0}, o.label = "";
    d.O = {o};
    // The brace values and the written row come in different orders: -0.0 is the third value here
    // but the sixth field of the row, where it keeps its sign.
    d.GP = {{1.0, 2.0, -0.0, 1.0, 4, -1, 2, {0, 0}, 0}};
    RCellTriangle t;
    t.v[0] = t.v[1] = t.v[2] = 0;
    t.seg[1] = 0;
    t.orient = 1, t.marker = 9, t.key = 0.75, t.worstEdge = 2;
    d.CT = {t};
    d.mesh_phase = 2;
    const std::string text = documentText(d, 2040200);
    char row[512];
    std::snprintf(row, sizeof row, "%22.14E%22.14E%12d%6d%6d%6d%6d\r\n", -0.125, 3e5, 12, 3, 2, 0, 0);
    EXPECT_NE(text.find(std::string("$SEG_POINT\r\n") + row), std::string::npos) << row;
    // A segment row ends with a comma and its tag, and the outline row below ends with a comma and
    // an empty label.
    std::snprintf(row, sizeof row, "%6d%6d%22.14E%22.14E%22.14E%6d%6d%12d%22.14E,%s\r\n", 0, 0, 1.5, -2.0, 0.25, 4,
                  1, 7, 0.5, "in");
    EXPECT_NE(text.find(std::string("$SEG_LINE\r\n") + row), std::string::npos) << row;
    std::snprintf(row, sizeof row, "%12d%22.14E%22.14E%22.14E%6d%6d%6d,\r\n", 2, 0.5, 0.25, -1.0, 2, 0, 0);
    EXPECT_NE(text.find(std::string("$SEG_PATH\r\n") + row), std::string::npos) << row;
    std::snprintf(row, sizeof row, "%22.14E%22.14E%6d%6d%12d%22.14E%22.14E%6d%6d\r\n", 1.0, 2.0, -1, 2, 4, -0.0, 1.0,
                  0, 0);
    EXPECT_NE(text.find(std::string("$GRID_POINT\r\n") + row), std::string::npos) << row;
    std::snprintf(row, sizeof row, "%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d%3d%3d%22.14E%3d\r\n", 0, 0, 0, -1, -1, -1, -1,
                  -1, -1, -1, 0, -1, 1, 9, 0.75, 2);
    EXPECT_NE(text.find(std::string("$CELL_TRIANGLE\r\n") + row), std::string::npos) << row;
    // A reset document writes DELT 1 and TGRID_A -1, each as its name, a space and a 22-column
    // real, and each coordinate as its flag, a comma and its name.
    EXPECT_NE(text.find("$DELT   1.00000000000000E+00\r\n"), std::string::npos);
    EXPECT_NE(text.find("$TGRID_A  -1.00000000000000E+00\r\n"), std::string::npos);
    EXPECT_NE(text.find("$PARMX 0,x\r\n$PARMY 0,y\r\n$PARMT 0,t\r\n"), std::string::npos);
    // A blank document writes no optional record, but every script block.
    for (const char* absent : {"$AUTODELT", "$TGRID_B", "$VARATTR", "$INPATTR", "$INPDATA", "$GRAPH", "$MISES",
                               "$INTEGRAL1"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(text.find("$DOMAIN\r\n$END\r\n$INITIAL\r\n$END\r\n$SUBVAR\r\n$END\r\n$ASSUME\r\n$END\r\n"),
              std::string::npos);
}

TEST_F(LoadSave, ValuesThatFillTheirWidthStayApart)
{
    // Grid point numbers from 100000 on fill a "%6d" field; a negative real with a
    // three-digit exponent fills "%22.14E".
    // A line grid along x under one segment of the figure.
    Document d;
    gReset(d);
    d.g.PARMX = 1;
    // n = 100010 points lie along x. Entries 0 to 2 are the enclosing ones with x = y = 1, each
    // end point lists two neighbours on its inner side, and the last y of -1e-200 fills its field.
    const int n = 100010;
    d.P = {{0.0, 0.0, {0}}, {double(n), 0.0, {0}}};
    d.S.resize(1);
    d.S[0].start = 0, d.S[0].end = 1, d.S[0].hx = n / 2.0, d.S[0].type = 0, d.S[0].division = n - 4;
    d.GP.resize(n);
    for (int i = 0; i < 3; ++i) d.GP[i].x = d.GP[i].y = 1.0;
    for (int i = 3; i < n; ++i) {
        d.GP[i].x = i;
        d.GP[i].y = i == n - 1 ? -1e-200 : 0.0;
        d.GP[i].kind = 2;
        d.GP[i].nbrs = {i - 1, i + 1};
    }
    d.GP[3].nbrs = {4, 5};
    d.GP[n - 1].nbrs = {n - 3, n - 2};
    d.mesh_phase = 2;
    ASSERT_EQ(savefile(d, tmp.dir(), "big.QVS"), 0);
    Document back;
    LoadReport report;
    // The load must split the full fields back into the same numbers; an empty meshDropped means
    // the mesh was kept with all n points.
    ASSERT_EQ(loadfile(back, tmp.dir(), "big.QVS", &report), LoadOk);
    EXPECT_EQ(report.meshDropped, "");
    ASSERT_EQ(back.GP.size(), size_t(n));
    EXPECT_EQ(back.GP[n - 1].y, -1e-200);
    EXPECT_EQ(back.GP[n - 1].nbrs, (std::vector<int>{n - 3, n - 2}));
    EXPECT_EQ(back.GP[99999].nbrs, (std::vector<int>{99998, 100000}));
    EXPECT_EQ(back.GP[100000].x, 100000.0);
}

TEST_F(LoadSave, ReadsUtf8WithOrWithoutAMarkAndOlder8BitText)
{
    // The same letter loads from plain UTF-8 and after a byte-order mark. Text that is not UTF-8
    // is read as Windows-1252, where 0xE9 is é and 0x80 is the euro sign, and is stored as UTF-8.
    const std::string body = "$ASSUME\r\n# caf\xC3\xA9\r\n$END\r\n";
    EXPECT_EQ(loaded(docText({}) + body).pages[Assume][0], "# caf\xC3\xA9");
    EXPECT_EQ(loaded("\xEF\xBB\xBF" + docText({}) + body).pages[Assume][0], "# caf\xC3\xA9");
    // Not UTF-8: an 8-bit document of an older writer, Windows-1252.
    EXPECT_EQ(loaded(docText({}) + "$ASSUME\r\n# caf\xE9 \x80\r\n$END\r\n").pages[Assume][0],
              "# caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(LoadSave, ScriptsOfOlderWritersHoldEverySecondLine)
{
    // At version 2000201 each script line is followed by a blank one, which is dropped; at 2000202
    // blank lines are kept as written.
    const std::vector<std::string> block = {"$DOMAIN", "a", "", "b", "", "$END"};
    EXPECT_EQ(loaded(docText(block, 2000201)).pages[Equation], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(loaded(docText(block, 2000202)).pages[Equation], (std::vector<std::string>{"a", "", "b", ""}));
}

TEST_F(LoadSave, ScriptLinesAreCutAt4096Characters)
{
    // Counted in characters, not bytes: 3000 letters and 1096 two-byte letters.
    std::string accented, expected = std::string(3000, 'a');
    for (int i = 0; i < 1200; ++i) accented += "\xC3\xA9";
    for (int i = 0; i < 1096; ++i) expected += "\xC3\xA9";
    const Document doc = loaded(docText({"$ASSUME", std::string(5000, 'x'), std::string(3000, 'a') + accented,
                                         std::string(4096, 'y'), "$END"}));
    EXPECT_EQ(doc.pages[Assume], (std::vector<std::string>{std::string(4096, 'x'), expected, std::string(4096, 'y')}));
}

TEST_F(LoadSave, DerivedValuesAndOptionalRecords)
{
    // nGroup from the largest group number, and every flag of the reset kept unless a record sets it.
    Document doc = loaded(docText({"$SEG_POINT", "0 0 0 0 0", "1 0 0 3 0", "2 0 0 1 0", "$END"}));
    EXPECT_EQ(doc.nGroup, 4);
    EXPECT_EQ(loaded(docText({"$SEG_POINT", "0 0 0 999999999 0", "$END"})).nGroup, 1000000000);
    EXPECT_FALSE(doc.g.autoStep);
    EXPECT_EQ(doc.g.AUTODELT, 10);
    EXPECT_EQ(doc.mesh_phase, 1);

    // Grid point rows alone make a mesh (a line grid along x of three points, under a
    // segment from 0 to 1); a row of seven fields has no neighbours.
    doc = loaded(docText(kLineGrid));
    EXPECT_EQ(doc.mesh_phase, 2);
    // GP[0] is one of the three seven-field rows, and GP[5], the last point, lists 3 and 4.
    EXPECT_TRUE(doc.GP[0].nbrs.empty());
    EXPECT_EQ(doc.GP[5].nbrs, (std::vector<int>{3, 4}));
    // Empty grid and triangle blocks make no mesh, so mesh_phase stays 1.
    doc = loaded(docText({"$GRID_POINT", "$END", "$CELL_TRIANGLE", "$END"}));
    EXPECT_EQ(doc.mesh_phase, 1);

    // "$MISES" is read but never written.
    doc = loaded(docText({"$MISES 0", "$AUTODELT 4"}));
    // The $AUTODELT record sets autoStep as well. Saved again, the file has no $MISES, so the
    // reload gives 1 rather than the 0 that was read.
    EXPECT_EQ(doc.g.MISES, 0);
    EXPECT_TRUE(doc.g.autoStep);
    EXPECT_EQ(doc.g.AUTODELT, 4);
    ASSERT_EQ(savefile(doc, tmp.dir(), "mises.QVS"), 0);
    Document again;
    ASSERT_EQ(loadfile(again, tmp.dir(), "mises.QVS"), LoadOk);
    EXPECT_EQ(again.g.MISES, 1);

    // Coordinates, rows without their optional last field, unknown records, repeated records
    // (the figure: a straight segment and an arc between two points, closing one outline).
    doc = loaded(docText({"$PARMX 1,x", "$PARMY 0,", "$UNKNOWN 5", "$UNKNOWNBLOCK", "$LMAX 9", "$END",
                          "$SEG_POINT", "0 0 0 0 2 0 1", "1 0 0 0 2 0 1", "$END", "$SEG_LINE",
                          "0 1 0.5 0 0 1 1 0 0", "1 0 0.5 0.5 1 1 1 0 0", "$END", "$SEG_PATH",
                          "0 0 0 0 2 0 1", "$END", "$LMAX 3", "$LMAX 4", "$QUAV 9999999"}));
    // Unknown records and whole unknown blocks are skipped, including the $LMAX inside one. Of
    // repeated records the last wins, giving LMAX 4. A $QUAV line after the first is not read as a
    // version, and "$PARMY 0," gives an empty name.
    EXPECT_EQ(doc.g.PARMX, 1);
    EXPECT_EQ(doc.coordName[1], "x");
    EXPECT_EQ(doc.g.PARMY, 0);
    EXPECT_EQ(doc.coordName[2], "");
    EXPECT_EQ(doc.S[0].tag, "");
    EXPECT_EQ(doc.O[0].label, "");
    EXPECT_EQ(doc.g.LMAX, 4);
}

TEST_F(LoadSave, InputDataSizedByTheInputs)
{
    Document doc = loaded(docText({"$INPATTR", "a", "b", "$END", "$INPDATA", "2,1", "one", "two",
                                   "1.5", "2.5 3.5", "$END"}));
    // "2,1" declares two data sets with set 1 selected, followed by one name per set and one value
    // line per input. Rows are indexed by set: input a's line "1.5" fills set 0 only, leaving set
    // 1 at 0.0, while b's "2.5 3.5" fills both.
    EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{1.5, 2.5}, {0.0, 3.5}}));
    EXPECT_EQ(doc.ncv.selectedSet, 1);
    // More values than data sets is malformed.
    EXPECT_EQ(load(doc, docText({"$INPATTR", "a", "$END", "$INPDATA", "1,0", "one", "1 2", "$END"})),
              LoadReadError);
    // Names declared after the data: every set still holds one value per input.
    doc = loaded(docText({"$INPDATA", "1,0", "one", "$END", "$INPATTR", "a", "b", "$END"}));
    EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{0.0, 0.0}}));
}

// Indices of the figure and the data out of range refuse the document (those of the mesh
// only drop the mesh: storedmesh_test).
TEST_F(LoadSave, IndicesOutOfRangeFailTheLoad)
{
    const struct {
        const char* name;
        std::string text;
    } bad[] = {
        {"point lists a missing segment", docText({"$SEG_POINT", "0 0 0 0 1 1", "$END"})},
        {"segment ends at a missing point", docText({"$SEG_POINT", "0 0 0 0 0", "$END", "$SEG_LINE",
                                                     "0 1 0 0 0 1 1 0 0", "$END"})},
        {"outline lists a missing segment", docText({"$SEG_PATH", "0 0 0 0 1 -1", "$END"})},
        {"negative group", docText({"$SEG_POINT", "0 0 0 -1 0", "$END"})},
        {"group at the end of int", docText({"$SEG_POINT", "0 0 0 2147483647 0", "$END"})},
        {"group past the bound", docText({"$SEG_POINT", "0 0 0 1000000000 0", "$END"})},
        {"missing data set", docText({"$INPATTR", "a", "$END", "$INPDATA", "1,1", "one", "1.0", "$END"})},
    };
    // Each text points outside what it declares: a point or segment index beyond its list, a group
    // below 0 or at 1000000000 or more (999999999 loads), or a selected set beyond the sets.
    for (const auto& c : bad) {
        Document doc;
        EXPECT_EQ(load(doc, c.text), LoadReadError) << c.name;
    }
    // Tables of the document open before never carry over into a file that has none.
    Document tableless = sampleDocument();
    tableless.Integ1.clear();
    tableless.Integ2.clear();
    Document doc = sampleDocument();
    doc.Integ1 = {{"stale", {3, 500}}};
    doc.Integ2 = {{"stale", {3, 4, 5}}};
    // Loading the sample without tables over a document that had some must empty both lists; the
    // single triangle shows that the mesh itself was loaded.
    ASSERT_EQ(load(doc, documentText(tableless, 2040200)), LoadOk);
    EXPECT_EQ(doc.CT.size(), 1u);
    EXPECT_TRUE(doc.Integ1.empty());
    EXPECT_TRUE(doc.Integ2.empty());
    // A one-dimensional grid may carry the tables of an earlier mesh.
    std::vector<std::string> records = kLineGrid;
    for (const char* line : {"$INTEGRAL1", "1", "w", "1", "500", "$END"}) records.push_back(line);
    // Item 500 lies beyond the six points, yet the one-dimensional grid loads with it kept.
    doc = loaded(docText(records));
    EXPECT_EQ(doc.GP.size(), 6u);
    EXPECT_EQ(doc.Integ1[0].items, std::vector<int>{500});
}

// A figure the editor could not have made is refused with the document: nothing may mesh,
// draw or edit it (a point list naming a segment that does not end there once crashed the
// closed-path check).
TEST_F(LoadSave, FiguresThatBreakTheEditorsInvariantsFailTheLoad)
{
    // Builds a figure of three points and one segment from point 0 to point 1, with the first
    // point row and the segment row given by each case.
    auto figure = [](const std::string& points, const std::string& segment) {
        return docText({"$PARMX 1,x", "$PARMY 1,y", "$SEG_POINT", points, "1 0 0 0 1 0", "2 1 0 1 0", "$END",
                        "$SEG_LINE", segment, "$END"});
    };
    const struct {
        const char* name;
        std::string text;
    } bad[] = {
        {"a point lists a segment that does not end there", figure("0 0 0 0 2 0 0", "0 1 0 0 0 1 1 0 0,")},
        {"a bias of 1", figure("0 0 0 0 1 0", "0 1 0 0 0 1 1 0 1.0,")},
        {"a bias below -1", figure("0 0 0 0 1 0", "0 1 0 0 0 1 1 0 -1.5,")},
        {"a negative division", figure("0 0 0 0 1 0", "0 1 0 0 0 -3 1 0 0,")},
        {"a point that is no number", figure("nan 0 0 0 1 0", "0 1 0 0 0 1 1 0 0,")},
    };
    for (const auto& c : bad) {
        Document doc;
        EXPECT_EQ(load(doc, c.text), LoadReadError) << c.name;
    }
    Document doc;
    // The same figure with a bias of 0.5 loads.
    EXPECT_EQ(load(doc, figure("0 0 0 0 1 0", "0 1 0 0 0 1 1 0 0.5,")), LoadOk);
}

// The writer's fifteen digits round the largest double up past it; the document it wrote
// loads again, with the largest double, however often it is saved.
TEST_F(LoadSave, TheLargestDoubleSurvivesEverySaveAndLoad)
{
    Document doc;
    gReset(doc);
    doc.g.TGRID_A = DBL_MAX;
    doc.g.DELP = -DBL_MAX;
    doc.g.TGRID_B = {DBL_MAX};
    // In the second round the saved document was itself loaded from the rounded text, so DBL_MAX
    // must return each time, for both signs and inside a list.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(savefile(doc, tmp.dir(), "max.QVS"), SaveOk);
        EXPECT_NE(readBytes(tmp.file("max.QVS")).find("$TGRID_A  1.79769313486232E+308"), std::string::npos);
        doc = Document();
        ASSERT_EQ(loadfile(doc, tmp.dir(), "max.QVS"), LoadOk) << "round " << round;
        EXPECT_EQ(doc.g.TGRID_A, DBL_MAX);
        EXPECT_EQ(doc.g.DELP, -DBL_MAX);
        EXPECT_EQ(doc.g.TGRID_B, std::vector<double>{DBL_MAX});
    }
    // A value the writer never writes, beyond that rounding, is malformed.
    Document other;
    EXPECT_EQ(load(other, docText({"$TGRID_A 1E+309"})), LoadReadError);
}

TEST_F(LoadSave, SaveFailureKeepsTheOldFile)
{
    const Document doc = sampleDocument();
    // savefile returns 1 when the folder is missing or when a directory takes the name, and the
    // directory is kept.
    EXPECT_EQ(savefile(doc, tmp.dir() + "no-such-folder/", "doc.QVS"), 1);
    std::filesystem::create_directory(tmp.file("taken.QVS"));
    EXPECT_EQ(savefile(doc, tmp.dir(), "taken.QVS"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(tmp.file("taken.QVS")));
    size_t files = 0;
    // Only regular files are counted, so the directory taken.QVS does not count.
    for (const auto& entry : std::filesystem::directory_iterator(tmp.dir())) files += entry.is_regular_file();
    EXPECT_EQ(files, 0u);  // no temporary file left behind
}

TEST_F(LoadSave, NumbersIgnoreTheUsersLocale)
{
    // The locale holds only inside the block. The probe shows it really formats 1.5 as 1,5, and
    // both save and load run under it. The saved bytes must equal sample.QVS, and the loaded
    // document must equal the original.
    const TempFolder localeFolder;
    char probe[16];
    int saved = 0, result = 0;
    const Document original = sampleDocument();
    Document doc;
    {
        // A locale that writes "1,5" for 1.5.
        TestLocale comma("de_DE.UTF-8", localeFolder.dir());
        QUAV_REQUIRE_LOCALE(comma);
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        saved = savefile(original, tmp.dir(), "loc.QVS");
        result = loadfile(doc, tmp.dir(), "loc.QVS");
    }
    EXPECT_STREQ(probe, "1,5");
    ASSERT_EQ(saved, 0);
    ASSERT_EQ(result, LoadOk);
    expectSameStored(doc, original);
    EXPECT_EQ(readBytes(tmp.file("loc.QVS")), readBytes(kData + "sample.QVS"));
}
