// The one user setting the solver honours, and the library's own version for the log.
//
// Neither ever fails a run: a setting that cannot be read is 0, a library file that
// cannot be found or carries no version gives 99999999.
#pragma once

#include <string>
#include <vector>

namespace quav::solver {

// The library's file name as the host programs load it.
inline constexpr const char* kLibraryFileName = "libqvsolver.so";

// "FloatingError" from the per-user settings store: 0 when the store, the value or its
// integer form is missing (a text value counts as missing).
int readSetting();

// Where WhichDLL looks, in order of the fields. Filled from the process by
// fromProcess(); tests build their own.
struct LibrarySearch {
    std::string programDir;                // folder of the host program
    std::vector<std::string> libraryPath;  // the loader's search path, in order

    // The host program's folder; then LD_LIBRARY_PATH (split at ":", blanks belong to the
    // entries), the built tree's library folder beside the program's folder
    // (<program>/../lib, where the programs' RPATH points) and the system folders.
    static LibrarySearch fromProcess();
};

// The full path under which `name` is found: the host program's folder, then the name
// as given (relative to the current folder), then each folder of the search path; empty
// when it is found nowhere.
std::string WhichDLL(const std::string& name, const LibrarySearch& where = LibrarySearch::fromProcess());

// The version number of the file at `path` (major*1000000 + minor*10000 + release*100 +
// build), 99999999 when the path is empty or the file carries no version.
int VersionInfo(const std::string& path);

// The banner's version line: "Version 2.4.2(build0)"; 99999999 gives
// "Version 99.99.99(build99)". Plain decimal numbers, no padding.
std::string versionLine(int v);

}  // namespace quav::solver
