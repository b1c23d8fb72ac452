// The compiled form of the equation language: postfix code for a small stack machine.
//
// One group of equations (Assume, Sub Variable, Initial, Equation) compiles into one array
// of signed bytes. An instruction is a one-byte opcode, some followed by an operand: a
// non-negative integer written in base-100 digits, least significant digit first, each
// byte holding digit + 1 (1 .. 100), the last byte negated (-1 .. -100). So 0 is the one
// byte -1, 99 is -100, 100 is 1,-2 and 12345 is 46,24,-2; a number below 100^k takes k
// bytes. The encoding keeps every byte printable as a small signed number in the job file
// and lets a reader find the end of an operand without knowing its length beforehand.
//
// Instructions (S is the position right after the instruction's last byte):
//   1 .. 18, 20   class, n       push element n (from 1) of that operand class
//   31 .. 45      op             pop b, pop a, push a op b
//   51            51, f          call built-in f: pop its arguments (the last on top), push result
//   101 / 102     op, d          continue at S + d / S - d
//   103 / 104     op, d          pop v; continue at S when floor(v + 0.5) != 0, else at S +/- d
//   121           121, k, n      pop v, store into element n of class k (k is a plain byte)
//   122           122            pop v and trace it
//   123           123            pop v; the restart shift count becomes floor(v + 0.5)
// Classes 15 .. 17 carry the operand 0, which the machine reads and ignores. The compiler
// emits neither 102 nor 104; they belong to the format.
//
// This header is the single definition of the format: the compiler writes it, the job
// file carries it and the solver's interpreter runs it. It depends on nothing but the
// standard library. Names here only ever grow; existing ones keep their meaning.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quav::bytecode {

// Operand classes. The number is both the push opcode and the word class of the lexer.
enum OperandClass : int {
    State = 1,       // state variable u
    StateT = 2,      // u[t]
    StateX = 3,      // u[x]
    StateX0 = 4,     // u[x,0]
    StateX1 = 5,     // u[x,1]
    StateX2 = 6,     // u[x,2]
    StateY = 7,      // u[y]
    StateY0 = 8,     // u[y,0]
    StateY1 = 9,     // u[y,1]
    StateY2 = 10,    // u[y,2]
    Sub = 11,        // sub variable
    Input = 12,      // input value of the selected data set
    Temporary = 13,  // temporary
    Constant = 14,   // entry of the constant table
    Time = 15,       // the time coordinate (operand 0)
    CoordX = 16,     // the x coordinate of the point (operand 0)
    CoordY = 17,     // the y coordinate of the point (operand 0)
    Local = 18,      // local of the symbol table
    Residual = 19,   // store target only: residual of equation n of the group
    StateXY = 20,    // u[x,y]
};

// Binary operators: pop b, pop a, push a op b. Truth values are 1.0 and 0.0.
enum Operator : int {
    Add = 31,         // +
    Subtract = 32,    // -
    Multiply = 33,    // *
    Divide = 34,      // /
    Power = 35,       // ** : real power
    IntPower = 36,    // ^  : a to the power floor(b + 0.5)
    Greater = 37,     // >
    GreaterEq = 38,   // >= or =>
    Equal = 39,       // =
    LessEq = 40,      // <= or =<
    Less = 41,        // <
    RoundEqual = 42,  // ~  : floor(a + 0.5) == floor(b + 0.5)
    And = 43,         // &  : a * b
    Or = 44,          // |  : min(1, a + b)
    NotEqual = 45,    // <> or ><
};

// Opcodes that are neither pushes nor operators.
enum Opcode : int {
    Call = 51,             // 51, f
    Jump = 101,            // 101, d: forward
    JumpBack = 102,        // 102, d: backward
    JumpIfFalse = 103,     // 103, d: pop; forward when false
    JumpBackIfFalse = 104, // 104, d: pop; backward when false
    Store = 121,           // 121, k, n
    Print = 122,           // 122
    Shift = 123,           // 123
};

// The machine's evaluation stack holds this many values; the compiler refuses any
// expression that could need more.
inline constexpr int kStackSize = 100;

constexpr bool isPushClass(int op) { return (op >= State && op <= Local) || op == StateXY; }
constexpr bool isOperator(int op) { return op >= Add && op <= NotEqual; }
constexpr bool isStoreClass(int k)
{
    return k == State || k == Sub || k == Input || k == Temporary || k == Local || k == Residual;
}

// Symbol of an operator as written in the equation language; "" for other codes.
constexpr std::string_view operatorSymbol(int op)
{
    constexpr std::array<std::string_view, 15> symbols{
        "+", "-", "*", "/", "**", "^", ">", ">=", "=", "<=", "<", "~", "&", "|", "<>"};
    return isOperator(op) ? symbols[static_cast<std::size_t>(op - Add)] : std::string_view{};
}

// ---------------------------------------------------------------------------
// Built-in functions, called by 51 f. Arguments are pushed left to right, so the last
// argument is on top; the call replaces its `args` arguments by one result. For the
// field built-ins marked below, the first argument is the 1-based number of a state
// variable (and for INTEGRAL1/INTEGRAL2 the second the 1-based number of an integration
// table), which the compiler pushes as constants.

enum Builtin : int {
    AINT = 1, ANINT = 2, ABS = 3, SIGN = 4, MOD = 5, DIM = 6, MAX = 7, MIN = 8,
    SQRT = 9, EXP = 10, LOG = 11, LOG10 = 12, SIN = 13, COS = 14, TAN = 15,
    ASIN = 16, ACOS = 17, ATAN = 18, ATAN2 = 19, SINH = 20, COSH = 21, TANH = 22,
    ERF = 23,
    INTEGRAL = 31,   // (variable, a, b)
    SYSTEM = 32,     // (k)
    FILE = 33,       // (k)
    ATTRIBUTE = 34,  // (k)
    UPWINDX = 35,    // (variable, vx, vy)
    UPWINDY = 36,    // (variable, vx, vy)
    INTEGRAL1 = 37,  // (variable, boundary table)
    INTEGRAL2 = 38,  // (variable, area table)
    RESTART = 39,    // (variable, default)
    INTEGRAL0 = 40,  // (variable, a, b)
};

struct BuiltinInfo {
    int number;
    std::string_view name;  // upper case, as looked up
    int args;               // exact number of arguments
};

// Numbers 24 .. 30 name no built-in.
inline constexpr std::array<BuiltinInfo, 33> kBuiltins{{
    {AINT, "AINT", 1},   {ANINT, "ANINT", 1},   {ABS, "ABS", 1},
    {SIGN, "SIGN", 2},   {MOD, "MOD", 2},       {DIM, "DIM", 2},
    {MAX, "MAX", 2},     {MIN, "MIN", 2},       {SQRT, "SQRT", 1},
    {EXP, "EXP", 1},     {LOG, "LOG", 1},       {LOG10, "LOG10", 1},
    {SIN, "SIN", 1},     {COS, "COS", 1},       {TAN, "TAN", 1},
    {ASIN, "ASIN", 1},   {ACOS, "ACOS", 1},     {ATAN, "ATAN", 1},
    {ATAN2, "ATAN2", 2}, {SINH, "SINH", 1},     {COSH, "COSH", 1},
    {TANH, "TANH", 1},   {ERF, "ERF", 1},       {INTEGRAL, "INTEGRAL", 3},
    {SYSTEM, "SYSTEM", 1}, {FILE, "FILE", 1},   {ATTRIBUTE, "ATTRIBUTE", 1},
    {UPWINDX, "UPWINDX", 3}, {UPWINDY, "UPWINDY", 3}, {INTEGRAL1, "INTEGRAL1", 2},
    {INTEGRAL2, "INTEGRAL2", 2}, {RESTART, "RESTART", 2}, {INTEGRAL0, "INTEGRAL0", 3},
}};

// The built-in numbered f, or nullptr for a number that names none.
constexpr const BuiltinInfo* builtin(int f)
{
    for (const BuiltinInfo& b : kBuiltins)
        if (b.number == f) return &b;
    return nullptr;
}

// Number of the built-in called `upperName` (already upper-cased), 0 when none.
constexpr int builtinNumber(std::string_view upperName)
{
    for (const BuiltinInfo& b : kBuiltins)
        if (b.name == upperName) return b.number;
    return 0;
}

// Arguments of built-in f, -1 for a number that names none.
constexpr int builtinArgs(int f)
{
    const BuiltinInfo* b = builtin(f);
    return b ? b->args : -1;
}

// ---------------------------------------------------------------------------
// Base-100 operands

// Bytes needed for `value` (>= 0): 1 below 100, 2 below 10000, ...
constexpr int operandLength(int value)
{
    int n = 1;
    while (value >= 100) {
        value /= 100;
        ++n;
    }
    return n;
}

// Writes the operand `value` (>= 0) to out[0 .. operandLength(value)) and returns the
// number of bytes written. `out` must have room for operandLength(value) bytes (at most 5).
constexpr int encodeOperand(int value, int8_t* out)
{
    int n = 0;
    for (;;) {
        out[n++] = static_cast<int8_t>(value % 100 + 1);
        if (value < 100) break;
        value /= 100;
    }
    out[n - 1] = static_cast<int8_t>(-out[n - 1]);
    return n;
}

// Inserts the operand `value` (>= 0) into `code` before index `position` (== size()
// appends) and returns the number of bytes inserted.
inline int insertOperand(std::vector<int8_t>& code, std::size_t position, int value)
{
    int8_t bytes[8] = {};
    const int n = encodeOperand(value, bytes);
    code.insert(code.begin() + static_cast<std::ptrdiff_t>(position), bytes, bytes + n);
    return n;
}

inline int appendOperand(std::vector<int8_t>& code, int value)
{
    return insertOperand(code, code.size(), value);
}

// Reads the operand that starts at code[pos]: bytes up to and including the first
// negative one, n = sum of (|b_k| - 1) * 100^k. On success stores n, moves `pos` past the
// operand and returns true. Returns false, leaving `pos` and `value` alone, when the
// operand runs past the end of `code`, holds a byte outside 1..100 / -1..-100, or its
// value does not fit an int; such bytes are never written by the compiler.
constexpr bool decodeOperand(std::span<const int8_t> code, std::size_t& pos, int& value)
{
    long long n = 0;
    long long scale = 1;
    for (std::size_t p = pos; p < code.size(); ++p) {
        const int b = code[p];
        const int digit = (b < 0 ? -b : b) - 1;
        if (digit < 0 || digit > 99) return false;
        n += digit * scale;
        if (n > 2147483647LL) return false;
        if (b < 0) {
            value = static_cast<int>(n);
            pos = p + 1;
            return true;
        }
        scale *= 100;
        if (scale > 100000000000LL) return false;
    }
    return false;
}

}  // namespace quav::bytecode
