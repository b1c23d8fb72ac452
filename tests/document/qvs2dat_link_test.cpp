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

// A compile writes its job and listings through links in their place, as every output is
// written: the links stay and the files they lead to get the new ones. A compile that fails
// removes its job's name, a link as a link, and what it led to stays.
TEST(Qvs2dat, CompileWritesThroughLinksAndAFailedOneRemovesTheLinkOnly)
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
    for (const char* name : {"heat.DAT", "heat1d.Q$SYM"}) EXPECT_TRUE(fs::is_symlink(tmp.file(name))) << name;
    EXPECT_EQ(readBytes(tmp.file("jobs/heat.DAT")), readBytes(examples + "heat1d.DAT"));
    EXPECT_NE(readBytes(tmp.file("jobs/heat1d.Q$SYM")).find("ISN"), std::string::npos);

    std::string bad = readBytes(examples + "heat1d.QVS");
    bad.replace(bad.find("u[x,2]"), 6, "sinh(");
    writeBytes(tmp.file("heat1d.QVS"), bad);
    EXPECT_EQ(qvs2dat({tmp.file("heat1d.QVS"), tmp.file("heat.DAT")}, tmp.file("err")), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.file("heat.DAT"))));
    EXPECT_EQ(readBytes(tmp.file("jobs/heat.DAT")), readBytes(examples + "heat1d.DAT"));
}
