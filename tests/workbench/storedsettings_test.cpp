// Reading the stored settings group by group, and where the main window opens.
#include "workbench/storedsettings.h"

#include "platform/settings.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <functional>

namespace quav {
namespace {

using testing::TempFolder;

void fullStore(platform::Settings& s)
{
    s.writeDword("FloatingError", 1);
    s.writeDword("SignificantDigit", 9);
    s.writeDword("StartupWindow", 2);
    s.writeDword("WindowState", 2);
    s.writeDword("WindowLeft", uint32_t(-8));
    s.writeDword("WindowTop", 20);
    s.writeDword("WindowRight", 792);
    s.writeDword("WindowBottom", 620);
    s.writeString("FontName", "DejaVu Sans Mono");
    s.writeDword("FontSize", 11);
    s.writeDword("FontItalic", 1);
    s.writeDword("FontBold", 0);
}

TEST(StoredSettings, WithoutAStoreEveryGroupHasItsDefaults)
{
    TempFolder folder;
    const StoredSettings s = readStoredSettings(folder.file("none/QUAV2.conf"));
    EXPECT_EQ(s.floating_error, 0);
    EXPECT_EQ(s.significantdigit, 6);
    EXPECT_EQ(s.startmode, 2);
    EXPECT_EQ(s.placement.left, 193);
    EXPECT_EQ(s.placement.top, 116);
    EXPECT_EQ(s.placement.right - s.placement.left, 600);
    EXPECT_EQ(s.placement.bottom - s.placement.top, 400);
    EXPECT_EQ(s.placement.state, 0);
    EXPECT_FALSE(s.font.has_value());
}

TEST(StoredSettings, AGroupFallsBackAsAWholeWhenOneOfItsValuesIsUnreadable)
{
    struct Case {
        const char* name;
        std::function<void(platform::Settings&)> damage;
        bool placementKept;
        bool fontKept;
        bool digitsKept;
    };
    const Case cases[] = {
        {"complete store", [](auto&) {}, true, true, true},
        {"FontBold missing", [](auto& s) { s.erase("FontBold"); }, true, false, true},
        {"FontName stored as a number", [](auto& s) { s.writeDword("FontName", 3); }, true, false, true},
        {"StartupWindow stored as a string", [](auto& s) { s.writeString("StartupWindow", "2"); }, false, true, true},
        {"WindowBottom missing", [](auto& s) { s.erase("WindowBottom"); }, false, true, true},
        {"SignificantDigit stored as a string", [](auto& s) { s.writeString("SignificantDigit", "9"); }, true, true,
         false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        platform::Settings store(folder.file("QUAV2.conf"));
        fullStore(store);
        c.damage(store);
        ASSERT_TRUE(store.save());
        const StoredSettings s = readStoredSettings(store.path());
        EXPECT_EQ(s.floating_error, 1) << c.name;
        EXPECT_EQ(s.significantdigit, c.digitsKept ? 9 : 6) << c.name;
        EXPECT_EQ(s.placement.left, c.placementKept ? -8 : 193) << c.name;
        EXPECT_EQ(s.placement.state, c.placementKept ? 2 : 0) << c.name;
        EXPECT_EQ(s.font.has_value(), c.fontKept) << c.name;
        if (s.font) {
            EXPECT_EQ(s.font->name, "DejaVu Sans Mono");
            EXPECT_EQ(s.font->size, 11);
            EXPECT_TRUE(s.font->italic);
            EXPECT_FALSE(s.font->bold);
        }
    }
}

TEST(StoredSettings, ADamagedStoreGivesTheDefaults)
{
    TempFolder folder;
    testing::writeBytes(folder.file("QUAV2.conf"), std::string("\x01\xff garbage\nStartupWindow=dword:zz\n=\n"));
    const StoredSettings s = readStoredSettings(folder.file("QUAV2.conf"));
    EXPECT_EQ(s.startmode, 2);
    EXPECT_EQ(s.placement.left, 193);
    EXPECT_EQ(s.significantdigit, 6);
}

TEST(WindowPlacement, EachStartModePlacesTheWindow)
{
    const ScreenRect area{0, 24, 1280, 776};
    struct Case {
        const char* name;
        int startmode;
        StoredPlacement stored;
        ScreenRect rect;
        bool maximised;
        bool keepDesign;
    };
    const Case cases[] = {
        {"small: 560 x 390 centred in the work area", 0, {}, {360, 24 + 193, 560, 390}, false, false},
        {"large: the work area", 1, {}, area, false, false},
        {"previous: the default rectangle", 2, {}, {193, 116, 600, 400}, false, false},
        {"previous: maximised", 2, {2, 10, 20, 410, 320}, {10, 20, 400, 300}, true, false},
        {"previous: minimised opens normal", 2, {1, 10, 20, 410, 320}, {10, 20, 400, 300}, false, false},
        {"previous: a rectangle without area", 2, {0, 50, 50, 50, 90}, {193, 116, 600, 400}, false, false},
        {"unknown mode keeps the design placement", 7, {}, {}, false, true},
    };
    for (const Case& c : cases) {
        const WindowPlan plan = placeWindow(c.startmode, c.stored, area);
        EXPECT_EQ(plan.keepDesign, c.keepDesign) << c.name;
        if (c.keepDesign) continue;
        EXPECT_EQ(plan.rect.left, c.rect.left) << c.name;
        EXPECT_EQ(plan.rect.top, c.rect.top) << c.name;
        EXPECT_EQ(plan.rect.width, c.rect.width) << c.name;
        EXPECT_EQ(plan.rect.height, c.rect.height) << c.name;
        EXPECT_EQ(plan.maximised, c.maximised) << c.name;
    }
}

TEST(WindowPlacement, AMinimisedWindowIsStoredAsNormalOrMaximised)
{
    EXPECT_EQ(storedWindowState(false, false), 0);
    EXPECT_EQ(storedWindowState(true, false), 0);
    EXPECT_EQ(storedWindowState(false, true), 2);
    EXPECT_EQ(storedWindowState(true, true), 2);
}

}  // namespace
}  // namespace quav
