// The shared job fixtures and small edits of them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace quav::solver::testing {

inline std::string jobFixture(const std::string& name)
{
    std::ifstream in(std::string(QUAV_TEST_DATA) + "/jobs/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `text` with the first occurrence of `from` replaced by `to` (which must exist).
inline std::string edited(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos) return "edit target not found: " + from;
    return text.replace(at, from.size(), to);
}

}  // namespace quav::solver::testing
