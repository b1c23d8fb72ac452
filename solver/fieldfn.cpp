// The field built-ins.
//
// The line integrals treat the nodes in index order as points of a line; they cost one
// pass over the nodes. INTEGRAL integrates, on each panel of two intervals, the quadratic
// through the panel's three nodes exactly, written around the middle node
// (u = c0 + c1 t + c2 t^2, t = s - s_mid) so that nothing cancels when the coordinates
// are large beside the spacing. Clipping [a, b] to a panel keeps the direction of the
// range, which is what makes a > b give the negative integral.
//
// The table integrals cost one pass over the table. Every node number that comes from a
// table or a neighbour list is checked against the node count before it is used: the
// job reader checks them too, but these routines are also handed tables by other
// callers, and a wrong number must end as an evaluation error, never as a read outside
// the arrays.
//
// The upwind derivative is the gradient of the plane through the node and two of its
// neighbours on the upstream side. getupw finds the sector of the node's fan that the
// upstream direction -v falls in by adding up the angles between consecutive neighbours;
// the angles come from the clamped arc cosine, since a dot product of two unit vectors
// may round to just above 1.
#include "solver/fieldfn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quav::solver {

namespace {

// The state values of one variable: bounds checked once, read without checks after.
struct Column {
    std::span<const double> values;
    size_t nvar = 0, k = 0;
    double operator()(size_t node) const { return values[nvar * node + k]; }
};

// A column over `nodes` nodes, or none when k or the spans are out of range.
std::optional<Column> column(std::span<const double> values, int nvar, int k, size_t nodes)
{
    if (nvar < 1 || k < 1 || k > nvar) return std::nullopt;
    if (values.size() / size_t(nvar) < nodes) return std::nullopt;
    return Column{values, size_t(nvar), size_t(k - 1)};
}

// v moved into [lo, hi]; hi when the interval is reversed, so such an interval clips
// every range to a single point.
double clip(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// 0-based node of a 1-based grid number, or -1 when it names no node of `nodes`.
std::int64_t nodeOf(std::int64_t grid, size_t nodes)
{
    return grid >= 1 && std::uint64_t(grid) <= nodes ? grid - 1 : -1;
}

// The exact integral from p to q of the quadratic through (s[i], u[i]) for the three
// nodes i0, i1, i2; none when two abscissae coincide.
std::optional<double> quadraticIntegral(const Column& u, std::span<const double> s, size_t i0, size_t i1, size_t i2,
                                        double p, double q)
{
    const double mid = s[i1], t0 = s[i0] - mid, t2 = s[i2] - mid;
    if (t0 == 0.0 || t2 == 0.0 || t0 == t2) return std::nullopt;
    const double u1 = u(i1);
    const double g0 = (u(i0) - u1) / t0, g2 = (u(i2) - u1) / t2;
    const double c2 = (g2 - g0) / (t2 - t0);
    const double c1 = g0 - c2 * t0;
    const auto F = [&](double t) { return t * (u1 + t * (c1 / 2.0 + t * c2 / 3.0)); };
    return F(q - mid) - F(p - mid);
}

// The integral over [a, b] clipped to [s[lo], s[hi]] of the quadratic through i0, i1, i2;
// 0 when the clipped range is empty.
std::optional<double> clippedQuadratic(const Column& u, std::span<const double> s, size_t lo, size_t hi, size_t i0,
                                       size_t i1, size_t i2, double a, double b)
{
    const double p = clip(a, s[lo], s[hi]), q = clip(b, s[lo], s[hi]);
    if (p == q) return 0.0;
    return quadraticIntegral(u, s, i0, i1, i2, p, q);
}

// The linear interpolant of u between nodes j and j + 1 at v (s[j] < s[j + 1]).
double linearAt(const Column& u, std::span<const double> s, size_t j, double v)
{
    return u(j) + (u(j + 1) - u(j)) * (v - s[j]) / (s[j + 1] - s[j]);
}

struct Vec {
    double x = 0.0, y = 0.0;
};

double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

// The unit vector from node `from` to node `to`; zero when they coincide.
Vec unitBetween(std::span<const double> x, std::span<const double> y, size_t from, size_t to)
{
    const Vec d{x[to] - x[from], y[to] - y[from]};
    const double len = std::sqrt(dot(d, d));
    return len > 0.0 ? Vec{d.x / len, d.y / len} : Vec{};
}

}  // namespace

double arccos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

FieldValue sigma(std::span<const double> values, int nvar, int k, int nnodes, std::span<const double> s, double a,
                 double b)
{
    if (nnodes < 0 || size_t(nnodes) > s.size()) return std::nullopt;
    const auto u = column(values, nvar, k, size_t(nnodes));
    if (!u) return std::nullopt;
    const size_t n = size_t(nnodes);
    if (n < 2) return 0.0;
    if (n == 2) {
        const double p = clip(a, s[0], s[1]), q = clip(b, s[0], s[1]);
        if (p == q) return 0.0;
        return (q - p) * (linearAt(*u, s, 0, p) + linearAt(*u, s, 0, q)) / 2.0;
    }
    double total = 0.0;
    for (size_t i = 1; i + 1 < n; i += 2) {
        const auto part = clippedQuadratic(*u, s, i - 1, i + 1, i - 1, i, i + 1, a, b);
        if (!part) return std::nullopt;
        total += *part;
    }
    if (n % 2 == 0) {
        const auto part = clippedQuadratic(*u, s, n - 2, n - 1, n - 3, n - 2, n - 1, a, b);
        if (!part) return std::nullopt;
        total += *part;
    }
    return total;
}

FieldValue sigma0(std::span<const double> values, int nvar, int k, int nnodes, std::span<const double> s, double a,
                  double b)
{
    if (nnodes < 0 || size_t(nnodes) > s.size()) return std::nullopt;
    const auto u = column(values, nvar, k, size_t(nnodes));
    if (!u) return std::nullopt;
    double total = 0.0;
    for (size_t j = 0; j + 1 < size_t(nnodes); ++j) {
        const double p = clip(a, s[j], s[j + 1]), q = clip(b, s[j], s[j + 1]);
        if (p < q) total += (q - p) * (linearAt(*u, s, j, p) + linearAt(*u, s, j, q)) / 2.0;
    }
    return total;
}

std::optional<std::span<const int>> integrationTable(std::span<const int> ends, std::span<const int> items, int t)
{
    if (t < 1 || size_t(t) > ends.size()) return std::nullopt;
    const int begin = t == 1 ? 0 : ends[size_t(t - 2)];
    const int end = ends[size_t(t - 1)];
    if (begin < 0 || end < begin || size_t(end) > items.size()) return std::nullopt;
    return items.subspan(size_t(begin), size_t(end - begin));
}

FieldValue sigma1(std::span<const double> values, int nvar, int k, std::span<const double> x,
                  std::span<const double> y, std::span<const int> entries)
{
    const size_t nodes = x.size();
    const auto u = column(values, nvar, k, nodes);
    if (!u || y.size() < nodes) return std::nullopt;
    double total = 0.0;
    for (size_t j = 0; j + 1 < entries.size(); ++j) {
        if (entries[j] <= 0) continue;  // the end of a chain
        const std::int64_t p = nodeOf(entries[j], nodes);
        const std::int64_t q = nodeOf(std::abs(std::int64_t(entries[j + 1])), nodes);
        if (p < 0 || q < 0) return std::nullopt;
        const double dx = x[size_t(p)] - x[size_t(q)], dy = y[size_t(p)] - y[size_t(q)];
        total += 0.5 * ((*u)(size_t(p)) + (*u)(size_t(q))) * std::sqrt(dx * dx + dy * dy);
    }
    return total;
}

FieldValue integral2(std::span<const double> values, int nvar, int k, std::span<const double> x,
                     std::span<const double> y, std::span<const int> entries)
{
    const size_t nodes = x.size();
    const auto u = column(values, nvar, k, nodes);
    if (!u || y.size() < nodes || entries.size() % 3 != 0) return std::nullopt;
    double total = 0.0;
    for (size_t j = 0; j < entries.size(); j += 3) {
        const std::int64_t ia = nodeOf(entries[j], nodes), ib = nodeOf(entries[j + 1], nodes),
                           ic = nodeOf(entries[j + 2], nodes);
        if (ia < 0 || ib < 0 || ic < 0) return std::nullopt;
        const size_t a = size_t(ia), b = size_t(ib), c = size_t(ic);
        const double area = std::fabs(0.5 * ((x[c] - x[a]) * (y[a] + y[c]) + (x[b] - x[c]) * (y[b] + y[c]) +
                                             (x[a] - x[b]) * (y[a] + y[b])));
        total += area * ((*u)(a) + (*u)(b) + (*u)(c)) / 3.0;
    }
    return total;
}

FieldValue attrib(int j, int attribute, int node, double nx, double ny, std::span<const double> x,
                  std::span<const double> y, int nnodes)
{
    if (node < 0 || node >= nnodes || size_t(nnodes) > x.size() || size_t(nnodes) > y.size()) return std::nullopt;
    const auto distance = [&](int a, int b) {
        return std::hypot(x[size_t(a)] - x[size_t(b)], y[size_t(a)] - y[size_t(b)]);
    };
    switch (j) {
    case 1: return double(attribute);
    case 2: return double(node) + 1.0;
    case 3: return nx;
    case 4: return ny;
    case 5: return node > 0 ? distance(node, node - 1) : 0.0;
    case 6: return node + 1 < nnodes ? distance(node, node + 1) : 0.0;
    default: return 0.0;
    }
}

int getupw(std::span<const int> neighbours, std::span<const double> x, std::span<const double> y, double vx,
           double vy)
{
    const size_t m = neighbours.size();
    const double speed = std::sqrt(vx * vx + vy * vy);
    if (m < 3 || !(speed > 0.0) || y.size() < x.size()) return 0;
    for (const int g : neighbours)
        if (nodeOf(g, x.size()) < 0) return 0;
    const size_t p0 = size_t(neighbours[0] - 1);
    const auto e = [&](size_t i) { return unitBetween(x, y, p0, size_t(neighbours[i] - 1)); };
    const Vec w{-vx / speed, -vy / speed};
    const Vec e1 = e(1);
    double phi = arccos(dot(e1, w));
    if (cross(e1, w) * cross(e1, e(2)) < 0.0) phi = 6.28318530717959 - phi;
    double turned = 0.0;
    Vec previous = e1;
    for (size_t i = 1; i + 1 < m; ++i) {
        const Vec next = e(i + 1);
        turned += arccos(dot(previous, next));
        if (phi < turned) return int(i);
        previous = next;
    }
    return 0;
}

FieldValue upwind(UpwindPoints& points, std::span<const double> values, int nvar, std::span<const int> neighbours,
                  std::span<const double> x, std::span<const double> y, int k, double vx, double vy, int node,
                  double nx, double ny, bool yDerivative)
{
    const size_t nodes = x.size();
    const auto u = column(values, nvar, k, nodes);
    if (!u || y.size() < nodes || node < 0 || size_t(node) >= nodes) return std::nullopt;
    const size_t m = neighbours.size();
    if (m < 3) return std::nullopt;
    for (const int g : neighbours)
        if (nodeOf(g, nodes) < 0) return std::nullopt;
    const auto n = [&](size_t i) { return size_t(neighbours[i] - 1); };

    const bool moving = vx != 0.0 || vy != 0.0;
    const int sector = moving ? getupw(neighbours, x, y, vx, vy) : 0;
    size_t p1 = 0, p2 = 0;
    if (sector > 0) {
        p1 = n(size_t(sector));
        p2 = n(size_t(sector) + 1);
    } else if (nx * nx + ny * ny > 0.5) {
        // Along the boundary: the end of the list that lies further upstream.
        const Vec v{vx, vy};
        const size_t self = size_t(node);
        if (dot(unitBetween(x, y, self, n(1)), v) < dot(unitBetween(x, y, self, n(m - 1)), v)) {
            p1 = n(1);
            p2 = n(2);
        } else {
            p1 = n(m - 2);
            p2 = n(m - 1);
        }
    } else {
        p1 = n(m - 1);
        p2 = n(1);
    }
    points = UpwindPoints{false, node, int(p1), int(p2)};

    const size_t p0 = size_t(node);
    const double dx1 = x[p1] - x[p0], dy1 = y[p1] - y[p0], dx2 = x[p2] - x[p0], dy2 = y[p2] - y[p0];
    const double delta = dx1 * dy2 - dy1 * dx2;
    if (delta == 0.0) return std::nullopt;
    const double u0 = (*u)(p0), u1 = (*u)(p1), u2 = (*u)(p2);
    if (yDerivative) return (dx1 * u2 + (dx2 - dx1) * u0 - dx2 * u1) / delta;
    return (dy2 * u1 + (dy1 - dy2) * u0 - dy1 * u2) / delta;
}

}  // namespace quav::solver
