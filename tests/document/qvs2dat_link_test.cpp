// A document saved through a symbolic link: the linked document is written, and the link
// stays as the user made it.
#include "tests/document/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quav::testing;

TEST(Qvs2dat, ResaveThroughALinkWritesTheLinkedDocument)
{
    namespace fs = std::filesystem;
    const TempFolder tmp;
    const std::string examples = std::string(QUAV_SOURCE_DIR) + "/examples/";
    writeBytes(tmp.file("real/doc.QVS"), readBytes(examples + "poisson2d.QVS"));
    fs::permissions(tmp.file("real/doc.QVS"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/doc.QVS", tmp.file("link.QVS"));

    // Another document saved under the link's name, then the linked one saved onto itself.
    for (const std::string& in : {examples + "heat1d.QVS", tmp.file("link.QVS")}) {
        ASSERT_EQ(qvs2dat({"--resave", in, tmp.file("link.QVS")}, tmp.file("err")), 0) << readBytes(tmp.file("err"));
        EXPECT_TRUE(fs::is_symlink(tmp.file("link.QVS")));
        EXPECT_EQ(readBytes(tmp.file("real/doc.QVS")), readBytes(examples + "heat1d.QVS"));
        EXPECT_EQ(fs::status(tmp.file("real/doc.QVS")).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
}

// The compile removes its old job and listings before it writes them anew: a link in their
// place goes as a link, and the older files it led to stay as they were.
TEST(Qvs2dat, CompileRemovesLinkedWorkFilesAsLinksAndKeepsWhatTheyLedTo)
{
    namespace fs = std::filesystem;
    const TempFolder tmp;
    const std::string examples = std::string(QUAV_SOURCE_DIR) + "/examples/";
    writeBytes(tmp.file("heat1d.QVS"), readBytes(examples + "heat1d.QVS"));
    // The job and the symbol listing, each an older file behind a link.
    for (const char* name : {"heat.DAT", "heat1d.Q$SYM"}) {
        writeBytes(tmp.file(std::string("jobs/") + name), "older\r\n");
        fs::create_symlink(std::string("jobs/") + name, tmp.file(name));
    }
    ASSERT_EQ(qvs2dat({tmp.file("heat1d.QVS"), tmp.file("heat.DAT")}, tmp.file("err")), 0) << readBytes(tmp.file("err"));
    for (const char* name : {"heat.DAT", "heat1d.Q$SYM"}) {
        EXPECT_FALSE(fs::is_symlink(tmp.file(name))) << name;
        EXPECT_EQ(readBytes(tmp.file(std::string("jobs/") + name)), "older\r\n") << name;
    }
    EXPECT_EQ(readBytes(tmp.file("heat.DAT")), readBytes(examples + "heat1d.DAT"));
    EXPECT_NE(readBytes(tmp.file("heat1d.Q$SYM")).find("ISN"), std::string::npos);
}
