/*
 * Builds the Newton rows one node at a time in difference form. prmval forms one node's values and
 * stencil derivatives on its own. DifferenceRows binds the point arrays, the field, the stencils
 * and both code groups once per level. load caches, for each stencil sum and variable, every
 * member's product and the prefix sums before it. rows evaluates the base residual, then moves
 * each member's unknown in u1, forms again only the sums it reaches, evaluates and restores
 * everything before the next column.
 */
#include "solver/jacobian.h"

#include "solver/elementform.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace quav::solver {

namespace {

// Entries whose difference quotient has magnitude at most this are dropped: d = 5e-21 is left out,
// d = 2e-20 is kept.
constexpr double kZeroEntry = 1e-20;

// Binds the interpreter's point arrays in the work area, nvar values each; the row builders write
// a node's values straight into them.
NodeValues nodeValues(RunContext& c)
{
    return {c.real(c.work.ipphi),  c.real(c.work.ipphx),  c.real(c.work.ipphy),  c.real(c.work.ippht),
            c.real(c.work.ipphxx), c.real(c.work.ipphyy), c.real(c.work.ipphxy)};
}

}  // namespace

// Each derivative is the dot product of the stencil weights with the time-weighted value at every
// member: alpha = 1 uses u1 alone, alpha = 0.5 the mean of both levels. The sums are always
// formed; `needs` only decides which are stored.
double prmval(const StencilTable& st, int node, int nvar, const double* u0, const double* u1, double t0, double dt,
              double alpha, const NodeValues& out, const PointNeeds& needs)
{
    const size_t at = size_t(kStencilSlots) * size_t(node);
    const int m = st.size[size_t(node)];
    const int* members = st.members.data() + at;
    const double* wx = st.wx.data() + at;
    const double* wy = st.wy.data() + at;
    const double* wxx = st.wxx.data() + at;
    const double* wyy = st.wyy.data() + at;
    const double* wxy = st.wxy.data() + at;
    const double beta = 1.0 - alpha;
    for (int k = 0; k < nvar; ++k) {
        // Unknowns are node-major: variable k of node i sits at nvar * i + k, so with nvar = 3 the
        // second variable of node 2 is at 7.
        const size_t own = size_t(nvar) * size_t(node) + size_t(k);
        if (needs.u) out.u[k] = alpha * u1[own] + beta * u0[own];
        if (needs.ut) out.ut[k] = (u1[own] - u0[own]) / dt;
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (int j = 0; j < m; ++j) {
            const size_t at2 = size_t(nvar) * size_t(members[j]) + size_t(k);
            const double v = alpha * u1[at2] + beta * u0[at2];
            sx += wx[j] * v;
            sy += wy[j] * v;
            sxx += wxx[j] * v;
            syy += wyy[j] * v;
            sxy += wxy[j] * v;
        }
        if (needs.ux) out.ux[k] = sx;
        if (needs.uy) out.uy[k] = sy;
        if (needs.uxx) out.uxx[k] = sxx;
        if (needs.uyy) out.uyy[k] = syy;
        if (needs.uxy) out.uxy[k] = sxy;
    }
    // The evaluation time lies alpha of the way through the step: t0 = 1, dt = 0.2 and alpha = 0.5
    // give 1.1.
    return t0 + alpha * dt;
}

// Unites the source masks of both groups, so a value either group reads is formed; bit s of the
// mask stands for source s.
PointNeeds PointNeeds::of(const CompiledCode& code, int subGroup, int residualGroup)
{
    const unsigned r = code.sourcesRead(subGroup) | code.sourcesRead(residualGroup);
    const auto reads = [r](Instr::Source s) { return ((r >> s) & 1u) != 0; };
    PointNeeds n;
    n.u = reads(Instr::U);
    n.ut = reads(Instr::UT);
    n.ux = reads(Instr::UX);
    n.uy = reads(Instr::UY);
    n.uxx = reads(Instr::UXX);
    n.uyy = reads(Instr::UYY);
    n.uxy = reads(Instr::UXY);
    return n;
}

namespace {

// True when any instruction of the group is a store that selects the target.
bool storesInto(std::span<const Instr> group, Instr::Target target)
{
    for (const Instr& in : group)
        if (in.kind == Instr::Store && in.sel == target) return true;
    return false;
}

}  // namespace

// Binds the field on the iterate u1 and a point with node -1, then fixes the point's step and
// evaluation time for the whole level. Only the needed derivative sums enter sums_, in the order
// x, y, xx, yy, xy; partial_ holds kPartial doubles per sum and variable. A negative nvar sizes
// the buffers as zero.
DifferenceRows::DifferenceRows(RunContext& c, const NewtonLevel& lv)
    : c_(c), lv_(lv), nvar_(c.p.nvar), st_(c.stencils()), nv_(nodeValues(c)), field_(c.field(lv.u1)), pt_(c.point(-1)),
      needs_(PointNeeds::of(c.code, lv.subGroup, lv.residualGroup)),
      sub_(c.code, lv.subGroup, pt_, field_), residual_(c.code, lv.residualGroup, pt_, field_)
{
    pt_.dt = lv.dt;
    pt_.t = lv.t0 + lv.alpha * lv.dt;
    // When a group stores into u, u is rewritten from baseU_ before every evaluation, so u is then
    // formed even if no group reads it.
    storesU_ = storesInto(c.code.group(lv.subGroup), Instr::TU) || storesInto(c.code.group(lv.residualGroup), Instr::TU);
    formsU_ = needs_.u || storesU_;
    const std::pair<bool, std::pair<std::span<const double>, double*>> sums[] = {
        {needs_.ux, {st_.wx, nv_.ux}},   {needs_.uy, {st_.wy, nv_.uy}},   {needs_.uxx, {st_.wxx, nv_.uxx}},
        {needs_.uyy, {st_.wyy, nv_.uyy}}, {needs_.uxy, {st_.wxy, nv_.uxy}}};
    for (const auto& [needed, sum] : sums)
        if (needed) sums_.push_back({sum.first.data(), sum.second});
    const size_t nv = size_t(std::max(nvar_, 0));
    partial_.assign(sums_.size() * nv * kPartial, 0.0);
    baseU_.assign(nv, 0.0);
    baseUt_.assign(nv, 0.0);
}

// The sums are kept in member order so that the prefixes match a fresh summation bit for bit.
// Weights 1, 2 and values 3, 4 give products 3, 8 and prefixes 0, 3, 11, the last being the full
// sum.
void DifferenceRows::load(int node)
{
    node_ = node;
    pt_.node = node;
    pt_.xp = c_.real(c_.job.ipx)[node];
    pt_.yp = c_.real(c_.job.ipy)[node];
    pt_.nx = c_.real(c_.job.ipnrmx)[node];
    pt_.ny = c_.real(c_.job.ipnrmy)[node];
    const int* ints = c_.area.ints.data();
    // The neighbour list starts at the node's offset into the node lists and runs for the node's
    // list length.
    pt_.neighbours = std::span<const int>(ints + c_.job.ipmpjt + ints[c_.job.ipixcn + node],
                                          size_t(ints[c_.job.ipmcon + node]));
    size_ = st_.size[size_t(node)];
    members_ = st_.members.data() + size_t(kStencilSlots) * size_t(node);
    const double alpha = lv_.alpha, beta = 1.0 - alpha;
    const size_t nv = size_t(nvar_), at = size_t(kStencilSlots) * size_t(node);
    for (size_t k = 0; k < nv; ++k) {
        const size_t own = nv * size_t(node) + k;
        if (formsU_) baseU_[k] = nv_.u[k] = alpha * lv_.u1[own] + beta * lv_.u0[own];
        if (needs_.ut) baseUt_[k] = nv_.ut[k] = (lv_.u1[own] - lv_.u0[own]) / lv_.dt;
        // Holds at most kStencilSlots members, the slot count reserved per node in the stencil
        // table.
        double weighted[kStencilSlots];
        for (int j = 0; j < size_; ++j) {
            const size_t m = nv * size_t(members_[j]) + k;
            weighted[j] = alpha * lv_.u1[m] + beta * lv_.u0[m];
        }
        for (size_t s = 0; s < sums_.size(); ++s) {
            const double* w = sums_[s].weights + at;
            double* product = partial_.data() + (s * nv + k) * kPartial;
            double* prefix = product + kStencilSlots;
            double sum = 0;
            for (int j = 0; j < size_; ++j) {
                product[j] = w[j] * weighted[j];
                prefix[j] = sum;
                sum += product[j];
            }
            prefix[size_] = sum;
            sums_[s].out[k] = sum;
        }
    }
}

// The residual slice is cleared before the groups run; the sub-variable group always runs before
// the residual group, on the same point.
void DifferenceRows::evaluate(double* sub, double* res)
{
    // A group that stored into u in the last evaluation would leave its value behind; restoring
    // baseU_ gives every evaluation the same starting u.
    if (storesU_) std::copy(baseU_.begin(), baseU_.end(), nv_.u);
    pt_.sub = sub;
    pt_.res = res;
    if (nvar_ == 1) res[0] = 0.0;  // the common case, without a call to fill
    else std::fill(res, res + nvar_, 0.0);
    sub_.run(pt_, field_, c_.eval);
    residual_.run(pt_, field_, c_.eval);
}

// Sub variables go to the level's sub array at nsub per node, residuals to ipf at nvar per node.
void DifferenceRows::residual(int node)
{
    load(node);
    evaluate(lv_.sub + size_t(c_.p.nsub) * size_t(node), c_.real(c_.work.ipf) + size_t(nvar_) * size_t(node));
}

// The base evaluation writes ipf and the level's sub array. Perturbed evaluations write their sub
// variables to the scratch at ipsphd and their residuals to ipfd, so the base stays intact. Column
// nvar * member + k + 1 is 1-based, as row0 is.
void DifferenceRows::rows(int node, MatrixEntries& m)
{
    load(node);
    const int nvar = nvar_, size = size_;
    const size_t nv = size_t(nvar), at = size_t(kStencilSlots) * size_t(node);
    double* base = c_.real(c_.work.ipf) + nv * size_t(node);
    double* pert = c_.real(c_.work.ipfd) + nv * size_t(node);
    evaluate(lv_.sub + size_t(c_.p.nsub) * size_t(node), base);

    double* scratch = c_.real(c_.work.ipsphd);
    const double alpha = lv_.alpha, beta = 1.0 - alpha, delp = c_.p.DELP;
    const int* members = members_;
    double* u1 = lv_.u1;
    const double* u0 = lv_.u0;
    IntegralStore& integrals = c_.eval.integrals;
    const size_t nsums = sums_.size();
    const int row0 = nvar * node + 1;
    for (int j = 0; j < size; ++j) {
        const int member = members[j];
        // A member listed twice is moved at its first place; the sums change from there on.
        int first = 0;
        while (members[first] != member) ++first;
        for (int k = 0; k < nvar; ++k) {
            const int column = nvar * member + k;
            const double v = u1[column];
            // The step scales with the value but never falls below DELP: with DELP = 1e-6, v = 0.5
            // gives h = 1e-6 and v = 3e6 gives h = 3.
            const double h = std::max(delp, std::fabs(v * delp));
            u1[column] = v + h;
            // Paired with putBack after the perturbed evaluation, around the span in which u1
            // differs from the iterate.
            integrals.moved();
            // Every value the moved unknown reaches, formed as a full evaluation forms it:
            // the same products summed in the same order, the unchanged head of each sum
            // taken as it was.
            const double moved = alpha * u1[column] + beta * u0[column];
            for (size_t s = 0; s < nsums; ++s) {
                const double* w = sums_[s].weights + at;
                const double* product = partial_.data() + (s * nv + size_t(k)) * kPartial;
                // Starting from the prefix before the first occurrence and adding the unchanged
                // products after it repeats load's order of summation; every occurrence of the
                // member takes the moved value.
                double sum = product[kStencilSlots + first];
                for (int q = first; q < size; ++q) sum += members[q] == member ? w[q] * moved : product[q];
                sums_[s].out[k] = sum;
            }
            // Only the node's own unknown reaches u and ut; every other member reaches the
            // residual only through the sums.
            if (member == node) {
                if (formsU_) nv_.u[k] = baseU_[size_t(k)] = moved;
                if (needs_.ut) nv_.ut[k] = (u1[column] - u0[column]) / lv_.dt;
            }
            evaluate(scratch, pert);
            // u1 gets back exactly v rather than v + h - h, so rounding cannot make the iterate
            // drift.
            u1[column] = v;
            integrals.putBack();
            for (size_t s = 0; s < nsums; ++s)
                sums_[s].out[k] = partial_[(s * nv + size_t(k)) * kPartial + kStencilSlots + size_t(size)];
            if (member == node) {
                const size_t own = nv * size_t(node) + size_t(k);
                if (formsU_) nv_.u[k] = baseU_[size_t(k)] = alpha * u1[own] + beta * u0[own];
                // ut is taken back from baseUt_ rather than formed again.
                if (needs_.ut) nv_.ut[k] = baseUt_[size_t(k)];
            }
            for (int e = 0; e < nvar; ++e) {
                // One-sided quotient for equation e; base keeps the unperturbed residuals through
                // all columns.
                const double d = (pert[e] - base[e]) / h;
                // A NaN fails the <= test, so it is appended rather than dropped and stays visible
                // to the finiteness check after assembly.
                if (!(std::fabs(d) <= kZeroEntry)) m.append(row0 + e, column + 1, d);
            }
        }
    }
}

// Sets up a DifferenceRows for this one node, repeating the per-level setup on every call.
void nodeResidual(RunContext& c, const NewtonLevel& lv, int node)
{
    DifferenceRows rows(c, lv);
    rows.residual(node);
}

void jacobi(RunContext& c, const NewtonLevel& lv, int node, MatrixEntries& m)
{
    DifferenceRows rows(c, lv);
    rows.rows(node, m);
}

// The element form through ElementRows; false is its failure for the node, passed on.
bool jacob2(RunContext& c, const NewtonLevel& lv, int node, MatrixEntries& m)
{
    ElementRows rows(c, lv);
    return rows.rows(node, m);
}

}  // namespace quav::solver
