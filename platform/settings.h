// The per-user store in place of the registry key "Software\Morva\QUAV2".
//
// A small typed key/value file at $XDG_CONFIG_HOME/Morva/QUAV2.conf (default
// ~/.config/Morva/QUAV2.conf), one value a line: `Name=dword:123` or `Name=sz:text`
// (in text, "\\" is a backslash and "\n" a line break). Value names are those the
// registry used; DWORD and string values are kept apart, as the registry keeps them.
// Writes are atomic. No Qt, so the solver library can read it too.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

class Settings {
public:
    // The store's default location (folder created on save); empty when the user has no
    // home folder, and such a store is empty and cannot be saved.
    static std::string defaultPath();

    explicit Settings(std::string path = defaultPath());

    // Reads the store. A missing file is an empty store (true); an unreadable one false.
    bool load();
    // Writes the store atomically, creating its folder. False when it cannot be written.
    bool save() const;

    std::optional<uint32_t> readDword(std::string_view name) const;
    std::optional<std::string> readString(std::string_view name) const;
    void writeDword(std::string_view name, uint32_t value);
    void writeString(std::string_view name, std::string_view value);
    void erase(std::string_view name);

    const std::string& path() const { return path_; }

private:
    struct Value {
        bool isDword = false;
        uint32_t dword = 0;
        std::string text;
    };
    std::string path_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace quav::platform
