/*
 * Tests the conversion of older-format documents into the current Document: control values,
 * variable and input declarations, the four script pages, a one-dimensional mesh and graph
 * attributes. The convert helper joins keyword lines into text, reads them through a DocReader
 * with convertOlderDocument, and keeps the result code and the messages the sink recorded.
 * compileErrors then runs the equation compiler over the converted pages to show they are usable.
 * The cases cover version bounds, rewriting of "%EQU" markers and bracket derivatives, and where
 * domain and boundary blocks land as "$PARMT" and "$PARMX" decide, wherever those flags stand.
 * They also cover records the file ends inside, and malformed files that must fail as read errors
 * without altering the document.
 */
#include "document/olderformat.h"

#include "document/loadsave.h"
#include "equations/compiler.h"
#include "tests/document/testutil.h"

#include <gtest/gtest.h>

using namespace quav;
using namespace quav::testing;
using Lines = std::vector<std::string>;

namespace {

// Folder of legacy documents, passed to loadfile as its folder argument.
const std::string kData = std::string(QUAV_TEST_DATA) + "/legacy/";

// Outputs of one conversion; result starts at -1, distinct from every code the tests expect (0, 4,
// 5, 7).
struct Converted {
    Document doc;
    int result = -1;
    std::vector<std::string> messages;
};

// Converts the lines after "$VERSION <version>".
Converted convert(const Lines& lines, int version = 10607)
{
    // Each line gets the "\r\n" ending the files use; the "$VERSION" line is left out because the
    // version is passed as an argument.
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    // The sink must exist during the conversion so it records its messages, which are copied out
    // afterwards.
    RecordingSink sink;
    DocReader reader;
    reader.openText(text);
    Converted c;
    // Codes seen in these tests: 0 on success, 4 below 10600, 5 from 20000 on, 7 on an unknown
    // keyword.
    c.result = convertOlderDocument(c.doc, reader, version);
    c.messages = sink.messages;
    return c;
}

// Compiles the four pages as a compile run does; returns the error list.
Lines compileErrors(Document& doc)
{
    // Symbol tables and constants are cleared first so each call compiles from a fresh state.
    TEquationCompile ec(doc);
    doc.vt.clear();
    doc.ncv.constants.clear();
    // The loop relies on the page values from Assume to Equation being consecutive, four pages in
    // all.
    for (int group = Assume; group <= Equation; ++group) {
        doc.equcode[size_t(group)].clear();
        ec.compile(doc.pages[size_t(group)], group);
    }
    // A clean compile returns an empty list, so callers can compare against Lines{}.
    if (ec.errCount == 0 && ec.wrnCount == 0) return {};
    return ec.errorList;
}

}  // namespace

// loadfile is expected to detect the old format itself and convert it, reporting the V1.6 message.
TEST(OlderFormat, HandWrittenRodDocumentConvertsAndCompiles)
{
    TempFolder tmp;
    RecordingSink sink;
    Document doc;
    ASSERT_EQ(loadfile(doc, kData, "heat1d.qvs"), LoadOk);
    EXPECT_EQ(sink.messages, Lines{"V1.6 file conversion completed."});

    const RControlData& g = doc.g;
    EXPECT_EQ(g.PARMT, 1);
    EXPECT_EQ(g.PARMX, 1);
    EXPECT_EQ(doc.coordName[0], "T");
    EXPECT_EQ(doc.coordName[1], "X");
    EXPECT_EQ(g.IFIL, 5);
    EXPECT_EQ(g.LMAX, 30);
    EXPECT_EQ(g.IPRT, 1);
    EXPECT_DOUBLE_EQ(g.DELT, 0.01);
    EXPECT_DOUBLE_EQ(g.ALPHA, 0.5);
    EXPECT_DOUBLE_EQ(g.TEND, 0.5);
    EXPECT_DOUBLE_EQ(g.EPS, 1.0e-4);
    EXPECT_EQ(g.MISES, 1);
    EXPECT_EQ(g.METHOD, 1);

    // The input names K and Q match ncv.inputs = 2, and each row below holds one value per input
    // for one data set.
    EXPECT_EQ(doc.vnam[0], Lines{"U"});
    EXPECT_EQ(doc.vnam[1], Lines{"FLUX"});
    EXPECT_EQ(doc.vnam[2], (Lines{"K", "Q"}));
    EXPECT_EQ(doc.vnam[3], Lines{"W"});
    EXPECT_EQ(doc.nv[0], 1);
    EXPECT_EQ(doc.nv[1], 1);
    EXPECT_EQ(doc.nv[2], 1);
    EXPECT_EQ(doc.ncv.inputs, 2);
    EXPECT_EQ(doc.ncv.header, (Lines{"base case", "hot case"}));
    EXPECT_EQ(doc.ncv.rows, (std::vector<std::vector<double>>{{1.0, 0.0}, {2.0, 5.0}}));
    // The file's selected set is 1-based and stored 0-based, so this is the second set, "hot
    // case".
    EXPECT_EQ(doc.ncv.selectedSet, 1);

    // "$PARMT" and "$PARMX" stand at the end of the file and still govern every block.
    EXPECT_EQ(doc.pages[Assume], (Lines{"# start cold", "U = 0"}));
    EXPECT_EQ(doc.pages[SubVariable], Lines{"FLUX = -K*U[X,1]"});
    EXPECT_EQ(doc.pages[Initial], Lines{"%equ:U[T]"});
    // The domain block lands on the Equation page because of the time flag; the "$BCL" and "$BCR"
    // blocks are wrapped in attribute 1 and attribute 2 guards because of the x flag.
    EXPECT_EQ(doc.pages[Equation],
              (Lines{"W = K*U[X,2] + Q", "QUAV_Equation_1= U[T] - W   # heat balance, U[X,2] is the curvature",
                     "%if:attribute(1)~1", "  QUAV_Equation_1= U", "%end if", "%if:attribute(1)~2",
                     "  QUAV_Equation_1= U - 1", "%end if", "%equ:QUAV_Equation_1"}));

    // Three points joined by two segments form the one-dimensional mesh.
    ASSERT_EQ(doc.P.size(), 3u);
    ASSERT_EQ(doc.S.size(), 2u);
    EXPECT_EQ(doc.mesh_phase, 1);

    ASSERT_EQ(doc.ga.size(), 1u);
    const RGraphAttr& graph = doc.ga[0];
    EXPECT_EQ(graph.axis.label, "Temperature");
    EXPECT_EQ(graph.text, "T");
    ASSERT_EQ(graph.data.size(), 1u);
    EXPECT_EQ(graph.data[0].name, "U");
    EXPECT_EQ(graph.data[0].values, (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(graph.axes[0].label, "U axis");

    // The converted pages compile with no error or warning and yield code for the Equation and
    // Initial pages.
    EXPECT_EQ(compileErrors(doc), Lines{});
    EXPECT_FALSE(doc.equcode[Equation].empty());
    EXPECT_FALSE(doc.equcode[Initial].empty());
}

TEST(OlderFormat, VersionBounds)
{
    // Accepted versions run from 10600 to 19999; a rejected version yields 4 or 5, emits no
    // message and leaves LMAX at 100, the same value the reset below produces.
    const struct {
        int version;
        int result;
        bool message;
    } cases[] = {
        {10599, 4, false}, {10600, 0, true}, {19999, 0, true}, {20000, 5, false}, {-1, 4, false},
    };
    for (const auto& c : cases) {
        Converted out = convert({"$LMAX 7"}, c.version);
        EXPECT_EQ(out.result, c.result) << c.version;
        EXPECT_EQ(out.messages.size(), c.message ? 1u : 0u) << c.version;
        EXPECT_EQ(out.doc.g.LMAX, c.result == 0 ? 7 : 100) << c.version;
    }

    // Only the "$VERSION" line: a reset document, empty pages, no declarations.
    Document doc;
    // Preset values show the conversion resets the document instead of merging into it.
    doc.g.LMAX = 3;
    doc.pages[Equation] = {"left over"};
    DocReader reader;
    reader.openText("");
    RecordingSink sink;
    EXPECT_EQ(convertOlderDocument(doc, reader, 10600), 0);
    EXPECT_EQ(doc.g.LMAX, 100);
    for (const auto& page : doc.pages) EXPECT_TRUE(page.empty());
    EXPECT_EQ(sink.messages, Lines{"V1.6 file conversion completed."});
}

// Each case traces ConvertEquation: "%EQU: U[2] - F" with counter 0 becomes "QUAV_Equation_1=
// U[x,2] - F" and leaves the counter at 1, x being coordName[1].
TEST(OlderFormat, ConvertEquationLines)
{
    // Rules shown by the cases: the marker matches in any case; all markers on a line share one
    // number; a marker after "#" is left alone while its brackets are still rewritten; only [0],
    // [1] and [2] gain the x name.
    const struct {
        const char* name;
        const char* xName;
        const char* line;
        int counterBefore;
        const char* out;
        int counterAfter;
    } cases[] = {
        {"marker", "x", "%EQU: U[2] - F", 0, "QUAV_Equation_1= U[x,2] - F", 1},
        {"marker in any case", "x", "  %Equ: U - 1", 4, "  QUAV_Equation_5= U - 1", 5},
        {"two markers share one number", "x", "%equ: a %EQU: b", 0, "QUAV_Equation_1= a QUAV_Equation_1= b", 1},
        {"marker inside a comment", "x", "U = 1  # %EQU: U[1]", 2, "U = 1  # %EQU: U[x,1]", 2},
        {"comment after the marker", "x", "%EQU: U[0] # [1]", 0, "QUAV_Equation_1= U[x,0] # [x,1]", 1},
        {"no marker", "R", "FLUX = -K*U[1]+U[0]*U[2]", 0, "FLUX = -K*U[R,1]+U[R,0]*U[R,2]", 0},
        {"other brackets stay", "x", "U[3] + U[T] + U[x,1]", 0, "U[3] + U[T] + U[x,1]", 0},
        {"incomplete marker", "x", "%EQU U", 0, "%EQU U", 0},
        {"empty line", "x", "", 0, "", 0},
    };
    for (const auto& c : cases) {
        Document doc;
        doc.coordName[1] = c.xName;
        // The "stale" preset shows the output is replaced, not appended to.
        std::string out = "stale";
        int counter = c.counterBefore;
        ConvertEquation(doc, c.line, out, counter);
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_EQ(counter, c.counterAfter) << c.name;
    }
}

// With "$PARMT 1" the domain equations go to the Equation page whether the flag comes before or
// after the block; with 0 they go to Initial.
TEST(OlderFormat, DomainPageFollowsTheTimeFlagWhereverItStands)
{
    const Lines domain{"$DOMAIN", "%EQU: U[T] - U[2]", "%EQU: V", "$END"};
    const struct {
        const char* name;
        Lines before, after;
        int page;
    } cases[] = {
        {"time flag first", {"$PARMT 1, T"}, {}, Equation},
        {"time flag last", {}, {"$PARMT 1, T"}, Equation},
        {"no time flag", {"$PARMT 0, T"}, {}, Initial},
    };
    for (const auto& c : cases) {
        Lines file = c.before;
        file.insert(file.end(), domain.begin(), domain.end());
        file.insert(file.end(), c.after.begin(), c.after.end());
        const Converted out = convert(file);
        ASSERT_EQ(out.result, 0) << c.name;
        // Markers are numbered in order, and one "%equ" declaration per equation follows the
        // block.
        const Lines expected{"QUAV_Equation_1= U[T] - U[x,2]", "QUAV_Equation_2= V", "%equ:QUAV_Equation_1",
                             "%equ:QUAV_Equation_2"};
        // Every page other than the chosen one stays empty.
        for (int page = Assume; page <= Equation; ++page)
            EXPECT_EQ(out.doc.pages[size_t(page)], page == c.page ? expected : Lines{}) << c.name << " page " << page;
    }
}

TEST(OlderFormat, BoundaryBlocksAndTheirWrapping)
{
    // With "$PARMX" present, even after the blocks, "$BCL" and "$BCR" are wrapped in attribute 1
    // and 2 guards; their lines are indented by two spaces, the empty one becoming "  ", and both
    // reuse equation number 1.
    const Lines blocks{"$DOMAIN", "%EQU: U[2]", "$END", "$BCL", "%EQU: U", "", "$END", "$BCR", "%EQU: U - 1", "$END"};
    Lines withX = blocks;
    withX.push_back("$PARMX 1, R");  // after the blocks: wraps them all the same
    Converted out = convert(withX);
    EXPECT_EQ(out.doc.pages[Initial],
              (Lines{"QUAV_Equation_1= U[R,2]", "%if:attribute(1)~1", "  QUAV_Equation_1= U", "  ",
                     "%end if", "%if:attribute(1)~2", "  QUAV_Equation_1= U - 1", "%end if",
                     "%equ:QUAV_Equation_1"}));

    // Without an x coordinate the guards vanish, but the indentation and the x name "x" in
    // brackets remain.
    out = convert(blocks);
    EXPECT_EQ(out.doc.pages[Initial], (Lines{"QUAV_Equation_1= U[x,2]", "  QUAV_Equation_1= U", "  ",
                                             "  QUAV_Equation_1= U - 1", "%equ:QUAV_Equation_1"}));

    // The last domain block's count declares the equations; a second block is appended.
    out = convert({"$DOMAIN", "%EQU: a", "%EQU: b", "$END", "$DOMAIN", "%EQU: c", "$END"});
    EXPECT_EQ(out.doc.pages[Initial], (Lines{"QUAV_Equation_1= a", "QUAV_Equation_2= b", "QUAV_Equation_1= c",
                                             "%equ:QUAV_Equation_1"}));

    // "$INITIAL" becomes the ASSUME script and "$SUBVAR" the SUB VARIABLE script, each
    // replaced by a later block; state variables are declared on INITIAL in time problems.
    out = convert({"$PARMT 1, time", "$VARATTR 2", "U, 1.0E-4", "V, 1.0E-6", "$INITIAL", "old", "$END",
                   "$INITIAL", "U = 1", "$END", "$SUBVAR", "S = U[1]", "$END"});
    EXPECT_EQ(out.doc.pages[Assume], Lines{"U = 1"});
    EXPECT_EQ(out.doc.pages[SubVariable], Lines{"S = U[x,1]"});
    EXPECT_EQ(out.doc.pages[Initial], (Lines{"%equ:U[time]", "%equ:V[time]"}));
    EXPECT_EQ(out.doc.vnam[0], (Lines{"U", "V"}));
    // EPS takes the tolerance given for U (1.0E-4), not V's 1.0E-6.
    EXPECT_DOUBLE_EQ(out.doc.g.EPS, 1.0e-4);
}

TEST(OlderFormat, OneDimensionalDomain)
{
    // The first line gives the point count and start x; each further line gives a division count
    // and an end x.
    const Lines divx{"$DIVX", "3, 0.0", "10, 1.0", "10, 2.0", "20, 4.0"};
    Lines file = divx;
    file.push_back("$PARMX 1, x");
    const Document doc = convert(file).doc;
    ASSERT_EQ(doc.P.size(), 4u);
    ASSERT_EQ(doc.S.size(), 3u);
    // Points at 0, 1, 2 and 4; end points get regions 1 and 2, inner points region 0, and each
    // lists its adjacent segments.
    const double xs[] = {0, 1, 2, 4};
    const int regions[] = {1, 0, 0, 2};
    const std::vector<int> segs[] = {{0}, {0, 1}, {1, 2}, {2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(doc.P[i].x, xs[i]);
        EXPECT_EQ(doc.P[i].y, 0.0);
        EXPECT_EQ(doc.P[i].region, regions[i]);
        EXPECT_EQ(doc.P[i].group, 0);
        EXPECT_EQ(doc.P[i].segs, segs[i]);
    }
    // Handles sit at segment midpoints: (0+1)/2 = 0.5, (1+2)/2 = 1.5, (2+4)/2 = 3.0.
    const double handles[] = {0.5, 1.5, 3.0};
    const int divisions[] = {10, 10, 20};
    for (size_t i = 0; i < 3; ++i) {
        const RSegment& s = doc.S[i];
        EXPECT_EQ(s.start, int(i));
        EXPECT_EQ(s.end, int(i) + 1);
        EXPECT_EQ(s.hx, handles[i]);
        EXPECT_EQ(s.hy, 0.0);
        EXPECT_EQ(s.division, divisions[i]);
        EXPECT_EQ(s.type, 0);
        EXPECT_EQ(s.radius, 0.0);
        EXPECT_EQ(s.region, 0);
    }
    EXPECT_EQ(doc.nGroup, 1);
    EXPECT_EQ(doc.mesh_phase, 1);

    // Without an x coordinate there is no domain.
    const Document noX = convert(divx).doc;
    EXPECT_TRUE(noX.P.empty());
    EXPECT_TRUE(noX.S.empty());
}

TEST(OlderFormat, GraphLabelsBeforeAndAfterTheirOwnFields)
{
    const Lines graph{"$GRAPH 1",
                      "0, 1, \"Own label\"",
                      "3, 2.5, U, \"U label\"",
                      "0, 11011, -1.0, 0.5, 4, 2, 0.1, 7.0, 8.0",
                      "-1",
                      "0, 9.5",
                      "0, 10101, 0.0, 1.0, 5, 0, 0.25, 3.0, 4.0",
                      "$PARMX 1, R"};
    // At 10607 the quoted labels are used; at 10606 the axes take the x name "R" and the variable
    // name "U" instead.
    for (const int version : {10606, 10607}) {
        const Converted out = convert(graph, version);
        ASSERT_EQ(out.result, 0) << version;
        ASSERT_EQ(out.doc.ga.size(), 1u);
        const RGraphAttr& g = out.doc.ga[0];
        EXPECT_EQ(g.name, "");
        EXPECT_EQ(g.text, "R") << version;  // closing line [0] = 0: the x name
        EXPECT_EQ(g.axis.label, version >= 10607 ? "Own label" : "R");
        ASSERT_EQ(g.axes.size(), 1u);
        EXPECT_EQ(g.axes[0].label, version >= 10607 ? "U label" : "U");
        // The "-1" line ends the data values, leaving values empty; the next line supplies real4 =
        // 9.5.
        const RVaxisData& v = g.data[0];
        EXPECT_EQ(v.int2, 3);
        EXPECT_EQ(v.real3, 2.5);
        EXPECT_EQ(v.int1, 0);  // [0] = 0: the axis index
        EXPECT_EQ(v.real2, 7.0);
        EXPECT_EQ(v.real1, 8.0);
        EXPECT_EQ(v.real4, 9.5);
        EXPECT_TRUE(v.values.empty());
        const RAxisAttr& a = g.axes[0];
        EXPECT_EQ(a.scaleCode(), 11011);
        EXPECT_EQ(a.minimum, -1.0);
        EXPECT_EQ(a.interval, 0.5);
        EXPECT_EQ(a.majorTicks, 4);
        EXPECT_EQ(a.exponent, 2);
        EXPECT_EQ(a.minorInterval, 0.1);
        EXPECT_EQ(g.axis.scaleCode(), 10101);
        EXPECT_EQ(g.axis.minorInterval, 0.25);
        EXPECT_EQ(g.real2, 3.0);
        EXPECT_EQ(g.real1, 4.0);
    }
}

TEST(OlderFormat, UnknownKeywordEndsTheConversionAfterTheClosingSteps)
{
    // "U = 2" outside any block is the unknown line: the domain block already read still gets its
    // declaration and page, but "$LMAX 9" after it is never read.
    const Converted out = convert({"$PARMT 1, T", "$DOMAIN", "%EQU: U", "$END", "U = 2", "$LMAX 9"});
    EXPECT_EQ(out.result, 7);
    EXPECT_EQ(out.messages, Lines{"File format ERROR"});
    EXPECT_EQ(out.doc.pages[Equation], (Lines{"QUAV_Equation_1= U", "%equ:QUAV_Equation_1"}));
    EXPECT_EQ(out.doc.g.LMAX, 100);
}

// A block or comment that the file ends inside, or a record whose lines run past its end,
// was cut short: the record is named.
TEST(OlderFormat, RecordsTheFileEndsInsideAreCutShort)
{
    // Each case must throw DocumentCutError naming the record and spelling that name in its
    // message.
    const struct {
        Lines lines;
        const char* record;
    } cases[] = {
        {{"$DOMAIN", "%EQU: U"}, "$DOMAIN"},
        {{"$REMSTART", "$LMAX 9"}, "$REMSTART"},
        {{"$TITLE"}, "$TITLE"},
        {{"$VARATTR 2", "U, 1.0E-4"}, "$VARATTR"},
        {{"$DIVX", "2, 0.0", "10, 0.5"}, "$DIVX"},
    };
    for (const auto& c : cases) {
        try {
            convert(c.lines);
            ADD_FAILURE() << c.record << " was not refused";
        } catch (const DocumentCutError& e) {
            EXPECT_EQ(e.keyword(), c.record);
            EXPECT_EQ(std::string(e.what()), std::string("the file ends inside its \"") + c.record + "\" record");
        }
    }
    // A properly closed comment hides "$LMAX 9", so LMAX keeps the reset value 100.
    const Converted out = convert({"$REMSTART", "$LMAX 9", "$REMEND", "$DOMAIN", "%EQU: U", "$END"});
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.doc.g.LMAX, 100);
    EXPECT_EQ(out.doc.pages[Initial], (Lines{"QUAV_Equation_1= U", "%equ:QUAV_Equation_1"}));
}

TEST(OlderFormat, InputDataBySetWithMissingValuesZero)
{
    // At "$INPDATA" no inputs are declared yet, so no value lines are read; the two inputs
    // declared afterwards get 0 in each of the three sets.
    const Converted out = convert({"$INPDATA 3, 1", "a", "b", "c", "$INPATTR 2", "K", "Q"});
    // Value lines follow the input count in force; inputs declared later get zeros.
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.doc.ncv.rows, (std::vector<std::vector<double>>(3, {0.0, 0.0})));

    // Each value line belongs to one input and lists one value per set: K gets 1, 2, 3 and Q only
    // 4 for the first set, its other sets filling with 0.
    const Converted given = convert({"$INPATTR 2", "K", "Q", "$INPDATA 3, 3", "a", "b", "c", "1, 2, 3", "4"});
    ASSERT_EQ(given.result, 0);
    EXPECT_EQ(given.doc.ncv.rows, (std::vector<std::vector<double>>{{1, 4}, {2, 0}, {3, 0}}));
    // The selected set 3 is stored 0-based as 2.
    EXPECT_EQ(given.doc.ncv.selectedSet, 2);
}

TEST(OlderFormat, MalformedFilesFailAsReadErrors)
{
    const struct {
        const char* name;
        Lines lines;
    } cases[] = {
        {"empty line between records", {"$LMAX 5", "", "$IPRT 1"}},
        {"missing value", {"$LMAX"}},
        {"value not a number", {"$DELT fast"}},
        {"coordinate without its name", {"$PARMX 1"}},
        {"negative count", {"$TEMPATTR -1"}},
        {"count beyond the file", {"$SUBVATTR 2000000000", "A"}},
        {"tolerance missing", {"$VARATTR 1", "U"}},
        {"more values than data sets", {"$INPATTR 1", "K", "$INPDATA 1, 1", "a", "1, 2"}},
        {"value line missing", {"$INPATTR 1", "K", "$INPDATA 1, 1", "a"}},
        {"empty value line", {"$INPATTR 1", "K", "$INPDATA 1, 1", "a", "", "$LMAX 1"}},
        {"selected set out of range", {"$INPDATA 1, 2", "a"}},
        {"no data sets", {"$INPDATA 0, 0"}},
        {"segment line short", {"$DIVX", "1, 0.0", "10"}},
        {"segments beyond the file", {"$DIVX", "5, 0.0", "10, 1.0"}},
        {"graph cut short", {"$GRAPH 1", "0, 1, L", "0, 0.0, U, U"}},
        {"axis of a variable numbered below 1",
         {"$GRAPH 1", "0, 1, L", "0, 0, U, U", "-2147483648, 0, 0, 1, 5, 0, 1, 0, 0", "0", "1, 0, 0, 1, 5, 0, 1, 0, 0"}},
        {"graph values beyond the file", {"$GRAPH 1", "0, 1, L", "0, 0, U, U", "1, 0, 0, 1, 5, 0, 1, 0, 0",
                                          "99", "1", "1, 0, 0, 1, 5, 0, 1, 0, 0"}},
    };
    TempFolder tmp;
    for (const auto& c : cases) {
        // loadfile reads from disk, so the full file, "$VERSION" line included, is written out.
        std::string text = "$VERSION 10607\r\n";
        for (const auto& l : c.lines) text += l + "\r\n";
        writeBytes(tmp.file("old.qvs"), text);
        Document doc;
        doc.g.LMAX = 42;
        RecordingSink sink;
        // Every case must be a read error that keeps LMAX at 42 and emits no message, so a failed
        // load leaves the document as it was.
        EXPECT_EQ(loadfile(doc, tmp.dir(), "old.qvs"), LoadReadError) << c.name;
        EXPECT_EQ(doc.g.LMAX, 42) << c.name;
        EXPECT_TRUE(sink.messages.empty()) << c.name;
    }
}
