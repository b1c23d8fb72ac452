/*
 * Reads the solver's one per-user setting, and finds and formats the version of the library file
 * for the log's banner. readSetting turns every failure into 0. fromProcess builds the ordered
 * folder list that WhichDLL walks. The path WhichDLL returns goes to VersionInfo, and versionLine
 * splits the resulting number into its decimal fields.
 */
#include "solver/settings.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/version.h"

#include <cstdlib>
#include <exception>

namespace quav::solver {

int readSetting()
{
    try {
        platform::Settings store;
        // A store that does not load, a missing value and any std::exception thrown by the store
        // all give 0, so this setting never stops a run.
        if (!store.load()) return 0;
        const auto v = store.readDword("FloatingError");
        return v ? int(*v) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

LibrarySearch LibrarySearch::fromProcess()
{
    LibrarySearch s;
    // No program path, no folder beside the program to search.
    const std::string program = platform::programPath();
    if (program.find('/') != std::string::npos) s.programDir = platform::folderOf(program);
    if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
        std::string entry;
        // Splits at ':' by hand and skips empty entries, such as those from "::" or a leading or
        // trailing colon; the last entry is pushed when the terminating NUL is reached.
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
        const std::string p = platform::joinPath(where.programDir, name);
        if (platform::fileExists(p)) return p;
    }
    // The bare name is checked after the program's folder but before the search path, so a file of
    // that name in the current folder wins over the loader's folders.
    if (platform::fileExists(name)) return name;
    for (const std::string& dir : where.libraryPath) {
        const std::string p = platform::joinPath(dir, name);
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
    // Worked example: 12345678 gives 12, 345678 / 10000 = 34, 5678 / 100 = 56 and 78, so "Version
    // 12.34.56(build78)".
    return "Version " + std::to_string(v / 1000000) + "." + std::to_string(v % 1000000 / 10000) + "." +
           std::to_string(v % 10000 / 100) + "(build" + std::to_string(v % 100) + ")";
}

}  // namespace quav::solver
