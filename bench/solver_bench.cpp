// The equation interpreter per evaluation point, and decoding the code once per run.
#include "equations/bytecode.h"
#include "solver/code.h"
#include "solver/interpreter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace quav::solver;
namespace bc = quav::bytecode;

struct Bytes {
    std::vector<std::int8_t> b;
    // Appends n as the digits bc::encodeOperand returns, taking exactly as many bytes as it
    // reports, so an operand's length in the byte string depends on its value.
    void operand(int n)
    {
        std::int8_t digits[8] = {};
        const int count = bc::encodeOperand(n, digits);
        for (int k = 0; k < count; ++k) b.push_back(digits[k]);
    }
    // Each builder method appends one instruction and returns the builder, so instructions chain
    // in postfix order: operands first, then the operator that consumes them.
    Bytes& push(int cls, int n)
    {
        b.push_back(std::int8_t(cls));
        operand(n);
        return *this;
    }
    Bytes& op(int code)
    {
        b.push_back(std::int8_t(code));
        return *this;
    }
    Bytes& call(int f)
    {
        b.push_back(std::int8_t(bc::Call));
        operand(f);
        return *this;
    }
    // A store takes three parts: the Store code, the destination class, then the index as an
    // operand.
    Bytes& store(int cls, int n)
    {
        b.push_back(std::int8_t(bc::Store));
        b.push_back(std::int8_t(cls));
        operand(n);
        return *this;
    }
};

// %EQU u[t] - D*(u[x,2] + u[y,2]) - a*u*(1 - u) + b*v: 20 instructions.
Bytes reactionDiffusion()
{
    // Postfix form of the equation above; with cons read 1-based as Point lays it out, D = 0.01, a
    // = 2, constant 3 is the 1 in (1 - u), and b = 0.5.
    Bytes c;
    c.push(bc::StateT, 1).push(bc::Constant, 1).push(bc::StateX2, 1).push(bc::StateY2, 1).op(bc::Add);
    c.op(bc::Multiply).op(bc::Subtract).push(bc::Constant, 2).push(bc::State, 1).op(bc::Multiply);
    c.push(bc::Constant, 3).push(bc::State, 1).op(bc::Subtract).op(bc::Multiply).op(bc::Subtract);
    c.push(bc::Constant, 4).push(bc::State, 2).op(bc::Multiply).op(bc::Add).store(bc::Residual, 1);
    return c;
}

// Twenty instructions with built-ins and a branch:
// %IF u > 0: r = EXP(-u) * SIN(x) %ELSE r = SQRT(u*u + 1) %ENDIF.
Bytes withBuiltins()
{
    Bytes c;
    // Constant 5 is 0.0, so the test is u > 0.
    c.push(bc::State, 1).push(bc::Constant, 5).op(bc::Greater);
    Bytes t;
    t.push(bc::State, 1).op(bc::Subtract).call(bc::EXP).push(bc::CoordX, 0).call(bc::SIN).op(bc::Multiply);
    t.store(bc::Residual, 1);
    Bytes e;
    e.push(bc::State, 1).push(bc::State, 1).op(bc::Multiply).push(bc::Constant, 3).op(bc::Add).call(bc::SQRT);
    e.store(bc::Residual, 1);
    // The true branch negates u as 0 - u: push 0 first.
    Bytes tt;
    tt.push(bc::Constant, 5);
    tt.b.insert(tt.b.end(), t.b.begin(), t.b.end());
    // The false jump's distance is the true branch's byte length plus 2, for the Jump that closes
    // the true branch; that Jump then skips the else branch by its byte length.
    c.b.push_back(std::int8_t(bc::JumpIfFalse));
    c.operand(int(tt.b.size()) + 2);
    c.b.insert(c.b.end(), tt.b.begin(), tt.b.end());
    c.b.push_back(std::int8_t(bc::Jump));
    c.operand(int(e.b.size()));
    c.b.insert(c.b.end(), e.b.begin(), e.b.end());
    return c;
}

// The residual group of examples/diffusion2d.QVS as its compiler writes it:
//   r = u[t] - (u[x,2] + u[y,2])
//   %if: attribute(1) >= 1000 / r = u - 1 / %elseif: attribute(1) = 1
//     r = attribute(3)*u[x] + attribute(4)*u[y] / %endif / %equ: r
// Constants 6 .. 9 are 1, 1000, 3 and 4; local 1 is r. An interior point (attribute 0)
// runs 19 instructions.
Bytes diffusionResidual()
{
    // The raw residual goes into local 1 first; the branches below overwrite it only at inlet or
    // wall points.
    Bytes c;
    c.push(bc::StateT, 1).push(bc::StateX2, 1).push(bc::StateY2, 1).op(bc::Add).op(bc::Subtract);
    c.store(bc::Local, 1);
    Bytes inlet;
    inlet.push(bc::State, 1).push(bc::Constant, 6).op(bc::Subtract).store(bc::Local, 1);
    Bytes wall;
    wall.push(bc::Constant, 8).call(bc::ATTRIBUTE).push(bc::StateX, 1).op(bc::Multiply);
    wall.push(bc::Constant, 9).call(bc::ATTRIBUTE).push(bc::StateY, 1).op(bc::Multiply).op(bc::Add);
    wall.store(bc::Local, 1);
    Bytes elseif;
    elseif.push(bc::Constant, 6).call(bc::ATTRIBUTE).push(bc::Constant, 6).op(bc::Equal);
    elseif.b.push_back(std::int8_t(bc::JumpIfFalse));
    elseif.operand(int(wall.b.size()));
    elseif.b.insert(elseif.b.end(), wall.b.begin(), wall.b.end());
    // Order matters here: inlet's Jump has to be appended before the JumpIfFalse below measures
    // inlet, and elseif has to be complete before this operand is taken, since each distance is
    // the byte length of what it skips.
    inlet.b.push_back(std::int8_t(bc::Jump));
    inlet.operand(int(elseif.b.size()));
    // At an interior point the attribute is 0, so 0 >= 1000 fails, then 0 == 1 fails, and only the
    // raw residual reaches Residual 1.
    c.push(bc::Constant, 6).call(bc::ATTRIBUTE).push(bc::Constant, 7).op(bc::GreaterEq);
    c.b.push_back(std::int8_t(bc::JumpIfFalse));
    c.operand(int(inlet.b.size()));
    c.b.insert(c.b.end(), inlet.b.begin(), inlet.b.end());
    c.b.insert(c.b.end(), elseif.b.begin(), elseif.b.end());
    c.push(bc::Local, 1).store(bc::Residual, 1);
    return c;
}

// Storage for one evaluation point. pt's pointers address these vectors, so a Point must stay
// where it was built: a copy's pt would still point into the original's vectors.
struct Point {
    std::vector<double> u{0.3, 0.7}, d{0.1, 0.2}, sub{0.0}, inp{0.0}, tmp{0.0}, loc{0.0};
    std::vector<double> cons{0.01, 2.0, 1.0, 0.5, 0.0, 1.0, 1000.0, 3.0, 4.0}, res{0.0, 0.0};
    std::vector<double> x{0.0, 0.5, 1.0}, y{0.0, 0.0, 0.0}, values{0.3, 0.7, 0.3, 0.7, 0.3, 0.7};
    std::vector<int> attributes{0, 0, 0}, neighbours{2, 1, 3};
    EvalPoint pt;
    EvalField field;
    EvalState st;

    Point()
    {
        pt.u = u.data();
        // All six derivative pointers share d, so every derivative of variable 1 reads 0.1 and
        // every derivative of variable 2 reads 0.2.
        pt.ux = pt.uy = pt.ut = pt.uxx = pt.uyy = pt.uxy = d.data();
        pt.sub = sub.data();
        pt.inp = inp.data();
        pt.tmp = tmp.data();
        pt.cons = cons.data();
        pt.loc = loc.data();
        pt.res = res.data();
        pt.xp = 0.5;
        pt.neighbours = neighbours;
        pt.node = 1;
        // values holds 2 variables at each of 3 nodes, 0.3 and 0.7 per node like u; x puts node 1
        // at 0.5, the same as xp.
        field.nvar = 2;
        field.nnodes = 3;
        field.values = values;
        field.x = x;
        field.y = y;
        field.attributes = attributes;
    }
    // The fifth limit follows cons.size(), 9 here, so adding a constant to cons raises it too.
    CodeLimits limits() const { return CodeLimits{2, 1, 1, 1, int(cons.size()), 1}; }
};

// With every offset but the last at 0 and the last at n, the whole byte string builds as one
// group, which the callers read back as kGroupEquation.
CompiledCode compile(const Bytes& c, const CodeLimits& limits)
{
    const int n = int(c.b.size());
    return *CompiledCode::build(c.b, {0, 0, 0, 0, 0, n}, limits);
}

void runGroup(benchmark::State& state, const Bytes& bytes)
{
    Point p;
    const CompiledCode code = compile(bytes, p.limits());
    // Counted once from the decoded group, so the items-per-second figure set below is
    // instructions per second.
    const auto instructions = double(code.group(kGroupEquation).size());
    for (auto _ : state) {
        calequ(code, kGroupEquation, p.pt, p.field, p.st);
        // DoNotOptimize and ClobberMemory keep the residual write from being dropped or hoisted
        // out of the loop.
        benchmark::DoNotOptimize(p.res[0]);
        benchmark::ClobberMemory();
    }
    state.counters["instructions"] = instructions;
    state.SetItemsProcessed(state.iterations() * std::int64_t(instructions));
}

void BM_CalequTwentyArithmetic(benchmark::State& state) { runGroup(state, reactionDiffusion()); }
BENCHMARK(BM_CalequTwentyArithmetic);

void BM_CalequTwentyWithBuiltins(benchmark::State& state) { runGroup(state, withBuiltins()); }
BENCHMARK(BM_CalequTwentyWithBuiltins);

// The same groups through a GroupRunner, as the element form's sweeps run them: with the
// short runs fused (first range 1) or one bound op per instruction (0), at an interior
// point (second range 0) or at a wall point (1: attribute 1, the residual's other branch).
void runBound(benchmark::State& state, const Bytes& bytes)
{
    Point p;
    // Node 1 is the point's own node, so its attribute picks the branch: 1 sends diffusionResidual
    // down its wall branch, 0 keeps the interior path.
    p.attributes[1] = int(state.range(1));
    // 0.6 and 0.8 make a unit normal, since 0.36 + 0.64 = 1.
    p.pt.nx = 0.6;
    p.pt.ny = 0.8;
    const CompiledCode code = compile(bytes, p.limits());
    // The runner is bound once, outside the timed loop, so only its runs are measured; comparing
    // dispatches with instructions shows how many instructions fusion merged.
    const GroupRunner runner(code, kGroupEquation, p.pt, p.field,
                             state.range(0) == 0 ? GroupRunner::Fusion::Off : GroupRunner::Fusion::On);
    for (auto _ : state) {
        runner.run(p.pt, p.field, p.st);
        benchmark::DoNotOptimize(p.res[0]);
        benchmark::ClobberMemory();
    }
    state.counters["instructions"] = double(code.group(kGroupEquation).size());
    state.counters["dispatches"] = double(runner.dispatches());
}

void BM_BoundDiffusionResidual(benchmark::State& state) { runBound(state, diffusionResidual()); }
BENCHMARK(BM_BoundDiffusionResidual)->ArgsProduct({{0, 1}, {0, 1}});

void BM_BoundTwentyArithmetic(benchmark::State& state) { runBound(state, reactionDiffusion()); }
BENCHMARK(BM_BoundTwentyArithmetic)->ArgsProduct({{0, 1}, {0}});

void BM_BoundTwentyWithBuiltins(benchmark::State& state) { runBound(state, withBuiltins()); }
BENCHMARK(BM_BoundTwentyWithBuiltins)->ArgsProduct({{0, 1}, {0}});

// Verifying and decoding a group of n copies of the 20-instruction equation, once per run.
void BM_BuildCode(benchmark::State& state)
{
    // n copies concatenated make one group of 20n instructions; the build runs inside the loop, so
    // verifying and decoding are what is timed, reported as bytes per second.
    const Bytes one = reactionDiffusion();
    Bytes all;
    for (int k = 0; k < state.range(0); ++k) all.b.insert(all.b.end(), one.b.begin(), one.b.end());
    Point p;
    const int n = int(all.b.size());
    for (auto _ : state) {
        auto code = CompiledCode::build(all.b, {0, 0, 0, 0, 0, n}, p.limits());
        benchmark::DoNotOptimize(code);
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_BuildCode)->Arg(1)->Arg(100)->Arg(10000);

}  // namespace
