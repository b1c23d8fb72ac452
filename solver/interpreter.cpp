/*
 * Runs the equation code's postfix stack machine for one group at one point. calequ builds operand
 * tables from the point's arrays and the code's counts, and run picks a recorded or plain
 * instantiation of execute. execute dispatches each instruction and hands built-in calls to
 * callBuiltin, which passes the math functions to callMathBuiltin and answers the field built-ins
 * from the EvalField, sharing integrals through st.integrals. Faults go to errtra and discarded
 * stores to warn. While st.recorder is set, pushes, stores and recordBuiltin list what the
 * evaluation read, and anything that logs, counts or moves unlisted state spoils the record.
 */
#include "solver/interpreter.h"

#include "equations/bytecode.h"
#include "platform/numfmt.h"
#include "solver/builtins.h"
#include "solver/cells.h"
#include "solver/markers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quav::solver {

namespace bc = quav::bytecode;

int roundSelector(double v)
{
    // Rounds half up: 2.5 gives 3 and -2.5 gives -2.
    const double r = std::floor(v + 0.5);
    // Only NaN compares unequal to itself, so a NaN selector becomes 0.
    if (!(r == r)) return 0;
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined; 1e12 gives INT_MAX.
    if (r <= double(INT_MIN)) return INT_MIN;
    if (r >= double(INT_MAX)) return INT_MAX;
    return int(r);
}

int getadd(std::span<const std::int8_t> code, size_t& pos)
{
    int v = 0;
    // Returns -1 whenever decodeOperand reports failure.
    return bc::decodeOperand(code, pos, v) ? v : -1;
}

void warn(EvalState& st, std::string_view line)
{
    // The log line, the warning count and the spoiled record are independent, so each is guarded
    // on its own.
    if (st.logOn && st.log) WriteLine(*st.log, line);
    if (st.warnings) bumpCell(st.warnings);
    if (st.recorder) st.recorder->spoil();
}

bool fieldMatches(const CodeLimits& L, const EvalField& f)
{
    // A negative node count is clamped so the size product cannot wrap, and the nnodes >= 0 test
    // still rejects it; with nvar 2 and 3 nodes, values needs 6 elements and x, y and attributes
    // need 3 each.
    const size_t nn = f.nnodes < 0 ? 0 : size_t(f.nnodes);
    return f.nvar == L.nvar && f.nnodes >= 0 && f.values.size() >= size_t(L.nvar) * nn && f.x.size() >= nn &&
           f.y.size() >= nn && f.attributes.size() >= nn;
}

namespace {

// SYSTEM(k): 1 the step, 10 the end time, 2 .. 5 the first and last x and y of the grid,
// 6 .. 9 the spacing before and after the node along x and y; 0 for any other k.
double systemValue(int k, const EvalPoint& pt, const EvalField& fld)
{
    const int n = fld.nnodes, i = pt.node;
    // Only the spacing selectors 6 .. 9 depend on the node, so only they need it in range.
    const bool nodeOk = i >= 0 && i < n;
    double r = 0.0;
    if (k == 1) r = pt.dt;
    else if (k == 10) r = fld.tend;
    else if (n > 0 && k >= 2 && k <= 5) {
        const auto& c = k <= 3 ? fld.x : fld.y;
        // Selectors 2 and 3 give the first and last x, and 4 and 5 the first and last y.
        r = (k == 2 || k == 4) ? c[0] : c[size_t(n - 1)];
    } else if (nodeOk && k >= 6 && k <= 9) {
        const auto& c = k <= 7 ? fld.x : fld.y;
        // With x = {0, 1, 3} at node 1, k = 6 gives 1 and k = 7 gives 2; at the first or last node
        // the missing side gives 0.
        if (k == 6 || k == 8) r = i > 0 ? c[size_t(i)] - c[size_t(i - 1)] : 0.0;
        else r = i < n - 1 ? c[size_t(i + 1)] - c[size_t(i)] : 0.0;
    }
    return r;
}

// The operand tables of one evaluation: where each push reads and each store writes.
struct Operands {
    // src is indexed by Instr source, with the scalars t, xp and yp last; dst and size are indexed
    // by Instr target.
    const double* const* src;
    double* const* dst;
    const int* size;
};

// The machine over a verified group; Recorded also lists what the evaluation reads and
// stores (st.recorder).
template <bool Recorded>
void execute(std::span<const Instr> prog, int group, const Operands& ops, const EvalPoint& pt,
             const EvalField& fld, EvalState& st)
{
    // UPWIND answers kept from an earlier evaluation are flagged stale before this one runs.
    st.upwind.stale = true;
    // sp is never bounds-checked here, so stack depth relies on the group having been verified.
    double stack[bc::kStackSize];
    int sp = 0;
    const Instr* const ins = prog.data();
    const int n = int(prog.size());
    int i = 0;
    while (i < n) {
        const Instr& in = ins[i];
        switch (in.kind) {
        case Instr::Push:
            // Constants are not recorded because they are not inputs that differ from point to
            // point.
            stack[sp] = ops.src[in.sel][in.index];
            if constexpr (Recorded)
                if (in.sel != Instr::CONS) st.recorder->push(in.sel, in.index, stack[sp]);
            ++sp;
            break;
        case Instr::Add: --sp; stack[sp - 1] += stack[sp]; break;
        case Instr::Subtract: --sp; stack[sp - 1] -= stack[sp]; break;
        case Instr::Multiply: --sp; stack[sp - 1] *= stack[sp]; break;
        case Instr::Divide:
            --sp;
            // errtra turns a zero divisor into 1e-10 before dividing, so 5/0 yields 5e10.
            if (stack[sp] == 0.0) errtra(st, group, in.next, "/0", stack[sp], 1e-10);
            stack[sp - 1] /= stack[sp];
            break;
        case Instr::Power: {
            --sp;
            double& a = stack[sp - 1];
            // A base below -1e-10 is replaced by its magnitude, and any other negative base by
            // 1e-10: (-8)**(1/3) gives 2. A zero base is not an error.
            if (a < 0) errtra(st, group, in.next, "**", a, a < -1e-10 ? -a : 1e-10);
            a = std::pow(a, stack[sp]);
            break;
        }
        case Instr::IntPower:
            --sp;
            // The exponent is rounded, so (-2)**2.6 computes (-2)**3 = -8 without an error.
            stack[sp - 1] = std::pow(stack[sp - 1], std::floor(stack[sp] + 0.5));
            break;
        case Instr::Greater: --sp; stack[sp - 1] = stack[sp - 1] > stack[sp] ? 1.0 : 0.0; break;
        case Instr::GreaterEq: --sp; stack[sp - 1] = stack[sp - 1] >= stack[sp] ? 1.0 : 0.0; break;
        case Instr::Equal: --sp; stack[sp - 1] = stack[sp - 1] == stack[sp] ? 1.0 : 0.0; break;
        case Instr::LessEq: --sp; stack[sp - 1] = stack[sp - 1] <= stack[sp] ? 1.0 : 0.0; break;
        case Instr::Less: --sp; stack[sp - 1] = stack[sp - 1] < stack[sp] ? 1.0 : 0.0; break;
        case Instr::RoundEqual:
            --sp;
            // 2.4 and 1.6 both round to 2, so they compare equal.
            stack[sp - 1] = std::floor(stack[sp - 1] + 0.5) == std::floor(stack[sp] + 0.5) ? 1.0 : 0.0;
            break;
        // Truth values are numbers, so And is their product.
        case Instr::And: --sp; stack[sp - 1] *= stack[sp]; break;
        case Instr::Or: {
            --sp;
            const double s = stack[sp - 1] + stack[sp];
            // Or is the sum capped at 1: 1 + 1 gives 1.
            stack[sp - 1] = s < 1.0 ? s : 1.0;
            break;
        }
        case Instr::NotEqual: --sp; stack[sp - 1] = stack[sp - 1] == stack[sp] ? 0.0 : 1.0; break;
        // Built-ins take one to three arguments, so callBuiltin reports the resulting stack
        // height.
        case Instr::Call: sp = callBuiltin(in.sel, stack, sp, in, group, pt, fld, st); break;
        // continue skips the ++i, so the target is the next instruction run.
        case Instr::Jump: i = in.target; continue;
        case Instr::JumpIfFalse:
            --sp;
            // The condition is rounded: 0.4 counts as false and 0.6 as true.
            if (std::floor(stack[sp] + 0.5) == 0.0) {
                i = in.target;
                continue;
            }
            break;
        case Instr::Store:
            --sp;
            // A store outside its target's declared count pops the value and writes nothing.
            if (in.index >= 0 && in.index < ops.size[in.sel]) {
                ops.dst[in.sel][in.index] = stack[sp];
                if constexpr (Recorded)
                    if (kSourceOfTarget[in.sel] >= 0) st.recorder->store(kSourceOfTarget[in.sel], in.index);
            }
            break;
        case Instr::Discard:
            --sp;
            warn(st, warningMarker(WarnDiscardedStore));
            break;
        case Instr::Print:
            --sp;
            if (st.logOn && st.log)
                WriteLine(*st.log, "Group=" + std::string(groupName(group)) +
                                       platform::format(", Pointer=%6d, Value=%15.7E", in.next, stack[sp]));
            if constexpr (Recorded) st.recorder->spoil();
            break;
        case Instr::Shift:
            --sp;
            // The shift is restart state that is not listed, so setting it spoils the record.
            st.restart.shift = roundSelector(stack[sp]);
            if constexpr (Recorded) st.recorder->spoil();
            break;
        }
        ++i;
    }
}

void run(std::span<const Instr> prog, int group, const Operands& ops, const EvalPoint& pt, const EvalField& fld,
         EvalState& st)
{
    // Chooses the instantiation once per evaluation, so the unrecorded loop carries no recorder
    // test.
    if (st.recorder) execute<true>(prog, group, ops, pt, fld, st);
    else execute<false>(prog, group, ops, pt, fld, st);
}

}  // namespace

// What a built-in read besides its arguments, for a recorded evaluation.
void recordBuiltin(EvalRecorder& r, int f, const double* stack, int sp, const EvalPoint& pt, const EvalField& fld)
{
    // Each extra is listed at most once per evaluation through the recorder's extras_ bits.
    const auto node = [&] { r.extra(EvalRecorder::kNode, double(pt.node)); };
    const auto normal = [&] {
        r.extra(EvalRecorder::kNormalX, pt.nx);
        r.extra(EvalRecorder::kNormalY, pt.ny);
    };
    switch (f) {
    case bc::ATTRIBUTE: {
        const int j = roundSelector(stack[sp - 1]);
        // Without a valid node, ATTRIBUTE's outcome depends on the node number alone.
        if (!(pt.node >= 0 && pt.node < fld.nnodes)) node();
        else if (j == 1) r.extra(EvalRecorder::kAttribute, double(fld.attributes[size_t(pt.node)]));
        else if (j == 3) r.extra(EvalRecorder::kNormalX, pt.nx);
        else if (j == 4) r.extra(EvalRecorder::kNormalY, pt.ny);
        else if (j == 2 || j == 5 || j == 6) node();
        return;
    }
    case bc::SYSTEM: {
        const int k = roundSelector(stack[sp - 1]);
        // SYSTEM 6 .. 9 depend on the node's position; the other selectors read nothing listed.
        if (k >= 6 && k <= 9) node();
        return;
    }
    case bc::INTEGRAL:
    case bc::INTEGRAL0:
        // The normal chooses the integration line, and the field values are the integrand.
        normal();
        r.field();
        return;
    case bc::INTEGRAL1:
    case bc::INTEGRAL2: r.field(); return;
    case bc::UPWINDX:
    case bc::UPWINDY:
        node();
        normal();
        r.field();
        return;
    // RESTART look-ups are not listed, so the record cannot be replayed.
    case bc::RESTART: r.spoil(); return;
    default: return;
    }
}

// Built-in f on the stack; returns the new stack height.
int callBuiltin(int f, double* stack, int sp, const Instr& in, int group, const EvalPoint& pt, const EvalField& fld,
                EvalState& st)
{
    // Recording happens first, while the arguments are still on the stack.
    if (st.recorder) recordBuiltin(*st.recorder, f, stack, sp, pt, fld);
    const auto fail = [&](std::string_view name, double& value, double safe) {
        errtra(st, group, in.next, name, value, safe);
    };
    if (f >= bc::AINT && f <= bc::ERF) return callMathBuiltin(f, stack, sp, fail);

    // The field built-ins: values of the whole field, the geometry and the run.
    const bool nodeOk = pt.node >= 0 && pt.node < fld.nnodes;
    const auto variableOk = [&](int k) { return k >= 1 && k <= fld.nvar; };
    // A field built-in without a value (a number out of range, geometry without an
    // answer) is an evaluation error whose safe value is 0.
    const auto fieldResult = [&](std::string_view name, const FieldValue& r, double& slot) {
        if (r) slot = *r;
        else fail(name, slot, 0.0);
    };
    switch (f) {
    case bc::INTEGRAL:
    case bc::INTEGRAL0: {
        // Three arguments in and one result out: the result lands in the lowest slot, and the
        // height drops by 2.
        const int k = roundSelector(stack[sp - 3]);
        const double a = stack[sp - 2], b = stack[sp - 1];
        // alongX is true when |ny| > |nx| or a component is NaN; the normal (0, 1) integrates over
        // x, while an interior point with (0, 0) uses y.
        const bool alongX = !(std::fabs(pt.ny) <= std::fabs(pt.nx));
        const std::span<const double> s = alongX ? fld.x : fld.y;
        // The cache is keyed by built-in, variable, limits and direction, and the table number
        // stays 0.
        const FieldValue r = st.integrals.get(fld.values.data(), {f, k, 0, a, b, alongX}, [&] {
            return f == bc::INTEGRAL ? sigma(fld.values, fld.nvar, k, fld.nnodes, s, a, b)
                                     : sigma0(fld.values, fld.nvar, k, fld.nnodes, s, a, b);
        });
        fieldResult(f == bc::INTEGRAL ? "INTEGRAL" : "INTEGRAL0", r, stack[sp - 3]);
        return sp - 2;
    }
    case bc::SYSTEM: stack[sp - 1] = systemValue(roundSelector(stack[sp - 1]), pt, fld); return sp;
    case bc::FILE: {
        double& v = stack[sp - 1];
        const int k = roundSelector(v);
        // FILE answers only in groups from kGroupInitial on, with k counted from 1 up to the
        // line's length.
        if (group < kGroupInitial || k < 1 || size_t(k) > fld.prm.size()) fail("FILE", v, 0.0);
        else v = fld.prm[size_t(k - 1)];
        return sp;
    }
    case bc::ATTRIBUTE: {
        const int j = roundSelector(stack[sp - 1]);
        // An invalid node gives no value, so the error path puts 0 in place.
        const FieldValue r = nodeOk ? attrib(j, fld.attributes[size_t(pt.node)], pt.node, pt.nx, pt.ny, fld.x, fld.y,
                                             fld.nnodes)
                                    : std::nullopt;
        fieldResult("ATTRIBUTE", r, stack[sp - 1]);
        return sp;
    }
    case bc::UPWINDX:
    case bc::UPWINDY: {
        // Takes the variable and the velocity (vx, vy); the result replaces the variable argument.
        const int k = roundSelector(stack[sp - 3]);
        const double vx = stack[sp - 2], vy = stack[sp - 1];
        const FieldValue r = upwind(st.upwind, fld.values, fld.nvar, pt.neighbours, fld.x, fld.y, k, vx, vy, pt.node,
                                    pt.nx, pt.ny, f == bc::UPWINDY);
        fieldResult(f == bc::UPWINDX ? "UPWINDX" : "UPWINDY", r, stack[sp - 3]);
        return sp - 2;
    }
    case bc::INTEGRAL1:
    case bc::INTEGRAL2: {
        const int k = roundSelector(stack[sp - 2]);
        const int t = roundSelector(stack[sp - 1]);
        const bool boundary = f == bc::INTEGRAL1;
        // INTEGRAL1 uses the boundary tables and INTEGRAL2 the area tables; a missing table t
        // gives no value, and hence an error with 0.
        const FieldValue r = st.integrals.get(fld.values.data(), {f, k, t, 0.0, 0.0, false}, [&]() -> FieldValue {
            const auto e =
                boundary ? integrationTable(fld.gdp1, fld.grid1, t) : integrationTable(fld.gdp2, fld.grid2, t);
            if (!e) return std::nullopt;
            return boundary ? sigma1(fld.values, fld.nvar, k, fld.x, fld.y, *e)
                            : integral2(fld.values, fld.nvar, k, fld.x, fld.y, *e);
        });
        fieldResult(boundary ? "INTEGRAL1" : "INTEGRAL2", r, stack[sp - 2]);
        return sp - 1;
    }
    case bc::RESTART: {
        double& r = stack[sp - 2];
        const int k = roundSelector(r);
        const double fallback = stack[sp - 1];
        // RESTART needs k in 1 .. nvar and a valid node; the second argument is the safe value,
        // used on a bad request or a negative reader status.
        if (!variableOk(k) || !nodeOk) {
            fail("RESTART", r, fallback);
        } else {
            r = GetFromRestartFile(st.restart, k, pt.node, fld.nvar, fld.nnodes, fld.ntemp, int(fld.prm.size()),
                                   fallback);
            if (st.restart.status < 0) fail("RESTART", r, fallback);
        }
        return sp - 1;
    }
    default: return sp;  // verification admits no other number
    }
}

void errtra(EvalState& st, int group, int pointer, std::string_view function, double& value, double safe)
{
    if (st.logOn && st.log)
        WriteLine(*st.log, warningMarker(WarnEvaluationError) + " group:" + std::string(groupName(group)) + "  , pointer:" +
                               platform::format("%08d", pointer) + ", function:" + std::string(function));
    // The faulty operand is overwritten in place, so the machine goes on with the safe value.
    value = safe;
    ++st.evalErrors;
    if (st.warnings) bumpCell(st.warnings);
    if (st.recorder) st.recorder->spoil();
}

void calequ(const CompiledCode& code, int group, const EvalPoint& pt, const EvalField& fld, EvalState& st)
{
    const std::span<const Instr> prog = code.group(group);
    if (prog.empty()) return;
    const CodeLimits& L = code.limits();
    // A mismatched field makes the call return quietly, with no warning.
    if (!fieldMatches(L, fld)) return;

    const double scalars[3] = {pt.t, pt.xp, pt.yp};
    // The order follows Instr's source numbers, the same order as the counts in EvalRecorder's
    // constructor.
    const double* const src[Instr::SourceCount] = {pt.u,   pt.ut,  pt.ux,  pt.uy,   pt.uxx, pt.uyy, pt.uxy,
                                                pt.sub, pt.inp, pt.tmp, pt.cons, pt.loc, scalars};
    double* const dst[Instr::TargetCount] = {pt.u, pt.sub, pt.inp, pt.tmp, pt.loc, pt.res};
    // Residuals are sized like u, with one per variable.
    const int size[Instr::TargetCount] = {L.nvar, L.nsub, L.ninp, L.ntemp, L.nsym, L.nvar};
    run(prog, group, Operands{src, dst, size}, pt, fld, st);
}

EvalRecorder::EvalRecorder(const CodeLimits& L)
{
    const int nvar = std::max(L.nvar, 0);
    // Constants are given no slots because pushes of constants are never recorded.
    const int count[Instr::SourceCount] = {nvar, nvar, nvar, nvar, nvar, nvar, nvar, std::max(L.nsub, 0),
                                        std::max(L.ninp, 0), std::max(L.ntemp, 0), 0, std::max(L.nsym, 0), 3};
    // Prefix sums give each source's start: with nvar 2, nsub 1 and nsym 1, sub starts at 14, loc
    // at 15 and the scalars at 16, for 19 slots in all.
    for (int s = 0; s < Instr::SourceCount; ++s) base_[size_t(s) + 1] = base_[size_t(s)] + size_t(count[s]);
    read_.assign(base_[Instr::SourceCount], 0);
    stored_.assign(base_[Instr::SourceCount], 0);
}

void EvalRecorder::begin()
{
    // A wrapped id could match old stamps, so every stamp is cleared and numbering restarts at 1,
    // leaving 0 to mean "never".
    if (++id_ == 0) {  // stamps wrapped: start afresh
        std::fill(read_.begin(), read_.end(), 0u);
        std::fill(stored_.begin(), stored_.end(), 0u);
        id_ = 1;
    }
    reads_.clear();
    writes_.clear();
    replayable_ = true;
    readsField_ = false;
    extras_ = 0;
}

void EvalRecorder::finish(const EvalPoint& pt)
{
    // Only the sources a store can map to need arrays, and writes_ holds nothing else.
    double* const arrays[Instr::SourceCount] = {pt.u,   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             pt.sub, pt.inp,  pt.tmp,  nullptr, pt.loc,  nullptr};
    for (Value& w : writes_) w.value = arrays[w.what][w.index];
}

}  // namespace quav::solver
