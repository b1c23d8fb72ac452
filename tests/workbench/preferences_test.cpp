// The Preference dialog's decisions: what it shows, what OK stores (and reads back as the
// program reads it at start-up), and when it is a "Registry error".
#include "workbench/preferences.h"

#include "platform/settings.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <functional>

namespace quav {
namespace {

using testing::TempFolder;

// The font the dialog shows when the store holds no complete font of its own.
const ScriptFont kShown{"Shown Mono", 13, false, false};

class Preferences : public ::testing::Test {
protected:
    // The store sits in a subfolder of the temporary folder, so the tests also cover a folder that
    // does not yet exist.
    std::string path() const { return folder.file("config/QUAV2.conf"); }
    // Loads whatever the store already holds, lets the case add or remove values, and saves. A
    // failed save stops only this helper, with the test marked failed.
    void store(const std::function<void(platform::Settings&)>& fill)
    {
        platform::Settings s(path());
        s.load();
        fill(s);
        ASSERT_TRUE(s.save());
    }
    TempFolder folder;
};

TEST_F(Preferences, ShowReadsSizeAndFontFromTheStoreAndTheRestFromMemory)
{
    struct Case {
        const char* name;
        std::function<void(platform::Settings&)> fill;
        int startmode;
        ScriptFont font;
    };
    const auto fullFont = [](platform::Settings& s) {
        s.writeString("FontName", "Stored Mono");
        s.writeDword("FontSize", 11);
        s.writeDword("FontItalic", 1);
        s.writeDword("FontBold", 1);
    };
    // The cases show the fallbacks. Nothing stored gives start mode 2 and the shown font. A font
    // missing any one value falls back as a whole to the shown font. A StartupWindow stored as a
    // string counts as absent. A stored number out of range, as 7, comes through unchanged.
    const Case cases[] = {
        {"nothing stored", [](auto&) {}, 2, kShown},
        {"everything stored",
         [&](auto& s) {
             fullFont(s);
             s.writeDword("StartupWindow", 1);
         },
         1, {"Stored Mono", 11, true, true}},
        {"FontBold missing",
         [&](auto& s) {
             fullFont(s);
             s.erase("FontBold");
             s.writeDword("StartupWindow", 0);
         },
         0, kShown},
        {"StartupWindow stored as a string", [](auto& s) { s.writeString("StartupWindow", "0"); }, 2, kShown},
        {"StartupWindow out of range", [](auto& s) { s.writeDword("StartupWindow", 7); }, 7, kShown},
    };
    // Significant digits and the floating error option come from memory, not the store, so every
    // case shows "9" and the option set.
    StoredSettings memory;
    memory.significantdigit = 9;
    memory.floating_error = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store.
        std::filesystem::remove(path());
        store(c.fill);
        const PreferenceValues v = preferencesToShow(path(), memory, kShown);
        EXPECT_EQ(v.startmode, c.startmode);
        EXPECT_EQ(v.font.name, c.font.name);
        EXPECT_EQ(v.font.size, c.font.size);
        EXPECT_EQ(v.font.italic, c.font.italic);
        EXPECT_EQ(v.font.bold, c.font.bold);
        EXPECT_EQ(v.significantDigits, "9");
        EXPECT_TRUE(v.floatingError);
    }
}

TEST_F(Preferences, OkStoresEveryValueAndStartUpReadsThemBack)
{
    // Values the dialog does not own must survive its OK.
    store([](auto& s) {
        s.writeDword("WindowLeft", 50);
        s.writeString("Unrelated", "kept");
    });
    StoredSettings memory;
    // The digits are typed with blanks around them and still store as 12.
    const PreferenceValues v{0, {"Chosen Mono", 15, true, false}, " 12 ", true};
    ASSERT_EQ(storePreferences(v, path(), memory), PreferenceOutcome::Stored);
    EXPECT_EQ(memory.startmode, 0);
    EXPECT_EQ(memory.significantdigit, 12);
    EXPECT_EQ(memory.floating_error, 1);
    ASSERT_TRUE(memory.font.has_value());
    EXPECT_EQ(memory.font->name, "Chosen Mono");

    const StoredSettings read = readStoredSettings(path());
    EXPECT_EQ(read.startmode, 2) << "the placement group lacks its other values and falls back as a whole";
    EXPECT_EQ(read.significantdigit, 12);
    EXPECT_EQ(read.floating_error, 1);
    ASSERT_TRUE(read.font.has_value());
    EXPECT_EQ(read.font->name, "Chosen Mono");
    EXPECT_EQ(read.font->size, 15);
    EXPECT_TRUE(read.font->italic);
    EXPECT_FALSE(read.font->bold);

    // The raw store shows StartupWindow written as a number, and the values stored before OK are
    // still there.
    platform::Settings s(path());
    ASSERT_TRUE(s.load());
    EXPECT_EQ(s.readDword("StartupWindow"), 0u);
    EXPECT_EQ(s.readDword("WindowLeft"), 50u);
    EXPECT_EQ(s.readString("Unrelated"), "kept");
    const PreferenceValues again = preferencesToShow(path(), memory, kShown);
    EXPECT_EQ(again.startmode, 0);
    EXPECT_EQ(again.font.name, "Chosen Mono");
    EXPECT_EQ(again.significantDigits, "12");
    EXPECT_TRUE(again.floatingError);
}

TEST_F(Preferences, SignificantDigitsAreStoredAsTypedAndNoNumberIsARegistryErrorThatKeepsTheSize)
{
    struct Case {
        const char* text;
        PreferenceOutcome outcome;
        int digits;  // significantdigit afterwards
    };
    // Zero and 40 store as typed, with no range check. An empty text, or a number too large for a
    // whole number, is NotANumber, and the old 9 stays.
    const Case cases[] = {
        {"6", PreferenceOutcome::Stored, 6},
        {"0", PreferenceOutcome::Stored, 0},
        {"40", PreferenceOutcome::Stored, 40},
        {"", PreferenceOutcome::NotANumber, 9},
        {"99999999999", PreferenceOutcome::NotANumber, 9},  // too large for a whole number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove(path());
        // Every case starts from the same memory, so the values changed afterwards show what OK
        // applied.
        StoredSettings memory;
        memory.startmode = 2;
        memory.significantdigit = 9;
        memory.floating_error = 0;
        // The size chosen (0) differs from memory's 2, and the option chosen (on) from memory's
        // off.
        EXPECT_EQ(storePreferences({0, kShown, c.text, true}, path(), memory), c.outcome);
        EXPECT_EQ(memory.startmode, 0) << "the size chosen is kept in every case";
        EXPECT_EQ(memory.significantdigit, c.digits);
        if (c.outcome == PreferenceOutcome::Stored) {
            EXPECT_EQ(memory.floating_error, 1);
            // A stored value is also what start-up reads back.
            EXPECT_EQ(readStoredSettings(path()).significantdigit, c.digits);
        } else {
            EXPECT_EQ(memory.floating_error, 0) << "the option is kept";
            EXPECT_FALSE(memory.font.has_value()) << "the script font is not applied";
            EXPECT_FALSE(std::filesystem::exists(path())) << "nothing is written";
        }
    }
}

TEST_F(Preferences, AStoreThatCannotBeReadOrWrittenIsARegistryErrorAndStaysAsItWas)
{
    StoredSettings memory;
    // A folder in the store's place can be neither read nor replaced.
    std::filesystem::create_directories(path());
    EXPECT_EQ(storePreferences({1, kShown, "8", false}, path(), memory), PreferenceOutcome::StoreFailed);
    EXPECT_FALSE(memory.font.has_value()) << "the script font is not applied";
    // Though the store failed, the typed digits are already applied to memory; the font is not.
    EXPECT_EQ(memory.significantdigit, 8) << "the digits hold for this session";
    // The failed store leaves the folder as it was.
    EXPECT_TRUE(std::filesystem::is_directory(path()));
}

// Italic and bold do not show in the caption: the face name comes first, then the size in
// parentheses with no space before it.
TEST(FontCaption, FaceThenSizeInParentheses) { EXPECT_EQ(fontCaption({"DejaVu Sans Mono", 10, true, true}), "DejaVu Sans Mono(10)"); }

}  // namespace
}  // namespace quav
