// A GroupRunner must do exactly what calequ does: random programs over every operand
// class, operator and built-in, with conditional blocks, loops, traces, warnings and
// evaluation errors, run both ways from the same state (twice, so that kept elementary
// function values are used), must leave the same bits in every array, the same counts,
// the same restart shift and the same log.
#include "machine.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quav::solver::testing {
namespace {

// The constant table every program draws from: ordinary values, zeros of both signs,
// halves that sit on the rounding of selectors, and values that make built-ins fail.
const std::vector<double> kConstants{0.0,  -0.0,   1.0,   -1.0, 0.5,  -0.5,  2.5,   3.0,  1.0,   2.0,
                                     4.0,  6.0,    -7.25, 1e-12, 1e300, -1e300, 0.75, 1.5,  -2.5, 0.999999,
                                     2.0,  1.0,    100.0, -3.5, 7.0,  1e-300, 4.5,  -0.25, 42.0, 3.25};

class ProgramWriter {
public:
    explicit ProgramWriter(unsigned seed) : rng_(seed) {}

    CodeBuilder program()
    {
        CodeBuilder c;
        const int statements = pick(1, 8);
        for (int k = 0; k < statements; ++k) statement(c, 0);
        return c;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // An expression leaving one value; depth bounds the stack.
    void expression(CodeBuilder& c, int depth)
    {
        const int kind = depth > 4 ? 0 : pick(0, 9);
        if (kind <= 3) {
            static const int classes[] = {bc::State,  bc::StateT, bc::StateX,  bc::StateX0,   bc::StateX1, bc::StateX2,
                                          bc::StateY, bc::StateY0, bc::StateY1, bc::StateY2,  bc::Sub,     bc::Input,
                                          bc::Temporary, bc::Time, bc::CoordX, bc::CoordY,    bc::Local,   bc::StateXY};
            if (pick(0, 2) == 0) {
                c.push(bc::Constant, pick(1, int(kConstants.size())));
                return;
            }
            const int cls = classes[pick(0, int(std::size(classes)) - 1)];
            const bool scalar = cls == bc::Time || cls == bc::CoordX || cls == bc::CoordY;
            c.push(cls, scalar ? 0 : cls == bc::Local ? pick(1, 2) : 1);
            return;
        }
        if (kind <= 6) {
            expression(c, depth + 1);
            expression(c, depth + 1);
            c.op(pick(bc::Add, bc::NotEqual));
            return;
        }
        const bc::BuiltinInfo& f = bc::kBuiltins[size_t(pick(0, int(bc::kBuiltins.size()) - 1))];
        for (int a = 0; a < f.args; ++a) {
            // The variable and table numbers of the field built-ins are mostly in range.
            if (a == 0 && f.args > 1 && pick(0, 3) > 0) c.push(bc::Constant, 3);  // 1.0
            else expression(c, depth + 1);
        }
        c.call(f.number);
    }

    // Local 2 counts the loops, so a statement inside one never stores into it, and loops
    // never nest.
    void statement(CodeBuilder& c, int depth, bool inLoop = false)
    {
        const int kind = depth > 1 ? pick(0, 5) : pick(0, inLoop ? 7 : 8);
        if (kind <= 4) {
            expression(c, 0);
            static const int targets[] = {bc::State, bc::Sub, bc::Input, bc::Temporary, bc::Local, bc::Residual};
            const int target = targets[pick(0, 5)];
            c.store(target, target == bc::Local && !inLoop ? pick(1, 2) : 1);
        } else if (kind == 5) {
            expression(c, 0);
            const int special = pick(0, 2);
            if (special == 0) c.op(bc::Print);
            else if (special == 1) c.op(bc::Shift);
            else c.store(bc::Constant, 1);  // not storable: a warning
        } else if (kind <= 7) {
            // %IF: a condition, then a block skipped when it rounds to 0.
            expression(c, 0);
            CodeBuilder block;
            const int n = pick(1, 3);
            for (int k = 0; k < n; ++k) statement(block, depth + 1, inLoop);
            c.jump(bc::JumpIfFalse, block.size());
            c.bytes.insert(c.bytes.end(), block.bytes.begin(), block.bytes.end());
        } else {
            // A loop that runs a block three times on local 2: l2 = 0; body; l2 = l2 + 1;
            // back while l2 < 3.
            c.push(bc::Constant, 1).store(bc::Local, 2);
            const int loop = c.size();
            statement(c, depth + 1, true);
            c.push(bc::Local, 2).push(bc::Constant, 3).op(bc::Add).store(bc::Local, 2);
            c.push(bc::Local, 2).push(bc::Constant, 8).op(bc::GreaterEq);
            // JumpBackIfFalse with a one-byte operand: the distance counts its own two bytes.
            const int distance = c.size() + 2 - loop;
            if (distance < 100) c.jump(bc::JumpBackIfFalse, distance);
            else c.op(bc::Print);  // too long for one byte: just pop the condition
        }
    }

    std::mt19937 rng_;
};

std::uint64_t bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void expectSameBits(const std::vector<double>& a, const std::vector<double>& b, const char* what, unsigned seed)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(bits(a[k]), bits(b[k])) << what << " " << k << " seed " << seed;
}

TEST(GroupRunner, DoesWhatCalequDoesOnRandomPrograms)
{
    int ran = 0;
    for (unsigned seed = 1; seed <= 600; ++seed) {
        const CodeBuilder code = ProgramWriter(seed).program();
        Machine plain("plain"), bound("bound");
        bound.bound = true;
        for (Machine* m : {&plain, &bound}) {
            m->cons = kConstants;
            m->prm = {2.5, -1.0};
            m->st.restart.shift = -5;
        }
        const bool built = plain.run(code);
        ASSERT_EQ(bound.run(code), built) << seed;
        if (!built) continue;  // a program the verifier refuses (stack too deep) runs neither way
        ++ran;
        // Again, from the state the first run left: the bound group now meets arguments
        // whose elementary function values it has kept.
        plain.run(code);
        bound.run(code);
        expectSameBits(plain.u, bound.u, "u", seed);
        expectSameBits(plain.sub, bound.sub, "sub", seed);
        expectSameBits(plain.inp, bound.inp, "inp", seed);
        expectSameBits(plain.tmp, bound.tmp, "tmp", seed);
        expectSameBits(plain.loc, bound.loc, "loc", seed);
        expectSameBits(plain.res, bound.res, "res", seed);
        EXPECT_EQ(plain.warnings, bound.warnings) << seed;
        EXPECT_EQ(plain.st.evalErrors, bound.st.evalErrors) << seed;
        EXPECT_EQ(plain.st.restart.shift, bound.st.restart.shift) << seed;
        EXPECT_EQ(plain.logText(), bound.logText()) << seed;
    }
    EXPECT_GT(ran, 500);
}

}  // namespace
}  // namespace quav::solver::testing

namespace quav::solver::testing {
namespace {

// Programs made of the runs that binding fuses into one op (and of the ones it must leave
// alone), each run at every node of the field and at two that are not valid (where a
// fused ATTRIBUTE gives way to the general call and its evaluation error), unrecorded and
// recorded, must do what calequ does bit for bit: arrays, counts, log lines with their
// pointers, and the reads and stores a recorded evaluation lists.
using Body = std::function<void(CodeBuilder&)>;

struct FusionCase {
    const char* name;
    std::vector<double> constants;
    Body body;
    bool fuses;  // false: no op may be fused
};

// %IF: `condition` then `block`, skipped when the condition rounds to 0.
void ifBlock(CodeBuilder& c, const Body& condition, const Body& block)
{
    condition(c);
    CodeBuilder b;
    block(b);
    c.jump(bc::JumpIfFalse, b.size());
    c.bytes.insert(c.bytes.end(), b.bytes.begin(), b.bytes.end());
}

// Each operator fused with its operands (two pushes; a push and the value on the stack;
// a constant) and with its store (a class element; a residual), every result kept in an
// element of its own.
FusionCase arithmetic(const char* name, int o)
{
    return {name, {2.5, -0.75}, [o](CodeBuilder& c) {
                c.push(bc::StateT, 1).push(bc::StateX, 1).op(o).store(bc::Residual, 1);
                c.push(bc::Constant, 1).push(bc::StateY, 1).op(o).store(bc::Local, 1);
                c.push(bc::Local, 1).push(bc::Constant, 2).op(o).store(bc::Temporary, 1);
                c.push(bc::Constant, 1).push(bc::Constant, 2).op(o).store(bc::Input, 1);
                c.push(bc::Time).push(bc::CoordX).op(o).store(bc::Local, 2);
                c.push(bc::CoordY).push(bc::Temporary, 1).push(bc::Input, 1).op(bc::Add).op(o).store(bc::Sub, 1);
                c.push(bc::StateXY, 1).push(bc::StateY, 1).push(bc::Local, 2).op(o).op(o).store(bc::State, 1);
            }, true};
}

// Divisions by a zero (constant 1, of either sign) in every fused form: each is an
// evaluation error at its own pointer.
FusionCase divisionByZero(const char* name, double zero)
{
    return {name, {zero, 3.0}, [](CodeBuilder& c) {
                c.push(bc::Constant, 1).store(bc::Local, 1);
                c.push(bc::State, 1).push(bc::Local, 1).op(bc::Divide).store(bc::Residual, 1);
                c.push(bc::Time).push(bc::Local, 1).op(bc::Divide).store(bc::Temporary, 1);
                c.push(bc::State, 1).push(bc::Constant, 1).op(bc::Divide).store(bc::Input, 1);
                c.push(bc::Time).push(bc::Constant, 1).op(bc::Divide).store(bc::Local, 2);
                c.push(bc::CoordX).push(bc::Constant, 1).op(bc::Divide).store(bc::Residual, 1);
                c.push(bc::Local, 2).push(bc::Constant, 2).op(bc::Divide).store(bc::Sub, 1);
            }, true};
}

// Every comparison fused with its jump: against a pushed element, against a constant,
// and as ATTRIBUTE(j) against a constant, over NaNs, signed zeros, ties and halves. Each
// block that runs adds its own power of two to temporary 1.
FusionCase comparison(const char* name, int o)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, double>> pairs{{nan, 1.0}, {1.0, nan}, {1.0, 1.0}, {2.0, 1.0},
                                                       {1.0, 2.0}, {0.4, 0.6}, {0.6, 1.4}, {-0.0, 0.0}};
    const std::vector<std::pair<double, double>> attributes{{1, 0}, {1, 3}, {1, 4}, {1, nan}, {2, 1},
                                                            {2.4, 2}, {3, 0}, {4, -0.0}, {0.6, 3}};
    std::vector<double> k;
    for (const auto& [a, b] : pairs) k.insert(k.end(), {a, b});
    for (const auto& [j, b] : attributes) k.insert(k.end(), {j, b});
    const int bits = int(k.size());
    for (int i = 0; i < bits; ++i) k.push_back(std::ldexp(1.0, i));
    const int npairs = int(pairs.size()), nattributes = int(attributes.size());
    return {name, k, [o, npairs, nattributes, bits](CodeBuilder& c) {
                int bit = 0;
                const auto add = [&bit, bits](CodeBuilder& b) {
                    b.push(bc::Temporary, 1).push(bc::Constant, bits + ++bit).op(bc::Add).store(bc::Temporary, 1);
                };
                for (int i = 0; i < npairs; ++i) {
                    c.push(bc::Constant, 2 * i + 1).store(bc::Local, 1);
                    c.push(bc::Constant, 2 * i + 2).store(bc::Local, 2);
                    ifBlock(c, [o](CodeBuilder& b) { b.push(bc::Local, 1).push(bc::Local, 2).op(o); }, add);
                    ifBlock(c, [o, i](CodeBuilder& b) { b.push(bc::Local, 1).push(bc::Constant, 2 * i + 2).op(o); },
                            add);
                }
                for (int i = npairs; i < npairs + nattributes; ++i)
                    ifBlock(c, [o, i](CodeBuilder& b) {
                        b.push(bc::Constant, 2 * i + 1).call(bc::ATTRIBUTE).push(bc::Constant, 2 * i + 2).op(o);
                    }, add);
            }, true};
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The jump of `c1; c2; JumpIfFalse` lands on the JumpIfFalse of `c1; c3 > ...;
// JumpIfFalse`: taken when c2 rounds to 0.
void jumpIntoComparisonRun(CodeBuilder& c)
{
    c.push(bc::Constant, 1).push(bc::Constant, 2).jump(bc::JumpIfFalse, 3);
    c.push(bc::Constant, 3).op(bc::Greater).jump(bc::JumpIfFalse, 5);
    c.push(bc::Constant, 4).store(bc::Residual, 1);
}

const std::vector<FusionCase> kFusionCases{
    arithmetic("Add", bc::Add),
    arithmetic("Subtract", bc::Subtract),
    arithmetic("Multiply", bc::Multiply),
    arithmetic("Divide", bc::Divide),
    divisionByZero("DivideByZero", 0.0),
    divisionByZero("DivideByNegativeZero", -0.0),
    comparison("Greater", bc::Greater),
    comparison("GreaterEq", bc::GreaterEq),
    comparison("Equal", bc::Equal),
    comparison("LessEq", bc::LessEq),
    comparison("Less", bc::Less),
    comparison("RoundEqual", bc::RoundEqual),
    comparison("NotEqual", bc::NotEqual),
    // ATTRIBUTE of constants in and out of 1 .. 4 (5 and 6 are distances, the rest 0):
    // t = 3 t + ATTRIBUTE(j) for each.
    {"AttributeConstants", {3.0, 1.0, 2.0, 3.0, 4.0, 0.0, 5.0, 6.0, 7.0, 2.5, 0.49, kNaN, -1.0, 4.4999},
     [](CodeBuilder& c) {
         for (int j = 2; j <= 14; ++j) {
             c.push(bc::Temporary, 1).push(bc::Constant, 1).op(bc::Multiply);
             c.push(bc::Constant, j).call(bc::ATTRIBUTE).op(bc::Add).store(bc::Temporary, 1);
         }
     }, true},
    // A real power of a negative base and an integer power between fused ops.
    {"PowersBetweenFusedOps", {-8.0, 1.0 / 3.0, 2.6},
     [](CodeBuilder& c) {
         c.push(bc::State, 1).push(bc::Constant, 1).push(bc::Constant, 2).op(bc::Power).op(bc::Add);
         c.store(bc::Residual, 1);
         c.push(bc::Constant, 1).push(bc::Constant, 3).op(bc::IntPower).push(bc::Local, 1).op(bc::Subtract);
         c.store(bc::Local, 2);
     }, true},
    // A store read back at once, and copies.
    {"StoreReadBackAndCopies", {1.25},
     [](CodeBuilder& c) {
         c.push(bc::State, 1).push(bc::Constant, 1).op(bc::Multiply).store(bc::Local, 1);
         c.push(bc::Local, 1).push(bc::Local, 1).op(bc::Multiply).store(bc::Temporary, 1);
         c.push(bc::StateXY, 1).store(bc::Local, 2);
         c.push(bc::Local, 2).store(bc::Residual, 1);
     }, true},
    // A jump that lands on the JumpIfFalse of `v; 5 > ...; JumpIfFalse`: the constant, the
    // comparison and the jump must stay apart (both paths reach it with one value).
    {"JumpIntoComparisonRunTaken", {1.0, 0.0, 5.0, 42.0}, jumpIntoComparisonRun, false},
    {"JumpIntoComparisonRunNotTaken", {1.0, 1.0, 5.0, 42.0}, jumpIntoComparisonRun, false},
};

void PrintTo(const FusionCase& c, std::ostream* os) { *os << c.name; }

class FusedRuns : public ::testing::TestWithParam<FusionCase> {};

std::vector<std::uint64_t> listed(std::span<const EvalRecorder::Value> values)
{
    std::vector<std::uint64_t> out;
    for (const EvalRecorder::Value& v : values) out.insert(out.end(), {v.what, std::uint64_t(v.index), bits(v.value)});
    return out;
}

TEST_P(FusedRuns, DoWhatCalequDoes)
{
    const FusionCase& fc = GetParam();
    CodeBuilder code;
    fc.body(code);
    for (const int node : {-1, 0, 1, 2, 3}) {
        Machine plain("plain"), fused("fused");
        fused.bound = true;
        for (Machine* m : {&plain, &fused}) {
            m->cons = fc.constants;
            m->node = node;
            ASSERT_TRUE(m->run(code)) << m->why;
        }
        const std::string at = std::string(fc.name) + " at node " + std::to_string(node);
        if (fc.fuses) EXPECT_LT(fused.dispatches, fused.instructions + 1) << at;
        else EXPECT_EQ(fused.dispatches, fused.instructions + 1) << at;
        expectSameBits(plain.u, fused.u, "u", unsigned(node));
        expectSameBits(plain.sub, fused.sub, "sub", unsigned(node));
        expectSameBits(plain.inp, fused.inp, "inp", unsigned(node));
        expectSameBits(plain.tmp, fused.tmp, "tmp", unsigned(node));
        expectSameBits(plain.loc, fused.loc, "loc", unsigned(node));
        expectSameBits(plain.res, fused.res, "res", unsigned(node));
        EXPECT_EQ(plain.warnings, fused.warnings) << at;
        EXPECT_EQ(plain.st.evalErrors, fused.st.evalErrors) << at;
        EXPECT_EQ(plain.logText(), fused.logText()) << at;

        // Recorded, the fused runner lists what calequ lists.
        Machine plainRecorded("plainRecorded"), fusedRecorded("fusedRecorded");
        fusedRecorded.bound = true;
        EvalRecorder plainLog(plainRecorded.limits()), fusedLog(fusedRecorded.limits());
        for (auto [m, r] : {std::pair{&plainRecorded, &plainLog}, std::pair{&fusedRecorded, &fusedLog}}) {
            m->cons = fc.constants;
            m->node = node;
            m->st.recorder = r;
            r->begin();
            ASSERT_TRUE(m->run(code)) << m->why;
            r->finish(m->pt);
        }
        EXPECT_EQ(listed(plainLog.reads()), listed(fusedLog.reads())) << at;
        EXPECT_EQ(listed(plainLog.writes()), listed(fusedLog.writes())) << at;
        EXPECT_EQ(plainLog.replayable(), fusedLog.replayable()) << at;
        EXPECT_EQ(plainLog.readsField(), fusedLog.readsField()) << at;
        expectSameBits(plainRecorded.res, fusedRecorded.res, "recorded res", unsigned(node));
        expectSameBits(plainRecorded.tmp, fusedRecorded.tmp, "recorded tmp", unsigned(node));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FusedRuns, ::testing::ValuesIn(kFusionCases),
                         [](const ::testing::TestParamInfo<FusionCase>& row) { return row.param.name; });

}  // namespace
}  // namespace quav::solver::testing
