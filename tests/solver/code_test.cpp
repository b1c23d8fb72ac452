/*
 * Checks that CompiledCode::build refuses malformed byte code with a message naming the group, the
 * 1-based byte within that group and the reason, and that it accepts the edge cases the format
 * allows. Bytes are laid into six groups by an array of group end offsets, each group starting
 * where the previous one ends; buildEquation puts all of them into the last group, the equation
 * group. Accepted code comes back decoded into instructions whose jump targets are instruction
 * indices.
 */
#include "codebuilder.h"
#include "solver/code.h"

#include <gtest/gtest.h>

namespace quav::solver::testing {
namespace {

// One of each class, three constants.
const CodeLimits kLimits{1, 1, 1, 1, 3, 2};

std::optional<CompiledCode> buildEquation(const CodeBuilder& c, std::string* why)
{
    // Everything in the Equation group, the others empty.
    const std::array<int, 6> offsets{0, 0, 0, 0, 0, c.size()};
    return CompiledCode::build(c.bytes, offsets, kLimits, why);
}

struct BadCase {
    const char* name;
    CodeBuilder code;
    // The message is compared in full, so any change of wording or byte numbering breaks the row.
    const char* why;  // expected text after "code group equation, "
};

// Each push takes two bytes, so with 101 pushes the last one starts at byte 201, where the
// overflow is reported.
CodeBuilder pushes(int n)
{
    CodeBuilder c;
    for (int k = 0; k < n; ++k) c.push(bc::Constant, 1);
    return c;
}

class RefusedCode : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusedCode, NamesGroupByteAndReason)
{
    std::string why;
    EXPECT_FALSE(buildEquation(GetParam().code, &why));
    EXPECT_EQ(why, std::string("code group equation, ") + GetParam().why);
}

// Element numbers start at 1, so element 0 is refused as well as any number above the count in
// kLimits. A residual can be stored into, but pushing one encodes as opcode 19, refused as
// unknown. Add needs two operands and ATAN2 two arguments, so a single pushed value underflows.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCode,
    ::testing::Values(
        BadCase{"OpcodeZero", CodeBuilder().raw({0}), "byte 1: unknown opcode 0"},
        BadCase{"Opcode30", CodeBuilder().push(bc::Constant, 1).raw({30}), "byte 3: unknown opcode 30"},
        BadCase{"PushOfResidual", CodeBuilder().push(bc::Residual, 1), "byte 1: unknown opcode 19"},
        BadCase{"NegativeOpcode", CodeBuilder().raw({-5}), "byte 1: unknown opcode -5"},
        BadCase{"Opcode105", CodeBuilder().raw({105, -1}), "byte 1: unknown opcode 105"},
        BadCase{"MissingOperand", CodeBuilder().raw({bc::Constant}), "byte 1: incomplete or malformed operand"},
        BadCase{"UnterminatedOperand", CodeBuilder().raw({bc::Constant, 5, 7}),
                "byte 1: incomplete or malformed operand"},
        BadCase{"DigitAbove99", CodeBuilder().raw({bc::Constant, 101, -1}), "byte 1: incomplete or malformed operand"},
        BadCase{"StateBeyondCount", CodeBuilder().push(bc::State, 2),
                "byte 1: push of element 2 of a class with 1 elements"},
        BadCase{"ConstantZero", CodeBuilder().push(bc::Constant, 0),
                "byte 1: push of element 0 of a class with 3 elements"},
        BadCase{"LocalBeyondCount", CodeBuilder().push(bc::Local, 3),
                "byte 1: push of element 3 of a class with 2 elements"},
        BadCase{"StoreWithoutClass", CodeBuilder().push(bc::Constant, 1).raw({bc::Store}),
                "byte 3: store without its class"},
        BadCase{"StoreBeyondCount", CodeBuilder().push(bc::Constant, 1).store(bc::Residual, 2),
                "byte 3: store into element 2 of a class with 1 elements"},
        BadCase{"UnknownBuiltin24", CodeBuilder().push(bc::Constant, 1).call(24), "byte 3: unknown built-in 24"},
        BadCase{"UnknownBuiltin41", CodeBuilder().push(bc::Constant, 1).call(41), "byte 3: unknown built-in 41"},
        BadCase{"JumpPastEnd", CodeBuilder().jump(bc::Jump, 1), "byte 1: jump outside its group"},
        BadCase{"JumpBeforeStart", CodeBuilder().jump(bc::JumpBack, 3), "byte 1: jump outside its group"},
        BadCase{"JumpIntoOperand", CodeBuilder().jump(bc::Jump, 1).push(bc::Constant, 1).op(bc::Print),
                "byte 1: jump into the middle of an instruction"},
        BadCase{"OperatorOnEmptyStack", CodeBuilder().push(bc::Constant, 1).op(bc::Add), "byte 3: stack underflow"},
        BadCase{"StoreOnEmptyStack", CodeBuilder().store(bc::Local, 1), "byte 1: stack underflow"},
        BadCase{"CallWithTooFewArguments", CodeBuilder().push(bc::Constant, 1).call(bc::ATAN2),
                "byte 3: stack underflow"},
        BadCase{"StackOverflow", pushes(101), "byte 201: more than 100 values on the stack"},
        // push c, c; if false skip the next push; print: the paths meet with depths 1 and 2.
        BadCase{"DepthDiffersAtMerge",
                CodeBuilder()
                    .push(bc::Constant, 1)
                    .push(bc::Constant, 1)
                    .jump(bc::JumpIfFalse, 2)
                    .push(bc::Constant, 1)
                    .op(bc::Print),
                "byte 7: stack depth differs where paths meet"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CodeVerification, AcceptsWhatTheFormatDefines)
{
    std::string why;
    // A store into a class that is not storable is discarded at run time, not refused.
    EXPECT_TRUE(buildEquation(CodeBuilder().push(bc::Constant, 1).store(bc::Constant, 1), &why)) << why;
    // A jump to the very end of the group ends it.
    EXPECT_TRUE(buildEquation(CodeBuilder().jump(bc::Jump, 3).push(bc::Constant, 1).op(bc::Print), &why)) << why;
    // Time and coordinates carry an operand that means nothing.
    EXPECT_TRUE(buildEquation(CodeBuilder().push(bc::Time, 7).op(bc::Print), &why)) << why;
    // Exactly 100 values reach the stack limit without passing it; the refused row pushes 101.
    EXPECT_TRUE(buildEquation(pushes(100), &why)) << why;
    // Unreachable code is decoded but not followed.
    EXPECT_TRUE(buildEquation(CodeBuilder().jump(bc::Jump, 1).op(bc::Add), &why)) << why;
}

TEST(CodeVerification, DecodesJumpTargetsToInstructions)
{
    CodeBuilder c;
    c.push(bc::Constant, 1).jump(bc::JumpIfFalse, 5).push(bc::Constant, 2).store(bc::Local, 1);
    std::string why;
    const auto code = buildEquation(c, &why);
    ASSERT_TRUE(code) << why;
    // The group holds four instructions, counted as instructions rather than bytes: the
    // conditional jump is index 1, and a target of 4 is one past the last.
    const auto g = code->group(kGroupEquation);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[1].kind, Instr::JumpIfFalse);
    EXPECT_EQ(g[1].target, 4);  // the end of the group
    EXPECT_EQ(g[1].next, 4);
    EXPECT_EQ(g[3].kind, Instr::Store);
    // The builder's Local 1 decodes to index 0: decoded element numbers are 0-based.
    EXPECT_EQ(g[3].index, 0);
}

TEST(CodeVerification, NamesTheFailingGroup)
{
    CodeBuilder c;
    c.push(bc::Constant, 1).store(bc::Local, 1).raw({99});
    // Assume holds the good store, Sub Variable the bad opcode at its first byte.
    const std::array<int, 6> offsets{0, 5, 5, 6, 6, 6};
    std::string why;
    EXPECT_FALSE(CompiledCode::build(c.bytes, offsets, kLimits, &why));
    EXPECT_EQ(why, "code group sub var., byte 1: unknown opcode 99");

    // After dropping the last byte the code is 5 bytes long, yet the equation group still ends at
    // 6, past the code.
    const std::array<int, 6> outside{0, 5, 5, 5, 5, 6};
    c.bytes.pop_back();
    EXPECT_FALSE(CompiledCode::build(c.bytes, outside, kLimits, &why));
    EXPECT_EQ(why, "code group equation lies outside the code");
}

}  // namespace
}  // namespace quav::solver::testing
