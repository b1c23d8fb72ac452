// Reading the stored settings group by group, and where the main window opens.
#include "workbench/storedsettings.h"

#include "document/workfiles.h"
#include "platform/settings.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <functional>

namespace quav {
namespace {

using testing::TempFolder;

// Every key of every group is written with a value different from its default. WindowLeft is
// stored as the unsigned dword of -8, which the reader turns back into -8.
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

// The folder "none" does not exist, so no store can be read and every group takes its default. The
// default placement is 193, 116, 600 x 400 in the normal state, and no font is given.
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

// There are three groups. Placement covers StartupWindow and the Window keys, font covers the Font
// keys, and significant digits stands alone. A missing key or a key of the wrong type drops only
// its own group, and FloatingError stays 1 in every case.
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
        // The damaged store is saved first, so the settings are read through the file and not from
        // memory.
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

// Bytes that are not text, a dword that cannot be parsed ("zz") and an empty key do not stop the
// reading; the values come back as their defaults.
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
    // Rectangles here are left, top, width, height, while a StoredPlacement is {state, left, top,
    // right, bottom}. In the small case the window is centred: left is (1280 - 560) / 2 = 360 and
    // top is 24 + (776 - 390) / 2 = 217. A stored rectangle with no width, or state 1 (minimised),
    // gives the default rectangle or a normal window.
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
        // For an unknown mode only keepDesign is defined, so the rectangle is not compared.
        if (c.keepDesign) continue;
        EXPECT_EQ(plan.rect.left, c.rect.left) << c.name;
        EXPECT_EQ(plan.rect.top, c.rect.top) << c.name;
        EXPECT_EQ(plan.rect.width, c.rect.width) << c.name;
        EXPECT_EQ(plan.rect.height, c.rect.height) << c.name;
        EXPECT_EQ(plan.maximised, c.maximised) << c.name;
    }
}

// What a start sets and an exit stores, with and without a window manager's frame (20
// pixels of title bar above, 1 pixel of border on the other sides): the client area Qt is
// given for each start mode, and the outer rectangle read back from it at exit, which the
// next start reads again, ten times over through the store.
TEST(WindowPlacement, TheClientAreaSetAndTheRectangleStoredGiveTheSamePlaceAtEveryStart)
{
    const ScreenRect area{0, 24, 1280, 776};
    const FrameMargins none{};
    // The margins are left 1, top 20, right 1, bottom 1. For the small framed case, the client is
    // 360 + 1 = 361 and 217 + 20 = 237, with a width of 560 - 2 = 558 and a height of 390 - 21 =
    // 369.
    const FrameMargins frame{1, 20, 1, 1};
    struct Case {
        const char* name;
        int startmode;
        StoredPlacement stored;
        FrameMargins margins;
        ScreenRect client;  // what Qt sets
    };
    const Case cases[] = {
        {"small, no window manager", 0, {}, none, {360, 24 + 193, 560, 390}},
        {"small, framed", 0, {}, frame, {361, 24 + 193 + 20, 558, 369}},
        {"large, no window manager", 1, {}, none, area},
        {"large, framed: the frame fills the work area", 1, {}, frame, {1, 44, 1278, 755}},
        {"previous, the default, no window manager", 2, {}, none, {193, 116, 600, 400}},
        {"previous, the default, framed", 2, {}, frame, {194, 136, 598, 379}},
        {"previous, left of the screen's edge, framed", 2, {0, -4, 96, 496, 496}, frame, {-3, 116, 498, 379}},
        {"previous, above the screen's edge, no window manager", 2, {0, 40, -4, 540, 396}, none, {40, -4, 500, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        platform::Settings store(folder.file("QUAV2.conf"));
        store.writeDword("StartupWindow", uint32_t(c.startmode));
        store.writeDword("WindowState", uint32_t(c.stored.state));
        store.writeDword("WindowLeft", uint32_t(c.stored.left));
        store.writeDword("WindowTop", uint32_t(c.stored.top));
        store.writeDword("WindowRight", uint32_t(c.stored.right));
        store.writeDword("WindowBottom", uint32_t(c.stored.bottom));
        ASSERT_TRUE(store.save());
        Document doc;  // its work files are looked for in the test's folder
        doc.g.dir = folder.dir();
        doc.g.name = "doc.QVS";
        // Ten rounds of reading, placing, converting and storing must give the same client area
        // each time, so the margins must not build up from one start to the next. A stored
        // rectangle above the top of the work area (-4 against 24) is kept as it is.
        for (int start = 0; start < 10; ++start) {
            const StoredSettings s = readStoredSettings(store.path());
            const WindowPlan plan = placeWindow(s.startmode, s.placement, area, {area});
            const ScreenRect client = clientRectOf(plan.rect, c.margins);
            EXPECT_EQ(client, c.client) << "start " << start;
            // The window is left where it opened: its outer rectangle is stored.
            const ScreenRect outer = outerRectOf(client, c.margins);
            EXPECT_EQ(outer, plan.rect);
            // The stored placement is {state, left, top, width, height} of the outer rectangle,
            // and 2 is the start mode written back.
            QuavExit(doc, {0, outer.left, outer.top, outer.width, outer.height}, 2, store);
        }
    }
}

// A stored rectangle that overlaps no screen is centred on the primary one: (1920 - 600) / 2 = 660
// and (1050 - 400) / 2 = 325. A rectangle larger than the primary screen becomes that whole
// screen. A left edge at 1920 only touches the primary screen's right edge, so it counts as off
// every screen.
TEST(WindowPlacement, ARectangleOffEveryScreenComesBackOnThePrimaryScreen)
{
    const ScreenRect primary{0, 0, 1920, 1050};
    const ScreenRect left{-1280, 0, 1280, 1024};  // a second screen left of the primary one
    struct Case {
        const char* name;
        StoredPlacement stored;
        std::vector<ScreenRect> screens;
        ScreenRect rect;
    };
    const Case cases[] = {
        {"on the second screen", {0, -1000, 100, -400, 500}, {primary, left}, {-1000, 100, 600, 400}},
        {"partly off the primary screen's left edge", {0, -4, 100, 596, 500}, {primary}, {-4, 100, 600, 400}},
        {"on a screen that is gone", {0, -1000, 100, -400, 500}, {primary}, {660, 325, 600, 400}},
        {"far below every screen", {0, 100, 5000, 700, 5400}, {primary, left}, {660, 325, 600, 400}},
        {"larger than the primary screen, off it", {0, 3000, 0, 6000, 2000}, {primary}, {0, 0, 1920, 1050}},
        {"just touching no screen", {0, 1920, 0, 2520, 400}, {primary}, {660, 325, 600, 400}},
    };
    for (const Case& c : cases) {
        const WindowPlan plan = placeWindow(2, c.stored, primary, c.screens);
        EXPECT_EQ(plan.rect, c.rect) << c.name;
    }
}

// What exit stores from the window as the window system shows it, and the client area
// the next start gives back from that (in the frame of a normal window). Openbox draws a
// maximised window without its borders, so its frame is not the normal one.
TEST(WindowPlacement, ExitStoresTheNormalOuterRectangleThatTheNextStartGivesBack)
{
    const FrameMargins none{};
    const FrameMargins frame{1, 20, 1, 1};
    const FrameMargins maximisedFrame{0, 20, 0, 0};
    const ScreenRect normal{101, 170, 598, 379};  // the client area of {100, 150, 600, 400} in `frame`
    const ScreenRect full{0, 20, 1280, 1004};
    struct Case {
        const char* name;
        WindowGeometry window;
        WindowPlacement stored;
        std::optional<ScreenRect> back;  // the client area the next start sets
    };
    // The two flags at the end of a WindowGeometry are minimised, then maximised. When the window
    // is maximised or minimised, the restore rectangle and the normal margins give the stored
    // outer rectangle; otherwise the current margins do. The client {101, 170, 598, 379} in
    // `frame` comes from the outer {100, 150, 600, 400}.
    const Case cases[] = {
        {"normal, no window manager", {{100, 150, 600, 400}, ScreenRect{100, 150, 600, 400}, none, none, false, false},
         {0, 100, 150, 600, 400}, ScreenRect{100, 150, 600, 400}},
        {"normal, framed", {normal, normal, frame, frame, false, false}, {0, 100, 150, 600, 400}, normal},
        {"normal, framed after it was placed", {normal, normal, frame, none, false, false}, {0, 100, 150, 600, 400},
         normal},
        {"maximised in a frame without borders", {full, normal, maximisedFrame, frame, false, true},
         {2, 100, 150, 600, 400}, normal},
        {"minimised, no frame while iconic", {normal, normal, none, frame, true, false}, {0, 100, 150, 600, 400}, normal},
        {"maximised and minimised", {full, normal, none, frame, true, true}, {2, 100, 150, 600, 400}, normal},
        {"maximised, restore rectangle not known", {full, std::nullopt, maximisedFrame, frame, false, true},
         {2, 0, 0, 1280, 1024}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlacement p = storedPlacementOf(c.window);
        EXPECT_EQ(p.state, c.stored.state);
        EXPECT_EQ((ScreenRect{p.left, p.top, p.width, p.height}),
                  (ScreenRect{c.stored.left, c.stored.top, c.stored.width, c.stored.height}));
        // With no known restore rectangle, the maximised outer rectangle {0, 0, 1280, 1024} is
        // stored. Because no client area can be predicted for the next start, the round trip is
        // skipped.
        if (!c.back) continue;
        const WindowPlan plan =
            placeWindow(2, {p.state, p.left, p.top, p.left + p.width, p.top + p.height}, {0, 0, 1280, 1024});
        EXPECT_EQ(plan.maximised, c.window.maximised);
        const FrameMargins normalFrame = c.window.minimised || c.window.maximised ? c.window.normalMargins : c.window.margins;
        EXPECT_EQ(clientRectOf(plan.rect, normalFrame), *c.back);
    }
}

TEST(WindowPlacement, AMinimisedWindowIsStoredAsNormalOrMaximised)
{
    // Only the second flag decides the stored state: it gives 2 when set and 0 otherwise, whatever
    // the first flag is, so a window never opens minimised.
    EXPECT_EQ(storedWindowState(false, false), 0);
    EXPECT_EQ(storedWindowState(true, false), 0);
    EXPECT_EQ(storedWindowState(false, true), 2);
    EXPECT_EQ(storedWindowState(true, true), 2);
}

}  // namespace
}  // namespace quav
