// The default application of a file type after the freedesktop databases, on data and
// configuration folders of the test's own.
#include "platform/desktopapps.h"

#include "tests/support/environment.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

namespace quav::platform {
namespace {

using testing::writeBytes;

class DesktopApps : public ::testing::Test {
protected:
    DesktopApps()
    {
        env.set("XDG_DATA_HOME", folder.file("home-data"));
        env.set("XDG_DATA_DIRS", folder.file("system-data"));
        env.set("XDG_CONFIG_HOME", folder.file("home-config"));
        env.set("XDG_CONFIG_DIRS", folder.file("system-config"));
        env.set("XDG_CURRENT_DESKTOP", "Test:Other");
    }
    void write(const std::string& name, const std::string& text) { writeBytes(folder.file(name), text); }
    void install(const std::string& id) { write("system-data/applications/" + id, "[Desktop Entry]\n"); }

    testing::TempFolder folder;
    testing::EnvironmentGuard env;
};

TEST_F(DesktopApps, FileTypeByTheHeaviestThenLongestGlob)
{
    EXPECT_FALSE(mimeTypeOfFileName("a.Nuvex").has_value());
    write("system-data/mime/globs2", "# comment\n50:text/plain:*.txt\n50:application/x-nuvex:*.nuvex\n"
                                     "40:application/x-other:*.Nuvex:cs\n");
    EXPECT_EQ(mimeTypeOfFileName("model.Nuvex"), "application/x-nuvex");
    EXPECT_EQ(mimeTypeOfFileName("MODEL.NUVEX"), "application/x-nuvex") << "without regard to case";
    EXPECT_FALSE(mimeTypeOfFileName("model.NuvexX").has_value());
    // The user's own database adds a heavier pattern.
    write("home-data/mime/globs2", "80:application/x-user-nuvex:*.Nuvex:cs\n");
    EXPECT_EQ(mimeTypeOfFileName("model.Nuvex"), "application/x-user-nuvex");
    EXPECT_EQ(mimeTypeOfFileName("model.nuvex"), "application/x-nuvex") << "a case-sensitive pattern";
    // Equal weights: the longer pattern wins.
    write("home-data/mime/globs2", "50:application/x-long:model.nuvex\n");
    EXPECT_EQ(mimeTypeOfFileName("model.nuvex"), "application/x-long");
}

TEST_F(DesktopApps, DefaultApplicationFollowsTheListsInOrder)
{
    const std::string type = "application/x-nuvex";
    EXPECT_FALSE(defaultApplicationOf(type).has_value());

    // An installed application from the cache of the system's data folder.
    install("cached.desktop");
    write("system-data/applications/mimeinfo.cache", "[MIME Cache]\napplication/x-nuvex=cached.desktop;\n");
    EXPECT_EQ(defaultApplicationOf(type), "cached.desktop");

    // An added association comes before the cache.
    install("vendor-added.desktop");
    write("system-config/mimeapps.list", "[Added Associations]\napplication/x-nuvex=vendor-added.desktop;\n");
    EXPECT_EQ(defaultApplicationOf(type), "vendor-added.desktop");

    // A default that is not installed is passed over; the first installed one wins.
    install("vendor/plot.desktop");  // the id vendor-plot.desktop names a sub folder
    write("home-config/mimeapps.list",
          "[Default Applications]\napplication/x-nuvex=missing.desktop;vendor-plot.desktop;\n");
    EXPECT_EQ(defaultApplicationOf(type), "vendor-plot.desktop");

    // The desktop's own list comes first, and a removed association is skipped everywhere.
    write("home-config/test-mimeapps.list", "[Default Applications]\napplication/x-nuvex=cached.desktop\n"
                                            "[Removed Associations]\napplication/x-nuvex=vendor-plot.desktop;\n");
    EXPECT_EQ(defaultApplicationOf(type), "cached.desktop");
    write("home-config/test-mimeapps.list", "[Removed Associations]\napplication/x-nuvex=vendor-plot.desktop;"
                                            "vendor-added.desktop;cached.desktop\n");
    EXPECT_FALSE(defaultApplicationOf(type).has_value());
    EXPECT_FALSE(defaultApplicationOf("text/x-other").has_value());
}

}  // namespace
}  // namespace quav::platform
