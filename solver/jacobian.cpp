#include "solver/jacobian.h"

#include "solver/elementform.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace quav::solver {

namespace {

constexpr double kZeroEntry = 1e-20;

NodeValues nodeValues(RunContext& c)
{
    return {c.real(c.work.ipphi),  c.real(c.work.ipphx),  c.real(c.work.ipphy),  c.real(c.work.ippht),
            c.real(c.work.ipphxx), c.real(c.work.ipphyy), c.real(c.work.ipphxy)};
}

// Perturbs unknown `column` (0-based) of the iterate, runs `evaluate` into the perturbed
// slice, restores the exact value and appends the nonzero entries of node i's rows. The
// integrals of the pass are not used for the moved state.
template <typename Evaluate>
void perturbed(const NewtonLevel& lv, int nvar, int node, int column, double delp, const double* base,
               const double* pert, MatrixEntries& m, IntegralStore& integrals, Evaluate&& evaluate)
{
    double& cell = lv.u1[column];
    const double v = cell;
    const double h = std::max(delp, std::fabs(v * delp));
    cell = v + h;
    integrals.moved();
    evaluate();
    cell = v;
    integrals.putBack();
    const int row0 = nvar * node + 1;
    for (int e = 0; e < nvar; ++e) {
        const double d = (pert[e] - base[e]) / h;
        if (!(std::fabs(d) <= kZeroEntry)) m.append(row0 + e, column + 1, d);
    }
}

}  // namespace

double prmval(const StencilTable& st, int node, int nvar, const double* u0, const double* u1, double t0, double dt,
              double alpha, const NodeValues& out)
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
        const size_t own = size_t(nvar) * size_t(node) + size_t(k);
        out.u[k] = alpha * u1[own] + beta * u0[own];
        out.ut[k] = (u1[own] - u0[own]) / dt;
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
        out.ux[k] = sx;
        out.uy[k] = sy;
        out.uxx[k] = sxx;
        out.uyy[k] = syy;
        out.uxy[k] = sxy;
    }
    return t0 + alpha * dt;
}

namespace {

// The evaluation of node i's equations at the node on the current iterate.
struct NodeEvaluator {
    RunContext& c;
    const NewtonLevel& lv;
    int node;
    int nvar;
    StencilTable st;
    NodeValues nv;
    EvalField fld;
    EvalPoint pt;

    NodeEvaluator(RunContext& context, const NewtonLevel& level, int i)
        : c(context), lv(level), node(i), nvar(context.p.nvar), st(context.stencils()), nv(nodeValues(context)),
          fld(context.field(level.u1)), pt(context.point(i))
    {
        pt.dt = lv.dt;
    }

    void operator()(double* sub, double* res)
    {
        pt.t = prmval(st, node, nvar, lv.u0, lv.u1, lv.t0, lv.dt, lv.alpha, nv);
        pt.sub = sub;
        pt.res = res;
        std::fill(res, res + nvar, 0.0);
        calequ(c.code, lv.subGroup, pt, fld, c.eval);
        calequ(c.code, lv.residualGroup, pt, fld, c.eval);
    }
};

}  // namespace

void nodeResidual(RunContext& c, const NewtonLevel& lv, int node)
{
    NodeEvaluator evaluate(c, lv, node);
    evaluate(lv.sub + size_t(c.p.nsub) * size_t(node), c.real(c.work.ipf) + size_t(c.p.nvar) * size_t(node));
}

void jacobi(RunContext& c, const NewtonLevel& lv, int node, MatrixEntries& m)
{
    const int nvar = c.p.nvar;
    NodeEvaluator evaluate(c, lv, node);
    double* base = c.real(c.work.ipf) + size_t(nvar) * size_t(node);
    double* pert = c.real(c.work.ipfd) + size_t(nvar) * size_t(node);
    evaluate(lv.sub + size_t(c.p.nsub) * size_t(node), base);

    double* scratch = c.real(c.work.ipsphd);
    const int size = evaluate.st.size[size_t(node)];
    const int* members = evaluate.st.members.data() + size_t(kStencilSlots) * size_t(node);
    for (int j = 0; j < size; ++j)
        for (int k = 0; k < nvar; ++k)
            perturbed(lv, nvar, node, nvar * members[j] + k, c.p.DELP, base, pert, m, c.eval.integrals,
                      [&] { evaluate(scratch, pert); });
}

bool jacob2(RunContext& c, const NewtonLevel& lv, int node, MatrixEntries& m)
{
    const int nvar = c.p.nvar, nsub = c.p.nsub;
    const StencilTable st = c.stencils();
    const NodeValues nv = nodeValues(c);
    const EvalField fld = c.field(lv.u1);
    EvalPoint pt = c.point(node);
    pt.dt = lv.dt;
    double* base = c.real(c.work.ipf) + size_t(nvar) * size_t(node);
    double* pert = c.real(c.work.ipfd) + size_t(nvar) * size_t(node);

    // Sub variables of the node, for the result files.
    pt.t = prmval(st, node, nvar, lv.u0, lv.u1, lv.t0, lv.dt, lv.alpha, nv);
    pt.sub = lv.sub + size_t(nsub) * size_t(node);
    pt.res = pert;
    std::fill(pert, pert + nvar, 0.0);
    calequ(c.code, lv.subGroup, pt, fld, c.eval);

    ElementResidual element(c, lv, node);
    if (element.empty()) {
        std::fill(base, base + nvar, 0.0);
        c.failureDetail = "node " + std::to_string(node + 1) + " has no element of nonzero size";
        return false;
    }
    element.evaluate(base);

    // The node, then every node in the lists of its neighbours, each once, in order of
    // first appearance; any number of them.
    const NodeMesh mesh = c.mesh();
    std::vector<std::pair<int, int>> seen;  // (node, position of first appearance)
    seen.emplace_back(node, 0);
    const auto list = mesh.list(node);
    for (size_t k = 1; k < list.size(); ++k)
        for (const int g : mesh.list(list[k] - 1)) seen.emplace_back(g - 1, int(seen.size()));
    std::stable_sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    seen.erase(std::unique(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               seen.end());
    std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

    for (const auto& [other, position] : seen)
        for (int k = 0; k < nvar; ++k)
            perturbed(lv, nvar, node, nvar * other + k, c.p.DELP, base, pert, m, c.eval.integrals,
                      [&, other = other] { element.evaluatePerturbed(other, pert); });
    return true;
}

}  // namespace quav::solver
