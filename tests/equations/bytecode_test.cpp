/*
 * Checks the bytecode helpers: operand encoding, its length prediction and decoding, insertion
 * into existing code, the built-in function table, and the class and operator-symbol queries. The
 * round-trip test drives appendOperand, operandLength and decodeOperand over the same cases, so
 * all three must agree on every byte. The malformed-input test requires decodeOperand to fail
 * without touching its outputs.
 */
#include "equations/bytecode.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quav::bytecode;

namespace {

// Appends to an empty vector, so the result is the operand's bytes alone.
std::vector<int8_t> encoded(int value)
{
    std::vector<int8_t> code;
    appendOperand(code, value);
    return code;
}

}  // namespace

TEST(Operand, EncodesBase100LeastSignificantFirst)
{
    const struct {
        int value;
        std::vector<int8_t> bytes;
    } cases[] = {
        {0, {-1}},         {5, {-6}},          {99, {-100}},         {100, {1, -2}},
        {123, {24, -2}},   {9999, {100, -100}}, {10000, {1, 1, -2}}, {12345, {46, 24, -2}},
        {2147483647, {48, 37, 49, 48, -22}},
    };
    // Each case is checked three ways: the encoded bytes, the predicted length, and a decode that
    // restores the value and stops exactly at the end. In every case only the last byte is
    // negative.
    for (const auto& c : cases) {
        EXPECT_EQ(encoded(c.value), c.bytes) << c.value;
        EXPECT_EQ(operandLength(c.value), static_cast<int>(c.bytes.size())) << c.value;
        std::size_t pos = 0;
        int back = -1;
        ASSERT_TRUE(decodeOperand(c.bytes, pos, back)) << c.value;
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(pos, c.bytes.size());
    }
}

TEST(Operand, InsertsInsideCode)
{
    std::vector<int8_t> code{103, 14, -2};
    // The return value is the number of bytes inserted; they go in at index 1, ahead of the
    // existing 14, -2.
    EXPECT_EQ(insertOperand(code, 1, 250), 2);
    EXPECT_EQ(code, (std::vector<int8_t>{103, 51, -3, 14, -2}));
}

TEST(Operand, DecoderRefusesMalformedBytes)
{
    const std::vector<std::vector<int8_t>> bad{
        {},                        // nothing
        {5, 7},                    // runs past the end
        {0},                       // not a digit byte
        {101, -1},                 // digit above 99
        {-128},                    // digit above 99
        {100, 100, 100, 100, 100, -100},  // beyond int
    };
    // A failed decode must leave pos and value as they were; 77 is a sentinel that would reveal a
    // write.
    for (const auto& b : bad) {
        std::size_t pos = 0;
        int value = 77;
        EXPECT_FALSE(decodeOperand(b, pos, value));
        EXPECT_EQ(pos, 0u);
        EXPECT_EQ(value, 77);
    }
}

TEST(Builtins, NumbersNamesAndArgumentCounts)
{
    EXPECT_EQ(builtinNumber("MAX"), 7);
    EXPECT_EQ(builtinNumber("INTEGRAL0"), 40);
    // Lookup is case-sensitive and an unknown name gives 0, the same as any name not in the table.
    EXPECT_EQ(builtinNumber("max"), 0);  // callers upper-case first
    EXPECT_EQ(builtinNumber("FOO"), 0);
    EXPECT_EQ(builtinArgs(SIN), 1);
    EXPECT_EQ(builtinArgs(ATAN2), 2);
    EXPECT_EQ(builtinArgs(INTEGRAL), 3);
    EXPECT_EQ(builtinArgs(RESTART), 2);
    // Numbers 24 to 30 have no table entry.
    for (int f = 24; f <= 30; ++f) EXPECT_EQ(builtin(f), nullptr) << f;
    // Every table entry's name looks up back to its own number.
    for (const BuiltinInfo& b : kBuiltins) EXPECT_EQ(builtinNumber(b.name), b.number);
}

TEST(Classes, PushStoreAndOperatorSets)
{
    EXPECT_TRUE(isPushClass(State));
    EXPECT_TRUE(isPushClass(StateXY));
    EXPECT_FALSE(isPushClass(Residual));
    EXPECT_FALSE(isPushClass(21));
    EXPECT_TRUE(isStoreClass(Residual));
    EXPECT_FALSE(isStoreClass(Constant));
    EXPECT_EQ(operatorSymbol(IntPower), "^");
    EXPECT_EQ(operatorSymbol(NotEqual), "<>");
    EXPECT_EQ(operatorSymbol(Call), "");
}
