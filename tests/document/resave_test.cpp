// Save, load and save again gives the same file, for every text a user can enter or a
// document can hold; a text that the file cannot hold (a block line that reads "$END", a
// line break) refuses the save, which then writes nothing.
#include "document/loadsave.h"

#include "tests/document/sampledoc.h"
#include "tests/document/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

using namespace quav;
using namespace quav::testing;

namespace {

// A script line that the cut to 4096 characters turns into "$END" after its blanks.
const std::string kLongLine = std::string(4092, ' ') + "$END and more";

// "" when `a` and `b` are the same bytes, else the first line in which they differ.
std::string firstDifference(const std::string& a, const std::string& b)
{
    if (a == b) return "";
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t newline = at == 0 ? std::string::npos : a.rfind('\n', at - 1);
    const size_t begin = newline == std::string::npos ? 0 : newline + 1;
    const auto lineAt = [begin](const std::string& s) { return s.substr(begin, s.find('\r', begin) - begin); };
    return "[" + lineAt(a) + "] against [" + lineAt(b) + "]";
}

class Resave : public ::testing::Test {
protected:
    TempFolder tmp;
    RecordingSink sink;
};

}  // namespace

TEST_F(Resave, TextsComeBackAsSavedOrTheSaveIsRefused)
{
    // Each names a text of the sample document; at() throws for one the document lacks.
    using Field = std::function<std::string&(Document&)>;
    const Field label = [](Document& d) -> std::string& { return d.O.at(0).label; };
    const Field tag = [](Document& d) -> std::string& { return d.S.at(0).tag; };
    const Field graphName = [](Document& d) -> std::string& { return d.ga.at(0).name; };
    const Field graphText = [](Document& d) -> std::string& { return d.ga.at(0).text; };
    const Field seriesName = [](Document& d) -> std::string& { return d.ga.at(0).data.at(1).name; };
    const Field axisLabel = [](Document& d) -> std::string& { return d.ga.at(0).axes.at(0).label; };
    const Field xName = [](Document& d) -> std::string& { return d.coordName[1]; };
    const Field tName = [](Document& d) -> std::string& { return d.coordName[0]; };
    const Field assumeLine = [](Document& d) -> std::string& { return d.pages[Assume].at(1); };
    const Field equationLine = [](Document& d) -> std::string& { return d.pages[Equation].at(0); };
    const Field dataSetName = [](Document& d) -> std::string& { return d.ncv.header.at(1); };
    const Field variableName = [](Document& d) -> std::string& { return d.vnam[0].at(1); };
    const Field inputName = [](Document& d) -> std::string& { return d.vnam[2].at(0); };
    const Field tableName = [](Document& d) -> std::string& { return d.Integ1.at(0).name; };
    const Field areaTableName = [](Document& d) -> std::string& { return d.Integ2.at(1).name; };

    const struct {
        const char* name;
        Field field;
        std::string value;
        std::string back;     // the value after the load (the reader trims some fields)
        std::string refusal;  // when the save is refused: the text it cannot hold and why
    } cases[] = {
        {"label with a blank", label, "my region", "my region", ""},
        {"label with a comma", label, "di,sc", "di,sc", ""},
        {"label with quotes and edge blanks", label, " say \"hi\" ", " say \"hi\" ", ""},
        {"tag with a comma", tag, "di,sc", "di,sc", ""},
        {"tag opening with a quote", tag, "\"in", "\"in", ""},
        {"tag of blanks", tag, "  ", "  ", ""},
        {"graph name with a comma", graphName, "a,b", "a,b", ""},
        {"graph name that reads the end of a block", graphName, "$END", "$END", ""},
        {"graph text with a blank", graphText, "my time", "my time", ""},
        {"graph text with a comma and edge blanks", graphText, " t,s ", "t,s", ""},
        {"series name with a blank", seriesName, "u v", "u v", ""},
        {"series name with a comma", seriesName, "u,v", "u,v", ""},
        {"axis label with edge blanks", axisLabel, "  u axis ", "u axis", ""},
        {"x name with a blank", xName, "my x", "my x", ""},
        {"x name with a comma", xName, "a,b", "a,b", ""},
        {"x name with edge blanks", xName, " my x ", "my x", ""},
        {"t name with a quote", tName, "t\"", "t\"", ""},
        {"t name with a blank and a quote", tName, "t \"0\"", "t \"0\"", ""},
        {"script line with trailing blanks", assumeLine, "u = 1 \t ", "u = 1", ""},
        {"variable name with edge blanks", variableName, " w ", "w", ""},
        {"data set name with trailing blanks", dataSetName, "hot case  ", "hot case", ""},
        {"table name with trailing blanks", tableName, " wall ", " wall", ""},
        {"script line of the end", assumeLine, "$END", "", "line 2 of the ASSUME page reads \"$END\""},
        {"script line of the end in blanks", assumeLine, "  $END\t", "", "line 2 of the ASSUME page reads \"$END\""},
        {"script line the cut makes the end", equationLine, kLongLine, "",
         "line 1 of the EQUATION page reads \"$END\""},
        {"data set name of the end", dataSetName, "$END", "", "line 2 of the data set names reads \"$END\""},
        {"variable name of the end", variableName, " $END", "", "line 2 of the variable names reads \"$END\""},
        {"input name of the end", inputName, "$END", "", "line 1 of the input names reads \"$END\""},
        {"boundary table name of the end", tableName, "$END", "",
         "line 1 of the boundary integration names reads \"$END\""},
        {"area table name of the end", areaTableName, "$END ", "",
         "line 2 of the area integration names reads \"$END\""},
        {"label with a line break", label, "a\nb", "", "the label of outline 1 holds a line break"},
        {"tag with a carriage return", tag, "a\rb", "", "the label of segment 1 holds a line break"},
        {"graph text with a line break", graphText, "a\nb", "", "the text of graph 1 holds a line break"},
        {"series name with a line break", seriesName, "u\nv", "", "the name of series 2 of graph 1 holds a line break"},
        {"axis label with a line break", axisLabel, "u\r\nx", "", "the label of axis 1 of graph 1 holds a line break"},
        {"axis label ending in a line break", axisLabel, "u\r\n", "u", ""},
        {"x name with a line break", xName, "a\nb", "", "the name of the x coordinate holds a line break"},
        {"data set name with a line break", dataSetName, "x\n$END", "",
         "line 2 of the data set names holds a line break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = sampleDocument();
        c.field(doc) = c.value;
        writeBytes(tmp.file("one.QVS"), "old");
        SaveReport report;
        const int saved = savefile(doc, tmp.dir(), "one.QVS", &report);
        if (!c.refusal.empty()) {
            EXPECT_EQ(saved, SaveFailed);
            EXPECT_NE(report.fault.find("The document cannot be saved: " + c.refusal), std::string::npos)
                << report.fault;
            EXPECT_EQ(readBytes(tmp.file("one.QVS")), "old");
            EXPECT_THROW(documentText(doc, 2040200), UnsavableDocument);
            continue;
        }
        EXPECT_EQ(saved, SaveOk) << report.fault;
        Document back;
        LoadReport loaded;
        if (loadfile(back, tmp.dir(), "one.QVS", &loaded) != LoadOk) {
            ADD_FAILURE() << "the saved file does not load: " << loaded.fault;
            continue;
        }
        // A field that the load lost altogether (a graph block cut early) reads as missing.
        std::string value = "<missing>";
        try {
            value = c.field(back);
        } catch (const std::out_of_range&) {
        }
        EXPECT_EQ(value, c.back);
        EXPECT_EQ(savefile(back, tmp.dir(), "two.QVS"), SaveOk);
        EXPECT_EQ(firstDifference(readBytes(tmp.file("one.QVS")), readBytes(tmp.file("two.QVS"))), "");
    }
}

// Texts without blanks, commas or quotes are written as they always were.
TEST_F(Resave, PlainTextsKeepTheirWrittenForm)
{
    Document doc = sampleDocument();
    doc.ga[0].text = "";
    doc.ga[0].data[1].name = "";
    doc.coordName[2] = "";
    const std::string text = documentText(doc, 2040200);
    for (const char* row : {"$PARMX 1,r\r\n", "$PARMY 1,\r\n", "$PARMT 1,time\r\n", ",wall\r\n", ",plate\r\n",
                            "\r\n\"Graph 1\"\r\n3\r\n", "  5.00000000000000E-01, -2.00000000000000E+00,\r\n",
                            "\r\n\"t axis\",0,1,", "\r\n,  1.00000000000000E+00,", "\r\nbase\r\nhot case\r\n\r\n"})
        EXPECT_NE(text.find(row), std::string::npos) << row;
}

// The program's own repeated save: qvs2dat --resave refuses the document that its file
// cannot hold, with the page or list and the line, and writes nothing; one the file can
// hold is written again byte for byte.
TEST_F(Resave, Qvs2datRefusesWhatTheFileCannotHold)
{
    // The writer refuses such a line, so the file is made by hand.
    writeBytes(tmp.file("long.QVS"), documentText(sampleDocument(), 2040200));
    std::string text = readBytes(tmp.file("long.QVS"));
    text.replace(text.find("# start values"), 14, kLongLine);
    writeBytes(tmp.file("long.QVS"), text);
    // An older document whose second data set is named "$END".
    writeBytes(tmp.file("older.qvs"), "$VERSION 10607\r\n$INPATTR 1\r\nK\r\n$INPDATA 2, 1\r\nbase case\r\n$END\r\n"
                                      "1.0, 2.0\r\n");
    const struct {
        const char* file;
        const char* fault;
    } refused[] = {
        {"long.QVS", "line 1 of the ASSUME page reads \"$END\""},
        {"older.qvs", "line 2 of the data set names reads \"$END\""},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(qvs2dat({"--resave", tmp.file(c.file), tmp.file("r1.QVS")}, tmp.file("err")), 1) << c.file;
        const std::string err = readBytes(tmp.file("err"));
        EXPECT_NE(err.find("qvs2dat: The document cannot be saved: " + std::string(c.fault)), std::string::npos)
            << err;
        EXPECT_FALSE(std::filesystem::exists(tmp.file("r1.QVS"))) << c.file;
    }

    Document spaced = sampleDocument();
    spaced.O[0].label = "my region";
    spaced.ga[0].data[0].name = "u v";
    writeBytes(tmp.file("spaced.QVS"), documentText(spaced, 2040200));
    ASSERT_EQ(qvs2dat({"--resave", tmp.file("spaced.QVS"), tmp.file("r1.QVS")}, tmp.file("err")), 0)
        << readBytes(tmp.file("err"));
    ASSERT_EQ(qvs2dat({"--resave", tmp.file("r1.QVS"), tmp.file("r2.QVS")}, tmp.file("err")), 0)
        << readBytes(tmp.file("err"));
    EXPECT_EQ(firstDifference(readBytes(tmp.file("r1.QVS")), readBytes(tmp.file("r2.QVS"))), "");
}
