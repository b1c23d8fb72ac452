/*
 * Tests of the solver's settings and library helpers. readSetting reads FloatingError from a
 * platform settings store, with XDG_CONFIG_HOME pointed at a fresh folder so that the store starts
 * out absent. WhichDLL searches the program folder and then the library path entries.
 * LibrarySearch::fromProcess builds that search from LD_LIBRARY_PATH. VersionInfo pulls a version
 * number out of a file marker, and versionLine formats it. Each test that touches files works in
 * its own folder under the gtest temp folder.
 */
#include "solver/settings.h"

#include "platform/settings.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quav::solver {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the test temp folder.
std::string freshDir(const std::string& name)
{
    const fs::path p = fs::path(::testing::TempDir()) / ("settings_" + name);
    // Removing what an earlier run left makes every search start from no files. The returned path
    // ends in a slash so that callers can append names directly.
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string() + "/";
}

void touch(const std::string& path, const std::string& text = "")
{
    // The ofstream does not create missing folders, so the parents are made first. The default
    // empty text still leaves a file, which is all the search tests need.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SolverSettings, FloatingErrorIsAnIntegerOrZero)
{
    const std::string config = freshDir("config");
    const quav::testing::EnvironmentGuard env("XDG_CONFIG_HOME", config);
    EXPECT_EQ(readSetting(), 0);  // no store at all

    platform::Settings store;
    store.writeDword("FloatingError", 1);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readSetting(), 1);

    // Rewriting the same name as a string replaces the dword, and the result drops back to 0: the
    // value's type decides, not its text.
    store.writeString("FloatingError", "1");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readSetting(), 0);  // text is not an integer value

    store.erase("FloatingError");
    store.writeDword("Other", 5);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readSetting(), 0);
}

TEST(SolverSettings, LibraryIsSearchedBesideTheProgramFirst)
{
    const std::string root = freshDir("search");
    LibrarySearch where;
    where.programDir = root + "bin/";
    where.libraryPath = {root + "first/", root + "with blank/", root + "last"};
    EXPECT_EQ(WhichDLL("libx.so", where), "");

    // Each new file sits earlier in the search order than the last one, so the result moves to it.
    // The folder with a space is kept whole, and "last", which has no trailing slash, is still
    // joined with one.
    touch(root + "last/libx.so");
    EXPECT_EQ(WhichDLL("libx.so", where), root + "last/libx.so");
    touch(root + "with blank/libx.so");
    EXPECT_EQ(WhichDLL("libx.so", where), root + "with blank/libx.so");
    touch(root + "bin/libx.so");
    EXPECT_EQ(WhichDLL("libx.so", where), root + "bin/libx.so");
    // A name with a folder part is found as given.
    EXPECT_EQ(WhichDLL(root + "last/libx.so", LibrarySearch{}), root + "last/libx.so");
}

TEST(SolverSettings, SearchFollowsTheLoaderPath)
{
    // The empty entry between the two colons is skipped. After the three real entries, fromProcess
    // appends the program folder's ../lib/.
    const quav::testing::EnvironmentGuard env("LD_LIBRARY_PATH", "/a b/c:/d::/e");
    const LibrarySearch s = LibrarySearch::fromProcess();
    ASSERT_GE(s.libraryPath.size(), 4u);
    EXPECT_EQ(s.libraryPath[0], "/a b/c");
    EXPECT_EQ(s.libraryPath[1], "/d");
    EXPECT_EQ(s.libraryPath[2], "/e");
    EXPECT_EQ(s.libraryPath[3], s.programDir + "../lib/");
}

TEST(SolverSettings, VersionComesFromTheFileMarker)
{
    const std::string root = freshDir("version");
    touch(root + "marked.so", std::string("\x7f") + "ELF...QUAV-VERS" "ION:3050712;...");
    touch(root + "plain.so", "nothing here");
    EXPECT_EQ(VersionInfo(root + "marked.so"), 3050712);
    EXPECT_EQ(VersionInfo(root + "plain.so"), 99999999);
    EXPECT_EQ(VersionInfo(root + "missing.so"), 99999999);
    // 99999999 stands for no version, whether the marker is absent, the file is missing or the
    // path is empty.
    EXPECT_EQ(VersionInfo(""), 99999999);
}

TEST(SolverSettings, VersionLineSplitsTheNumber)
{
    EXPECT_EQ(versionLine(99999999), "Version 99.99.99(build99)");
    // The number splits into two-digit fields from the right: 2040200 is 2|04|02|00, giving 2.4.2
    // and build 0.
    EXPECT_EQ(versionLine(2040200), "Version 2.4.2(build0)");
    EXPECT_EQ(versionLine(3050712), "Version 3.5.7(build12)");
    EXPECT_EQ(versionLine(12000001), "Version 12.0.0(build1)");
}

}  // namespace
}  // namespace quav::solver
