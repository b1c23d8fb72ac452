// The plot description file: byte-exact new files for a 1-D and a 2-D problem, the
// refresh of an existing file, the backup, and the refusals.
#include "workbench/nuvexfile.h"

#include "workbench/menurules.h"
#include "workbench/menusnapshot.h"

#include "tests/support/files.h"
#include "tests/workbench/workbenchkit.h"
#include "tests/support/recordingsink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quav {
namespace {

using testing::readBytes;
using testing::writeBytes;
using Outcome = NuvexFileResult::Outcome;

// The CRC-32 of "123456789" is the standard check value 0xCBF43926; in base 94, least
// significant digit first, digit d as the character d + 32, it reads "`IdmK".
constexpr const char* kResults = "123456789";
// A refreshed file carries this identity after "$FILEID," so the expected bytes can spell it out.
constexpr const char* kResultsId = "`IdmK";

// Reads a hand-written expected file from the nuvex folder of the test data, for byte-for-byte
// comparison.
std::string golden(const std::string& name) { return readBytes(std::string(QUAV_TEST_DATA) + "/nuvex/" + name); }

using FakePlotProgram = testing::ScriptedPlotProgram;

// Each test gets its own temporary folder, so the results, plot and backup files of one test never
// meet those of another. The sink collects the messages the code under test reports.
class NuvexFile : public ::testing::Test {
protected:
    // A problem with t and x (layout code 3): state variables u, v, sub variable w.
    Document oneD(const std::string& name = "heat.QVS")
    {
        // The document lives in the temporary folder, so every file derived from its name
        // ("heat.QVO", "heat.Nuvex", "heat.NXbak") lands there too.
        Document doc;
        doc.g.dir = folder.dir();
        doc.g.name = name;
        doc.g.PARMT = 1;
        doc.g.PARMX = 1;
        // The counts in nv match the name lists: two state variables and one sub variable. A
        // creator line of a fitting file reads "QUAV,3,2,1": the layout code, then these two
        // counts.
        doc.vnam[0] = {"u", "v"};
        doc.vnam[1] = {"w"};
        doc.nv[0] = 2;
        doc.nv[1] = 1;
        return doc;
    }
    // x and y, no t (layout code 6): u, v and the sub variable flux; a name with a blank.
    Document twoD()
    {
        Document doc;
        doc.g.dir = folder.dir();
        // The blank carries into every derived name, as "my model.QVO" and "my model.Nuvex", and
        // into the golden file.
        doc.g.name = "my model.QVS";
        doc.g.PARMX = 1;
        doc.g.PARMY = 1;
        doc.vnam[0] = {"u", "v"};
        doc.vnam[1] = {"flux"};
        doc.nv[0] = 2;
        doc.nv[1] = 1;
        return doc;
    }
    // Joins a bare file name to the temporary folder.
    std::string file(const std::string& name) { return folder.file(name); }

    testing::TempFolder folder;
    testing::RecordingSink sink;
};

TEST_F(NuvexFile, NewFilesMatchTheHandWrittenOnes)
{
    // The results file has to exist before a plot file is made, and its bytes feed the identity.
    writeBytes(file("heat.QVO"), kResults);
    EXPECT_EQ(CreateNuvexFile(oneD()).outcome, Outcome::Written);
    EXPECT_EQ(readBytes(file("heat.Nuvex")), golden("oned.Nuvex"));

    writeBytes(file("my model.QVO"), kResults);
    EXPECT_EQ(CreateNuvexFile(twoD()).outcome, Outcome::Written);
    EXPECT_EQ(readBytes(file("my model.Nuvex")), golden("twod.Nuvex"));
    // No plot file existed before, so nothing is backed up.
    EXPECT_FALSE(std::filesystem::exists(file("heat.NXbak")));
}

TEST_F(NuvexFile, EachLayoutCodeHasItsScript)
{
    // The scripts differ only where the layout code says: 1-D or 2-D, the x or y grid
    // line, a time loop or not, and the end of the value loop.
    for (int code = 1; code <= 7; ++code) {
        SCOPED_TRACE(code);
        const auto script = nuvexImportScript(code);
        const bool t = code & 1;
        // Only codes with both x and y set (6 and 7) give a 2-D script.
        const bool twoD = (code & 6) == 6;
        ASSERT_GE(script.size(), 7u);
        EXPECT_EQ(script.front(), twoD ? "$2D" : "$1D");
        EXPECT_EQ(script.back(), t ? "  }:end=eof" : "  }");
        const std::string all = [&] {
            std::string s;
            for (auto l : script) s += std::string(l) + "\n";
            return s;
        }();
        // Only a 2-D script ends its value rows with a feed.
        EXPECT_EQ(all.find(":end(n4)=feed") != std::string::npos, twoD);
        // The x grid line reads its grid from the first column when x is the only space variable
        // (code & 6 == 2). With y alone (== 4) it reads from the second column, and a 2-D script
        // has neither line.
        EXPECT_EQ(all.find("repeat(grid1(x)){x, skip, skip}") != std::string::npos, (code & 6) == 2);
        EXPECT_EQ(all.find("repeat(grid1(x)){skip, x, skip}") != std::string::npos, (code & 6) == 4);
        // A line with t alone appears only when the time bit is set.
        EXPECT_EQ(all.find("  t\n") != std::string::npos, t);
    }
    // Codes outside 1 to 7 give no script at all.
    EXPECT_TRUE(nuvexImportScript(0).empty());
    EXPECT_TRUE(nuvexImportScript(8).empty());
}

TEST_F(NuvexFile, AFittingFileIsRefreshedLineByLine)
{
    // The fitting old file below holds a byte order mark and mixes CR LF, lone LF and lone CR line
    // ends. It names the data file with a lower-case extension and has a quoted old identity. It
    // also carries a $PLOTSTYLE line that only Nuvex would add.
    writeBytes(file("heat.QVO"), kResults);
    // Lines Nuvex added stay; only the identity and the data file's extension change; LF
    // and CR line ends read as well and come back as CR LF.
    const std::string old = "\xEF\xBB\xBF$NUVEX,01000100\r\n$DATAFILE,.\\heat.qvo\r\n$CREATOR\nQUAV,3,2,1\n$END\r\n"
                            "$FILEID,\"a b\"\r$PLOTSTYLE,contour\r\n\r\n";
    writeBytes(file("heat.Nuvex"), old);
    writeBytes(file("heat.NXbak"), "older backup");
    // The creator "QUAV,3,2,1" matches oneD's layout code and counts, so the file is refreshed
    // rather than written anew.
    EXPECT_EQ(CreateNuvexFile(oneD()).outcome, Outcome::Refreshed);
    // The data file's extension now reads ".QVO" and $FILEID holds the identity of the current
    // results. Every line ends in CR LF, and $PLOTSTYLE and the empty last line survive.
    EXPECT_EQ(readBytes(file("heat.Nuvex")), std::string("\xEF\xBB\xBF$NUVEX,01000100\r\n$DATAFILE,.\\heat.QVO\r\n"
                                                         "$CREATOR\r\nQUAV,3,2,1\r\n$END\r\n$FILEID,") +
                                                 kResultsId + "\r\n$PLOTSTYLE,contour\r\n\r\n");
    // The previous backup is replaced by the file as it was before the refresh.
    EXPECT_EQ(readBytes(file("heat.NXbak")), old);
}

TEST_F(NuvexFile, ACreatorWithoutCountsRefreshesOnItsCodeAlone)
{
    writeBytes(file("heat.QVO"), kResults);
    // The creator gives only the layout code, in lower case, with a lower-case $end. The $FILEID
    // line has no value at all.
    const std::string old = "$CREATOR\r\nquav,3\r\n$end\r\n$FILEID\r\n";
    writeBytes(file("heat.Nuvex"), old);
    EXPECT_EQ(CreateNuvexFile(oneD()).outcome, Outcome::Refreshed);
    // The refresh keeps the lower-case lines and adds the byte order mark, which the old file
    // lacked. The bare $FILEID gains a comma and the identity.
    EXPECT_EQ(readBytes(file("heat.Nuvex")), std::string("\xEF\xBB\xBF$CREATOR\r\nquav,3\r\n$end\r\n$FILEID,") +
                                                 kResultsId + "\r\n");
}

TEST_F(NuvexFile, AnotherLayoutOrOtherCountsGetANewFileAndTheOldBecomesTheBackup)
{
    struct Case {
        const char* name;
        std::string creator;
    };
    // Each creator fails the match in one way: another layout code, another variable count,
    // another sub variable count, another program's name, or an empty line in the block.
    const Case cases[] = {
        {"other code", "QUAV,7,2,1"},
        {"other variable count", "QUAV,3,1,1"},
        {"other sub variable count", "QUAV,3,2,0"},
        {"another creator", "NUVEX,3,2,1"},
        {"no creator", ""},
    };
    writeBytes(file("heat.QVO"), kResults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each old file has a creator block and nothing else worth keeping, so the new file must
        // equal the golden one.
        const std::string old = "$NUVEX,01000100\r\n$CREATOR\r\n" + c.creator + "\r\n$END\r\n";
        writeBytes(file("heat.Nuvex"), old);
        writeBytes(file("heat.NXbak"), "older backup");
        EXPECT_EQ(CreateNuvexFile(oneD()).outcome, Outcome::Written);
        EXPECT_EQ(readBytes(file("heat.Nuvex")), golden("oned.Nuvex"));
        // Even when no refresh happens, the old file is kept as the backup.
        EXPECT_EQ(readBytes(file("heat.NXbak")), old);
    }
}

TEST_F(NuvexFile, CreatorBlocks)
{
    struct Case {
        const char* name;
        std::string text;
        int code;
        int variables;
        int subVariables;
    };
    // GetCreatorBlock returns the layout code and sets the two counts only from a full line. As
    // the table reads, a block that is absent, belongs to another program, lacks $END or ends with
    // the creator line returns 0. An unreadable or missing code, or an unreadable count, returns
    // -1. A code with fewer than two counts returns it with both counts -1.
    const Case cases[] = {
        {"complete", "\xEF\xBB\xBF$CREATOR\r\nQUAV,6,2,1\r\n$END\r\n", 6, 2, 1},
        {"blanks and case", "  $creator \nQuav, 5 ,3,0\n $end\n", 5, 3, 0},
        {"code only", "$CREATOR\nQUAV,3\n$END\n", 3, -1, -1},
        {"three items", "$CREATOR\nQUAV,3,4\n$END\n", 3, -1, -1},
        {"no end", "$CREATOR\nQUAV,3,2,1\n$PLOT\n", 0, 2, 1},
        {"creator is the last line", "$CREATOR\n", 0, -1, -1},
        {"not ours", "$CREATOR\nOTHER,3,2,1\n$END\n", 0, -1, -1},
        {"no block", "$NUVEX,01000100\n", 0, -1, -1},
        {"negative code", "$CREATOR\nQUAV,-2,2,1\n$END\n", -2, 2, 1},
        {"code not a number", "$CREATOR\nQUAV,x\n$END\n", -1, -1, -1},
        {"count not a number", "$CREATOR\nQUAV,3,two,1\n$END\n", -1, -1, -1},
        {"no code", "$CREATOR\nQUAV\n$END\n", -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting both outputs at 99 shows that every case writes them, including the refusals
        // that set -1.
        int v = 99;
        int s = 99;
        EXPECT_EQ(GetCreatorBlock(c.text, v, s), c.code);
        EXPECT_EQ(v, c.variables);
        EXPECT_EQ(s, c.subVariables);
    }
}

TEST_F(NuvexFile, ADamagedPlotFileIsLeftAloneAndStillOpened)
{
    writeBytes(file("heat.QVO"), kResults);
    FakePlotProgram program;
    // Both old files have a creator the code cannot use: a negative code, or a code that is not a
    // number.
    for (const std::string old : {"$CREATOR\r\nQUAV,-1,2,1\r\n$END\r\n", "$CREATOR\r\nQUAV,three\r\n$END\r\n"}) {
        writeBytes(file("heat.Nuvex"), old);
        // The sink and the program keep what they received, so both are cleared before each file
        // is tried.
        sink.messages.clear();
        program.opened.clear();
        Nuvex1Click(oneD(), program);
        EXPECT_EQ(sink.messages, std::vector<std::string>{"Unable to read Nuvex file"});
        // A damaged file is neither rewritten nor backed up, yet the plot program still opens it.
        EXPECT_EQ(readBytes(file("heat.Nuvex")), old);
        EXPECT_FALSE(std::filesystem::exists(file("heat.NXbak")));
        EXPECT_EQ(program.opened, std::vector<std::string>{file("heat.Nuvex")});
    }
}

TEST_F(NuvexFile, AFileThatCannotBeWrittenKeepsTheOldOneAndSaysWhy)
{
    writeBytes(file("heat.QVO"), kResults);
    const std::string old = "$CREATOR\r\nQUAV,7,2,1\r\n$END\r\n";
    writeBytes(file("heat.Nuvex"), old);
    // A folder where the backup belongs: nothing can be renamed over it.
    writeBytes(file("heat.NXbak/inside"), "x");
    FakePlotProgram program;
    Nuvex1Click(oneD(), program);
    ASSERT_EQ(sink.messages.size(), 1u);
    // The message carries the system's reason along with the backup's path.
    EXPECT_NE(sink.messages[0].find("heat.NXbak: Is a directory"), std::string::npos) << sink.messages[0];
    EXPECT_EQ(readBytes(file("heat.Nuvex")), old);
    // A failed write stops the click before the plot program is opened.
    EXPECT_TRUE(program.opened.empty());
}

TEST_F(NuvexFile, MissingResultsAreReportedAndChangeNothing)
{
    FakePlotProgram program;
    // Without "heat.QVO" the click reports the missing results file and writes no plot file.
    Nuvex1Click(oneD(), program);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("heat.QVO"), std::string::npos) << sink.messages[0];
    EXPECT_FALSE(std::filesystem::exists(file("heat.Nuvex")));
    EXPECT_TRUE(program.opened.empty());
}

TEST_F(NuvexFile, AnOpenerThatCannotStartMeansNotInstalled)
{
    writeBytes(file("heat.QVO"), kResults);
    FakePlotProgram program;
    // The scripted program refuses to start.
    program.startable = false;
    Nuvex1Click(oneD(), program);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Nuvex has NOT been installed."});
    // The plot file is written before the start is tried, so it stays even though the program did
    // not start.
    EXPECT_EQ(readBytes(file("heat.Nuvex")), golden("oned.Nuvex"));
}

TEST_F(NuvexFile, NothingToPlotMovesTheOldFileToTheBackup)
{
    Document doc = oneD();
    // With neither t nor x set there is nothing to plot.
    doc.g.PARMT = 0;
    doc.g.PARMX = 0;
    writeBytes(file("heat.Nuvex"), "old");
    writeBytes(file("heat.NXbak"), "older");
    // The old plot file is moved onto the backup, replacing the older one, and no new plot file
    // takes its place.
    EXPECT_EQ(CreateNuvexFile(doc).outcome, Outcome::Cleared);
    EXPECT_FALSE(std::filesystem::exists(file("heat.Nuvex")));
    EXPECT_EQ(readBytes(file("heat.NXbak")), "old");
}

TEST_F(NuvexFile, TheMenuAsksWhetherNuvexIsInstalledOnlyOnceResultsExist)
{
    Workbench wb;
    wb.doc = oneD();
    FakePlotProgram program;
    // Without results the menu item stays off and the program is never asked whether it is
    // installed.
    EXPECT_FALSE(buildMenuSnapshot(wb, {}, &program).nuvexInstalled);
    EXPECT_EQ(program.asked, 0);

    writeBytes(file("heat.QVO"), kResults);
    MenuSnapshot s = buildMenuSnapshot(wb, {}, &program);
    // Once the results exist, each snapshot asks exactly once.
    EXPECT_EQ(program.asked, 1);
    EXPECT_TRUE(s.nuvexInstalled);
    EXPECT_TRUE(itemState("Nuvex1", s).enabled);

    // The menu follows the program's answer, so a program that reports itself not installed
    // disables the item.
    program.installed = false;
    s = buildMenuSnapshot(wb, {}, &program);
    EXPECT_FALSE(itemState("Nuvex1", s).enabled);
}

TEST_F(NuvexFile, CommaTextQuotesWhatWouldSplit)
{
    const std::vector<std::string> items{"plain", "a b", "x,y", "say \"hi\"", "", "tab\there"};
    // Items with a blank, a comma, a quote or a tab are put in quotes, and quotes inside are
    // doubled. "plain" stays bare, and an empty item leaves nothing between its two commas.
    EXPECT_EQ(commaText(items), "plain,\"a b\",\"x,y\",\"say \"\"hi\"\"\",,\"tab\there\"");
}

}  // namespace
}  // namespace quav
