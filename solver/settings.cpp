#include "solver/settings.h"

#include "platform/files.h"
#include "platform/settings.h"
#include "platform/version.h"

#include <cstdlib>
#include <exception>

namespace quav::solver {

int readSetting()
{
    try {
        platform::Settings store;
        if (!store.load()) return 0;
        const auto v = store.readDword("FloatingError");
        return v ? int(*v) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string joinFolder(std::string folder, const std::string& name)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

}  // namespace

LibrarySearch LibrarySearch::fromProcess()
{
    LibrarySearch s;
    s.programDir = folderOf(platform::programPath());
    if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
        std::string entry;
        for (const char* p = env;; ++p) {
            if (*p == ':' || *p == '\0') {
                if (!entry.empty()) s.libraryPath.push_back(entry);
                entry.clear();
                if (*p == '\0') break;
            } else {
                entry += *p;
            }
        }
    }
    if (!s.programDir.empty()) s.libraryPath.push_back(s.programDir + "../lib/");
    for (const char* dir : {"/usr/local/lib/", "/usr/lib/x86_64-linux-gnu/", "/usr/lib/", "/lib/"})
        s.libraryPath.emplace_back(dir);
    return s;
}

std::string WhichDLL(const std::string& name, const LibrarySearch& where)
{
    if (!where.programDir.empty()) {
        const std::string p = joinFolder(where.programDir, name);
        if (platform::fileExists(p)) return p;
    }
    if (platform::fileExists(name)) return name;
    for (const std::string& dir : where.libraryPath) {
        const std::string p = joinFolder(dir, name);
        if (platform::fileExists(p)) return p;
    }
    return {};
}

int VersionInfo(const std::string& path)
{
    return path.empty() ? platform::kNoVersion : platform::versionNumber(path);
}

std::string versionLine(int v)
{
    return "Version " + std::to_string(v / 1000000) + "." + std::to_string(v % 1000000 / 10000) + "." +
           std::to_string(v % 10000 / 100) + "(build" + std::to_string(v % 100) + ")";
}

}  // namespace quav::solver
