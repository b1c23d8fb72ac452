/*
 * Keeps named values in memory, each either a 32-bit number or a text, and maps them to a file of
 * lines "name=dword:N" or "name=sz:TEXT". load replaces the whole map from the file, and save
 * writes the map back after creating any missing folders. Reads, writes and erase touch only the
 * map, so a change reaches the file only through save, and a later load drops changes not yet
 * saved. Texts are escaped so that each value stays on one line.
 */
#include "platform/settings.h"

#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"

#include <cstdlib>
#include <sys/stat.h>

namespace quav::platform {

namespace {

// The backslash is doubled before anything else, so that unescape can tell a written "\n" from a
// newline: "a\nb" (a real newline) is stored as "a\nb" with a backslash, and "a\\n" stays apart
// from it.
std::string escape(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Any other escaped character stands for itself, and a lone backslash at the end is kept as it is.
std::string unescape(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            out += s[i] == 'n' ? '\n' : s[i] == 'r' ? '\r' : s[i];
        } else {
            out += s[i];
        }
    }
    return out;
}

// Tries each leading part that ends at a "/" and at the end, from i = 1 so that the root is never
// tried. For "/a/b" it tries "/a" and then "/a/b", creating each missing one 0700.
bool makeFolders(const std::string& folder)
{
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            const std::string part = folder.substr(0, i);
            struct stat st;
            if (::stat(part.c_str(), &st) != 0 && ::mkdir(part.c_str(), 0700) != 0) return false;
        }
    }
    return true;
}

}  // namespace

std::string Settings::defaultPath()
{
    // Without a folder of the user's own, none: never a shared folder, whose store another
    // user could have written.
    const std::optional<std::string> config = configFolderFor(homeFolder());
    return config ? *config + "Morva/QUAV2.conf" : std::string();
}

Settings::Settings(std::string path) : path_(std::move(path)) {}

// A missing file gives an empty store and success. An unreadable file gives false with the old
// values already cleared.
bool Settings::load()
{
    values_.clear();
    if (!fileExists(path_)) return true;
    const auto bytes = readFile(path_);
    if (!bytes) return false;
    for (const std::string& line : splitLines(*bytes)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const std::string name = line.substr(0, eq);
        const std::string_view rest = std::string_view(line).substr(eq + 1);
        Value v;
        if (rest.substr(0, 6) == "dword:") {
            const auto n = parseDouble(rest.substr(6));
            // The range test comes before the conversion, so the cast never overflows; a fraction
            // such as 3.7 is cut to 3.
            if (!n || *n < 0 || *n > 4294967295.0) continue;
            v.isDword = true;
            v.dword = uint32_t(*n);
        } else if (rest.substr(0, 3) == "sz:") {
            v.text = unescape(rest.substr(3));
        } else {
            continue;
        }
        values_[name] = std::move(v);
    }
    return true;
}

bool Settings::save() const
{
    if (path_.empty()) return false;
    const size_t slash = path_.rfind('/');
    // A path such as "/x.conf" (slash at 0) has the root as its folder, so nothing is created for
    // it.
    if (slash != std::string::npos && slash > 0 && !makeFolders(path_.substr(0, slash))) return false;
    std::string out;
    for (const auto& [name, v] : values_) {
        out += name;
        out += v.isDword ? "=dword:" + std::to_string(v.dword) : "=sz:" + escape(v.text);
        out += '\n';
    }
    return writeFileAtomic(path_, out);
}

// Gives nullopt both for a missing name and for a name that holds a text.
std::optional<uint32_t> Settings::readDword(std::string_view name) const
{
    const auto it = values_.find(name);
    if (it == values_.end() || !it->second.isDword) return std::nullopt;
    return it->second.dword;
}

std::optional<std::string> Settings::readString(std::string_view name) const
{
    const auto it = values_.find(name);
    if (it == values_.end() || it->second.isDword) return std::nullopt;
    return it->second.text;
}

void Settings::writeDword(std::string_view name, uint32_t value)
{
    Value v;
    v.isDword = true;
    v.dword = value;
    values_[std::string(name)] = v;
}

void Settings::writeString(std::string_view name, std::string_view value)
{
    Value v;
    v.text = std::string(value);
    values_[std::string(name)] = v;
}

void Settings::erase(std::string_view name)
{
    const auto it = values_.find(name);
    if (it != values_.end()) values_.erase(it);
}

}  // namespace quav::platform
