// The modes of qvs2dat, one function each: arguments in (without the mode's option),
// exit status out.
#pragma once

#include <string>
#include <vector>

namespace quav::tools {

// IN.QVS OUT.QVS: loadfile, then savefile. 0 on success; otherwise prints the load or
// save result code and returns 1.
int resave(const std::vector<std::string>& args);

}  // namespace quav::tools
