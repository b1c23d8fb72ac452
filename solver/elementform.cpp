#include "solver/elementform.h"

#include "equations/bytecode.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

namespace quav::solver {

namespace {

namespace bc = quav::bytecode;

// Attribute from which every point of a node's elements is the node itself.
constexpr int kCollapsedAttribute = 1000;

// True for a built-in that reads the values of other nodes.
bool isFieldBuiltin(int sel)
{
    switch (sel) {
    case bc::INTEGRAL:
    case bc::INTEGRAL0:
    case bc::INTEGRAL1:
    case bc::INTEGRAL2:
    case bc::UPWINDX:
    case bc::UPWINDY: return true;
    default: return false;
    }
}

// True when the instructions call a built-in that reads the values of other nodes.
bool callsFieldBuiltin(std::span<const Instr> group)
{
    for (const Instr& in : group)
        if (in.kind == Instr::Call && isFieldBuiltin(in.sel)) return true;
    return false;
}


// True when the instructions read a first derivative in x or y, the one point value that
// differs between the triangles of a fan at the same place.
bool readsGradient(std::span<const Instr> group)
{
    for (const Instr& in : group)
        if (in.kind == Instr::Push && (in.sel == Instr::UX || in.sel == Instr::UY)) return true;
    return false;
}

// A point's nvar residuals, mostly one or two: a loop, where copy_n calls memmove.
inline void copyResiduals(const double* from, size_t nv, double* to)
{
    for (size_t j = 0; j < nv; ++j) to[j] = from[j];
}

// What a run of the groups can leave on the stack, as far as the constants and a node's
// attribute fix it: a value, or nothing known. `lost` when even the depth is not known.
struct KnownStack {
    bool lost = false;
    std::vector<std::optional<double>> values;

    std::optional<double> pop()
    {
        if (values.empty()) {
            lost = true;
            return std::nullopt;
        }
        const std::optional<double> v = values.back();
        values.pop_back();
        return v;
    }
    void join(const KnownStack& other)
    {
        if (lost || other.lost || values.size() != other.values.size()) {
            lost = true;
            values.clear();
            return;
        }
        for (size_t k = 0; k < values.size(); ++k)
            if (values[k] != other.values[k]) values[k].reset();  // a NaN is never equal: not known
    }
};

// a op b as the machine computes it, for the operators whose result cannot fail.
std::optional<double> foldOperator(Instr::Kind kind, double a, double b)
{
    const auto rounded = [](double v) { return std::floor(v + 0.5); };
    switch (kind) {
    case Instr::Add: return a + b;
    case Instr::Subtract: return a - b;
    case Instr::Multiply: return a * b;
    case Instr::Greater: return a > b ? 1.0 : 0.0;
    case Instr::GreaterEq: return a >= b ? 1.0 : 0.0;
    case Instr::Equal: return a == b ? 1.0 : 0.0;
    case Instr::LessEq: return a <= b ? 1.0 : 0.0;
    case Instr::Less: return a < b ? 1.0 : 0.0;
    case Instr::RoundEqual: return rounded(a) == rounded(b) ? 1.0 : 0.0;
    case Instr::And: return a * b;
    case Instr::Or: return std::min(a + b, 1.0);
    case Instr::NotEqual: return a == b ? 0.0 : 1.0;
    default: return std::nullopt;
    }
}

}  // namespace

bool readsGradientWith(std::span<const Instr> group, const double* cons, double attribute)
{
    const size_t n = group.size();
    std::vector<std::optional<KnownStack>> at(n + 1);
    if (n > 0) at[0] = KnownStack{};
    const auto reach = [&](size_t to, const KnownStack& s) {
        if (at[to]) at[to]->join(s);
        else at[to] = s;
    };
    for (size_t i = 0; i < n; ++i) {
        if (!at[i]) continue;  // no path from the start leads here
        KnownStack s = std::move(*at[i]);
        const Instr& in = group[i];
        if ((in.kind == Instr::Jump || in.kind == Instr::JumpIfFalse) &&
            (in.target <= int(i) || size_t(in.target) > n))
            return true;  // a jump back: not followed, so anything may be read
        switch (in.kind) {
        case Instr::Push:
            if (in.sel == Instr::UX || in.sel == Instr::UY) return true;
            s.values.push_back(in.sel == Instr::CONS && cons ? std::optional<double>(cons[in.index]) : std::nullopt);
            break;
        case Instr::Call: {
            const int args = bc::builtinArgs(in.sel);
            if (args < 1) {
                s.lost = true;
                s.values.clear();
                break;
            }
            std::optional<double> result;
            if (in.sel == bc::ATTRIBUTE) {
                const std::optional<double> k = s.values.empty() ? std::nullopt : s.values.back();
                if (k && std::floor(*k + 0.5) == 1.0) result = attribute;
            }
            for (int a = 0; a < args; ++a) s.pop();
            s.values.push_back(result);
            break;
        }
        case Instr::Jump: reach(size_t(in.target), s); continue;
        case Instr::JumpIfFalse: {
            const std::optional<double> v = s.pop();
            if (!v || std::floor(*v + 0.5) == 0.0) reach(size_t(in.target), s);
            if (v && std::floor(*v + 0.5) == 0.0) continue;
            break;
        }
        case Instr::Store:
        case Instr::Discard:
        case Instr::Print:
        case Instr::Shift: s.pop(); break;
        default: {  // the binary operators
            const std::optional<double> b = s.pop(), a = s.pop();
            s.values.push_back(a && b ? foldOperator(in.kind, *a, *b) : std::nullopt);
            break;
        }
        }
        reach(i + 1, s);
    }
    return false;
}

namespace {

// Triangle (vertex 0 = the node) with its six points, or nothing when its area is 0.
bool triangle(const NodeMesh& mesh, int a, int b, int c, double nx, double ny, bool collapsed, NodeElement& e)
{
    const double x0 = mesh.x[size_t(a)], y0 = mesh.y[size_t(a)];
    const double x1 = mesh.x[size_t(b)], y1 = mesh.y[size_t(b)];
    const double x2 = mesh.x[size_t(c)], y2 = mesh.y[size_t(c)];
    // Twice the signed area.
    const double D = (y0 + y1) * (x0 - x1) + (x1 - x2) * (y1 + y2) + (x2 - x0) * (y0 + y2);
    if (D == 0.0) return false;
    e = NodeElement{};
    e.vertex = {a, b, c};
    e.vertices = 3;
    e.nx = nx;
    e.ny = ny;
    e.collapsed = collapsed;
    const double corner = std::fabs(D) / 24.0, middle = std::fabs(D) / 8.0;
    const QuadraturePoint points[6] = {
        {{1.0, 0.0, 0.0}, corner, x0, y0},
        {{0.0, 1.0, 0.0}, corner, x1, y1},
        {{0.0, 0.0, 1.0}, corner, x2, y2},
        {{0.5, 0.5, 0.0}, middle, (x0 + x1) / 2.0, (y0 + y1) / 2.0},
        {{0.0, 0.5, 0.5}, middle, (x1 + x2) / 2.0, (y1 + y2) / 2.0},
        {{0.5, 0.0, 0.5}, middle, (x2 + x0) / 2.0, (y2 + y0) / 2.0},
    };
    for (const QuadraturePoint& q : points)
        e.points[size_t(e.npoints++)] = collapsed ? QuadraturePoint{{1.0, 0.0, 0.0}, q.weight, x0, y0} : q;
    return true;
}

// Line element (node a, node b) along s with its five points, or nothing when its length
// is 0.
bool line(const NodeMesh& mesh, int a, int b, bool alongX, bool collapsed, NodeElement& e)
{
    const std::span<const double> s = alongX ? mesh.x : mesh.y;
    const double L = std::fabs(s[size_t(b)] - s[size_t(a)]);
    if (L == 0.0) return false;
    e = NodeElement{};
    e.vertex = {a, b, a};
    e.vertices = 2;
    e.nx = mesh.nx[size_t(a)];
    e.ny = mesh.ny[size_t(a)];
    e.collapsed = collapsed;
    const double x0 = mesh.x[size_t(a)], y0 = mesh.y[size_t(a)];
    const double x1 = mesh.x[size_t(b)], y1 = mesh.y[size_t(b)];
    const double xi[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
    const double weight[5] = {L / 8.0, L / 4.0, L / 4.0, L / 4.0, L / 8.0};
    for (int k = 0; k < 5; ++k) {
        QuadraturePoint q{{1.0 - xi[k], xi[k], 0.0}, weight[k], x0 + xi[k] * (x1 - x0), y0 + xi[k] * (y1 - y0)};
        if (collapsed) q = {{1.0, 0.0, 0.0}, weight[k], x0, y0};
        e.points[size_t(e.npoints++)] = q;
    }
    return true;
}

// The unit normal of the boundary edge from (xa, ya) to (xb, yb) on its right-hand side,
// or (nx, ny) when the edge has no length.
void edgeNormal(double xa, double ya, double xb, double yb, double& nx, double& ny)
{
    const double L = std::hypot(xb - xa, yb - ya);
    if (L > 0.0) {
        nx = (yb - ya) / L;
        ny = (xa - xb) / L;
    }
}

}  // namespace

bool subFeedsResidual(const CompiledCode& code, int subGroup, int residualGroup)
{
    bool stored[Instr::TargetCount] = {};
    for (const Instr& in : code.group(subGroup))
        if (in.kind == Instr::Store) stored[in.sel] = true;
    if (stored[Instr::TRES]) return true;
    for (const Instr& in : code.group(residualGroup)) {
        if (in.kind != Instr::Push) continue;
        if ((in.sel == Instr::U && stored[Instr::TU]) || (in.sel == Instr::SUB && stored[Instr::TSUB]) ||
            (in.sel == Instr::INP && stored[Instr::TINP]) || (in.sel == Instr::TMP && stored[Instr::TTMP]) ||
            (in.sel == Instr::LOC && stored[Instr::TLOC]))
            return true;
    }
    return false;
}

void nodeElements(const NodeMesh& mesh, std::span<const int> attributes, int node, ElementKind kind,
                  std::vector<NodeElement>& out)
{
    out.clear();
    const bool collapsed = attributes[size_t(node)] >= kCollapsedAttribute;
    NodeElement e;
    if (!kind.triangles) {
        if (node + 1 < mesh.nnodes && line(mesh, node, node + 1, kind.alongX, collapsed, e)) out.push_back(e);
        if (node >= 1 && line(mesh, node, node - 1, kind.alongX, collapsed, e)) out.push_back(e);
        return;
    }
    const auto list = mesh.list(node);
    const size_t m = list.size();
    const double x0 = mesh.x[size_t(node)], y0 = mesh.y[size_t(node)];
    const double nx0 = mesh.nx[size_t(node)], ny0 = mesh.ny[size_t(node)];
    const bool boundary = nx0 * nx0 + ny0 * ny0 > 0.25;
    // An open fan at the boundary, a closed one around an interior node.
    const size_t count = m < 2 ? 0 : boundary ? m - 2 : m - 1;
    for (size_t i = 1; i <= count; ++i) {
        const int a = list[i] - 1, b = (i + 1 < m ? list[i + 1] : list[1]) - 1;
        double nx = nx0, ny = ny0;
        if (boundary && i == 1) {
            edgeNormal(x0, y0, mesh.x[size_t(a)], mesh.y[size_t(a)], nx, ny);
        } else if (boundary && i == count) {
            edgeNormal(mesh.x[size_t(b)], mesh.y[size_t(b)], x0, y0, nx, ny);
        }
        if (triangle(mesh, node, a, b, nx, ny, collapsed, e)) out.push_back(e);
    }
}

void nodalSecond(const StencilTable& st, int vertex, int nvar, const NewtonLevel& lv, double* out)
{
    const size_t at = size_t(kStencilSlots) * size_t(vertex);
    const int m = st.size[size_t(vertex)];
    const int* members = st.members.data() + at;
    const double* wxx = st.wxx.data() + at;
    const double* wyy = st.wyy.data() + at;
    const double* wxy = st.wxy.data() + at;
    const double alpha = lv.alpha, beta = 1.0 - alpha;
    for (int k = 0; k < nvar; ++k) {
        double sxx = 0, syy = 0, sxy = 0;
        for (int j = 0; j < m; ++j) {
            const size_t c = size_t(nvar) * size_t(members[j]) + size_t(k);
            const double v = alpha * lv.u1[c] + beta * lv.u0[c];
            sxx += wxx[j] * v;
            syy += wyy[j] * v;
            sxy += wxy[j] * v;
        }
        out[k] = sxx;
        out[nvar + k] = syy;
        out[2 * nvar + k] = sxy;
    }
}

double prmvl2(const NodeElement& e, const QuadraturePoint& q, const NodeMesh& mesh, bool alongX, int nvar,
              const NewtonLevel& lv, const std::array<const double*, 3>& nodal, const NodeValues& out,
              const PointNeeds& needs)
{
    const double alpha = lv.alpha, beta = 1.0 - alpha;
    const int nv = e.vertices;
    double xv[3] = {}, yv[3] = {};
    for (int C = 0; C < nv; ++C) {
        xv[C] = mesh.x[size_t(e.vertex[size_t(C)])];
        yv[C] = mesh.y[size_t(e.vertex[size_t(C)])];
    }
    // The gradient of the linear interpolant: a triangle's denominator, a line's length.
    const double Q = nv == 3 ? (yv[1] - yv[0]) * (xv[2] - xv[0]) - (yv[2] - yv[0]) * (xv[1] - xv[0])
                             : (alongX ? xv[1] - xv[0] : yv[1] - yv[0]);
    const bool second = needs.second();
    for (int k = 0; k < nvar; ++k) {
        double theta[3] = {}, u = 0, ut = 0, sxx = 0, syy = 0, sxy = 0;
        for (int C = 0; C < nv; ++C) {
            const size_t c = size_t(nvar) * size_t(e.vertex[size_t(C)]) + size_t(k);
            theta[C] = alpha * lv.u1[c] + beta * lv.u0[c];
            const double N = q.N[size_t(C)];
            if (N == 0.0) continue;
            u += N * theta[C];
            if (needs.ut) ut += N * ((lv.u1[c] - lv.u0[c]) / lv.dt);
            if (second) {
                sxx += N * nodal[size_t(C)][k];
                syy += N * nodal[size_t(C)][nvar + k];
                sxy += N * nodal[size_t(C)][2 * nvar + k];
            }
        }
        if (needs.u) out.u[k] = u;
        if (needs.ut) out.ut[k] = ut;
        if (nv == 3) {
            if (needs.ux)
                out.ux[k] = ((yv[1] - yv[0]) * theta[2] + (yv[0] - yv[2]) * theta[1] + (yv[2] - yv[1]) * theta[0]) / Q;
            if (needs.uy)
                out.uy[k] = ((xv[0] - xv[1]) * theta[2] + (xv[2] - xv[0]) * theta[1] + (xv[1] - xv[2]) * theta[0]) / Q;
            if (needs.uxx) out.uxx[k] = sxx;
            if (needs.uyy) out.uyy[k] = syy;
            if (needs.uxy) out.uxy[k] = sxy;
            continue;
        }
        // A line: the derivative along it; the absent coordinate's second derivative and
        // the mixed one are the node's own one-sided differences.
        const double along = (theta[1] - theta[0]) / Q;
        const double* own = nodal[0];
        if (needs.ux) out.ux[k] = alongX ? along : 0.0;
        if (needs.uy) out.uy[k] = alongX ? 0.0 : along;
        if (needs.uxx) out.uxx[k] = alongX ? sxx : own[k];
        if (needs.uyy) out.uyy[k] = alongX ? own[nvar + k] : syy;
        if (needs.uxy) out.uxy[k] = own[2 * nvar + k];
    }
    return lv.t0 + alpha * lv.dt;
}

SweepArrays SweepArrays::of(RunContext& c)
{
    SweepArrays a;
    a.values = {c.real(c.work.ipphi),  c.real(c.work.ipphx),  c.real(c.work.ipphy), c.real(c.work.ippht),
                c.real(c.work.ipphxx), c.real(c.work.ipphyy), c.real(c.work.ipphxy)};
    a.sub = c.real(c.work.ipsphd);
    a.inp = c.real(c.job.ipinp);
    a.tmp = c.real(c.work.iptemp);
    a.loc = c.real(c.work.ipvar);
    a.eval = &c.eval;
    a.stats = &c.stats;
    a.failure = &c.failureDetail;
    a.setups = c.nodeSetups.get();
    return a;
}

EvalPoint SweepArrays::point(RunContext& c, int node) const
{
    EvalPoint pt = c.point(node);
    pt.u = values.u;
    pt.ux = values.ux;
    pt.uy = values.uy;
    pt.ut = values.ut;
    pt.uxx = values.uxx;
    pt.uyy = values.uyy;
    pt.uxy = values.uxy;
    pt.sub = sub;
    pt.inp = inp;
    pt.tmp = tmp;
    pt.loc = loc;
    return pt;
}

ElementResidual::ElementResidual(RunContext& c, const NewtonLevel& lv, const SweepArrays& arrays)
    : c_(c), lv_(lv), arrays_(arrays), eval_(*arrays.eval), nvar_(c.p.nvar),
      kind_(ElementKind::of(c.p.PARMX, c.p.PARMY)), mesh_(c.mesh()), st_(c.stencils()), values_(arrays.values),
      field_(c.field(lv.u1)), pt_(arrays.point(c, -1)), recorder_(c.code.limits())
{
    pt_.dt = lv.dt;
    const auto sub = c.code.group(lv.subGroup), residual = c.code.group(lv.residualGroup);
    subAtPoints_ = subFeedsResidual(c.code, lv.subGroup, lv.residualGroup);
    readsField_ = callsFieldBuiltin(residual) || (subAtPoints_ && callsFieldBuiltin(sub));
    readsGradient_ = readsGradient(residual) || (subAtPoints_ && readsGradient(sub));
    needs_ = PointNeeds::of(c.code, subAtPoints_ ? lv.subGroup : 0, lv.residualGroup);
    second_ = needs_.second();
    gradient_ = needs_.ux || needs_.uy;
    if (subAtPoints_) sub_ = GroupRunner(c.code, lv.subGroup, pt_, field_);
    residual_ = GroupRunner(c.code, lv.residualGroup, pt_, field_);
    stored_[Instr::U] = values_.u;
    stored_[Instr::SUB] = pt_.sub;
    stored_[Instr::INP] = pt_.inp;
    stored_[Instr::TMP] = pt_.tmp;
    stored_[Instr::LOC] = pt_.loc;
}

namespace {

// What an evaluation of the groups costs, in instructions, a call of an elementary function
// counting as 40 and one of a built-in that reads the field (an integral, an upwind
// derivative) as the field's nodes. Finding and confirming a kept evaluation, and keeping
// the evaluations that are not found, cost about what evaluating a group of 120 such
// instructions does (measured on the diffusion example: a residual of 40 runs 12 % slower
// with sharing, one with five elementary functions added, 245, 18 % faster).
constexpr std::int64_t kShareFromCost = 150;

std::int64_t evaluationCost(std::span<const Instr> group, int nodes)
{
    std::int64_t cost = std::int64_t(group.size());
    for (const Instr& in : group) {
        if (in.kind != Instr::Call) continue;
        if (isFieldBuiltin(in.sel)) {
            cost += nodes;
            continue;
        }
        switch (in.sel) {
        case bc::SQRT:
        case bc::EXP:
        case bc::LOG:
        case bc::LOG10:
        case bc::SIN:
        case bc::COS:
        case bc::TAN:
        case bc::ASIN:
        case bc::ACOS:
        case bc::ATAN:
        case bc::ATAN2:
        case bc::SINH:
        case bc::COSH:
        case bc::TANH:
        case bc::ERF: cost += 40; break;
        default: break;
        }
    }
    return cost;
}

}  // namespace

void ElementResidual::shareInSweep()
{
    bool on = false;
    switch (c_.sharePoints) {
    case RunContext::PointSharing::always: on = true; break;
    case RunContext::PointSharing::never: on = false; break;
    case RunContext::PointSharing::automatic: {
        std::int64_t cost = evaluationCost(c_.code.group(lv_.residualGroup), c_.p.nn);
        if (subAtPoints_) cost += evaluationCost(c_.code.group(lv_.subGroup), c_.p.nn);
        on = cost >= kShareFromCost;
        break;
    }
    }
    memo_.enable(on);
}

void ElementResidual::load(int node)
{
    node_ = node;
    const EvalPoint own = c_.point(node);
    pt_.node = own.node;
    pt_.neighbours = own.neighbours;
    nodeReadsGradient_ = readsGradient_ && (!arrays_.attributeTwins || readsGradientAt(field_.attributes[size_t(node)]));
    NodeSetup* kept = arrays_.setups ? arrays_.setups->at(node) : nullptr;
    if (kept && kept->made && kept->readsGradient == nodeReadsGradient_) {
        setup_ = kept;
    } else {
        setUp(node, kept);
        setup_ = kept && kept->made ? kept : &own_;
    }

    // The memo's slot of each point that is evaluated: named by the vertices whose shape
    // functions are not 0 there, and their values.
    slot_.assign(setup_->points.size(), -1);
    if (memo_.enabled() && kind_.triangles)
        for (size_t p = 0; p < setup_->points.size(); ++p) {
            if (setup_->points[p].twin >= 0) continue;
            const NodeElement& e = setup_->elements[size_t(setup_->points[p].element)];
            const QuadraturePoint& q = e.points[size_t(setup_->points[p].q)];
            int g[2] = {-1, -1}, count = 0;
            double n[2] = {0, 0};
            for (int C = 0; C < e.vertices && count <= 2; ++C)
                if (q.N[size_t(C)] != 0.0) {
                    if (count < 2) {
                        g[count] = e.vertex[size_t(C)];
                        n[count] = q.N[size_t(C)];
                    }
                    ++count;
                }
            if (count == 0 || count > 2) continue;
            if (count == 2 && g[1] < g[0]) {
                std::swap(g[0], g[1]);
                std::swap(n[0], n[1]);
            }
            slot_[p] = memo_.slot(g[0], n[0], g[1], n[1], node);
        }

    const size_t locals = setup_->localNode.size(), nv = size_t(nvar_), n = setup_->points.size();
    theta_.resize(locals * nv);
    rate_.resize(locals * nv);
    nodal_.resize(locals * 3 * nv);
    gradients_.resize(setup_->elements.size() * 2 * nv);
    baseResidual_.resize(nv);
    baseR_.resize(n * nv);
    partial_.resize(n * nv);
    perturbedR_.resize(n * nv);
    if (allPoints_.size() != n) {
        allPoints_.resize(n);
        std::iota(allPoints_.begin(), allPoints_.end(), 0);
    }
}


void ElementResidual::setUp(int node, NodeSetup* kept)
{
    nodeElements(mesh_, field_.attributes, node, kind_, own_.elements);

    // Local numbers of the vertices: the node first, then the others in order of use.
    own_.localNode.clear();
    own_.points.clear();
    own_.localNode.push_back(node);
    own_.local.resize(own_.elements.size());
    for (size_t t = 0; t < own_.elements.size(); ++t) {
        const NodeElement& e = own_.elements[t];
        for (int C = 0; C < e.vertices; ++C) {
            const int v = e.vertex[size_t(C)];
            const auto at = std::find(own_.localNode.begin(), own_.localNode.end(), v);
            own_.local[t][size_t(C)] = int(at - own_.localNode.begin());
            if (at == own_.localNode.end()) own_.localNode.push_back(v);
        }
        // A point where N0 is 0 adds exactly nothing; it is a point of a neighbour's own
        // fan, where it is evaluated (with its errors counted) for that neighbour's row.
        for (int q = 0; q < e.npoints; ++q) {
            const double factor = e.points[size_t(q)].N[0] * e.points[size_t(q)].weight;
            if (factor != 0.0) own_.points.push_back({int(t), q, factor, -1});
        }
    }
    findTwins();
    linkDependents();

    // The gradient's differences and denominator of each element, as prmvl2 forms them.
    own_.geometry.resize(own_.elements.size());
    for (size_t t = 0; t < own_.elements.size(); ++t) {
        const NodeElement& e = own_.elements[t];
        double xv[3] = {}, yv[3] = {};
        for (int C = 0; C < e.vertices; ++C) {
            xv[C] = mesh_.x[size_t(e.vertex[size_t(C)])];
            yv[C] = mesh_.y[size_t(e.vertex[size_t(C)])];
        }
        if (e.vertices == 3)
            own_.geometry[t] = {yv[1] - yv[0], yv[0] - yv[2], yv[2] - yv[1], xv[0] - xv[1], xv[2] - xv[0], xv[1] - xv[2],
                            (yv[1] - yv[0]) * (xv[2] - xv[0]) - (yv[2] - yv[0]) * (xv[1] - xv[0])};
        else
            own_.geometry[t] = {0, 0, 0, 0, 0, 0, kind_.alongX ? xv[1] - xv[0] : yv[1] - yv[0]};
    }

    // Which local vertices' stencils hold a node, and which elements a local vertex is in.
    const size_t locals = own_.localNode.size();
    stencilUsers_.clear();
    for (size_t L = 0; L < locals; ++L) {
        const int v = own_.localNode[L];
        const int* members = st_.members.data() + size_t(kStencilSlots) * size_t(v);
        for (int j = 0; j < st_.size[size_t(v)]; ++j) stencilUsers_.emplace_back(members[j], int(L));
    }
    std::sort(stencilUsers_.begin(), stencilUsers_.end());
    linkReach();
    own_.elementStart.assign(locals + 1, 0);
    for (size_t t = 0; t < own_.elements.size(); ++t)
        for (int C = 0; C < own_.elements[t].vertices; ++C) ++own_.elementStart[size_t(own_.local[t][size_t(C)]) + 1];
    for (size_t L = 0; L < locals; ++L) own_.elementStart[L + 1] += own_.elementStart[L];
    own_.vertexElements.resize(size_t(own_.elementStart[locals]));
    {
        std::vector<int>& fill = order_;
        fill.assign(own_.elementStart.begin(), own_.elementStart.end() - 1);
        for (size_t t = 0; t < own_.elements.size(); ++t)
            for (int C = 0; C < own_.elements[t].vertices; ++C)
                own_.vertexElements[size_t(fill[size_t(own_.local[t][size_t(C)])]++)] = int(t);
    }

    if (!kept) return;
    if (kept->made) arrays_.setups->give(kept->bytes());
    kept->made = false;
    kept->readsGradient = nodeReadsGradient_;
    kept->elements = own_.elements;
    kept->local = own_.local;
    kept->geometry = own_.geometry;
    kept->localNode = own_.localNode;
    kept->elementStart = own_.elementStart;
    kept->vertexElements = own_.vertexElements;
    kept->shapes = own_.shapes;
    kept->reach = own_.reach;
    kept->reachUsers = own_.reachUsers;
    kept->reached = own_.reached;
    kept->points = own_.points;
    kept->made = arrays_.setups->take(kept->bytes());
    if (!kept->made) *kept = NodeSetup{};
}

size_t ElementResidual::NodeSetup::bytes() const
{
    const auto of = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return sizeof(NodeSetup) + of(elements) + of(local) + of(geometry) + of(localNode) + of(elementStart) +
           of(vertexElements) + of(shapes) + of(points) + of(reach) + of(reachUsers) + of(reached) + of(moved);
}

void NodeSetups::prepare(int nodes)
{
    const size_t kept = std::min(size_t(std::max(nodes, 0)), kBudgetBytes / kBytesPerNode);
    if (entries_.size() != kept) {
        entries_ = std::vector<ElementResidual::NodeSetup>(kept);
        used_ = 0;
    }
}

bool NodeSetups::take(size_t bytes)
{
    if (used_.fetch_add(bytes) + bytes <= kBudgetBytes) return true;
    used_.fetch_sub(bytes);
    return false;
}

void ElementResidual::formVertex(size_t L, int k, bool second)
{
    const size_t nv = size_t(nvar_), c = nv * size_t(setup_->localNode[L]) + size_t(k);
    const double alpha = lv_.alpha, beta = 1.0 - alpha;
    theta_[L * nv + size_t(k)] = alpha * lv_.u1[c] + beta * lv_.u0[c];
    rate_[L * nv + size_t(k)] = (lv_.u1[c] - lv_.u0[c]) / lv_.dt;
    if (!second) return;
    // nodalSecond's sums for variable k alone.
    const int v = setup_->localNode[L];
    const size_t at = size_t(kStencilSlots) * size_t(v);
    const int m = st_.size[size_t(v)];
    const int* members = st_.members.data() + at;
    double sxx = 0, syy = 0, sxy = 0;
    for (int j = 0; j < m; ++j) {
        const size_t cj = nv * size_t(members[j]) + size_t(k);
        const double value = alpha * lv_.u1[cj] + beta * lv_.u0[cj];
        sxx += st_.wxx[at + size_t(j)] * value;
        syy += st_.wyy[at + size_t(j)] * value;
        sxy += st_.wxy[at + size_t(j)] * value;
    }
    double* out = nodal_.data() + L * 3 * nv;
    out[k] = sxx;
    out[nv + size_t(k)] = syy;
    out[2 * nv + size_t(k)] = sxy;
}

bool ElementResidual::readsGradientAt(int attribute)
{
    if (const auto known = gradientByAttribute_.find(attribute); known != gradientByAttribute_.end())
        return known->second;
    const double value = double(attribute);
    const bool reads = readsGradientWith(c_.code.group(lv_.residualGroup), pt_.cons, value) ||
                       (subAtPoints_ && readsGradientWith(c_.code.group(lv_.subGroup), pt_.cons, value));
    gradientByAttribute_.emplace(attribute, reads);
    return reads;
}

void ElementResidual::formGradient(size_t t, int k)
{
    const size_t nv = size_t(nvar_);
    const NodeElement& e = setup_->elements[t];
    const std::array<double, 7>& g = setup_->geometry[t];
    const auto theta = [&](int C) { return theta_[size_t(setup_->local[t][size_t(C)]) * nv + size_t(k)]; };
    double* out = gradients_.data() + t * 2 * nv;
    if (e.vertices == 3) {
        out[k] = (g[0] * theta(2) + g[1] * theta(1) + g[2] * theta(0)) / g[6];
        out[nv + size_t(k)] = (g[3] * theta(2) + g[4] * theta(1) + g[5] * theta(0)) / g[6];
        return;
    }
    const double along = (theta(1) - theta(0)) / g[6];
    out[k] = kind_.alongX ? along : 0.0;
    out[nv + size_t(k)] = kind_.alongX ? 0.0 : along;
}

// Two points are one evaluation when they sit at the same place with the same normal and
// take their values from the same vertices with the same shape-function values, in the
// same order, and either lie in the same element or the equations never read the
// gradient (the one value that differs between the elements of a fan). A node's own
// vertex point, the midpoints of its edges and its neighbours' vertex points are
// shared by neighbouring triangles in this way, and all points of a collapsed element
// are one. Points are grouped by place first, so this costs a sort of the points.
void ElementResidual::findTwins()
{
    std::vector<int>& order = order_;
    order.resize(own_.points.size());
    for (size_t p = 0; p < order.size(); ++p) order[p] = int(p);
    const auto at = [this](int p) -> const QuadraturePoint& {
        return own_.elements[size_t(own_.points[size_t(p)].element)].points[size_t(own_.points[size_t(p)].q)];
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const QuadraturePoint &qa = at(a), &qb = at(b);
        return qa.x != qb.x ? qa.x < qb.x : qa.y != qb.y ? qa.y < qb.y : a < b;
    });
    const auto same = [&](int a, int b) {
        const PointRef &pa = own_.points[size_t(a)], &pb = own_.points[size_t(b)];
        const NodeElement &ea = own_.elements[size_t(pa.element)], &eb = own_.elements[size_t(pb.element)];
        if (ea.nx != eb.nx || ea.ny != eb.ny) return false;
        if (pa.element != pb.element && nodeReadsGradient_) return false;
        const QuadraturePoint &qa = at(a), &qb = at(b);
        int ca = 0, cb = 0;
        for (;;) {
            while (ca < ea.vertices && qa.N[size_t(ca)] == 0.0) ++ca;
            while (cb < eb.vertices && qb.N[size_t(cb)] == 0.0) ++cb;
            if (ca == ea.vertices || cb == eb.vertices) return ca == ea.vertices && cb == eb.vertices;
            if (ea.vertex[size_t(ca)] != eb.vertex[size_t(cb)] || qa.N[size_t(ca)] != qb.N[size_t(cb)]) return false;
            ++ca;
            ++cb;
        }
    };
    for (size_t first = 0; first < order.size();) {
        size_t last = first + 1;
        while (last < order.size() && at(order[last]).x == at(order[first]).x &&
               at(order[last]).y == at(order[first]).y)
            ++last;
        // Within one place, in point order: the earliest equal point is the twin.
        for (size_t a = first; a < last; ++a)
            for (size_t b = first; b < a; ++b)
                if (own_.points[size_t(order[b])].twin < 0 && same(order[b], order[a])) {
                    own_.points[size_t(order[a])].twin = order[b];
                    break;
                }
        first = last;
    }
}

// Which points a perturbation of a local vertex's node reaches, as lists per local
// vertex: the points whose element has it as a vertex with a shape function that is not
// 0 there (any vertex of the element when the equations read the gradient), and the
// points where a vertex whose stencil may hold it has a shape function that is not 0.
void ElementResidual::linkDependents()
{
    const size_t locals = own_.localNode.size();
    std::vector<std::vector<Dependent>>& lists = lists_;
    if (lists.size() < locals) lists.resize(locals);
    for (size_t L = 0; L < locals; ++L) lists[L].clear();
    for (size_t p = 0; p < own_.points.size(); ++p) {
        const PointRef& ref = own_.points[p];
        const NodeElement& e = own_.elements[size_t(ref.element)];
        const QuadraturePoint& q = e.points[size_t(ref.q)];
        for (int C = 0; C < e.vertices; ++C) {
            const size_t L = size_t(own_.local[size_t(ref.element)][size_t(C)]);
            const bool shaped = q.N[size_t(C)] != 0.0;
            if (shaped || nodeReadsGradient_) lists[L].push_back({int(p), false});
            if (shaped) lists[L].push_back({int(p), true});
        }
    }
    // Per local vertex the points it reaches as a vertex, then those it reaches through
    // its stencil.
    dependentStart_.assign(locals + 1, 0);
    stencilDependents_.assign(locals, 0);
    dependents_.clear();
    for (size_t L = 0; L < locals; ++L) {
        for (const bool viaStencil : {false, true}) {
            if (viaStencil) stencilDependents_[L] = int(dependents_.size());
            for (const Dependent& d : lists[L])
                if (d.viaStencil == viaStencil) dependents_.push_back(d);
        }
        dependentStart_[L + 1] = int(dependents_.size());
    }

    // The vertices whose shape functions are not 0 at each point, with their values.
    own_.shapes.resize(own_.points.size());
    for (size_t p = 0; p < own_.points.size(); ++p) {
        const PointRef& ref = own_.points[p];
        const NodeElement& e = own_.elements[size_t(ref.element)];
        const QuadraturePoint& q = e.points[size_t(ref.q)];
        Shape& s = own_.shapes[p];
        s.count = 0;
        for (int C = 0; C < e.vertices; ++C)
            if (q.N[size_t(C)] != 0.0) {
                s.N[size_t(s.count)] = q.N[size_t(C)];
                s.local[size_t(s.count++)] = own_.local[size_t(ref.element)][size_t(C)];
            }
    }
}

// Per node whose move can reach anything, what it reaches: the vertex it is, the local
// vertices whose stencils hold it, and the points listed for them by linkDependents, each
// once and in point order. A Jacobian row moves every such node once per iteration, so the
// lists are made with the setup rather than at each move.
void ElementResidual::linkReach()
{
    own_.reach.clear();
    own_.reachUsers.clear();
    own_.reached.clear();
    std::vector<int> nodes(own_.localNode.begin(), own_.localNode.end());
    for (const auto& [node, L] : stencilUsers_) nodes.push_back(node);
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    reachedMark_.assign(own_.points.size(), 0);
    for (const int node : nodes) {
        Reach r;
        r.node = node;
        const auto at = std::find(own_.localNode.begin(), own_.localNode.end(), node);
        r.vertex = at == own_.localNode.end() ? -1 : int(at - own_.localNode.begin());
        const auto users = std::equal_range(stencilUsers_.begin(), stencilUsers_.end(), std::make_pair(node, 0),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        r.usersFrom = int(own_.reachUsers.size());
        for (auto u = users.first; u != users.second; ++u) own_.reachUsers.push_back(u->second);
        r.usersTo = int(own_.reachUsers.size());
        r.pointsFrom = int(own_.reached.size());
        const auto mark = [&](int L, bool viaStencil) {
            const int from = viaStencil ? stencilDependents_[size_t(L)] : dependentStart_[size_t(L)];
            const int to = viaStencil ? dependentStart_[size_t(L) + 1] : stencilDependents_[size_t(L)];
            for (int d = from; d < to; ++d) {
                const int p = dependents_[size_t(d)].point;
                if (reachedMark_[size_t(p)]) continue;
                reachedMark_[size_t(p)] = 1;
                own_.reached.push_back(p);
            }
        };
        if (r.vertex >= 0) mark(r.vertex, false);
        for (auto u = users.first; u != users.second; ++u) mark(u->second, true);
        r.pointsTo = int(own_.reached.size());
        const auto first = own_.reached.begin() + r.pointsFrom;
        std::sort(first, own_.reached.end());
        for (auto p = first; p != own_.reached.end(); ++p) reachedMark_[size_t(*p)] = 0;
        own_.reach.push_back(r);
    }
}

// The point values the groups read, into the point arrays: prmvl2's sums over the
// vertices whose shape function is not 0, in its order.
void ElementResidual::formPoint(size_t p)
{
    const PointRef& ref = setup_->points[p];
    const size_t t = size_t(ref.element), nv = size_t(nvar_);
    const NodeElement& e = setup_->elements[t];
    const Shape& shape = setup_->shapes[p];
    const int m = shape.count;
    const double N0 = shape.N[0], N1 = shape.N[1];
    const size_t L0 = size_t(shape.local[0]), L1 = size_t(shape.local[1]);
    // 0 + the first product (+ the second): the sum prmvl2 forms, in its order.
    const auto sum = [&](const double* values, size_t stride, size_t offset) {
        if (m == 1) return 0.0 + N0 * values[L0 * stride + offset];
        if (m == 2) return (0.0 + N0 * values[L0 * stride + offset]) + N1 * values[L1 * stride + offset];
        double s = 0;
        for (int i = 0; i < m; ++i) s += shape.N[size_t(i)] * values[size_t(shape.local[size_t(i)]) * stride + offset];
        return s;
    };
    const bool triangle = e.vertices == 3;
    const double* gradient = gradients_.data() + t * 2 * nv;
    const double* own = nodal_.data() + size_t(setup_->local[t][0]) * 3 * nv;  // a line's node: its own differences
    for (size_t k = 0; k < nv; ++k) {
        if (needs_.u) values_.u[k] = sum(theta_.data(), nv, k);
        if (needs_.ut) values_.ut[k] = sum(rate_.data(), nv, k);
        if (needs_.ux) values_.ux[k] = gradient[k];
        if (needs_.uy) values_.uy[k] = gradient[nv + k];
        if (needs_.uxx) values_.uxx[k] = triangle || kind_.alongX ? sum(nodal_.data(), 3 * nv, k) : own[k];
        if (needs_.uyy) values_.uyy[k] = triangle || !kind_.alongX ? sum(nodal_.data(), 3 * nv, nv + k) : own[nv + k];
        if (needs_.uxy) values_.uxy[k] = triangle ? sum(nodal_.data(), 3 * nv, 2 * nv + k) : own[2 * nv + k];
    }
}

// The Sub Variable group and the residual group at point p, its residuals into R; or the
// residuals of a kept evaluation whose reads are all what they are here.
void ElementResidual::evaluatePoint(size_t p, double* R)
{
    const PointRef& ref = setup_->points[p];
    const NodeElement& e = setup_->elements[size_t(ref.element)];
    const QuadraturePoint& q = e.points[size_t(ref.q)];
    pt_.t = lv_.t0 + lv_.alpha * lv_.dt;
    pt_.xp = q.x;
    pt_.yp = q.y;
    pt_.nx = e.nx;
    pt_.ny = e.ny;
    pt_.res = R;
    const int slot = slot_[p];
    if (slot >= 0) {
        // The point values are not formed: a slot's are the same for all who evaluate it.
        const double* gradient = gradients_.data() + size_t(ref.element) * 2 * size_t(nvar_);
        if (const PointMemo::Kept* k = memo_.find(slot, column_, [&](const EvalRecorder::Value& v) {
                return v.what == Instr::UX   ? gradient[v.index]
                       : v.what == Instr::UY ? gradient[nvar_ + v.index]
                                             : current(v);
            })) {
            std::copy_n(memo_.residuals(slot, *k), size_t(nvar_), R);
            for (const EvalRecorder::Value& w : memo_.writes(slot, *k)) stored_[w.what][w.index] = w.value;
            ++arrays_.stats->pointsShared;
            return;
        }
    }
    ++arrays_.stats->pointsEvaluated;
    formPoint(p);
    std::fill(R, R + nvar_, 0.0);
    if (slot < 0) {
        if (subAtPoints_) sub_.run(pt_, field_, eval_);
        residual_.run(pt_, field_, eval_);
        return;
    }
    recorder_.begin();
    eval_.recorder = &recorder_;
    if (subAtPoints_) sub_.run(pt_, field_, eval_);
    residual_.run(pt_, field_, eval_);
    eval_.recorder = nullptr;
    recorder_.finish(pt_);
    if (recorder_.replayable()) memo_.keep(slot, column_, recorder_, R, nvar_, node_);
}

double ElementResidual::current(const EvalRecorder::Value& v) const
{
    const size_t i = size_t(v.index);
    switch (v.what) {
    case Instr::U: return values_.u[i];
    case Instr::UT: return values_.ut[i];
    case Instr::UX: return values_.ux[i];
    case Instr::UY: return values_.uy[i];
    case Instr::UXX: return values_.uxx[i];
    case Instr::UYY: return values_.uyy[i];
    case Instr::UXY: return values_.uxy[i];
    case Instr::SUB: return pt_.sub[i];
    case Instr::INP: return pt_.inp[i];
    case Instr::TMP: return pt_.tmp[i];
    case Instr::CONS: return pt_.cons[i];
    case Instr::LOC: return pt_.loc[i];
    case Instr::SCALAR: return i == 0 ? pt_.t : i == 1 ? pt_.xp : pt_.yp;
    case EvalRecorder::kAttribute: return double(field_.attributes[size_t(pt_.node)]);
    case EvalRecorder::kNode: return double(pt_.node);
    case EvalRecorder::kNormalX: return pt_.nx;
    case EvalRecorder::kNormalY: return pt_.ny;
    default: return std::numeric_limits<double>::quiet_NaN();  // matches nothing kept
    }
}

void ElementResidual::evaluate(double* res)
{
    column_ = -1;
    const size_t nv = size_t(nvar_);
    for (size_t L = 0; L < setup_->localNode.size(); ++L)
        for (int k = 0; k < nvar_; ++k) formVertex(L, k, second_);
    if (gradient_)
        for (size_t t = 0; t < setup_->elements.size(); ++t)
            for (int k = 0; k < nvar_; ++k) formGradient(t, k);
    for (size_t p = 0; p < setup_->points.size(); ++p) {
        double* R = baseR_.data() + p * nv;
        const int twin = setup_->points[p].twin;
        if (twin >= 0) copyResiduals(baseR_.data() + size_t(twin) * nv, nv, R);
        else evaluatePoint(p, R);
    }
    // The sum over the points, with each partial sum before a point kept: a perturbation
    // that reaches no point before p starts its own sum there, on the same bits.
    for (size_t k = 0; k < nv; ++k) {
        double sum = 0.0;
        for (size_t p = 0; p < setup_->points.size(); ++p) {
            partial_[p * nv + k] = sum;
            sum += baseR_[p * nv + k] * setup_->points[p].factor;
        }
        res[k] = sum;
    }
    std::copy_n(res, nv, baseResidual_.data());
}

void ElementResidual::evaluatePerturbed(int perturbed, int variable, double* res)
{
    // The local vertex the perturbed node is, and those whose stencils hold it; the points
    // that depend on them (linkReach) are re-evaluated.
    const size_t nv = size_t(nvar_), k = size_t(variable);
    const auto& reach = setup_->reach;
    const auto at = std::lower_bound(reach.begin(), reach.end(), perturbed,
                                     [](const Reach& r, int node) { return r.node < node; });
    const Reach* r = at != reach.end() && at->node == perturbed ? &*at : nullptr;
    const std::span<const int> touched =
        readsField_ ? std::span<const int>(allPoints_)
        : r         ? std::span<const int>(setup_->reached).subspan(size_t(r->pointsFrom), size_t(r->pointsTo - r->pointsFrom))
                    : std::span<const int>();
    if (touched.empty()) {
        std::copy_n(baseResidual_.data(), nv, res);
        return;
    }
    column_ = nvar_ * perturbed + variable;

    // The values the moved unknown reaches, variable `variable` only; each changed value
    // is kept with its place and put back after.
    saved_.clear();
    const auto keep = [this](double& value) { saved_.emplace_back(&value, value); };
    if (r && r->vertex >= 0) {
        const size_t L = size_t(r->vertex);
        keep(theta_[L * nv + k]);
        keep(rate_[L * nv + k]);
        formVertex(L, variable, false);
        if (gradient_)
            for (int i = setup_->elementStart[L]; i < setup_->elementStart[L + 1]; ++i) {
                const size_t t = size_t(setup_->vertexElements[size_t(i)]);
                keep(gradients_[t * 2 * nv + k]);
                keep(gradients_[t * 2 * nv + nv + k]);
                formGradient(t, variable);
            }
    }
    if (second_ && r)
        for (int u = r->usersFrom; u < r->usersTo; ++u) {
            const size_t L = size_t(setup_->reachUsers[size_t(u)]);
            double* nodal = nodal_.data() + L * 3 * nv;
            keep(nodal[k]);
            keep(nodal[nv + k]);
            keep(nodal[2 * nv + k]);
            keep(theta_[L * nv + k]);
            keep(rate_[L * nv + k]);
            formVertex(L, variable, true);
        }

    for (const int point : touched) {
        const size_t p = size_t(point);
        double* R = perturbedR_.data() + p * nv;
        const int twin = setup_->points[p].twin;
        if (twin >= 0) copyResiduals(perturbedR_.data() + size_t(twin) * nv, nv, R);
        else evaluatePoint(p, R);
    }
    // The sum over the points as evaluate forms it, from the partial sum before the first
    // point reached.
    const size_t first = size_t(touched.front()), points = setup_->points.size();
    for (size_t j = 0; j < nv; ++j) {
        double sum = partial_[first * nv + j];
        size_t next = 0;
        for (size_t p = first; p < points; ++p) {
            const bool moved = next < touched.size() && size_t(touched[next]) == p;
            next += moved ? 1 : 0;
            sum += (moved ? perturbedR_ : baseR_)[p * nv + j] * setup_->points[p].factor;
        }
        res[j] = sum;
    }

    // Put back what was changed, the last change first.
    for (auto back = saved_.rbegin(); back != saved_.rend(); ++back) *back->first = back->second;
}

bool calfem(RunContext& c, const NewtonLevel& lv, int node, double* res)
{
    ElementResidual element(c, lv);
    element.load(node);
    if (element.empty()) {
        std::fill(res, res + c.p.nvar, 0.0);
        return false;
    }
    element.evaluate(res);
    return true;
}

namespace {

constexpr double kZeroEntry = 1e-20;

}  // namespace

size_t PointMemo::KeyHash::operator()(const Key& k) const
{
    std::uint64_t n1, n2;
    std::memcpy(&n1, &k.n1, sizeof n1);
    std::memcpy(&n2, &k.n2, sizeof n2);
    std::uint64_t h = std::uint64_t(std::uint32_t(k.g1)) * 0x9E3779B97F4A7C15ULL;
    h ^= (std::uint64_t(std::uint32_t(k.g2)) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2));
    h ^= n1 + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    h ^= n2 + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    return size_t(h);
}

int PointMemo::slot(int g1, double n1, int g2, double n2, int node)
{
    if (!on_) return -1;
    const Key key{g1, g2, n1, n2};
    if (const auto at = index_.find(key); at != index_.end()) return at->second;
    int s = 0;
    if (!free_.empty()) {
        s = free_.back();
        free_.pop_back();
    } else {
        s = int(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[size_t(s)];
    slot.key = key;
    slot.lastUser = std::max({g1, g2, node});
    index_.emplace(key, s);
    expiry_.emplace_back(slot.lastUser, s);
    std::push_heap(expiry_.begin(), expiry_.end(), std::greater<>());
    return s;
}

void PointMemo::release(int node)
{
    while (!expiry_.empty() && expiry_.front().first <= node) {
        std::pop_heap(expiry_.begin(), expiry_.end(), std::greater<>());
        const int s = expiry_.back().second;
        expiry_.pop_back();
        Slot& slot = slots_[size_t(s)];
        bytes_ -= slot.kept.size() * sizeof(Kept) + slot.values.size() * sizeof(EvalRecorder::Value) +
                  slot.residuals.size() * sizeof(double);
        index_.erase(slot.key);
        // The slot is made again for a later point, its buffers as they are.
        slot.kept.clear();
        slot.values.clear();
        slot.residuals.clear();
        free_.push_back(s);
    }
}

std::span<const EvalRecorder::Value> PointMemo::writes(int slot, const Kept& k) const
{
    return std::span<const EvalRecorder::Value>(slots_[size_t(slot)].values).subspan(k.writes, k.writeCount);
}

const double* PointMemo::residuals(int slot, const Kept& k) const
{
    return slots_[size_t(slot)].residuals.data() + k.residuals;
}

void PointMemo::keep(int slot, int column, const EvalRecorder& r, const double* R, int nvar, int node)
{
    Slot& s = slots_[size_t(slot)];
    if (s.kept.size() >= kMostKept) return;
    if (bytes_ > kBudgetBytes && s.lastUser > node) return;
    Kept k;
    k.column = column;
    k.readsField = r.readsField();
    k.reads = std::uint32_t(s.values.size());
    for (const EvalRecorder::Value& v : r.reads())
        if (!sameForSlot(v.what)) s.values.push_back(v);
    k.readCount = std::uint32_t(s.values.size() - k.reads);
    k.writes = std::uint32_t(s.values.size());
    k.writeCount = std::uint32_t(r.writes().size());
    s.values.insert(s.values.end(), r.writes().begin(), r.writes().end());
    k.residuals = std::uint32_t(s.residuals.size());
    s.residuals.insert(s.residuals.end(), R, R + nvar);
    s.kept.push_back(k);
    bytes_ += sizeof(Kept) + (k.readCount + k.writeCount) * sizeof(EvalRecorder::Value) + size_t(nvar) * sizeof(double);
}

ElementRows::ElementRows(RunContext& c, const NewtonLevel& lv, const SweepArrays& arrays)
    : c_(c), lv_(lv), arrays_(arrays), eval_(*arrays.eval), st_(c.stencils()), nv_(arrays.values),
      field_(c.field(lv.u1)), pt_(arrays.point(c, -1)), sub_(c.code, lv.subGroup, pt_, field_), mesh_(c.mesh()),
      element_(c, lv, arrays)
{
    pt_.dt = lv.dt;
    element_.shareInSweep();
}

bool ElementRows::rows(int node, MatrixEntries& m)
{
    const int nvar = c_.p.nvar, nsub = c_.p.nsub;
    double* base = c_.real(c_.work.ipf) + size_t(nvar) * size_t(node);
    double* pert = c_.real(c_.work.ipfd) + size_t(nvar) * size_t(node);

    // Sub variables of the node, for the result files.
    const EvalPoint at = c_.point(node);
    pt_.node = at.node;
    pt_.xp = at.xp;
    pt_.yp = at.yp;
    pt_.nx = at.nx;
    pt_.ny = at.ny;
    pt_.neighbours = at.neighbours;
    pt_.t = prmval(st_, node, nvar, lv_.u0, lv_.u1, lv_.t0, lv_.dt, lv_.alpha, nv_,
                   PointNeeds::of(c_.code, lv_.subGroup, 0));
    pt_.sub = lv_.sub + size_t(nsub) * size_t(node);
    pt_.res = pert;
    std::fill(pert, pert + nvar, 0.0);
    sub_.run(pt_, field_, eval_);

    element_.load(node);
    if (element_.empty()) {
        std::fill(base, base + nvar, 0.0);
        *arrays_.failure = "node " + std::to_string(node + 1) + " has no element of nonzero size";
        return false;
    }
    element_.evaluate(base);

    // The node, then every node in the lists of its neighbours, each once, in order of
    // first appearance; any number of them.
    ElementResidual::NodeSetup* kept = arrays_.setups ? arrays_.setups->at(node) : nullptr;
    const std::vector<std::pair<int, int>>* moved = &seen_;
    if (kept && kept->made && !kept->moved.empty()) {
        moved = &kept->moved;
    } else {
        std::vector<std::pair<int, int>>& seen = seen_;
        seen.clear();
        seen.emplace_back(node, 0);
        const auto list = mesh_.list(node);
        for (size_t k = 1; k < list.size(); ++k)
            for (const int g : mesh_.list(list[k] - 1)) seen.emplace_back(g - 1, int(seen.size()));
        std::stable_sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        seen.erase(
            std::unique(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            seen.end());
        std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        if (kept && kept->made && arrays_.setups->take(seen.size() * sizeof(seen[0]))) kept->moved = seen;
    }

    // Each unknown of those nodes moved in place, the residual formed again, the exact old
    // value put back; the integrals of the pass are not used for the moved state.
    const int row0 = nvar * node + 1;
    for (const auto& [other, position] : *moved)
        for (int k = 0; k < nvar; ++k) {
            const int column = nvar * other + k;
            double& cell = lv_.u1[column];
            const double v = cell;
            const double h = std::max(c_.p.DELP, std::fabs(v * c_.p.DELP));
            cell = v + h;
            eval_.integrals.moved();
            element_.evaluatePerturbed(other, k, pert);
            cell = v;
            eval_.integrals.putBack();
            for (int e = 0; e < nvar; ++e) {
                const double d = (pert[e] - base[e]) / h;
                if (!(std::fabs(d) <= kZeroEntry)) m.append(row0 + e, column + 1, d);
            }
        }
    element_.finishRow();
    return true;
}

}  // namespace quav::solver
