// Version numbers of the system's own files.
//
// A version number is major*1000000 + minor*10000 + release*100 + build; 99999999 stands
// for a file without version information. Each program and library carries a marker
// "QUAV-VERSION:<number>;" in its data (see version_marker.cpp.in), which versionNumber()
// finds by scanning the file.
#pragma once

#include <string>

namespace quav::platform {

inline constexpr int kNoVersion = 99999999;

// The version number of the file at `path`, or kNoVersion.
int versionNumber(const std::string& path);

// The version number this build was made with.
int ownVersionNumber();

// "2.4.2(build00)": major, minor and release with points, the build as two digits.
std::string versionText(int number);

// The path of the running program (/proc/self/exe).
std::string programPath();

}  // namespace quav::platform
