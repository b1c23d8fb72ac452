// The user's own folders: home, documents and the settings store, and what is used when
// the environment names none.
#include "platform/paths.h"
#include "platform/settings.h"

#include "tests/support/environment.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

using namespace quav::platform;

namespace {

using quav::testing::EnvironmentGuard;
using quav::testing::TempFolder;

// The home folder of this user's account entry, with its closing "/".
std::string accountHome()
{
    // getpwuid can return null; then home starts out empty and becomes "/".
    const passwd* entry = ::getpwuid(::getuid());
    std::string home = entry ? entry->pw_dir : "";
    // Adds the closing "/" so the result compares equal to what homeFolder returns.
    if (home.empty() || home.back() != '/') home += '/';
    return home;
}

TEST(UserFolders, DocumentsFolderNamedByUserDirs)
{
    const std::optional<std::string> home = "/home/ute/";
    // home is what $HOME expands to, and folder is the documents folder expected from text, or
    // nothing.
    struct Case {
        const char* label;
        const char* text;
        std::optional<std::string> home;
        std::optional<std::string> folder;
    } cases[] = {
        {"localised", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home, "/home/ute/Dokumente/"},
        {"absolute", "XDG_DOCUMENTS_DIR=\"/data/ute/docs/\"\n", home, "/data/ute/docs/"},
        {"disabled", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home, "/home/ute/"},
        {"home alone", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", home, "/home/ute/"},
        {"file written by the desktop",
         "# This file is written by xdg-user-dirs-update\r\n"
         "# XDG_DOCUMENTS_DIR=\"$HOME/not this\"\r\n"
         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\r\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\r\n"
         "XDG_MUSIC_DIR=\"$HOME/Musik\"\r\n",
         home, "/home/ute/Dokumente/"},
        {"blanks and a comment", "  \tXDG_DOCUMENTS_DIR=\"$HOME/Docs\"  # mine\n", home, "/home/ute/Docs/"},
        {"the last line holds", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", home, "/b/"},
        {"escapes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\\\ \\$1 \\`x\\` a\\b\"", home,
         "/home/ute/My \"Docs\" \\ $1 `x` a\\b/"},
        {"none named", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home, std::nullopt},
        {"empty file", "", home, std::nullopt},
        {"relative value", "XDG_DOCUMENTS_DIR=\"Docs\"\n", home, std::nullopt},
        {"empty value", "XDG_DOCUMENTS_DIR=\"\"\n", home, std::nullopt},
        {"other form after a good line", "XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=Docs\n", home, "/a/"},
        {"another variable", "XDG_DOCUMENTS_DIR=\"$USER/Docs\"\n", home, std::nullopt},
        {"a longer name than HOME", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/Docs\"\n", home, std::nullopt},
        {"a second expansion", "XDG_DOCUMENTS_DIR=\"$HOME/$LANG\"\n", home, std::nullopt},
        {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", home, std::nullopt},
        {"more words", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"x\n", home, std::nullopt},
        {"blanks around =", "XDG_DOCUMENTS_DIR = \"$HOME/Docs\"\n", home, std::nullopt},
        {"a longer key", "XDG_DOCUMENTS_DIRS=\"/a\"\n", home, std::nullopt},
        {"no home: $HOME names nothing", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", std::nullopt, std::nullopt},
        {"no home: an absolute value", "XDG_DOCUMENTS_DIR=\"/data/ute\"\n", std::nullopt, "/data/ute/"},
    };
    // A found folder always ends with "/". $HOME counts only as the whole variable name at the
    // very start, and the last good line wins while lines of other forms are skipped. Relative,
    // empty or unterminated values give nothing. The escapes for a quote, a backslash, "$" and "`"
    // are decoded, and any other backslash is kept.
    for (const Case& c : cases) EXPECT_EQ(userDirsDocuments(c.text, c.home), c.folder) << c.label;
}

TEST(UserFolders, DocumentsFolderInOrderOfPrecedence)
{
    const TempFolder tmp;
    EnvironmentGuard env;
    // Unset so that the environment of the test run cannot steer the result.
    env.unset("XDG_DOCUMENTS_DIR");
    env.unset("XDG_CONFIG_HOME");
    const std::string home = tmp.file("home/");

    // Nothing named: ~/Documents, and without a home no folder at all (never one that
    // other users share).
    EXPECT_EQ(documentsFolderFor(home), home + "Documents/");
    EXPECT_EQ(documentsFolderFor(std::nullopt), std::nullopt);

    // With XDG_CONFIG_HOME unset, user-dirs.dirs is read from the home folder's .config.
    quav::testing::writeBytes(home + ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(documentsFolderFor(home), home + "Dokumente/");

    quav::testing::writeBytes(tmp.file("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"" + tmp.file("elsewhere\"\n"));
    // An absolute XDG_CONFIG_HOME beats the home folder's file, and is used even when there is no
    // home.
    env.set("XDG_CONFIG_HOME", tmp.file("config"));
    EXPECT_EQ(documentsFolderFor(home), tmp.file("elsewhere/"));
    EXPECT_EQ(documentsFolderFor(std::nullopt), tmp.file("elsewhere/"));
    env.set("XDG_CONFIG_HOME", "config");  // relative: not a folder of this user's
    EXPECT_EQ(documentsFolderFor(home), home + "Dokumente/");

    // XDG_DOCUMENTS_DIR beats both files and gets a closing "/".
    env.set("XDG_DOCUMENTS_DIR", tmp.file("set"));
    EXPECT_EQ(documentsFolderFor(home), tmp.file("set/"));
    EXPECT_EQ(documentsFolderFor(std::nullopt), tmp.file("set/"));
}

TEST(UserFolders, WithoutHomeTheAccountsOwnHome)
{
    EnvironmentGuard env;
    env.unset("XDG_CONFIG_HOME");
    // A HOME without a closing "/" gets one, and the settings store goes under its .config/Morva
    // folder.
    env.set("HOME", "/home/ute");
    EXPECT_EQ(homeFolder(), "/home/ute/");
    EXPECT_EQ(Settings::defaultPath(), "/home/ute/.config/Morva/QUAV2.conf");

    const std::string own = accountHome();
    ASSERT_EQ(own.front(), '/');
    // An empty or relative HOME is unusable, so the account's own home is used instead.
    for (const char* unusable : {"", "relative/home"}) {
        env.set("HOME", unusable);
        EXPECT_EQ(homeFolder(), own) << unusable;
    }
    env.unset("HOME");
    EXPECT_EQ(homeFolder(), own);
    EXPECT_EQ(Settings::defaultPath(), own + ".config/Morva/QUAV2.conf");

    // A store without a place is empty and is never written anywhere.
    Settings nowhere{std::string()};
    EXPECT_TRUE(nowhere.load());
    nowhere.writeDword("WindowLeft", 1);
    EXPECT_FALSE(nowhere.save());
}

}  // namespace
