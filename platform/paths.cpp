#include "platform/paths.h"

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quav::platform {

namespace {

// `folder` with exactly one closing "/".
std::string asFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value of one line XDG_DOCUMENTS_DIR="VALUE" with its escapes undone; nullopt for a
// line of another name or form. `dollarHome` tells whether VALUE began with "$HOME".
std::optional<std::string> documentsValue(std::string_view line, bool& dollarHome)
{
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (!line.starts_with(key)) return std::nullopt;
    line.remove_prefix(key.size());
    dollarHome = line.starts_with("$HOME") && (line.size() == 5 || line[5] == '/' || line[5] == '"');
    if (dollarHome) line.remove_prefix(5);
    std::string value;
    size_t i = 0;
    for (; i < line.size() && line[i] != '"'; ++i) {
        const char c = line[i];
        // Another expansion than the one of $HOME is not of this file's form.
        if (c == '$' || c == '`') return std::nullopt;
        if (c == '\\' && i + 1 < line.size() && std::string_view("$`\"\\").find(line[i + 1]) != std::string_view::npos)
            ++i;
        value += line[i];
    }
    if (i == line.size()) return std::nullopt;  // no closing quote
    std::string_view rest = line.substr(i + 1);
    if (!rest.empty() && !isBlank(rest.front())) return std::nullopt;  // more words of the value
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    if (!rest.empty() && rest.front() != '#') return std::nullopt;
    if (!dollarHome && (value.empty() || value.front() != '/')) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> homeFolder()
{
    if (const char* h = std::getenv("HOME"); h && *h == '/') return asFolder(h);
    // The user's own account entry, where the desktop libraries look too.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return asFolder(found->pw_dir);
    return std::nullopt;
}

std::optional<std::string> userDirsDocuments(std::string_view text, const std::optional<std::string>& home)
{
    std::optional<std::string> folder;
    for (const std::string& line : splitLines(text)) {
        bool dollarHome = false;
        const std::optional<std::string> value = documentsValue(line, dollarHome);
        if (!value || (dollarHome && !home)) continue;
        folder = asFolder(dollarHome ? joinPath(*home, *value) : *value);
    }
    return folder;
}

std::optional<std::string> configFolderFor(const std::optional<std::string>& home)
{
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') return asFolder(c);
    if (home) return joinPath(*home, ".config/");
    return std::nullopt;
}

std::optional<std::string> documentsFolderFor(const std::optional<std::string>& home)
{
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d && *d == '/') return asFolder(d);
    if (const std::optional<std::string> config = configFolderFor(home)) {
        if (const auto text = readFile(joinPath(*config, "user-dirs.dirs")))
            if (auto folder = userDirsDocuments(*text, home)) return folder;
    }
    // No folder of this user's own: never a shared one such as /tmp, where another user
    // could have put a template in place.
    if (!home) return std::nullopt;
    return joinPath(*home, "Documents/");
}

std::optional<std::string> documentsFolder() { return documentsFolderFor(homeFolder()); }

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/') out += '/';
    while (!name.empty() && name.front() == '/' && !out.empty()) name.remove_prefix(1);
    out += name;
    return out;
}

namespace {

// The folder `folder` (absolute) as the kernel finds it: realpath where the whole of it
// can be walked. Otherwise its longest leading part that can be, resolved, followed by the
// rest as it was given, but for "." parts and doubled "/": after a part that is missing
// (or no folder) every name fails to open, and a ".." there must not be taken back as
// text to a folder the kernel would never reach.
std::string resolvedFolder(const std::string& folder)
{
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        std::string out(real);
        std::free(real);
        return out;
    }
    std::vector<std::string> parts;
    for (size_t i = 0; i <= folder.size();) {
        const size_t j = std::min(folder.find('/', i), folder.size());
        if (j > i && folder.compare(i, j - i, ".") != 0) parts.push_back(folder.substr(i, j - i));
        i = j + 1;
    }
    std::string resolved = "/";
    size_t walked = 0;
    for (std::string prefix; walked < parts.size(); ++walked) {
        prefix += "/" + parts[walked];
        char* real = ::realpath(prefix.c_str(), nullptr);
        if (!real) break;
        resolved = real;
        std::free(real);
    }
    for (; walked < parts.size(); ++walked) resolved = joinPath(resolved, parts[walked]);
    return resolved;
}

}  // namespace

bool namesFolder(std::string_view path)
{
    if (path.empty()) return false;
    if (path.back() == '/') return true;
    const std::string_view last = path.substr(path.rfind('/') + 1);
    return last == "." || last == "..";
}

std::optional<std::string> checkedCanonicalPath(std::string_view path, std::string* why)
{
    std::string full;
    if (!path.empty() && path.front() == '/') {
        full = path;
    } else {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) {
            // A path that does not fit the buffer is one no call of the system takes whole.
            const int e = errno == ERANGE ? ENAMETOOLONG : errno;
            if (why) *why = std::string("the current folder cannot be named: ") + std::strerror(e);
            return std::nullopt;
        }
        full = joinPath(cwd, path);
    }
    // The folder part goes to the kernel whole: "lnk/../x" with lnk a link to a/b is a/x,
    // as every program that opens it finds, never the x beside lnk that the text suggests.
    // The last part stays as it is (a link in its own right, or a file still to be made).
    // A closing "/" makes the kernel take the whole name as a folder, links and all. Where
    // it finds none, the name opens nothing, and its canonical form must not either: the
    // closing "/" and "." parts stay, after the canonical name of what comes before them.
    std::string ending;
    if (struct stat st {}; namesFolder(full) && ::stat(full.c_str(), &st) != 0) {
        size_t end = full.size();
        while (end > 1 && (full[end - 1] == '/' || (full[end - 1] == '.' && full[end - 2] == '/'))) --end;
        ending = full.substr(end);
        full.resize(end);
    }
    const bool folderNamed = full.size() > 1 && full.back() == '/';
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    const size_t slash = full.rfind('/');
    const std::string last = full.substr(slash + 1);
    if (folderNamed || last == "." || last == "..") return resolvedFolder(full) + ending;
    const std::string folder = resolvedFolder(slash == 0 ? std::string("/") : full.substr(0, slash));
    return (last.empty() ? folder : joinPath(folder, last)) + ending;
}

std::string canonicalPath(std::string_view path)
{
    return checkedCanonicalPath(path).value_or(std::string(path));
}

std::string canonicalFilePath(std::string_view path)
{
    // The links of the name itself first, a dangling one too; then those of its folder,
    // as the kernel takes them (a ".." after a linked folder leads out of its target). A
    // loop of links is no file: the name stands for itself.
    const std::string named = canonicalPath(path);
    const std::string file = resolvedWritePath(named).value_or(named);
    const std::string folder = folderOf(file);
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        std::string out = joinPath(real, fileNameOf(file));
        std::free(real);
        return out;
    }
    return canonicalPath(file);
}

std::string folderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "./";
    return std::string(path.substr(0, slash + 1));
}

std::string fileNameOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string extensionOf(std::string_view path)
{
    const std::string name = fileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string changeExtension(std::string_view path, std::string_view ext)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    std::string out(path);
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        out.resize(dot);
    out += ext;
    return out;
}

}  // namespace quav::platform
