// The Preference dialog's decisions: what it shows when it opens and what its OK stores.
//
// The dialog edits the user settings of the per-user store: the start-up window size, the
// script font, the significant digits of the result text and whether floating evaluation
// errors are tolerated. It opens with the start-up window size and the font read from the
// store (falling back to 2, "previous size", and to the font the script pages show) and
// with the digits and the floating-error option as the program holds them. OK stores all
// seven values in one write of the store, keeping its other values; Cancel stores and
// changes nothing, a font chosen meanwhile included. The significant digits are taken as
// typed, without a range (the result text holds them to what it can show when it is
// written); a field that holds no whole number (empty, or too large for one) is a
// "Registry error": nothing is stored, the digits and the option stay as they were, and
// only the start-up size chosen is kept for this session. The dialog closes after OK in
// every case.
#pragma once

#include "workbench/storedsettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace quav {

// The platform's font dialog, limited to fixed-pitch fonts that exist. The window
// implements it with the platform's dialog; tests answer from a script.
class FontDialog {
public:
    virtual ~FontDialog() = default;
    // The font the user confirmed, starting from `initial`; nullopt when cancelled.
    virtual std::optional<ScriptFont> chooseFixedPitchFont(const ScriptFont& initial) = 0;
};

// What the dialog's controls hold.
struct PreferenceValues {
    int startmode = 2;               // 0 small, 1 large, 2 previous; any other value checks no button
    ScriptFont font;                 // the script font (face, size in points, italic, bold)
    std::string significantDigits;   // the text of the digits field
    bool floatingError = false;      // "avoid terminating by W0013 at last iteration"
};

// The text that shows a font: face name + "(" + size + ")".
std::string fontCaption(const ScriptFont& font);

// What the dialog shows when it opens: "StartupWindow" from the store at `settingsPath`
// (2 when the store or the value cannot be read or is not a DWORD); the font from the
// store when all four font values can be read, else `shownFont` (the font of the first
// script page); digits and option from `memory`.
PreferenceValues preferencesToShow(const std::string& settingsPath, const StoredSettings& memory,
                                   const ScriptFont& shownFont);

// The digits field as a number: a whole number that fits an int (blanks around it
// allowed), any value; nullopt otherwise.
std::optional<int> parseSignificantDigits(std::string_view text);

// What OK did; the dialog shows "Registry error" for anything but Stored.
enum class PreferenceOutcome {
    Stored,      // the store holds the values; `memory` has them and the font is to be applied
    NotANumber,  // the digits are no whole number: nothing stored; `memory` has the start-up
                 // size only, the digits and the option are kept, the font is not applied
    StoreFailed  // the store could not be read or written and is as it was; `memory` has the
                 // start-up size, digits and option for this session, the font is not applied
};

// The dialog's OK: takes the start-up size into `memory`, reads the digits, writes
// "StartupWindow", "FontName", "FontSize", "FontItalic", "FontBold", "SignificantDigit"
// and "FloatingError" to the store at `settingsPath` and updates `memory` (startmode,
// significantdigit, floating_error and font).
PreferenceOutcome storePreferences(const PreferenceValues& values, const std::string& settingsPath,
                                   StoredSettings& memory);

}  // namespace quav
