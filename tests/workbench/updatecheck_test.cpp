// The update check's reading of the archive page and what the update window shows.
#include "workbench/updatecheck.h"

#include "platform/settings.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

// Wraps a file name in a list item whose link points under Resources/ and whose text is the name.
std::string link(const std::string& file) { return "<li><a href=\"Resources/" + file + "\">" + file + "</a></li>\n"; }

// GetLatestVerString returns the two five-digit numbers joined by "_", or an empty string when no
// link is accepted. The two ordering cases show that a later link wins when only its solver number
// is higher, and is passed over when both its numbers are lower. A name with the wrong prefix, a
// wrong digit count, a non-digit, a missing underscore or text before ".zip" is skipped, and later
// links are still read.
TEST(UpdatePage, TheLatestInstallerIsPicked)
{
    struct Case {
        const char* name;
        std::string page;
        const char* latest;
    };
    const Case cases[] = {
        {"one installer", link("QUAV2_W7_Setup_31205_50302.zip"), "31205_50302"},
        {"letter case does not matter", "<A HREF=\"RESOURCES/quav2_w7_setup_31205_50302.ZIP\">x</A>", "31205_50302"},
        {"newest program wins", link("QUAV2_W7_Setup_31104_50302.zip") + link("QUAV2_W7_Setup_31205_50302.zip"),
         "31205_50302"},
        {"a later link newer only in the solver wins",
         link("QUAV2_W7_Setup_31205_50302.zip") + link("QUAV2_W7_Setup_31104_50400.zip"), "31104_50400"},
        {"an older link after a newer one is passed over",
         link("QUAV2_W7_Setup_31205_50302.zip") + link("QUAV2_W7_Setup_31104_50301.zip"), "31205_50302"},
        {"the older prefix is ignored", link("QUAV2_Setup_99999_99999.zip"), ""},
        {"no links", "<html><body>maintenance</body></html>", ""},
        {"short version text", link("QUAV2_W7_Setup_3120_50302.zip"), ""},
        {"letters where digits belong", link("QUAV2_W7_Setup_3x205_50302.zip"), ""},
        {"no underscore", link("QUAV2_W7_Setup_31205-50302.zip"), ""},
        {"extra text before .zip", link("QUAV2_W7_Setup_31205_50302.exe.zip"), ""},
        {"a bad link does not hide a good one",
         link("QUAV2_W7_Setup_9999x_99999.zip") + link("QUAV2_W7_Setup_31205_50302.zip"), "31205_50302"},
        {"no .zip within 100 characters",
         "<a href=\"Resources/QUAV2_W7_Setup_31205_50302" + std::string(120, 'x') + ".zip\">", ""},
        {"link at the very end", "<a href=\"Resources/QUAV2_W7_Setup_", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetLatestVerString(c.page), c.latest);
    }
}

// The expected labels show that the link's 31205 and 50302 stand for the same versions as 3010205
// and 5000302, which is why those numbers count as equal. A page that is missing, or that yields
// no version, shows the network message with download disabled.
TEST(UpdatePage, WhatTheWindowShows)
{
    const std::string page = link("QUAV2_W7_Setup_31205_50302.zip");
    struct Case {
        const char* name;
        std::optional<std::string> page;
        int program;
        int solver;
        const char* button;
        bool download;
        const char* message;
    };
    const Case cases[] = {
        {"older program", page, 3010204, 5000302, "Download now", true, ""},
        {"older solver", page, 3010205, 5000301, "Download now", true, ""},
        {"equal", page, 3010205, 5000302, "This is the latest version.", false, ""},
        {"newer program", page, 3010206, 5000302, "This is the latest version.", false, ""},
        {"a solver without version is never older", page, 3010205, 99999999, "This is the latest version.", false, ""},
        {"malformed page", std::string("<html>"), 3010204, 5000302, "Network trouble", false, "Sorry, try later"},
        {"network failure", std::nullopt, 3010204, 5000302, "Network trouble", false, "Sorry, try later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateView v = evaluateUpdatePage(c.page, c.program, c.solver);
        EXPECT_EQ(v.buttonCaption, c.button);
        EXPECT_EQ(v.downloadEnabled, c.download);
        EXPECT_EQ(v.message, c.message);
    }
    const UpdateView v = evaluateUpdatePage(page, 3010204, 99999999);
    EXPECT_EQ(v.currentLabel, "Current Ver 3.1.2(04), Solver 99.99.99(99)");
    EXPECT_EQ(v.latestLabel, "Latest available Ver 3.1.2(05), Solver 5.0.3(02)");
    // The download address is the site followed by Resources/ and the installer name built from
    // the picked numbers.
    EXPECT_EQ(downloadAddress("https://site.example/quav/", v.latest),
              "https://site.example/quav/Resources/QUAV2_W7_Setup_31205_50302.zip");
}

// With no UpdateSite setting the built-in site is used. An http or https value is kept as written,
// scheme case included, with a trailing slash added when missing. Any other scheme falls back to
// the built-in site.
TEST(UpdatePage, TheSiteIsASettingOfHttpAddressesOnly)
{
    testing::TempFolder folder;
    const std::string path = folder.file("QUAV2.conf");
    // Writes the setting, saves it to the file, and has updateSite read that same file back.
    const auto withSite = [&](const char* site) {
        platform::Settings s(path);
        s.writeString("UpdateSite", site);
        EXPECT_TRUE(s.save());
        return updateSite(path);
    };
    EXPECT_EQ(updateSite(path), "https://quav.example.org/");
    EXPECT_EQ(withSite("http://127.0.0.1:8080/quav"), "http://127.0.0.1:8080/quav/");
    EXPECT_EQ(withSite("HTTPS://mirror.example/"), "HTTPS://mirror.example/");
    EXPECT_EQ(withSite("file:///etc/"), "https://quav.example.org/");
    EXPECT_EQ(withSite("javascript:alert(1)"), "https://quav.example.org/");
}

// Style, script and comment content is dropped, tags are removed, and runs of spaces collapse to
// one. Headings, paragraphs and list items end lines. Named, decimal and hex entities are decoded,
// the hex one into UTF-8 bytes. An unknown entity and a bare "&" are kept as written.
TEST(ReleaseNotes, PageTextWithoutMarkup)
{
    const std::string html = "<html><head><style>p{color:red}</style><script>alert('x')</script></head>"
                             "<body><h1>QUAV 3.1.2</h1><!-- hidden --><p>Faster   <b>mesh</b>ing &amp; fixes&#33;</p>"
                             "<ul><li>one &lt;two&gt;</li><li>caf&#xE9;</li></ul>tail &unknown; &</body></html>";
    EXPECT_EQ(htmlToText(html), "QUAV 3.1.2\nFaster meshing & fixes!\none <two>\ncaf\xC3\xA9\ntail &unknown; &");
}

}  // namespace
}  // namespace quav
