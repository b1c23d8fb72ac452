/*
 * Reads the Preference dialog's starting values from the settings store and from program memory,
 * and writes them back on OK. Each function opens its own platform::Settings at the given path;
 * storePreferences loads the store before writing, so the values it does not set are kept, and
 * saves once at the end.
 */
#include "workbench/preferences.h"

#include "platform/numfmt.h"
#include "platform/settings.h"

namespace quav {

std::string fontCaption(const ScriptFont& font) { return font.name + "(" + std::to_string(font.size) + ")"; }

PreferenceValues preferencesToShow(const std::string& settingsPath, const StoredSettings& memory,
                                   const ScriptFont& shownFont)
{
    PreferenceValues v;
    platform::Settings store(settingsPath);
    const bool loaded = store.load();
    // Gives nullopt when the store did not load or the value cannot be read; the stored unsigned
    // value is cast to int.
    const auto dword = [&](const char* name) -> std::optional<int> {
        if (!loaded) return std::nullopt;
        const auto value = store.readDword(name);
        return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    };
    v.startmode = dword("StartupWindow").value_or(2);

    const auto name = loaded ? store.readString("FontName") : std::nullopt;
    const auto size = dword("FontSize");
    const auto italic = dword("FontItalic");
    const auto bold = dword("FontBold");
    // All four font values must be read, or the whole font comes from `shownFont`; stored and
    // shown values are never mixed.
    v.font = name && size && italic && bold ? ScriptFont{*name, *size, *italic != 0, *bold != 0} : shownFont;

    v.significantDigits = std::to_string(memory.significantdigit);
    v.floatingError = memory.floating_error == 1;
    return v;
}

std::optional<int> parseSignificantDigits(std::string_view text) { return platform::parseInt(text); }

PreferenceOutcome storePreferences(const PreferenceValues& values, const std::string& settingsPath,
                                   StoredSettings& memory)
{
    // The start-up size is taken before anything can fail; it is written at the program's
    // exit when the store is not written here.
    memory.startmode = values.startmode;
    const auto digits = parseSignificantDigits(values.significantDigits);
    if (!digits) return PreferenceOutcome::NotANumber;

    // Set before the store is loaded, so on StoreFailed `memory` keeps the new digits and option
    // for this session.
    memory.significantdigit = *digits;
    memory.floating_error = values.floatingError ? 1 : 0;

    platform::Settings store(settingsPath);
    if (!store.load()) return PreferenceOutcome::StoreFailed;
    store.writeDword("StartupWindow", static_cast<uint32_t>(values.startmode));
    store.writeString("FontName", values.font.name);
    store.writeDword("FontSize", static_cast<uint32_t>(values.font.size));
    store.writeDword("FontItalic", values.font.italic ? 1 : 0);
    store.writeDword("FontBold", values.font.bold ? 1 : 0);
    store.writeDword("SignificantDigit", static_cast<uint32_t>(*digits));
    store.writeDword("FloatingError", static_cast<uint32_t>(memory.floating_error));
    if (!store.save()) return PreferenceOutcome::StoreFailed;
    // The font reaches `memory` only after a successful save.
    memory.font = values.font;
    return PreferenceOutcome::Stored;
}

}  // namespace quav
