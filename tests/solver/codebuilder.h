// Writes equation byte code for tests, one instruction at a time.
#pragma once

#include "equations/bytecode.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quav::solver::testing {

namespace bc = quav::bytecode;

// Appends byte code to `bytes`, one instruction at a time. Each method returns *this so that calls
// chain. An operand is written right after the byte it belongs to.
struct CodeBuilder {
    std::vector<std::int8_t> bytes;

    void operand(int n)
    {
        // encodeOperand returns how many of the eight bytes it wrote, and only that many are
        // appended.
        std::int8_t digits[8] = {};
        const int count = bc::encodeOperand(n, digits);
        bytes.insert(bytes.end(), digits, digits + count);
    }

    CodeBuilder& push(int cls, int n = 0)
    {
        bytes.push_back(std::int8_t(cls));
        operand(n);
        return *this;
    }
    CodeBuilder& op(int code)
    {
        bytes.push_back(std::int8_t(code));
        return *this;
    }
    CodeBuilder& call(int f)
    {
        bytes.push_back(std::int8_t(bc::Call));
        operand(f);
        return *this;
    }
    // The distance is given in bytes: callers pass the size of the code the jump skips over.
    CodeBuilder& jump(int code, int distance)
    {
        bytes.push_back(std::int8_t(code));
        operand(distance);
        return *this;
    }
    // A store writes the Store byte and then the class byte. A push, by contrast, uses the class
    // itself as its instruction byte.
    CodeBuilder& store(int cls, int n)
    {
        bytes.push_back(std::int8_t(bc::Store));
        bytes.push_back(std::int8_t(cls));
        operand(n);
        return *this;
    }
    // Each value becomes one byte as it stands, with no operand encoding.
    CodeBuilder& raw(std::initializer_list<int> values)
    {
        for (int v : values) bytes.push_back(std::int8_t(v));
        return *this;
    }
    int size() const { return int(bytes.size()); }
};

}  // namespace quav::solver::testing
