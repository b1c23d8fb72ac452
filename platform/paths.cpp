#include "platform/paths.h"

#include "platform/files.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace quav::platform {

std::string documentsFolder()
{
    std::string folder;
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d && *d == '/') folder = d;
    else if (const char* h = std::getenv("HOME"); h && *h) folder = std::string(h) + "/Documents";
    else folder = "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/') out += '/';
    while (!name.empty() && name.front() == '/' && !out.empty()) name.remove_prefix(1);
    out += name;
    return out;
}

std::string canonicalPath(std::string_view path)
{
    std::string full;
    if (!path.empty() && path.front() == '/') {
        full = path;
    } else {
        char cwd[PATH_MAX];
        full = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        full = joinPath(full, path);
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        const size_t j = full.find('/', i);
        const std::string part = full.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (j == std::string::npos) break;
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) {
        out += '/';
        out += p;
    }
    if (out.empty()) out.push_back('/');
    // Resolve links of the folder part when it exists, so two spellings of one file agree.
    const std::string folder = out.substr(0, out.rfind('/'));
    if (!folder.empty()) {
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
            std::string r(real);
            std::free(real);
            out = joinPath(r, out.substr(out.rfind('/') + 1));
        }
    }
    return out;
}

std::string canonicalFilePath(std::string_view path)
{
    // The links of the name itself first, a dangling one too; then those of its folder,
    // as the kernel takes them (a ".." after a linked folder leads out of its target).
    const std::string file = resolvedWritePath(canonicalPath(path));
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
