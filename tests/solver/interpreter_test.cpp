/*
 * Checks the interpreter case by case. Each test builds byte code with CodeBuilder, runs it on a
 * Machine from machine.h, and reads back that Machine's arrays, warning and evaluation-error
 * counts, restart shift and log text. The parameterised table pins the value and the W0013 line of
 * each operator and built-in, including the replacement value produced when the argument is out of
 * range. The single tests cover operand pushes, stores, the W0012 warning, log formats, forward
 * and backward jumps, PRINT and SHIFT, an empty group, a 100-deep stack and the base-100 operand
 * decoding.
 */
#include "machine.h"

#include "solver/errorfunction.h"

#include <cmath>
#include <numbers>

namespace quav::solver::testing {
namespace {

using Body = std::function<void(CodeBuilder&)>;

// f(c1) and f(c1, c2) with the constants pushed in order.
Body fn1(int f) { return [f](CodeBuilder& c) { c.push(bc::Constant, 1).call(f); }; }
// fn2 pushes constant 1 first, so constant 1 is the first argument. With {1.0, -1.0}, ATAN2 gives
// 3 pi / 4, which shows the first pushed value is taken as y.
Body fn2(int f) { return [f](CodeBuilder& c) { c.push(bc::Constant, 1).push(bc::Constant, 2).call(f); }; }
// The operator form of fn2: constant 1 is the left operand and constant 2 the right, so {1.0, 0.0}
// with Divide is 1 / 0.
Body op2(int o) { return [o](CodeBuilder& c) { c.push(bc::Constant, 1).push(bc::Constant, 2).op(o); }; }

// One row of the value table: `constants` become the Machine's constant table, `body` is the whole
// program, and the value left by it is compared with `expected`.
struct ValueCase {
    const char* name;
    std::vector<double> constants;
    Body body;
    double expected;
    const char* error;  // function named in the W0013 line, or "" for none
};

class InterpreterValues : public ::testing::TestWithParam<ValueCase> {};

// With an error named, exactly one warning and one evaluation error must be counted, and the log
// must hold a line ending ", function:NAME" and CRLF. Without one, the log must be nothing but the
// three header bytes every log starts with.
TEST_P(InterpreterValues, GivesValueAndReportsEvaluationErrors)
{
    const ValueCase& c = GetParam();
    Machine m;
    const double v = m.eval(c.constants, c.body);
    // The tolerance is relative above 1 and absolute below: for the expected value 1e10 of
    // DivideByZero it is 1e-2, and for 0.0 it is 1e-12.
    EXPECT_NEAR(v, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected)));
    const std::string log = m.logText();
    if (*c.error) {
        EXPECT_EQ(m.warnings, 1);
        EXPECT_EQ(m.st.evalErrors, 1);
        EXPECT_NE(log.find(std::string(", function:") + c.error + "\r\n"), std::string::npos) << log;
    } else {
        EXPECT_EQ(m.warnings, 0);
        EXPECT_EQ(m.st.evalErrors, 0);
        EXPECT_EQ(log, "\xEF\xBB\xBF");
    }
}

const double pi = std::numbers::pi;

// In the error rows the value is still defined: LOG of 0 gives log(1e-10) and LOG of -5 gives
// log(5). MOD by zero gives 7 - trunc(7 / 1e-10) * 1e-10, that is MOD with a divisor of 1e-10. A
// negative base to a real power gives the power of its magnitude: (-8) ** (1/3) gives 2.
INSTANTIATE_TEST_SUITE_P(
    Table, InterpreterValues,
    ::testing::Values(
        ValueCase{"LogOfZero", {0.0}, fn1(bc::LOG), std::log(1e-10), "LOG"},
        ValueCase{"LogOfNegative", {-5.0}, fn1(bc::LOG), std::log(5.0), "LOG"},
        ValueCase{"Log10OfZero", {0.0}, fn1(bc::LOG10), -10.0, "LOG10"},
        ValueCase{"AsinAboveOne", {1.5}, fn1(bc::ASIN), pi / 2, "ASIN"},
        ValueCase{"AcosBelowMinusOne", {-2.0}, fn1(bc::ACOS), pi, "ACOS"},
        ValueCase{"SqrtOfNegative", {-4.0}, fn1(bc::SQRT), 0.0, "SQRT"},
        ValueCase{"DivideByZero", {1.0, 0.0}, op2(bc::Divide), 1e10, "/0"},
        ValueCase{"ModByZero", {7.0, 0.0}, fn2(bc::MOD), 7.0 - std::trunc(7e10) * 1e-10, "MOD"},
        ValueCase{"ModOfNegative", {-7.0, 3.0}, fn2(bc::MOD), -1.0, ""},
        ValueCase{"ZeroToRealPower", {0.0, 2.0}, op2(bc::Power), 0.0, ""},
        ValueCase{"NegativeBaseRealPower", {-8.0, 1.0 / 3.0}, op2(bc::Power), 2.0, "**"},
        ValueCase{"TinyNegativeBaseRealPower", {-1e-12, 2.0}, op2(bc::Power), 1e-20, "**"},
        ValueCase{"IntegerPowerRoundsExponent", {2.0, 2.6}, op2(bc::IntPower), 8.0, ""},
        ValueCase{"IntegerPowerOfNegative", {-2.0, 3.0}, op2(bc::IntPower), -8.0, ""},
        ValueCase{"RoundEqualTrue", {2.4, 1.6}, op2(bc::RoundEqual), 1.0, ""},
        ValueCase{"RoundEqualFalse", {3.0, 3.6}, op2(bc::RoundEqual), 0.0, ""},
        ValueCase{"OrAddsTruths", {0.4, 0.4}, op2(bc::Or), 0.8, ""},
        ValueCase{"OrSaturates", {1.0, 1.0}, op2(bc::Or), 1.0, ""},
        ValueCase{"NotEqualOfNaN", {std::nan(""), std::nan("")}, op2(bc::NotEqual), 1.0, ""},
        ValueCase{"GreaterEqual", {2.0, 2.0}, op2(bc::GreaterEq), 1.0, ""},
        ValueCase{"Less", {2.0, 2.0}, op2(bc::Less), 0.0, ""},
        ValueCase{"SignWithZero", {3.0, 0.0}, fn2(bc::SIGN), 3.0, ""},
        ValueCase{"SignNegativeWithZero", {-3.0, 0.0}, fn2(bc::SIGN), -3.0, ""},
        ValueCase{"SignFlips", {3.0, -0.5}, fn2(bc::SIGN), -3.0, ""},
        ValueCase{"AnintHalfAwayFromZero", {-2.5}, fn1(bc::ANINT), -3.0, ""},
        ValueCase{"AintTruncates", {-2.7}, fn1(bc::AINT), -2.0, ""},
        ValueCase{"DimClampsAtZero", {2.0, 5.0}, fn2(bc::DIM), 0.0, ""},
        ValueCase{"MaxOfTwo", {2.0, 5.0}, fn2(bc::MAX), 5.0, ""},
        ValueCase{"MinOfTwo", {2.0, 5.0}, fn2(bc::MIN), 2.0, ""},
        ValueCase{"Atan2TakesYFirst", {1.0, -1.0}, fn2(bc::ATAN2), 3 * pi / 4, ""},
        ValueCase{"TanhOfOne", {1.0}, fn1(bc::TANH), std::tanh(1.0), ""},
        ValueCase{"ErfOfHalf", {0.5}, fn1(bc::ERF), 0.520499876068, ""},
        ValueCase{"SystemStep", {1.0}, fn1(bc::SYSTEM), 0.125, ""},
        ValueCase{"SystemLastX", {3.0}, fn1(bc::SYSTEM), 0.75, ""},
        ValueCase{"SystemSpacingBefore", {6.0}, fn1(bc::SYSTEM), 0.25, ""},
        ValueCase{"SystemSpacingAfter", {7.0}, fn1(bc::SYSTEM), 0.5, ""},
        ValueCase{"SystemEndTime", {10.0}, fn1(bc::SYSTEM), 20.0, ""},
        ValueCase{"SystemOther", {11.0}, fn1(bc::SYSTEM), 0.0, ""},
        ValueCase{"FileWithoutParameters", {1.0}, fn1(bc::FILE), 0.0, "FILE"},
        ValueCase{"RestartWithoutFile", {1.0, 7.5}, fn2(bc::RESTART), 7.5, ""},
        ValueCase{"RestartOfUnknownVariable", {4.0, 7.5}, fn2(bc::RESTART), 7.5, "RESTART"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Interpreter, PushesEveryOperandClassFromItsArray)
{
    // Classes 4 and 10 read u[y,y], 6 and 8 u[x,x], 5, 9 and 20 the mixed derivative.
    const std::vector<std::pair<int, double>> pushes{
        {bc::State, 1.5},   {bc::StateT, 4.0},  {bc::StateX, 2.0},  {bc::StateX0, 6.0}, {bc::StateX1, 7.0},
        {bc::StateX2, 5.0}, {bc::StateY, 3.0},  {bc::StateY0, 5.0}, {bc::StateY1, 7.0}, {bc::StateY2, 6.0},
        {bc::Sub, 8.0},     {bc::Input, 9.0},   {bc::Temporary, 10.0}, {bc::Time, 0.5}, {bc::CoordX, 0.25},
        {bc::CoordY, 1.0},  {bc::Local, 12.0},  {bc::StateXY, 7.0}};
    // Time, CoordX and CoordY are scalars and take operand 0. Local reads element 2; every other
    // class reads element 1 of its array.
    for (const auto& [cls, expected] : pushes) {
        Machine m;
        CodeBuilder c;
        const bool scalar = cls == bc::Time || cls == bc::CoordX || cls == bc::CoordY;
        c.push(cls, scalar ? 0 : (cls == bc::Local ? 2 : 1)).store(bc::Residual, 1);
        ASSERT_TRUE(m.run(c)) << m.why;
        EXPECT_EQ(m.res[0], expected) << "class " << cls;
    }
}

// Local 2 is the only local written, so loc[0] must keep the 11.0 it already holds. A store must
// touch exactly the element it names.
TEST(Interpreter, StoresIntoEachStorableClass)
{
    Machine m;
    m.cons = {42.0};
    CodeBuilder c;
    for (int cls : {bc::State, bc::Sub, bc::Input, bc::Temporary, bc::Residual}) c.push(bc::Constant, 1).store(cls, 1);
    c.push(bc::Constant, 1).store(bc::Local, 2);
    ASSERT_TRUE(m.run(c)) << m.why;
    EXPECT_EQ(m.u[0], 42.0);
    EXPECT_EQ(m.sub[0], 42.0);
    EXPECT_EQ(m.inp[0], 42.0);
    EXPECT_EQ(m.tmp[0], 42.0);
    EXPECT_EQ(m.res[0], 42.0);
    EXPECT_EQ(m.loc[0], 11.0);
    EXPECT_EQ(m.loc[1], 42.0);
}

// A store into a constant pops the value, counts one warning but no evaluation error, and logs a
// W0012 line without group or pointer.
TEST(Interpreter, StoreIntoConstantWarnsAndChangesNothing)
{
    Machine m;
    m.cons = {5.0};
    CodeBuilder c;
    c.push(bc::Constant, 1).push(bc::Constant, 1).op(bc::Multiply).store(bc::Constant, 1);
    ASSERT_TRUE(m.run(c)) << m.why;
    EXPECT_EQ(m.cons[0], 5.0);
    EXPECT_EQ(m.warnings, 1);
    EXPECT_EQ(m.st.evalErrors, 0);
    EXPECT_EQ(m.logText(), "\xEF\xBB\xBF ?  W0012  ?\r\n");
}

TEST(Interpreter, EvaluationErrorLineNamesGroupAndPosition)
{
    // Machine::eval runs in the initial group unless told otherwise, which is why the line names
    // group "initial".
    Machine m;
    m.eval({0.0}, fn1(bc::LOG));
    // The byte after the call: push (2 bytes) and call (2 bytes) end at offset 4.
    EXPECT_EQ(m.logText(), "\xEF\xBB\xBF ?  W0013  ? group:initial   , pointer:00000004, function:LOG\r\n");
}

// FILE(2) reads prm[1] = 6.5 only in the Initial group and the ones after it. Earlier groups get
// 0.0 and one evaluation error.
TEST(Interpreter, FileReadsTheParameterLineOnlyFromInitialOn)
{
    for (int group : {kGroupAssume, kGroupSubVariable, kGroupInitial, kGroupEquation}) {
        Machine m;
        m.prm = {4.5, 6.5};
        const double v = m.eval({2.0}, fn1(bc::FILE), group);
        const bool allowed = group >= kGroupInitial;
        EXPECT_EQ(v, allowed ? 6.5 : 0.0) << group;
        EXPECT_EQ(m.st.evalErrors, allowed ? 0 : 1) << group;
    }
    // With a single parameter, FILE(2) is past the end of the line: it gives 0.0 and one
    // evaluation error even in an allowed group.
    Machine beyond;
    beyond.prm = {4.5};
    EXPECT_EQ(beyond.eval({2.0}, fn1(bc::FILE)), 0.0);
    EXPECT_EQ(beyond.st.evalErrors, 1);
}

TEST(Interpreter, ConditionalJumpRoundsItsCondition)
{
    // %IF c: r = 1 %ELSE r = 2 %ENDIF. The true branch is 7 bytes (push, store, jump),
    // the else branch 5 (push, store).
    const std::vector<std::pair<double, double>> cases{{0.4, 2.0}, {0.6, 1.0}, {-0.6, 1.0}, {0.0, 2.0}};
    // The condition is rounded before the test. 0.4 and 0.0 round to 0, so the true branch is
    // skipped and r = 2; 0.6 and -0.6 round to 1 and -1, both nonzero, so r = 1.
    for (const auto& [condition, expected] : cases) {
        Machine m;
        m.cons = {condition, 1.0, 2.0};
        CodeBuilder c;
        c.push(bc::Constant, 1).jump(bc::JumpIfFalse, 7);
        c.push(bc::Constant, 2).store(bc::Residual, 1).jump(bc::Jump, 5);
        c.push(bc::Constant, 3).store(bc::Residual, 1);
        ASSERT_TRUE(m.run(c)) << m.why;
        EXPECT_EQ(m.res[0], expected) << condition;
    }
}

TEST(Interpreter, BackwardJumpsLoop)
{
    // l = 0; loop: l = l + 1; if l < 5 jump back to loop.
    Machine m;
    // Trace: l takes the values 1, 2, 3, 4, 5. Only at 5 does GreaterEq give 1, so the jump falls
    // through and loc[0] ends at 5.
    m.cons = {0.0, 1.0, 5.0};
    CodeBuilder c;
    c.push(bc::Constant, 1).store(bc::Local, 1);
    const int loop = c.size();
    c.push(bc::Local, 1).push(bc::Constant, 2).op(bc::Add).store(bc::Local, 1);
    c.push(bc::Local, 1).push(bc::Constant, 3).op(bc::GreaterEq);
    // Falls through when l >= 5, else jumps back to `loop` from the end of this jump.
    const int distance = c.size() + 2 - loop;
    c.jump(bc::JumpBackIfFalse, distance);
    ASSERT_TRUE(m.run(c)) << m.why;
    EXPECT_EQ(m.loc[0], 5.0);
}

TEST(Interpreter, PrintTracesWithLogAndStillPopsWithout)
{
    // The pointer in the trace is 3: the push takes two bytes and PRINT one, and the offset logged
    // is the byte after PRINT. PRINT pops the value it traces, so residual 1 gets the later 3.0.
    Machine m;
    m.cons = {1.25, 3.0};
    CodeBuilder c;
    c.push(bc::Constant, 1).op(bc::Print).push(bc::Constant, 2).store(bc::Residual, 1);
    ASSERT_TRUE(m.run(c)) << m.why;
    EXPECT_EQ(m.res[0], 3.0);
    EXPECT_EQ(m.logText(), "\xEF\xBB\xBFGroup=initial , Pointer=     3, Value=  1.2500000E+00\r\n");

    // With logging off, PRINT writes nothing but must still pop its value, or the store would take
    // 1.25 instead of 3.0.
    Machine quiet;
    quiet.st.logOn = false;
    quiet.cons = {1.25, 3.0};
    ASSERT_TRUE(quiet.run(c)) << quiet.why;
    EXPECT_EQ(quiet.res[0], 3.0);
    EXPECT_EQ(quiet.logText(), "\xEF\xBB\xBF");
}

TEST(Interpreter, ShiftSetsTheRoundedRestartShift)
{
    Machine m;
    m.cons = {2.6};
    CodeBuilder c;
    // SHIFT rounds its value: 2.6 gives a restart shift of 3.
    c.push(bc::Constant, 1).op(bc::Shift);
    ASSERT_TRUE(m.run(c)) << m.why;
    EXPECT_EQ(m.st.restart.shift, 3);
}

TEST(Interpreter, EmptyGroupLeavesEverythingAlone)
{
    Machine m;
    m.cons = {1.0};
    CodeBuilder c;
    c.push(bc::Constant, 1).store(bc::State, 1);
    // The code sits in the Initial group; running Assume runs nothing.
    std::array<int, 6> offsets{0, 0, 0, 0, c.size(), c.size()};
    auto code = CompiledCode::build(c.bytes, offsets, m.limits());
    ASSERT_TRUE(code);
    m.run(*code, kGroupAssume);
    EXPECT_EQ(m.u[0], 1.5);
    m.run(*code, kGroupInitial);
    EXPECT_EQ(m.u[0], 1.0);
    EXPECT_EQ(m.warnings, 0);
}

// All 100 pushes are on the stack before the first addition, so the verifier and the interpreter
// must allow a depth of at least 100. The result is 100 * 101 / 2 = 5050.
TEST(Interpreter, LongExpressionUsesTheWholeStack)
{
    // 100 values on the stack, then 99 additions: the sum of 1 .. 100.
    Machine m;
    std::vector<double> constants;
    CodeBuilder c;
    for (int k = 1; k <= 100; ++k) {
        constants.push_back(k);
        c.push(bc::Constant, k);
    }
    for (int k = 1; k < 100; ++k) c.op(bc::Add);
    c.store(bc::Residual, 1);
    m.cons = constants;
    ASSERT_TRUE(m.run(c)) << m.why;
    EXPECT_EQ(m.res[0], 5050.0);
}

TEST(Interpreter, DecodesBase100Operands)
{
    // Operands are base 100, least significant digit first. A byte b >= 0 is the digit b - 1, and
    // a negative byte b is the last digit, -b - 1. For example, {46, 24, -2} is 45 + 23 * 100 + 1
    // * 10000 = 12345.
    const std::vector<std::pair<std::vector<std::int8_t>, int>> cases{
        {{-1}, 0}, {{-6}, 5}, {{-100}, 99}, {{1, -2}, 100}, {{24, -2}, 123}, {{100, -100}, 9999},
        {{1, 1, -2}, 10000}, {{46, 24, -2}, 12345}};
    for (const auto& [bytes, value] : cases) {
        size_t pos = 0;
        EXPECT_EQ(getadd(bytes, pos), value);
        EXPECT_EQ(pos, bytes.size());
    }
    // With no negative byte to end it, getadd returns -1 and leaves pos where it was.
    const std::vector<std::int8_t> unterminated{5, 7};
    size_t pos = 0;
    EXPECT_EQ(getadd(unterminated, pos), -1);
    EXPECT_EQ(pos, 0u);
}

}  // namespace
}  // namespace quav::solver::testing
