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

#include <cstdint>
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

// What the interpreter keeps for the whole run.
struct EvalState {
    RestartState restart;    // RESTART look-ups and the shift that SHIFT sets
    UpwindPoints upwind;
    IntegralStore integrals;  // the integrals of the pass in progress
    int evalErrors = 0;      // of the current Newton solve (the caller clears and reads it)
    int* warnings = nullptr; // the run's warning counter (the caller's cell), or none
    RFile* log = nullptr;    // the run's log while it is open, or none
    bool logOn = false;      // trace and warning lines are written
};

// Runs group `group` (1 .. 5) of `code` for one point. An empty group returns at once.
// A field that does not match the code's counts runs nothing.
void calequ(const CompiledCode& code, int group, const EvalPoint& pt, const EvalField& field, EvalState& st);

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
