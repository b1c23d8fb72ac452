/*
 * Reads freedesktop.org databases to find a file name's MIME type and the desktop file id that
 * opens a MIME type; it starts no program. Both lookups build their search folders from XDG
 * environment variables through folderList and homeFolder, with the user's own folder first.
 * mimeTypeOfFileName feeds each glob line to matchGlob, which keeps the best match so far in a
 * GlobMatch. defaultApplicationOf first reads every mimeapps list into a KeyFile and gathers their
 * removed ids. It then searches defaults, added associations and the mimeinfo.cache files in that
 * order, taking only ids that installed() finds.
 */
#include "platform/desktopapps.h"

#include "platform/commatext.h"
#include "platform/files.h"

#include <cstdlib>
#include <fnmatch.h>
#include <string_view>
#include <vector>

namespace quav::platform {

namespace {

// `variable` split at ":", or `fallback` when it is unset or empty. Relative entries are
// ignored, as the base directory rules ask.
std::vector<std::string> folderList(const char* variable, std::string_view fallback)
{
    const char* value = std::getenv(variable);
    const std::string_view text = value != nullptr && *value != '\0' ? std::string_view(value) : fallback;
    std::vector<std::string> folders;
    size_t start = 0;
    // The test is "<=" so that the text after the last ":" is still read; the loop ends once start
    // passes the end. For "/a::/b" the entries are "/a", "" and "/b", and two folders result.
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view entry = text.substr(start, end - start);
        if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
        start = end + 1;
    }
    return folders;
}

std::string homeFolder(const char* variable, std::string_view underHome)
{
    // Only an absolute value is taken, and a relative or empty one falls back to $HOME. With HOME
    // unset as well, the result is "/" plus underHome, e.g. "/.config".
    if (const char* v = std::getenv(variable); v != nullptr && *v == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/" + std::string(underHome);
}

// The data folders, the user's first.
std::vector<std::string> dataFolders()
{
    std::vector<std::string> folders{homeFolder("XDG_DATA_HOME", ".local/share")};
    for (auto& f : folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) folders.push_back(std::move(f));
    return folders;
}

std::vector<std::string> configFolders()
{
    std::vector<std::string> folders{homeFolder("XDG_CONFIG_HOME", ".config")};
    for (auto& f : folderList("XDG_CONFIG_DIRS", "/etc/xdg")) folders.push_back(std::move(f));
    return folders;
}

// Empty fields are kept, unlike in folderList: "a;;b" gives three fields and "" gives one empty
// field. Callers drop the empty ones where they must.
std::vector<std::string> fields(std::string_view line, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(separator, start);
        if (end == std::string_view::npos) end = line.size();
        out.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Only ASCII A-Z change; other bytes, UTF-8 included, pass through unchanged.
std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

struct GlobMatch {
    // -1 means no match yet, so the first match with a weight of zero or more replaces it;
    // mimeTypeOfFileName reads a weight still below zero as no match.
    int weight = -1;
    size_t length = 0;
    std::string type;
};

void matchGlob(GlobMatch& best, const std::string& fileName, int weight, const std::string& type,
               const std::string& pattern, bool caseSensitive)
{
    if (type.empty() || pattern.empty()) return;
    // With flags 0, fnmatch lets "*" match "/" and a leading ".". Without "cs", both sides are
    // lowered first.
    const bool matches = caseSensitive
                             ? ::fnmatch(pattern.c_str(), fileName.c_str(), 0) == 0
                             : ::fnmatch(asciiLower(pattern).c_str(), asciiLower(fileName).c_str(), 0) == 0;
    if (!matches) return;
    // On equal weights the longer pattern wins, so "*.tar.gz" (8) beats "*.gz" (4) at weight 50.
    // On a full tie the earlier line stays, which favours the earlier data folder.
    if (weight > best.weight || (weight == best.weight && pattern.size() > best.length))
        best = {weight, pattern.size(), type};
}

// The groups of a desktop-entry style file: group name -> key -> value, keys in file order.
struct KeyFile {
    struct Entry {
        std::string group;
        std::string key;
        std::string value;
    };
    std::vector<Entry> entries;

    static KeyFile read(const std::string& path)
    {
        // A missing or unreadable file gives an empty KeyFile.
        KeyFile file;
        const auto bytes = readFile(path);
        if (!bytes) return file;
        // Lines before any group header are filed under the group "".
        std::string group;
        for (const std::string& raw : splitLines(*bytes)) {
            const std::string_view line = trimBlanks(raw);
            if (line.empty() || line.front() == '#') continue;
            if (line.front() == '[' && line.back() == ']') {
                group = std::string(line.substr(1, line.size() - 2));
                continue;
            }
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            // Only the first "=" splits the line, so a value may hold more "=" signs. Repeated
            // keys are all kept.
            file.entries.push_back({group, std::string(trimBlanks(line.substr(0, eq))),
                                    std::string(trimBlanks(line.substr(eq + 1)))});
        }
        return file;
    }

    // The ";"-separated ids of `key` in `group`.
    std::vector<std::string> ids(std::string_view group, std::string_view key) const
    {
        std::vector<std::string> out;
        // Every matching entry contributes, so a repeated key yields its ids concatenated in file
        // order.
        for (const Entry& e : entries) {
            if (e.group != group || e.key != key) continue;
            for (std::string& id : fields(e.value, ';'))
                if (!id.empty()) out.push_back(std::move(id));
        }
        return out;
    }
};

// Whether `id` names a desktop file under `applications` (a "-" may stand for a "/").
bool desktopFileExists(const std::string& applications, const std::string& id)
{
    // A recursive search: "a-b-c.desktop" tries a-b-c.desktop, then a/b-c.desktop, a/b/c.desktop
    // and a-b/c.desktop. fileExists accepts only regular files.
    if (fileExists(applications + "/" + id)) return true;
    for (size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1))
        if (desktopFileExists(applications + "/" + id.substr(0, dash), id.substr(dash + 1))) return true;
    return false;
}

bool installed(const std::string& id)
{
    for (const std::string& folder : dataFolders())
        if (desktopFileExists(folder + "/applications", id)) return true;
    return false;
}

bool contains(const std::vector<std::string>& list, const std::string& s)
{
    for (const std::string& e : list)
        if (e == s) return true;
    return false;
}

}  // namespace

std::optional<std::string> mimeTypeOfFileName(const std::string& fileName)
{
    GlobMatch best;
    // Each folder uses globs2 when it can be read and the old globs file otherwise. The best match
    // is kept across all folders.
    for (const std::string& folder : dataFolders()) {
        if (const auto bytes = readFile(folder + "/mime/globs2")) {
            for (const std::string& line : splitLines(*bytes)) {
                if (line.empty() || line.front() == '#') continue;
                const std::vector<std::string> f = fields(line, ':');
                if (f.size() < 3) continue;
                // The optional fourth field holds comma-separated flags; "cs" makes the match
                // case-sensitive.
                const bool cs = f.size() > 3 && contains(fields(f[3], ','), "cs");
                // atoi reads a weight that is not a number as 0.
                matchGlob(best, fileName, std::atoi(f[0].c_str()), f[1], f[2], cs);
            }
        } else if (const auto old = readFile(folder + "/mime/globs")) {
            for (const std::string& line : splitLines(*old)) {
                if (line.empty() || line.front() == '#') continue;
                const size_t colon = line.find(':');
                if (colon == std::string::npos) continue;
                // The old format carries no weight, so 50 is used.
                matchGlob(best, fileName, 50, line.substr(0, colon), line.substr(colon + 1), false);
            }
        }
    }
    if (best.weight < 0) return std::nullopt;
    return best.type;
}

std::optional<std::string> defaultApplicationOf(const std::string& mimeType)
{
    std::vector<std::string> desktops;
    // For "GNOME:Unity", every folder is searched for gnome-mimeapps.list, then
    // unity-mimeapps.list, then mimeapps.list.
    if (const char* d = std::getenv("XDG_CURRENT_DESKTOP"); d != nullptr)
        for (const std::string& name : fields(d, ':'))
            if (!name.empty()) desktops.push_back(asciiLower(name));

    std::vector<std::string> lists;
    const auto addLists = [&](const std::string& folder) {
        for (const std::string& desktop : desktops) lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        lists.push_back(folder + "/mimeapps.list");
    };
    // The push order is the priority: configuration folders come before the applications folders
    // of the data folders.
    for (const std::string& folder : configFolders()) addLists(folder);
    const std::vector<std::string> data = dataFolders();
    for (const std::string& folder : data) addLists(folder + "/applications");

    std::vector<KeyFile> files;
    std::vector<std::string> removed;
    // All lists are read before any search, so a removal in a later list also hides a default from
    // an earlier one.
    for (const std::string& path : lists) {
        files.push_back(KeyFile::read(path));
        for (std::string& id : files.back().ids("Removed Associations", mimeType)) removed.push_back(std::move(id));
    }
    const auto firstInstalled = [&](const std::vector<std::string>& ids) -> std::optional<std::string> {
        for (const std::string& id : ids)
            if (!contains(removed, id) && installed(id)) return id;
        return std::nullopt;
    };
    // The defaults of every list are tried before any added association of any list.
    for (const KeyFile& f : files)
        if (auto id = firstInstalled(f.ids("Default Applications", mimeType))) return id;
    for (const KeyFile& f : files)
        if (auto id = firstInstalled(f.ids("Added Associations", mimeType))) return id;
    for (const std::string& folder : data)
        if (auto id = firstInstalled(KeyFile::read(folder + "/applications/mimeinfo.cache").ids("MIME Cache", mimeType)))
            return id;
    return std::nullopt;
}

}  // namespace quav::platform
