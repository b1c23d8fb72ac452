// A GroupRunner must do exactly what calequ does: random programs over every operand
// class, operator and built-in, with conditional blocks, loops, traces, warnings and
// evaluation errors, run both ways from the same state (twice, so that kept elementary
// function values are used), must leave the same bits in every array, the same counts,
// the same restart shift and the same log.
#include "machine.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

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
        Machine plain, bound;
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
