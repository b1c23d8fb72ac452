// Rows of the Newton system, one node at a time.
//
// The residual of node i is its equations evaluated at the node (difference form,
// jacobi) or integrated over the elements around it (element form, jacob2). Its Jacobian
// entries are one-sided finite differences: every unknown that can reach the node's
// residual is perturbed in place by h = max(DELP, |v DELP|), the residual is evaluated
// again, and the exact old value is put back, so no copy of the solution is ever made.
// Only entries with |d| > 1e-20 are appended. A difference-form node costs
// 2 + 2 * (stencil size) * nvar group evaluations.
//
// Every evaluation starts from a cleared residual slice, so an equation that a branch of
// the code skipped leaves an empty row (and a singular matrix) instead of a stale value.
//
// A sweep over all nodes goes through DifferenceRows (and ElementRows, elementform.h),
// which set up once what every node shares and compute of the point values only those
// the two groups read. A perturbed evaluation of the difference form changes one value at
// one stencil member, so only that variable's values and sums are formed again, from the
// same products in the same order: every value is, bit for bit, what forming them all
// afresh gives, and so is every residual and entry.
#pragma once

#include "solver/context.h"

#include <cstdint>
#include <vector>

namespace quav::solver {

// The level one Newton solve works on.
struct NewtonLevel {
    const double* u0 = nullptr;  // previous time level (ipphi0), nvar per node
    double* u1 = nullptr;        // the iterate (ipphi1, or ipphi2 for a trial), perturbed in place
    double* sub = nullptr;       // sub variables of the base evaluations, nsub per node
    double t0 = 0.0;             // time of the previous level
    double dt = 0.0;             // step
    double alpha = 1.0;          // time weight
    int residualGroup = kGroupEquation;
    int subGroup = kGroupSubVariable;
};

// The matrix being assembled, in coordinate form with 1-based rows and columns. Entries
// beyond the capacity are counted but not stored.
struct MatrixEntries {
    double* values = nullptr;
    int* rows = nullptr;
    int* cols = nullptr;
    std::int64_t capacity = 0;
    std::int64_t nz = 0;

    void append(int row, int col, double v)
    {
        if (nz < capacity) {
            values[nz] = v;
            rows[nz] = row;
            cols[nz] = col;
        }
        ++nz;
    }
};

// The values at one node handed to the interpreter: u and its derivatives, nvar each.
struct NodeValues {
    double* u;
    double* ux;
    double* uy;
    double* ut;
    double* uxx;
    double* uyy;
    double* uxy;
};

// The point values a pair of groups reads (the sources they push), so a sweep forms no
// others. A value no group reads is left as it is in the point arrays.
struct PointNeeds {
    bool u = true, ut = true, ux = true, uy = true, uxx = true, uyy = true, uxy = true;
    static PointNeeds of(const CompiledCode& code, int subGroup, int residualGroup);
    bool second() const { return uxx || uyy || uxy; }
};

// Node values of `node` from its stencil: u = alpha u1 + (1 - alpha) u0, ut = (u1 - u0) / dt,
// derivatives the stencil sums of that weighted value; of them only those `needs` asks for.
// Returns the time of evaluation, t0 + alpha dt.
double prmval(const StencilTable& st, int node, int nvar, const double* u0, const double* u1, double t0, double dt,
              double alpha, const NodeValues& out, const PointNeeds& needs = PointNeeds{});

// The difference-form rows of one sweep over the nodes on one level: the point arrays,
// the field, the stencils and the two groups bound once. Holds references to c and lv,
// which must outlive it, and scratch for one node.
class DifferenceRows {
public:
    DifferenceRows(RunContext& c, const NewtonLevel& lv);

    // What nodeResidual and jacobi do for one node.
    void residual(int node);
    void rows(int node, MatrixEntries& m);

private:
    // A stencil sum the groups read: the weights of all nodes, the point array it fills.
    struct Sum {
        const double* weights;
        double* out;
    };
    // Per sum and variable: the products of the members' weights and values, and the sum
    // of the products before each member (and of all of them).
    static constexpr size_t kPartial = 2 * kStencilSlots + 1;

    // The point values of `node` on the iterate as it stands, with the partial sums.
    void load(int node);
    // The two groups into sub and res (u put back first when a group stores into it).
    void evaluate(double* sub, double* res);

    RunContext& c_;
    const NewtonLevel& lv_;
    int nvar_ = 0;
    StencilTable st_;
    NodeValues nv_;
    EvalField field_;
    EvalPoint pt_;
    PointNeeds needs_;
    GroupRunner sub_, residual_;
    bool storesU_ = false;  // a group stores into u: every evaluation writes u afresh
    bool formsU_ = false;   // u is read or stored

    std::vector<Sum> sums_;
    std::vector<double> partial_;
    std::vector<double> baseU_, baseUt_;  // u and ut of the node on the iterate

    int node_ = -1, size_ = 0;
    const int* members_ = nullptr;
};

// The residuals of node i on the level (difference form), into ipf, and the sub
// variables of that evaluation into the level's sub array; no Jacobian entries.
void nodeResidual(RunContext& c, const NewtonLevel& lv, int node);

// The difference-form rows of node i: residuals into ipf, sub variables of the base
// evaluation into the level's sub array, entries appended to m.
void jacobi(RunContext& c, const NewtonLevel& lv, int node, MatrixEntries& m);

// The element-form rows of node i: the same, with the element residual of the node's
// elements (elementform.h); the perturbed unknowns are those of the node and of every
// node in the lists of its neighbours, however many. False, with c.failureDetail naming
// the node, when the node has no element of nonzero size.
bool jacob2(RunContext& c, const NewtonLevel& lv, int node, MatrixEntries& m);

}  // namespace quav::solver
