// The equation code of a job, verified and decoded once per run.
//
// The job carries five groups of postfix byte code (equations/bytecode.h). Before a run
// uses them, CompiledCode::build walks every group once and refuses it unless:
//   - every opcode is one the format defines (pushes of classes 1-18 and 20, operators
//     31-45, calls 51 of a known built-in, jumps 101-104, stores 121, 122, 123);
//   - every operand is complete inside the group and, for pushes and stores into the
//     storable classes, names an element that exists (1 .. the class's count);
//   - every jump lands on the first byte of an instruction of its group or on the
//     group's end (which ends the group);
//   - along every path the stack never falls below what an instruction pops, never holds
//     more than the machine's 100 values, and paths that meet agree on its depth.
// Stores into a class that is not storable pass: the machine discards their value with a
// warning, which is how the format defines them.
//
// Decoding turns each group into a vector of fixed-size instructions with resolved jump
// targets and 0-based element indices, so the interpreter (interpreter.h) never parses a
// byte again and needs no checks beyond what this verification already proved.
// Building is linear in the code size; the depth check visits each instruction once
// per distinct path entry (a worklist over the jump graph).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::solver {

// Group numbers, 1-based as the run names them.
inline constexpr int kGroupAssume = 1, kGroupPreset = 2, kGroupSubVariable = 3, kGroupInitial = 4,
                     kGroupEquation = 5;

// "assume  ", "preset  ", "sub var.", "initial ", "equation" for groups 1 to 5.
std::string_view groupName(int group);

// Element counts of the operand classes, as the job declares them.
struct CodeLimits {
    int nvar = 0;   // state variables (classes 1-10, 20; store 1 and 19)
    int nsub = 0;   // sub variables (11)
    int ninp = 0;   // inputs (12)
    int ntemp = 0;  // temporaries (13)
    int ncons = 0;  // constants (14)
    int nsym = 0;   // locals (18)
};

// One decoded instruction.
struct Instr {
    enum Kind : std::uint8_t {
        Push,  // push source `sel`, element `index`
        // Operators 31 .. 45 in opcode order: pop b, pop a, push a op b.
        Add, Subtract, Multiply, Divide, Power, IntPower, Greater, GreaterEq, Equal, LessEq, Less, RoundEqual,
        And, Or, NotEqual,
        Call,         // built-in `sel`
        Jump,         // continue at `target`
        JumpIfFalse,  // pop; continue at `target` when it rounds to 0
        Store,        // pop into store target `sel`, element `index`
        Discard,      // pop a store into a class that is not storable (warning)
        Print,        // pop and trace
        Shift,        // pop into the restart shift
    };
    // Push sources.
    enum Source : std::uint8_t { U, UT, UX, UY, UXX, UYY, UXY, SUB, INP, TMP, CONS, LOC, SCALAR, SourceCount };
    // Store targets.
    enum Target : std::uint8_t { TU, TSUB, TINP, TTMP, TLOC, TRES, TargetCount };

    Kind kind;
    std::uint8_t sel;
    std::int32_t index = 0;   // 0-based element (push, store)
    std::int32_t target = 0;  // instruction to continue at (jumps); == size ends the group
    std::int32_t next = 0;    // offset of the byte after this instruction, from the group's start
};

class CompiledCode {
public:
    CompiledCode() = default;

    // Verifies and decodes the groups: group g is bytes[offsets[g-1] .. offsets[g]).
    // nullopt when a group fails, with `why` naming the group and the 1-based byte.
    static std::optional<CompiledCode> build(std::span<const std::int8_t> bytes, const std::array<int, 6>& offsets,
                                             const CodeLimits& limits, std::string* why = nullptr);

    std::span<const Instr> group(int g) const
    {
        return (g >= 1 && g <= 5) ? std::span<const Instr>(groups_[size_t(g - 1)]) : std::span<const Instr>();
    }
    const CodeLimits& limits() const { return limits_; }

    // The push sources group g reads, one bit per Instr::Source (0 for an empty group).
    unsigned sourcesRead(int g) const { return (g >= 1 && g <= 5) ? reads_[size_t(g - 1)] : 0u; }
    // True when group g reads source s.
    bool reads(int g, Instr::Source s) const { return (sourcesRead(g) >> s) & 1u; }

private:
    std::array<std::vector<Instr>, 5> groups_;
    std::array<unsigned, 5> reads_{};
    CodeLimits limits_;
};

}  // namespace quav::solver
