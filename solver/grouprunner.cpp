// The bound machine (GroupRunner): a group's instructions bound once to the point arrays
// they read and write, short runs of them fused into one op, run by threaded dispatch.
// It does what calequ does, bit for bit, with the same errors, pointers and warnings.
#include "solver/builtins.h"
#include "solver/interpreter.h"

#include "platform/numfmt.h"
#include "solver/markers.h"
#include "solver/rfile.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace quav::solver {

namespace {

using Op = GroupRunner::Op;

// The fused ops. Each stands for the run of bound ops that begins where it sits (their
// names list them: At a PushAt, Value a PushValue, Attr a PushValue and a Call of
// ATTRIBUTE with that constant, Store a StoreAt, Res a StoreRes, CmpJump a comparison
// and its JumpIfFalse), and reads their operands, targets and pointers from their own
// slots, which follow it unchanged. So an op that leaves its common case can run its
// first part as the plain op (plain) and go on with the next slot, which is where the
// plain machine would be.
#define QUAV_ARITHMETIC(X) X(Add) X(Subtract) X(Multiply) X(Divide)
#define QUAV_COMPARISONS(X) X(Greater) X(GreaterEq) X(Equal) X(LessEq) X(Less) X(RoundEqual) X(NotEqual)
enum Fused : std::uint8_t {
    FAttr = Op::End + 1,  // PushValue(j) Call(ATTRIBUTE), j 1 .. 4
    FAtRes,               // PushAt StoreRes
    FAtStore,             // PushAt StoreAt
    FStorePush,           // StoreAt(p) PushAt(p)
#define QUAV_FUSED(N) FAtAt##N, FAtValue##N, FAt##N, FValue##N, F##N##Store, F##N##Res,
    QUAV_ARITHMETIC(QUAV_FUSED)
#undef QUAV_FUSED
#define QUAV_FUSED(N) FCmpJump##N, FValueCmpJump##N, FAttrCmpJump##N,
    QUAV_COMPARISONS(QUAV_FUSED)
#undef QUAV_FUSED
    FusedEnd
};
constexpr int kArithmeticFamily = FAtAtSubtract - FAtAtAdd, kCompareFamily = FCmpJumpGreaterEq - FCmpJumpGreater;
static_assert(FAtAtDivide == FAtAtAdd + 3 * kArithmeticFamily && FCmpJumpGreater == FAtAtAdd + 4 * kArithmeticFamily);
static_assert(FusedEnd == FCmpJumpGreater + 7 * kCompareFamily && FusedEnd <= 256);

bool isArithmetic(int c) { return c >= Op::Add && c <= Op::Divide; }
bool isComparison(int c) { return (c >= Op::Greater && c <= Op::RoundEqual) || c == Op::NotEqual; }
int arithmeticBase(int c) { return FAtAtAdd + (c - Op::Add) * kArithmeticFamily; }
int comparisonBase(int c) { return FCmpJumpGreater + (c == Op::NotEqual ? 6 : c - Op::Greater) * kCompareFamily; }

// How many bound ops the op with code `c` covers.
int fusedWidth(int c)
{
    if (c < FAttr) return 1;
    if (c < FAtAtAdd) return 2;
    if (c < FCmpJumpGreater) {
        const int k = (c - FAtAtAdd) % kArithmeticFamily;
        return k <= 1 ? 3 : 2;
    }
    const int k = (c - FCmpJumpGreater) % kCompareFamily;
    return k == 0 ? 2 : k == 1 ? 3 : 5;
}

// Fuses the runs that no jump enters, left to right, each op into at most one run.
void fuse(std::vector<Op>& ops)
{
    const size_t n = ops.size();
    std::vector<bool> landing(n, false);
    for (const Op& op : ops)
        if (op.plain == Op::Jump || op.plain == Op::JumpIfFalse) landing[size_t(op.target)] = true;
    // True when the run of k ops from s fits before the End and no jump lands inside it.
    const auto closed = [&](size_t s, size_t k) {
        if (s + k >= n) return false;
        for (size_t j = s + 1; j < s + k; ++j)
            if (landing[j]) return false;
        return true;
    };
    const auto plainAt = [&](size_t s) { return s < n ? int(ops[s].plain) : int(Op::End); };
    for (size_t s = 0; s + 1 < n;) {
        const Op& a = ops[s];
        const Op& b = ops[s + 1];
        const int second = plainAt(s + 1), third = plainAt(s + 2);
        int code = 0, width = 0, attribute = 0;
        const auto take = [&](int c, int k) {
            if (code == 0 && closed(s, size_t(k))) code = c, width = k;
        };
        if (a.plain == Op::PushValue && second == Op::Call && b.sel == bc::ATTRIBUTE) {
            attribute = roundSelector(a.value);
            if (attribute >= 1 && attribute <= 4) {
                if (third == Op::PushValue && isComparison(plainAt(s + 3)) && plainAt(s + 4) == Op::JumpIfFalse)
                    take(comparisonBase(plainAt(s + 3)) + 2, 5);
                take(FAttr, 2);
            }
        }
        if (a.plain == Op::PushAt) {
            if (second == Op::PushAt && isArithmetic(third)) take(arithmeticBase(third), 3);
            // A constant divisor of zero is an evaluation error: left to the plain ops.
            if (second == Op::PushValue && isArithmetic(third) && !(third == Op::Divide && b.value == 0.0))
                take(arithmeticBase(third) + 1, 3);
            if (isArithmetic(second)) take(arithmeticBase(second) + 2, 2);
            if (second == Op::StoreRes) take(FAtRes, 2);
            if (second == Op::StoreAt) take(FAtStore, 2);
        }
        if (a.plain == Op::PushValue) {
            if (isArithmetic(second) && !(second == Op::Divide && a.value == 0.0)) take(arithmeticBase(second) + 3, 2);
            if (isComparison(second) && third == Op::JumpIfFalse) take(comparisonBase(second) + 1, 3);
        }
        if (isArithmetic(a.plain)) {
            if (second == Op::StoreAt) take(arithmeticBase(a.plain) + 4, 2);
            if (second == Op::StoreRes) take(arithmeticBase(a.plain) + 5, 2);
        }
        if (isComparison(a.plain) && second == Op::JumpIfFalse) take(comparisonBase(a.plain), 2);
        if (a.plain == Op::StoreAt && second == Op::PushAt && b.from == a.to) take(FStorePush, 2);
        if (code == 0) {
            ++s;
            continue;
        }
        ops[s].code = Op::Code(code);
        ops[s].aux = std::uint8_t(code == FAttr || code >= FCmpJumpGreater ? attribute : 0);
        s += size_t(width);
    }
}

}  // namespace

GroupRunner::GroupRunner(const CompiledCode& code, int group, const EvalPoint& pt, const EvalField& field,
                         Fusion fusion)
    : group_(group)
{
    const CodeLimits& L = code.limits();
    const std::span<const Instr> prog = code.group(group);
    if (prog.empty() || !fieldMatches(L, field)) return;
    const double* const src[Instr::SourceCount] = {pt.u,   pt.ut,  pt.ux,  pt.uy,   pt.uxx, pt.uyy, pt.uxy,
                                                pt.sub, pt.inp, pt.tmp, pt.cons, pt.loc, nullptr};
    double* const dst[Instr::TargetCount] = {pt.u, pt.sub, pt.inp, pt.tmp, pt.loc, pt.res};
    const int size[Instr::TargetCount] = {L.nvar, L.nsub, L.ninp, L.ntemp, L.nsym, L.nvar};
    ops_.reserve(prog.size() + 1);
    for (const Instr& in : prog) {
        Op op;
        op.sel = in.sel;
        op.index = in.index;
        op.target = in.target;
        op.next = in.next;
        switch (in.kind) {
        case Instr::Push:
            if (in.sel == Instr::SUB) op.code = Op::PushSub;
            else if (in.sel == Instr::SCALAR) op.code = Op::PushScalar;
            else if (in.sel == Instr::CONS) {
                op.code = Op::PushValue;  // constants never change during a run
                op.value = pt.cons[in.index];
            } else {
                op.code = Op::PushAt;
                op.from = src[in.sel] + in.index;
            }
            break;
        case Instr::Store:
            if (!(in.index >= 0 && in.index < size[in.sel])) op.code = Op::Pop;
            else if (in.sel == Instr::TSUB) op.code = Op::StoreSub;
            else if (in.sel == Instr::TRES) op.code = Op::StoreRes;
            else {
                op.code = Op::StoreAt;
                op.to = dst[in.sel] + in.index;
            }
            break;
        case Instr::Call: op.code = Op::Call; break;
        case Instr::Jump: op.code = Op::Jump; break;
        case Instr::JumpIfFalse: op.code = Op::JumpIfFalse; break;
        case Instr::Discard: op.code = Op::Discard; break;
        case Instr::Print: op.code = Op::Print; break;
        case Instr::Shift: op.code = Op::Shift; break;
        default: op.code = Op::Code(Op::Add + (in.kind - Instr::Add)); break;  // the operators, in the same order
        }
        op.plain = op.code;
        ops_.push_back(op);
    }
    ops_.emplace_back();  // End; a jump to the group's end lands on it
    if (fusion == Fusion::On) fuse(ops_);
}

int GroupRunner::dispatches() const
{
    int count = 0;
    for (size_t s = 0; s < ops_.size(); s += size_t(fusedWidth(ops_[s].code))) ++count;
    return count;
}

namespace {

// std::floor without the library call, for the selectors, conditions and integer powers
// the machine rounds with floor(v + 0.5): the same value, except that -0.0 may come out
// as 0.0, which none of them can tell apart (they compare, convert to int, or raise to
// the power 0, which gives 1 either way).
inline double floorOf(double v)
{
    if (!(std::fabs(v) < 4503599627370496.0)) return std::floor(v);  // 2^52 and beyond is whole; NaN
    const double t = double(std::int64_t(v));
    return t > v ? t - 1.0 : t;
}

// a op b for the arithmetic operator C, as its plain op computes it.
template <int C>
inline double arithmetic(double a, double b)
{
    if constexpr (C == Op::Add) return a + b;
    else if constexpr (C == Op::Subtract) return a - b;
    else if constexpr (C == Op::Multiply) return a * b;
    else return a / b;
}

// Whether the comparison C of a and b gives 1 (the plain op's result is 1.0 or 0.0, and
// the JumpIfFalse after it jumps on 0.0).
template <int C>
inline bool holds(double a, double b)
{
    if constexpr (C == Op::Greater) return a > b;
    else if constexpr (C == Op::GreaterEq) return a >= b;
    else if constexpr (C == Op::Equal) return a == b;
    else if constexpr (C == Op::LessEq) return a <= b;
    else if constexpr (C == Op::Less) return a < b;
    else if constexpr (C == Op::RoundEqual) return floorOf(a + 0.5) == floorOf(b + 0.5);
    else return !(a == b);
}

// ATTRIBUTE(j), j 1 .. 4, at a point with a valid node.
inline double attributeAt(int j, const EvalPoint& pt, const EvalField& fld)
{
    return j == 1   ? double(fld.attributes[size_t(pt.node)])
           : j == 2 ? double(pt.node) + 1.0
           : j == 3 ? pt.nx
                    : pt.ny;
}

// The loop jumps from each instruction's code straight to the next one's through a table
// of labels (threaded dispatch): one indirect jump per instruction, where a switch in a
// loop costs a bound test and two jumps, a third of a short group's time. A recorded run
// takes each op's own code, an unrecorded one the fused codes.
#define QUAV_GO() goto* labels[Recorded ? op->plain : op->code]
#define QUAV_NEXT() \
    do {            \
        ++op;       \
        QUAV_GO();  \
    } while (0)
// After a fused op: past the ops it covers.
#define QUAV_SKIP(k)            \
    do {                        \
        op += (k);              \
        goto* labels[op->code]; \
    } while (0)
// A fused op outside its common case: its first op as the plain one.
#define QUAV_PARTS() goto* labels[op->plain]

template <bool Recorded>
void runBound(const GroupRunner::Op* ops, int group, const EvalPoint& pt, const EvalField& fld, EvalState& st)
{
#define QUAV_LABEL(N) &&F##N,
#define QUAV_ARITHMETIC_LABELS(N) &&FAtAt##N, &&FAtValue##N, &&FAt##N, &&FValue##N, &&F##N##Store, &&F##N##Res,
#define QUAV_COMPARISON_LABELS(N) &&FCmpJump##N, &&FValueCmpJump##N, &&FAttrCmpJump##N,
    static constexpr const void* labels[] = {
        &&PushAt,   &&PushValue, &&PushSub, &&PushScalar, &&Add,      &&Subtract, &&Multiply, &&Divide,
        &&Power,    &&IntPower,  &&Greater, &&GreaterEq,  &&Equal,    &&LessEq,   &&Less,     &&RoundEqual,
        &&And,      &&Or,        &&NotEqual, &&Call,      &&Jump,     &&JumpIfFalse, &&StoreAt, &&StoreSub,
        &&StoreRes, &&Pop,       &&Discard, &&Print,      &&Shift,    &&End,
        &&FAttr,    &&FAtRes,    &&FAtStore, &&FStorePush,
        QUAV_ARITHMETIC(QUAV_ARITHMETIC_LABELS) QUAV_COMPARISONS(QUAV_COMPARISON_LABELS)};
#undef QUAV_ARITHMETIC_LABELS
#undef QUAV_COMPARISON_LABELS
#undef QUAV_LABEL
    static_assert(std::size(labels) == FusedEnd);
    st.upwind.stale = true;
    double stack[bc::kStackSize];
    int sp = 0;
    const bool nodeOk = pt.node >= 0 && pt.node < fld.nnodes;
    const Op* op = ops;
    QUAV_GO();

PushAt:
    stack[sp] = *op->from;
    if constexpr (Recorded) st.recorder->push(op->sel, op->index, stack[sp]);
    ++sp;
    QUAV_NEXT();
PushValue:
    stack[sp++] = op->value;
    QUAV_NEXT();
PushSub:
    stack[sp] = pt.sub[op->index];
    if constexpr (Recorded) st.recorder->push(op->sel, op->index, stack[sp]);
    ++sp;
    QUAV_NEXT();
PushScalar:
    stack[sp] = op->index == 0 ? pt.t : op->index == 1 ? pt.xp : pt.yp;
    if constexpr (Recorded) st.recorder->push(op->sel, op->index, stack[sp]);
    ++sp;
    QUAV_NEXT();
Add:
    --sp;
    stack[sp - 1] += stack[sp];
    QUAV_NEXT();
Subtract:
    --sp;
    stack[sp - 1] -= stack[sp];
    QUAV_NEXT();
Multiply:
    --sp;
    stack[sp - 1] *= stack[sp];
    QUAV_NEXT();
Divide:
    --sp;
    if (stack[sp] == 0.0) errtra(st, group, op->next, "/0", stack[sp], 1e-10);
    stack[sp - 1] /= stack[sp];
    QUAV_NEXT();
Power: {
    --sp;
    double& a = stack[sp - 1];
    if (a < 0) errtra(st, group, op->next, "**", a, a < -1e-10 ? -a : 1e-10);
    a = std::pow(a, stack[sp]);
    QUAV_NEXT();
}
IntPower:
    --sp;
    stack[sp - 1] = std::pow(stack[sp - 1], floorOf(stack[sp] + 0.5));
    QUAV_NEXT();
Greater:
    --sp;
    stack[sp - 1] = stack[sp - 1] > stack[sp] ? 1.0 : 0.0;
    QUAV_NEXT();
GreaterEq:
    --sp;
    stack[sp - 1] = stack[sp - 1] >= stack[sp] ? 1.0 : 0.0;
    QUAV_NEXT();
Equal:
    --sp;
    stack[sp - 1] = stack[sp - 1] == stack[sp] ? 1.0 : 0.0;
    QUAV_NEXT();
LessEq:
    --sp;
    stack[sp - 1] = stack[sp - 1] <= stack[sp] ? 1.0 : 0.0;
    QUAV_NEXT();
Less:
    --sp;
    stack[sp - 1] = stack[sp - 1] < stack[sp] ? 1.0 : 0.0;
    QUAV_NEXT();
RoundEqual:
    --sp;
    stack[sp - 1] = floorOf(stack[sp - 1] + 0.5) == floorOf(stack[sp] + 0.5) ? 1.0 : 0.0;
    QUAV_NEXT();
And:
    --sp;
    stack[sp - 1] *= stack[sp];
    QUAV_NEXT();
Or: {
    --sp;
    const double s = stack[sp - 1] + stack[sp];
    stack[sp - 1] = s < 1.0 ? s : 1.0;
    QUAV_NEXT();
}
NotEqual:
    --sp;
    stack[sp - 1] = stack[sp - 1] == stack[sp] ? 0.0 : 1.0;
    QUAV_NEXT();
Call: {
    // The arithmetic built-ins, and the node's attribute, number or normal (what ATTRIBUTE
    // asks for most), without the general call.
    if (op->sel >= bc::AINT && op->sel <= bc::ERF) {
        const int f = op->sel;
        // The costly one-argument functions are taken from the results kept by argument.
        const bool elementary = f >= bc::SQRT && f != bc::ATAN2;
        const double arg = stack[sp - 1];
        if (elementary && st.elementary.find(f, arg, stack[sp - 1])) QUAV_NEXT();
        const int errors = st.evalErrors, next = op->next;
        sp = callMathBuiltin(f, stack, sp, [&st, group, next](std::string_view name, double& value, double safe) {
            errtra(st, group, next, name, value, safe);
        });
        if (elementary && st.evalErrors == errors) st.elementary.keep(f, arg, stack[sp - 1]);
        QUAV_NEXT();
    }
    if (op->sel == bc::ATTRIBUTE && nodeOk) {
        const double j = floorOf(stack[sp - 1] + 0.5);
        if (j >= 1.0 && j <= 4.0) {
            if constexpr (Recorded) recordBuiltin(*st.recorder, bc::ATTRIBUTE, stack, sp, pt, fld);
            stack[sp - 1] = attributeAt(int(j), pt, fld);
            QUAV_NEXT();
        }
    }
    Instr in{};
    in.next = op->next;
    sp = callBuiltin(op->sel, stack, sp, in, group, pt, fld, st);
    QUAV_NEXT();
}
Jump:
    op = ops + op->target;
    QUAV_GO();
JumpIfFalse:
    --sp;
    if (floorOf(stack[sp] + 0.5) == 0.0) {
        op = ops + op->target;
        QUAV_GO();
    }
    QUAV_NEXT();
StoreAt:
    *op->to = stack[--sp];
    if constexpr (Recorded)
        if (kSourceOfTarget[op->sel] >= 0) st.recorder->store(kSourceOfTarget[op->sel], op->index);
    QUAV_NEXT();
StoreSub:
    pt.sub[op->index] = stack[--sp];
    if constexpr (Recorded) st.recorder->store(Instr::SUB, op->index);
    QUAV_NEXT();
StoreRes:
    pt.res[op->index] = stack[--sp];
    QUAV_NEXT();
Pop:
    --sp;
    QUAV_NEXT();
Discard:
    --sp;
    warn(st, warningMarker(WarnDiscardedStore));
    QUAV_NEXT();
Print:
    --sp;
    if (st.logOn && st.log)
        WriteLine(*st.log, "Group=" + std::string(groupName(group)) +
                               platform::format(", Pointer=%6d, Value=%15.7E", op->next, stack[sp]));
    if constexpr (Recorded) st.recorder->spoil();
    QUAV_NEXT();
Shift:
    --sp;
    st.restart.shift = roundSelector(stack[sp]);
    if constexpr (Recorded) st.recorder->spoil();
    QUAV_NEXT();
End:
    return;

    // The fused ops (unrecorded runs only).
FAttr:
    if (!nodeOk) QUAV_PARTS();
    stack[sp++] = attributeAt(op->aux, pt, fld);
    QUAV_SKIP(2);
FAtRes:
    pt.res[op[1].index] = *op->from;
    QUAV_SKIP(2);
FAtStore:
    *op[1].to = *op->from;
    QUAV_SKIP(2);
FStorePush:
    *op->to = stack[sp - 1];
    QUAV_SKIP(2);

    // A zero divisor met at run time is left to the plain ops, which report it.
#define QUAV_ARITHMETIC_OPS(N)                                                  \
    FAtAt##N: {                                                                 \
        const double b = *op[1].from;                                           \
        if (Op::N == Op::Divide && b == 0.0) QUAV_PARTS();                      \
        stack[sp++] = arithmetic<Op::N>(*op->from, b);                          \
        QUAV_SKIP(3);                                                           \
    }                                                                           \
    FAtValue##N:                                                                \
        stack[sp++] = arithmetic<Op::N>(*op->from, op[1].value);                \
        QUAV_SKIP(3);                                                           \
    FAt##N: {                                                                   \
        const double b = *op->from;                                             \
        if (Op::N == Op::Divide && b == 0.0) QUAV_PARTS();                      \
        stack[sp - 1] = arithmetic<Op::N>(stack[sp - 1], b);                    \
        QUAV_SKIP(2);                                                           \
    }                                                                           \
    FValue##N:                                                                  \
        stack[sp - 1] = arithmetic<Op::N>(stack[sp - 1], op->value);            \
        QUAV_SKIP(2);                                                           \
    F##N##Store:                                                                \
        if (Op::N == Op::Divide && stack[sp - 1] == 0.0) QUAV_PARTS();          \
        sp -= 2;                                                                \
        *op[1].to = arithmetic<Op::N>(stack[sp], stack[sp + 1]);                \
        QUAV_SKIP(2);                                                           \
    F##N##Res:                                                                  \
        if (Op::N == Op::Divide && stack[sp - 1] == 0.0) QUAV_PARTS();          \
        sp -= 2;                                                                \
        pt.res[op[1].index] = arithmetic<Op::N>(stack[sp], stack[sp + 1]);      \
        QUAV_SKIP(2);
    QUAV_ARITHMETIC(QUAV_ARITHMETIC_OPS)
#undef QUAV_ARITHMETIC_OPS

#define QUAV_COMPARISON_OPS(N)                                                  \
    FCmpJump##N:                                                                \
        sp -= 2;                                                                \
        if (!holds<Op::N>(stack[sp], stack[sp + 1])) {                          \
            op = ops + op[1].target;                                            \
            goto* labels[op->code];                                             \
        }                                                                       \
        QUAV_SKIP(2);                                                           \
    FValueCmpJump##N:                                                           \
        --sp;                                                                   \
        if (!holds<Op::N>(stack[sp], op->value)) {                              \
            op = ops + op[2].target;                                            \
            goto* labels[op->code];                                             \
        }                                                                       \
        QUAV_SKIP(3);                                                           \
    FAttrCmpJump##N:                                                            \
        if (!nodeOk) QUAV_PARTS();                                              \
        if (!holds<Op::N>(attributeAt(op->aux, pt, fld), op[2].value)) {        \
            op = ops + op[4].target;                                            \
            goto* labels[op->code];                                             \
        }                                                                       \
        QUAV_SKIP(5);
    QUAV_COMPARISONS(QUAV_COMPARISON_OPS)
#undef QUAV_COMPARISON_OPS
}

#undef QUAV_GO
#undef QUAV_NEXT
#undef QUAV_SKIP
#undef QUAV_PARTS
#undef QUAV_ARITHMETIC
#undef QUAV_COMPARISONS

}  // namespace

void GroupRunner::run(const EvalPoint& pt, const EvalField& field, EvalState& st) const
{
    if (ops_.empty()) return;
    if (st.recorder) runBound<true>(ops_.data(), group_, pt, field, st);
    else runBound<false>(ops_.data(), group_, pt, field, st);
}

}  // namespace quav::solver
