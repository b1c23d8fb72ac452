// The interpreter of the equation code: one group for one point of the domain.
//
// calequ runs a postfix stack machine over a group that CompiledCode has verified and
// decoded: pushes read the point's arrays, operators and built-ins replace their operands
// by the result, stores write the point's arrays, jumps move within the group. Because
// verification proved every operand, jump and stack depth, the loop does no parsing and
// no checks per instruction beyond a bound test on each store; a 20-instruction group
// costs some tens of nanoseconds.
//
// Evaluation errors (division by zero, a negative base of a real power, LOG of a value
// not above zero and the like) never stop the evaluation: errtra logs " ?  W0013  ?" with
// the group and position, replaces the faulty operand by a safe value, counts one
// evaluation error for the Newton solve and one warning for the run.
#pragma once

#include "solver/code.h"
#include "solver/fieldfn.h"
#include "solver/restart.h"
#include "solver/rfile.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace quav::solver {

// The values of one evaluation point. Arrays hold at least as many elements as the
// job declares for their class (nvar for u .. uxy and res); they belong to the caller.
struct EvalPoint {
    double* u = nullptr;  // state variables (class 1); stores write here
    const double* ux = nullptr;
    const double* uy = nullptr;
    const double* ut = nullptr;
    const double* uxx = nullptr;
    const double* uyy = nullptr;
    const double* uxy = nullptr;
    double* sub = nullptr;         // sub variables (11)
    double* inp = nullptr;         // inputs (12), run-wide
    double* tmp = nullptr;         // temporaries (13), run-wide
    const double* cons = nullptr;  // constants (14)
    double* loc = nullptr;         // locals (18), run-wide
    double* res = nullptr;         // residuals (store class 19)
    double t = 0, dt = 0;          // time (class 15) and current step (SYSTEM(1))
    double xp = 0, yp = 0;         // coordinates of the point (16, 17)
    double nx = 0, ny = 0;         // outward normal, 0 inside
    std::span<const int> neighbours;  // the node's list as read: 1-based, own number first
    int node = 0;                     // 0-based node of the point
};

// Run-wide arrays the built-ins read.
struct EvalField {
    int nvar = 0;
    int nnodes = 0;
    std::span<const double> values;      // current solution of all nodes, node-major (nvar*nnodes)
    std::span<const double> x, y;        // coordinates of all nodes
    std::span<const int> attributes;     // node attributes
    std::span<const double> prm;         // current parameter-file line (FILE)
    std::span<const int> gdp1, grid1;    // boundary tables: cumulative ends, items
    std::span<const int> gdp2, grid2;    // area tables
    double tend = 0;                     // end time (SYSTEM(10))
    int ntemp = 0;                       // counts the restart reader needs
};

// The integral built-ins (INTEGRAL, INTEGRAL0, INTEGRAL1, INTEGRAL2) of one evaluation
// pass, each computed once and shared by every point of the pass.
//
// An integral reads the values of all nodes, so evaluating it at every point of a sweep
// over the nodes makes the sweep cost nodes x nodes. Within one pass of the Newton
// assembly the values stay as they are, apart from the one unknown that a Jacobian
// column moves and puts back; so the caller opens a pass over the values it sweeps, and
// marks the evaluations made while an unknown is moved. Between those marks nothing is
// taken from the store or put into it (the moved state is integrated afresh, as
// before); outside a pass, or for values other than the pass's, every integral is
// computed where it is called. The values are the ones a computation at the call would
// give, since the same routine runs over the same numbers.
class IntegralStore {
public:
    // What picks one integral: the built-in, the variable, the table (INTEGRAL1 and 2) or
    // the limits and the line's coordinate (INTEGRAL and INTEGRAL0, alongX).
    struct Key {
        int builtin = 0;
        int variable = 0;
        int table = 0;
        double a = 0, b = 0;
        bool alongX = false;
        bool operator==(const Key&) const = default;
    };

    // Opens a pass over `values` (nothing stored so far is kept); they must not change
    // until close(), except between moved() and putBack().
    void open(const double* values)
    {
        values_ = values;
        moved_ = false;
        entries_.clear();
    }
    void close() { values_ = nullptr; }
    void moved() { moved_ = true; }
    void putBack() { moved_ = false; }

    // The integral `key` of `values`: the stored one of this pass, or `compute()`, stored
    // when the pass holds these values unmoved.
    template <typename Compute>
    FieldValue get(const double* values, const Key& key, Compute&& compute)
    {
        if (values_ == nullptr || values != values_ || moved_) return compute();
        for (const Entry& e : entries_)
            if (e.key == key) return e.value;
        const FieldValue v = compute();
        entries_.push_back({key, v});
        return v;
    }

private:
    struct Entry {
        Key key;
        FieldValue value;
    };
    const double* values_ = nullptr;
    bool moved_ = false;
    std::vector<Entry> entries_;
};

// Opens a pass of `store` over `values` for the lifetime of the guard.
class IntegralPass {
public:
    IntegralPass(IntegralStore& store, const double* values) : store_(store) { store_.open(values); }
    ~IntegralPass() { store_.close(); }
    IntegralPass(const IntegralPass&) = delete;
    IntegralPass& operator=(const IntegralPass&) = delete;

private:
    IntegralStore& store_;
};

// The inputs and effects of one evaluation at a point (one or more groups run one after
// the other), taken while it runs, so that a later evaluation whose inputs are the same
// bit for bit can take its residuals instead of running: the machine is deterministic, so
// the same values read give the same path, the same stores and the same residuals.
//
// Listed are the first value of everything the evaluation read from outside itself (a
// point value, a sub variable, input, temporary or local it had not stored before; the
// node's attribute, the node's number and the normal when a built-in looked at them), and
// every element of those classes it stored, whose final values finish() takes. Whether a
// built-in read the values of the whole field (the integrals, the upwind derivative) is
// kept as a flag: those depend on the state the caller evaluates, which the caller knows.
// An evaluation that wrote to the log, counted a warning or an evaluation error, or moved
// state that is not listed (the restart shift, the restart look-ups) is not replayable: the
// caller runs it again wherever it is needed, so every line and count comes out as before.
class EvalRecorder {
public:
    // What a listed value is: an Instr::Source, or one of these.
    enum Extra : std::uint8_t { kAttribute = Instr::SourceCount, kNode, kNormalX, kNormalY, kWhats };
    struct Value {
        std::uint8_t what = 0;
        std::int32_t index = 0;
        double value = 0.0;
    };

    explicit EvalRecorder(const CodeLimits& limits);

    // Starts the record of a new evaluation.
    void begin();
    // Ends it: takes the final values of the stored elements from pt's arrays.
    void finish(const EvalPoint& pt);

    bool replayable() const { return replayable_; }
    bool readsField() const { return readsField_; }
    std::span<const Value> reads() const { return reads_; }
    std::span<const Value> writes() const { return writes_; }

    // Called by the interpreter.
    void push(int source, int index, double value)
    {
        const size_t at = base_[size_t(source)] + size_t(index);
        if (stored_[at] == id_ || read_[at] == id_) return;
        read_[at] = id_;
        reads_.push_back({std::uint8_t(source), index, value});
    }
    void store(int source, int index)
    {
        const size_t at = base_[size_t(source)] + size_t(index);
        if (stored_[at] == id_) return;
        stored_[at] = id_;
        writes_.push_back({std::uint8_t(source), index, 0.0});
    }
    void extra(Extra what, double value)
    {
        const unsigned bit = 1u << (what - kAttribute);
        if (extras_ & bit) return;
        extras_ |= bit;
        reads_.push_back({what, 0, value});
    }
    void field() { readsField_ = true; }
    void spoil() { replayable_ = false; }

private:
    std::array<size_t, Instr::SourceCount + 1> base_{};  // where each source's elements start in the stamps
    std::vector<std::uint32_t> read_, stored_;        // per element: the evaluation that read / stored it
    std::uint32_t id_ = 0;
    std::vector<Value> reads_, writes_;
    bool replayable_ = true;
    bool readsField_ = false;
    unsigned extras_ = 0;  // the extras read so far, one bit each
};

// The push source an element stored into `target` is read back from (TRES has none).
inline constexpr int kSourceOfTarget[Instr::TargetCount] = {Instr::U, Instr::SUB, Instr::INP, Instr::TMP, Instr::LOC, -1};

// The last results of the one-argument elementary functions, by argument: the same
// function of the same bits is the same value, and the equations of a node evaluated again
// and again for its Jacobian row call them with the same arguments (the coordinates, the
// time). Direct-mapped; only calls without an evaluation error are kept.
class ElementaryResults {
public:
    // The kept result of built-in f at `arg`, or false.
    bool find(int f, double arg, double& result) const
    {
        const Entry& e = entries_[at(f, arg)];
        if (e.f != f || std::memcmp(&e.arg, &arg, sizeof arg) != 0) return false;
        result = e.result;
        return true;
    }
    void keep(int f, double arg, double result) { entries_[at(f, arg)] = {f, arg, result}; }

private:
    struct Entry {
        int f = 0;  // 0: empty
        double arg = 0, result = 0;
    };
    static size_t at(int f, double arg)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &arg, sizeof bits);
        return size_t(((bits ^ (std::uint64_t(f) << 56)) * 0x9E3779B97F4A7C15ULL) >> 56);
    }
    std::array<Entry, 256> entries_{};
};

// What the interpreter keeps for the whole run.
struct EvalState {
    RestartState restart;    // RESTART look-ups and the shift that SHIFT sets
    UpwindPoints upwind;
    IntegralStore integrals;  // the integrals of the pass in progress
    int evalErrors = 0;      // of the current Newton solve (the caller clears and reads it)
    int* warnings = nullptr; // the run's warning counter (the caller's cell), or none
    RFile* log = nullptr;    // the run's log while it is open, or none
    bool logOn = false;      // trace and warning lines are written
    EvalRecorder* recorder = nullptr;  // set while an evaluation is recorded
    ElementaryResults elementary;      // for bound groups (GroupRunner)
};

// Runs group `group` (1 .. 5) of `code` for one point. An empty group returns at once.
// A field that does not match the code's counts runs nothing.
void calequ(const CompiledCode& code, int group, const EvalPoint& pt, const EvalField& field, EvalState& st);

// One group made ready for many evaluations on the same point arrays. What calequ works
// out on every call is worked out once: the field's counts are checked, every push and
// store is bound to the address it reads or writes (constants become immediate values,
// stores outside their class become plain pops), and the group ends in an explicit end
// instruction, so the loop does no bound test and no table look-up per instruction. A
// sweep over the nodes then pays for the instructions alone. run() does exactly what
// calequ does for the same point, operation for operation.
//
// Binding also fuses the short runs of instructions that every group is made of (two
// pushes and an operator, an operator and its store, a constant ATTRIBUTE compared with
// a constant and the jump of its %IF) into one instruction each, so an evaluation pays
// one dispatch where it paid three to five. A fused instruction does the same floating-
// point operations in the same order; where one of its parts would meet an evaluation
// error (a zero divisor) or leave its common case (ATTRIBUTE at a point without a valid
// node), it runs its parts one by one instead, so errors, their pointers and their safe
// values are those of the parts. A run is fused only where no jump lands inside it, and
// only unrecorded evaluations take fused instructions: a recorded one runs the parts,
// which list what they read and store.
class GroupRunner {
public:
    // Whether binding fuses instructions (Off keeps one bound op per instruction).
    enum class Fusion { On, Off };

    GroupRunner() = default;
    // Binds group `group` of `code` to the arrays u .. loc of `pt` (their addresses are
    // kept: they must outlive the runner) and to `field`, which run() must be given.
    GroupRunner(const CompiledCode& code, int group, const EvalPoint& pt, const EvalField& field,
                Fusion fusion = Fusion::On);

    // True when running does nothing (an empty group, or a field that does not match).
    bool idle() const { return ops_.empty(); }

    // Runs the group at `pt`, whose arrays u .. loc must be the ones it was bound to (sub
    // and res may differ); `field` must be the one it was bound to.
    void run(const EvalPoint& pt, const EvalField& field, EvalState& st) const;

    // How many ops an unrecorded run of the group dispatches when it passes every op once
    // (for measures: the fused ops count as one, their parts none).
    int dispatches() const;

    // One bound instruction. `code` is what an unrecorded run dispatches on: the
    // instruction's own code, or a fused one (interpreter.cpp) standing for the ops from
    // here on that it covers, which keep their own codes in `plain` (and in `code` too,
    // unless they begin a fusion of their own).
    struct Op {
        enum Code : std::uint8_t {
            PushAt, PushValue, PushSub, PushScalar,
            // Operators in Instr's order.
            Add, Subtract, Multiply, Divide, Power, IntPower, Greater, GreaterEq, Equal, LessEq, Less, RoundEqual,
            And, Or, NotEqual,
            Call, Jump, JumpIfFalse, StoreAt, StoreSub, StoreRes, Pop, Discard, Print, Shift, End,
        };
        Code code = End;
        std::uint8_t sel = 0;     // the instruction's source, target or built-in
        Code plain = End;         // the instruction's own code, which recorded runs take
        std::uint8_t aux = 0;     // fused ops: the ATTRIBUTE number known at binding
        std::int32_t index = 0;   // its element
        std::int32_t target = 0;  // jumps: the op to continue at
        std::int32_t next = 0;    // the instruction's offset after it, for trace and warning lines
        union {
            const double* from;  // PushAt
            double* to;          // StoreAt
            double value;        // PushValue
        };
        Op() : from(nullptr) {}
    };

private:
    std::vector<Op> ops_;
    int group_ = 0;
};

// Reports one evaluation error at `pointer` (offset of the byte after the failing
// instruction) and replaces `value` by `safe`.
void errtra(EvalState& st, int group, int pointer, std::string_view function, double& value, double safe);

// Decodes the base-100 operand at code[pos] and moves pos past it; -1 (pos unchanged)
// when it is incomplete or malformed.
int getadd(std::span<const std::int8_t> code, size_t& pos);

// floor(v + 0.5) as an int, clamped to the int range; NaN gives 0. Selecting arguments,
// conditions and the shift are rounded this way.
int roundSelector(double v);

}  // namespace quav::solver
