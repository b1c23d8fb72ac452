/*
 * Tests the removal of a document's work files and the exit step. Each work file is named from the
 * document's folder `g.dir` and the stem of `g.name`, with one of the `Q$` extensions, and is
 * removed only while its `doc.wf` flag is set. `QuavExit` removes those files and writes the
 * window placement into a `platform::Settings` store. It reports a store that cannot be saved to
 * the `RecordingSink` as "Registry error", and still removes the work files.
 */
#include "document/workfiles.h"

#include "tests/document/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quav;
using namespace quav::testing;

namespace {

class WorkFiles : public ::testing::Test {
protected:
    WorkFiles()
    {
        // Each test gets its own empty folder, so any file seen there was made by the test itself.
        doc.g.dir = tmp.dir();
        doc.g.name = "plate.qvs";
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(tmp.file(name)); }
    void touch(const std::string& name) { writeBytes(tmp.file(name), "x"); }

    TempFolder tmp;
    Document doc;
    RecordingSink sink;
};

}  // namespace

TEST_F(WorkFiles, RemovesTheFlaggedWorkFilesOnly)
{
    const char* work[] = {"plate.Q$DAT", "plate.Q$SYM", "plate.Q$TXT", "plate.Q$GRA", "plate.Q$ERR"};
    const char* kept[] = {"plate.qvs", "plate.LOG", "plate.QVO", "other.Q$DAT", "plate.qvs.Q$DAT"};
    for (const char* name : work) touch(name);
    for (const char* name : kept) touch(name);
    // Clearing this flag keeps the second of the five names, plate.Q$SYM, so the loop below
    // expects only index 1 to survive.
    doc.wf[1] = 0;  // the compile list stays
    DeleteWorkFile(doc);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(exists(work[i]), i == 1) << work[i];
    for (const char* name : kept) EXPECT_TRUE(exists(name)) << name;
    // A second call finds nothing to delete, and a missing file must not reach the sink as a
    // message.
    DeleteWorkFile(doc);  // files already gone: nothing to report
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(WorkFiles, ExitStoresTheWindowPlacementAndKeepsOtherValues)
{
    // Files are removed by name, whoever wrote them.
    touch("plate.Q$GRA");  // left by another program
    platform::Settings store(tmp.file("cfg/Morva/QUAV2.conf"));
    store.writeString("FontName", "Courier");
    store.writeDword("SignificantDigit", 8);
    ASSERT_TRUE(store.save());

    // The rectangle is state, left, top, width, height: right is 193 + 600 = 793 and bottom is 116
    // + 400 = 516, as `expected` checks.
    QuavExit(doc, {0, 193, 116, 600, 400}, 1, store);
    EXPECT_FALSE(exists("plate.Q$GRA"));
    EXPECT_TRUE(sink.messages.empty());

    platform::Settings read(store.path());
    ASSERT_TRUE(read.load());
    const struct {
        const char* name;
        uint32_t value;
    } expected[] = {{"StartupWindow", 1}, {"WindowState", 0}, {"WindowLeft", 193},
                    {"WindowTop", 116},   {"WindowRight", 793}, {"WindowBottom", 516}};
    for (const auto& e : expected) EXPECT_EQ(read.readDword(e.name), e.value) << e.name;
    EXPECT_EQ(read.readString("FontName"), "Courier");
    EXPECT_EQ(read.readDword("SignificantDigit"), 8u);

    // A maximised window hangs over the left and top edges.
    QuavExit(doc, {2, -8, -8, 1936, 1056}, 2, store);
    ASSERT_TRUE(read.load());
    EXPECT_EQ(int32_t(read.readDword("WindowLeft").value_or(0)), -8);
    EXPECT_EQ(int32_t(read.readDword("WindowRight").value_or(0)), 1928);
    EXPECT_EQ(read.readDword("WindowState"), 2u);
}

TEST_F(WorkFiles, ExitWithAStoreThatCannotBeWrittenStillRemovesTheWorkFiles)
{
    // A document never saved under a name still has its work files removed at exit.
    doc.g.name = "$";
    touch("$.Q$DAT");
    touch("blocker");
    // Saving needs the folder "blocker", which is a plain file here, so the store cannot be
    // written.
    platform::Settings store(tmp.file("blocker/QUAV2.conf"));  // its folder is a file
    QuavExit(doc, {0, 193, 116, 600, 400}, 2, store);
    EXPECT_FALSE(exists("$.Q$DAT"));
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Registry error"});
}
