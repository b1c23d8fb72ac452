/*
 * Checks that expressions compiled by fortran produce the expected values, postfix shapes, error
 * codes, constants and locals. Each test builds a Document with exprDocument and compiles a script
 * line through compileExpr, which first turns it into blank-free code with getLine and then calls
 * fortran. The test then either runs doc.equcode[group] on the test Machine or renders it with
 * disassemble. The Machine holds its values per operand class and element, so each expected value
 * follows from what the test sets. A randomized test at the end feeds well-formed and damaged
 * expressions to the compiler and requires every accepted one to run balanced.
 */
#include "equations/expression.h"

#include "equations/bytecode.h"
#include "equations/lexer.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace quav;
using quav::testing::Machine;

namespace {

// 1-D problem in t and x with state variables u, w, a sub variable s, an input k and a
// temporary q; boundary table "Left" and area table "Core" exist for the 2-D cases.
Document exprDocument(int parmx = 1, int parmy = 0, int parmt = 1)
{
    Document doc;
    doc.g.PARMT = parmt;
    doc.g.PARMX = parmx;
    doc.g.PARMY = parmy;
    // Each vnam list holds the names of one group in the order the comment above gives, and a
    // name's 1-based position is the number it compiles to, so w appears as v2 in the disassembly.
    doc.vnam[0] = {"u", "w"};
    doc.vnam[1] = {"s"};
    doc.vnam[2] = {"k"};
    doc.vnam[3] = {"q"};
    doc.nv[0] = 2;
    doc.nv[1] = 1;
    doc.nv[2] = 1;
    doc.ncv.inputs = 1;
    // INTEGRAL1 and INTEGRAL2 refer to a table by its 1-based position in these lists, so Left
    // compiles to 2 and Core to 1 in TwoDimensionalFieldBuiltins.
    doc.Integ1 = {{"Top", {1}}, {"Left", {2}}};
    doc.Integ2 = {{"Core", {1, 2, 3}}};
    return doc;
}

// err stays 0 when fortran accepts the source and otherwise holds the code the ErrorCodes cases
// check; newLocals receives the names fortran reports as new locals, in their first-use spelling.
struct Compiled {
    int err = 0;
    std::vector<std::string> newLocals;
};

// Compiles `source` (written as in a script line) onto group `group` of `doc`.
Compiled compileExpr(Document& doc, const std::string& source, int group = Equation)
{
    std::string text, code;
    getLine({source}, 0, text, code);
    Compiled c;
    // fortran appends to doc.equcode[group] and may grow doc.ncv.constants and doc.vt, so reusing
    // one document accumulates code and locals, as LocalsWarnOnFirstUseOnly relies on.
    fortran(doc, code, 0, group, c.err, c.newLocals);
    return c;
}

}  // namespace

TEST(Expression, ValuesFollowPrecedenceAndSigns)
{
    // Each expected value is traced by hand from the machine values set below. For example, "2 ^
    // 2.6" is 8 because ^ rounds its exponent to 3, while ** keeps 0.5 and gives the square root
    // of 2. "3 < 2 < 1" is (3 < 2) < 1, that is 0 < 1, giving 1, and "0.4 | 0.4" is min(1, 0.8).
    const struct {
        const char* source;
        double expected;
    } cases[] = {
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"8 - 3 - 2", 3},
        {"2 ** 3 ** 2", 64},  // left-associative
        {"2 ^ 3 ^ 2", 64},
        {"12 / 3 / 2", 2},
        // A prefix sign binds tighter than * and / and looser than ** and ^.
        {"2 * -3", -6},
        {"u / -w", -0.75},
        {"2 ^ -1", 0.5},
        {"2 ** -1", 0.5},
        {"-2 ** 2", -4},
        {"-2 ^ 2", -4},
        {"u - -w", 7},
        {"u--w", 7},
        {"-u * w", -12},
        {"- -u", 3},
        {"+u", 3},
        {"1 + -2 * 3", -5},
        {"2 ^ -1 ^ 2", 0.5},
        {"-(u + w)", -7},
        {"u < -1", 0},
        // Comparisons and logic, left-associative, below arithmetic.
        {"1 < 2 < 3", 1},
        {"3 < 2 < 1", 1},
        {"1 + 1 = 2", 1},
        {"u <> w", 1},
        {"u >< u", 0},
        {"u => 3", 1},
        {"u =< 2", 0},
        {"3 ~ 3.4", 1},
        {"3 ~ 3.6", 0},
        {"0.4 | 0.4", 0.8},
        {"1 | 1", 1},
        {"1 & 0 | 1", 1},
        {"u > 2 & w > 5", 0},
        {"2 ^ 2.6", 8},
        {"2 ** 0.5", std::sqrt(2.0)},
        // Numerals.
        {"2.5D-3", 2.5e-3},
        {"1.E1", 10},
        {".5", 0.5},
        {"7e+2", 700},
        {"1 2", 12},  // blanks do not count
        // Built-ins.
        {"MAX(u, w)", 4},
        {"min(u, w)", 3},
        {"ANINT(-2.5)", -3},
        {"AINT(-2.7)", -2},
        {"SIGN(3, -0.5)", -3},
        {"SIGN(3, 0)", 3},
        {"MOD(-7, 3)", -1},
        {"DIM(5, 3)", 2},
        {"DIM(3, 5)", 0},
        {"ATAN2(1, 0)", std::atan2(1.0, 0.0)},
        {"SQRT(ABS(-16)) + EXP(0) + LOG(1) + LOG10(100)", 7},
        {"SIN(ASIN(0.5)) + COS(0) + TAN(0) + ACOS(1) + ATAN(0)", 1.5},
        {"SINH(0) + COSH(0) + TANH(0) + ERF(0)", 1},
        {"MAX(MIN(u, w), -(u + w) * 2) ^ 2", 9},
        // Operands of every pushable class.
        {"u + w[x] + s + k + q + t + x", 3 + 20 + 5 + 6 + 7 + 0.25 + 0.5},
        {"u[t] * 10 + w[x,2]", 110 + 40},
    };
    for (const auto& c : cases) {
        // A fresh document per case keeps constants, locals and code from earlier cases out of the
        // run.
        Document doc = exprDocument();
        const Compiled r = compileExpr(doc, c.source);
        ASSERT_EQ(r.err, 0) << c.source;
        Machine m;
        // set takes an operand class and a 1-based element; the class numbers match className in
        // machine.cpp, so class 1 is v, 2 vt, 3 vx, 6 vx2, 11 s, 12 in and 13 tmp.
        m.set(1, 1, 3);    // u
        m.set(1, 2, 4);    // w
        m.set(2, 1, 11);   // u[t]
        m.set(3, 2, 20);   // w[x]
        m.set(6, 2, 40);   // w[x,2]
        m.set(11, 1, 5);   // s
        m.set(12, 1, 6);   // k
        m.set(13, 1, 7);   // q
        // t and x feed the Time and CoordX pushes, which carry operand 0 rather than an element.
        m.t = 0.25;
        m.x = 0.5;
        // The machine's fault text names the failing check and the byte position where it
        // occurred.
        ASSERT_TRUE(m.run(doc.equcode[Equation], doc.ncv.constants)) << c.source << ": " << m.fault;
        // Exactly one value must be left, since a well-formed expression pushes one more value
        // than it pops.
        ASSERT_EQ(m.stack.size(), 1u) << c.source;
        EXPECT_NEAR(m.stack[0], c.expected, 1e-12) << c.source;
    }
}

TEST(Expression, PostfixShape)
{
    // A prefix minus compiles as 0, then the operand, then a subtraction, so -a^2 becomes 0 loc1 2
    // ^ -. Undeclared names such as a and b become locals. A variable given to INTEGRAL, INTEGRAL0
    // or RESTART is pushed as its 1-based number, here w as 2.
    const struct {
        const char* source;
        const char* code;
    } cases[] = {
        {"2*-3", "2 0 3 - *"},
        {"-a^2", "0 loc1 2 ^ -"},
        {"a/-b", "loc1 0 loc2 - /"},
        {"x > 0.5", "x 0.5 >"},
        {"SIN(u) + s", "v1 SIN s1 +"},
        {"MAX(u, 2*w)", "v1 2 v2 * MAX"},
        {"u[x,0] + w[x,1]", "vx01 vx12 +"},
        {"k - q", "in1 tmp1 -"},
        {"INTEGRAL(w, 0, x)", "2 0 x INTEGRAL"},
        {"INTEGRAL0(u, -1, 1)", "1 0 1 - 1 INTEGRAL0"},
        {"RESTART(w, 5)", "2 5 RESTART"},
        {"SYSTEM(1) + ATTRIBUTE(2)", "1 SYSTEM 2 ATTRIBUTE +"},
    };
    for (const auto& c : cases) {
        Document doc = exprDocument();
        const Compiled r = compileExpr(doc, c.source);
        ASSERT_EQ(r.err, 0) << c.source;
        // disassemble renders constants by value, so in the expected text a pushed variable number
        // looks the same as a numeral.
        EXPECT_EQ(quav::testing::disassemble(doc.equcode[Equation], doc.ncv.constants), c.code)
            << c.source;
    }
}

TEST(Expression, TwoDimensionalFieldBuiltins)
{
    // Setting both parmx and parmy to 1 makes the problem two-dimensional, which the ErrorCodes
    // cases show INTEGRAL1, INTEGRAL2 and UPWINDX need.
    Document doc = exprDocument(1, 1);
    const Compiled r = compileExpr(doc, "INTEGRAL1(w, left) + INTEGRAL2(u, CORE) + UPWINDX(u, x, y)");
    ASSERT_EQ(r.err, 0);
    // Table names match case-insensitively: left is Integ1 entry 2 and CORE is Integ2 entry 1, and
    // each is pushed after the variable number.
    EXPECT_EQ(quav::testing::disassemble(doc.equcode[Equation], doc.ncv.constants),
              "2 2 INTEGRAL1 1 1 INTEGRAL2 + 1 x y UPWINDX +");
    Machine m;
    m.x = 3;
    m.y = 4;
    ASSERT_TRUE(m.run(doc.equcode[Equation], doc.ncv.constants)) << m.fault;
    // The machine computes none of these three built-ins; it records each call with its arguments
    // and pushes 0, so only the argument lists can be checked.
    ASSERT_EQ(m.fieldCalls.size(), 3u);
    // The third call, UPWINDX, receives u's number 1 and the coordinates 3 and 4 set above.
    EXPECT_EQ(m.fieldCalls[2].second, (std::vector<double>{1, 3, 4}));
}

TEST(Expression, ErrorCodes)
{
    // deep99 nests 99 parentheses and is accepted below, while deep100 is refused with code 3, so
    // 100 levels is the first depth refused.
    const std::string deep99 = std::string(99, '(') + "1" + std::string(99, ')');
    const std::string deep100 = std::string(100, '(') + "1" + std::string(100, ')');
    const struct {
        std::string source;
        int err;
        // The defaults give a one-dimensional problem in t compiled onto the Equation group; a
        // case overrides these fields in declaration order.
        int parmx = 1, parmy = 0, parmt = 1;
        int group = Equation;
    } cases[] = {
        {"SIN()", 1},
        {"2u", 1},       // blanks do not separate: "a b" would be the one name ab
        {"2 (1)", 1},
        {"u (1)", 1},
        {"2SIN(1)", 1},
        {"* u", 1},
        {"u + * w", 1},
        {", u", 1},
        {"s + 1", 2, 1, 0, 1, Assume},
        {deep100, 3},
        {"x)", 4},
        {"u, w", 4},
        {"SIN(x", 5},
        {"(u", 5},
        {"u +", 6},
        {"", 6},
        {"FOO(x)", 6},
        {"INTEGRAL(u, 0, 1)", 7, 1, 1},
        {"INTEGRAL0(u, 0, 1)", 7, 0, 0},
        {"UPWINDX(u, 1, 1)", 7, 1, 0},
        {"INTEGRAL1(u, Top)", 7, 1, 0},
        {"FILE(1)", 7, 1, 0, 1, Initial},
        {"FILE(1)", 7, 1, 0, 0, Equation},
        {"INTEGRAL(u[x], 0, 1)", 8},
        {"INTEGRAL(u[x], 0, 1)", 7, 1, 1},
        {"INTEGRAL(2, 0, 1)", 8},
        {"INTEGRAL(u 0, 1)", 8},
        {"INTEGRAL(u", 8},
        {"RESTART(s, 1)", 8},
        {"INTEGRAL1(u, 3)", 8, 1, 1},
        {"INTEGRAL1(u,", 8, 1, 1},
        {"INTEGRAL1(u, Core)", 9, 1, 1},
        {"INTEGRAL2(u, Top)", 10, 1, 1},
        {"u[x,0]", 11, 1, 1},
        {"u[y,1]", 11, 1, 1},
        {"a[1]", 12},
        {"u % 2", 12},
        // Argument lists must match the built-in; commas belong to calls only.
        {"(u, w)", 13},
        {"MAX(u)", 13},
        {"SIN(u, w)", 13},
        {"MAX(u, w, 1)", 13},
        {"ATAN2(1, (2, 3))", 13},
        {"INTEGRAL1(u, Top, 1)", 13, 1, 1},
        {"INTEGRAL(u, 0)", 13},
        // Numerals that do not convert.
        {"1.2.3", 14},
        {"1E+", 14},
        {"1D+x", 14},
        {"1E999", 14},
    };
    // Each case gets its own document built with its own flags. The code 7 cases pair a built-in
    // with a setting it is refused under: INTEGRAL with parmy 1, INTEGRAL0 with parmx 0, UPWINDX
    // and INTEGRAL1 with parmy 0, and FILE in Initial with parmt 1 or in Equation with parmt 0.
    // With parmy 1, INTEGRAL(u[x], 0, 1) reports 7 rather than 8, so that check comes first.
    for (const auto& c : cases) {
        Document doc = exprDocument(c.parmx, c.parmy, c.parmt);
        EXPECT_EQ(compileExpr(doc, c.source, c.group).err, c.err) << c.source;
    }
    Document doc = exprDocument();
    EXPECT_EQ(compileExpr(doc, deep99).err, 0);
    EXPECT_EQ(compileExpr(doc, "FILE(1)", Initial).err, 7);
    // steady has parmt 0, under which FILE is accepted in the Initial group, and the sub variable
    // s compiles in Initial although s in the Assume group gives code 2.
    Document steady = exprDocument(1, 0, 0);
    EXPECT_EQ(compileExpr(steady, "FILE(1)", Initial).err, 0);
    EXPECT_EQ(compileExpr(steady, "s * 2", Initial).err, 0);
}

TEST(Expression, NothingCompiledNeedsMoreThanTheMachineStack)
{
    // Each nested INTEGRAL keeps two values on the stack while its last argument runs.
    const auto nested = [](int levels, const std::string& lead) {
        // For 49 levels after the lead "1 + ", the deepest point holds 1 value from the lead, 2
        // per level (98) and the innermost 1: 100 values, which the test expects to equal
        // kStackSize.
        std::string s = lead;
        for (int i = 0; i < levels; ++i) s += "INTEGRAL(u, 0, ";
        return s + "1" + std::string(std::size_t(levels), ')');
    };
    {
        Document doc = exprDocument();
        ASSERT_EQ(compileExpr(doc, nested(49, "1 + ")).err, 0);
        Machine m;
        ASSERT_TRUE(m.run(doc.equcode[Equation], doc.ncv.constants)) << m.fault;
        EXPECT_EQ(m.maxDepth, quav::bytecode::kStackSize);
        EXPECT_EQ(m.stack.size(), 1u);
    }
    Document doc = exprDocument();
    // Fifty levels with no lead would need 101 values, and the compiler refuses the source with
    // code 13.
    EXPECT_EQ(compileExpr(doc, nested(50, "")).err, 13);
}

TEST(Expression, ConstantsAreNeverShared)
{
    Document doc = exprDocument();
    // The existing constant keeps index 1, and new constants are appended after it.
    doc.ncv.constants = {9.0};
    ASSERT_EQ(compileExpr(doc, "1.5 + 1.5 * -u").err, 0);
    // Each 1.5 gets its own entry, and the prefix minus adds the 0, so they take indices 2, 3 and
    // 4.
    EXPECT_EQ(doc.ncv.constants, (std::vector<double>{9.0, 1.5, 1.5, 0.0}));
    EXPECT_EQ(quav::testing::disassemble(doc.equcode[Equation], doc.ncv.constants),
              "1.5 1.5 0 v1 - * +");
}

TEST(Expression, LocalsWarnOnFirstUseOnly)
{
    Document doc = exprDocument();
    // Local names compare case-insensitively within a group: ALPHA reuses alpha, and the first
    // spelling, Beta, is the one kept and reported.
    Compiled r = compileExpr(doc, "alpha + Beta * ALPHA", Initial);
    ASSERT_EQ(r.err, 0);
    EXPECT_EQ(r.newLocals, (std::vector<std::string>{"alpha", "Beta"}));
    r = compileExpr(doc, "beta", Initial);
    EXPECT_TRUE(r.newLocals.empty());
    r = compileExpr(doc, "beta", Equation);  // another group: a local of its own
    EXPECT_EQ(r.newLocals, std::vector<std::string>{"beta"});
    // vt holds one entry per distinct local across both groups, with kind set to the group that
    // made it; loc numbers count through vt, so Equation's beta is loc3.
    ASSERT_EQ(doc.vt.size(), 3u);
    EXPECT_EQ(doc.vt[0].name, "alpha");
    EXPECT_EQ(doc.vt[1].kind, Initial);
    EXPECT_EQ(doc.vt[2].kind, Equation);
    EXPECT_EQ(quav::testing::disassemble(doc.equcode[Initial], doc.ncv.constants),
              "loc1 loc2 loc1 * + loc2");
    EXPECT_EQ(quav::testing::disassemble(doc.equcode[Equation], doc.ncv.constants), "loc3");

    int index = 0;
    // getvar finds Equation's beta under an upper-case spelling and sets index to its position, 3.
    EXPECT_FALSE(getvar(doc, "BETA", Equation, index));
    EXPECT_EQ(index, 3);
}

TEST(Expression, PutaddInsertsOperands)
{
    Document doc;
    // putadd inserts the encoded operand at the byte position given and returns the number of
    // bytes the encoding took.
    doc.equcode[Initial] = {103, 14, -2};
    // 12345 takes three bytes inserted at index 1, which moves 14 and -2 to indices 4 and 5; 0
    // then takes one byte added at index 6, the end.
    EXPECT_EQ(putadd(doc, 12345, Initial, 1), 3);
    EXPECT_EQ(putadd(doc, 0, Initial, 6), 1);
    EXPECT_EQ(doc.equcode[Initial], (std::vector<int8_t>{103, 46, 24, -2, 14, -2, -1}));
}

namespace {

// Appends the words of a random well-formed expression of at most `depth` levels.
void randomExpression(std::mt19937& random, int depth, std::vector<std::string>& words)
{
    // a is undeclared, so it compiles as a local; the other operands are declared names, a
    // coordinate and numerals.
    static const char* const operands[] = {"u", "w", "x", "a", "1", "2.5"};
    static const char* const operators[] = {"+", "-", "*", "/", "**", "^", ">", "<>", "&", "|"};
    // At depth 0 only an operand is drawn, which ends the recursion. Otherwise forms 1 and 2 both
    // give a binary operation, so binary operations are drawn twice as often as each other form.
    const int form = depth <= 0 ? 0 : int(random() % 8);
    switch (form) {
    // Every form appends at least one word, which the caller needs before taking a position modulo
    // the word count.
    case 0: words.push_back(operands[random() % 6]); break;
    case 1:
    case 2:
        randomExpression(random, depth - 1, words);
        words.push_back(operators[random() % 10]);
        randomExpression(random, depth - 1, words);
        break;
    case 3:
        words.push_back(random() % 2 ? "-" : "+");
        randomExpression(random, depth - 1, words);
        break;
    case 4:
        words.push_back("(");
        randomExpression(random, depth - 1, words);
        words.push_back(")");
        break;
    case 5:
        words.push_back(random() % 2 ? "MAX(" : "ATAN2(");
        randomExpression(random, depth - 1, words);
        words.push_back(",");
        randomExpression(random, depth - 1, words);
        words.push_back(")");
        break;
    case 6:
        // The first INTEGRAL argument is always the declared variable u, since ErrorCodes shows a
        // number there is refused with code 8.
        words.push_back("INTEGRAL(u,");
        randomExpression(random, depth - 1, words);
        words.push_back(",");
        randomExpression(random, depth - 1, words);
        words.push_back(")");
        break;
    default:
        words.push_back(random() % 2 ? "SIN(" : "RESTART(w,");
        randomExpression(random, depth - 1, words);
        words.push_back(")");
        break;
    }
}

}  // namespace

TEST(Expression, EveryAcceptedExpressionRunsBalanced)
{
    // Random expressions, a third of them damaged by one inserted or deleted word:
    // whatever the compiler accepts must run on the machine without underflow or
    // overflow and leave exactly one value.
    const std::vector<std::string> vocabulary{"u", "1", "-", "*", "(", ")", ",", "MAX(", "SIN("};
    // The fixed seed makes the 3000 expressions the same on every run, so a failing source printed
    // by an assertion can be reproduced.
    std::mt19937 random(12345);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::string> words;
        randomExpression(random, int(random() % 9), words);
        // About one expression in three is damaged, either by deleting a word or by inserting one
        // from vocabulary at a random position.
        if (random() % 3 == 0) {
            const std::size_t at = random() % words.size();
            if (random() % 2) words.erase(words.begin() + std::ptrdiff_t(at));
            else words.insert(words.begin() + std::ptrdiff_t(at), vocabulary[random() % vocabulary.size()]);
        }
        std::string source;
        // Words are joined with blanks, which getLine drops, so tokens such as MAX( need no
        // special spacing.
        for (const std::string& w : words) source += w + " ";
        Document doc = exprDocument();
        if (compileExpr(doc, source).err != 0) {
            ++refused;
            continue;
        }
        ++accepted;
        Machine m;
        // Whatever compiles must run without a machine fault, leave one value and stay within
        // kStackSize at its deepest.
        ASSERT_TRUE(m.run(doc.equcode[Equation], doc.ncv.constants)) << source << ": " << m.fault;
        ASSERT_EQ(m.stack.size(), 1u) << source;
        ASSERT_LE(m.maxDepth, quav::bytecode::kStackSize) << source;
    }
    // These lower bounds keep the test from passing when the compiler accepts almost nothing or
    // refuses almost nothing.
    EXPECT_GT(accepted, 1500);
    EXPECT_GT(refused, 300);
}
