// A small reference machine for compiled equation code, for tests only.
//
// It runs one group's bytes the way the solver's interpreter is meant to, but checks
// everything it can (stack underflow and overflow, operand bytes, jump targets, store
// classes) and records what it saw, so tests judge compiled expressions by the values
// they compute. Field built-ins (INTEGRAL, UPWINDX, ...) are recorded with their
// arguments and yield 0.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quav::testing {

struct Machine {
    // Values by operand class, element n at index n - 1; grown by stores.
    std::array<std::vector<double>, 21> element;
    double t = 0.0, x = 0.0, y = 0.0;

    std::vector<double> stack;
    int maxDepth = 0;
    std::vector<double> printed;
    int shift = 0;
    std::vector<std::pair<int, std::vector<double>>> fieldCalls;  // built-in number, arguments
    std::string fault;  // empty while the code ran cleanly

    // Runs `code` against `constants` (entry n at index n - 1). False, with `fault` set,
    // at the first thing the real machine could not do sensibly.
    bool run(std::span<const int8_t> code, const std::vector<double>& constants);

    double at(int cls, int n) const;
    void set(int cls, int n, double v);
};

// One line of readable code: "x 0.5 > jif+7 1 store:loc1 ...". Pushes of constants show
// the value, other pushes their class ("v1", "vx2", "s1", "in1", "tmp1", "loc1", "t", "x").
std::string disassemble(std::span<const int8_t> code, const std::vector<double>& constants);

}  // namespace quav::testing
