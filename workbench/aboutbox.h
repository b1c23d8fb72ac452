// The texts of the About box: the program's and the solver library's version numbers.
#pragma once

#include <string>

namespace quav {

// "Version %d.%d.%d (%02d)" with major, minor, release and build of `number`
// (99.99.99 (99) for a file without version information).
std::string programVersionCaption(int number);
// "Solver Version %d.%d.%d (%02d)" likewise.
std::string solverVersionCaption(int number);

}  // namespace quav
