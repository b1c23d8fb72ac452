/*
 * Turns a packed version number into caption text: 1020304 gives "Version 1.2.3 (04)", and the
 * solver caption puts "Solver " before it.
 */
#include "workbench/aboutbox.h"

#include "platform/numfmt.h"

namespace quav {

std::string programVersionCaption(int n)
{
    return platform::format("Version %d.%d.%d (%02d)", n / 1000000, n / 10000 % 100, n / 100 % 100, n % 100);
}

std::string solverVersionCaption(int n) { return "Solver " + programVersionCaption(n); }

}  // namespace quav
