/*
 * Builds, for every mesh node, a small stencil of nearby nodes and the weights that turn values at
 * those nodes into first and second derivatives. StencilSelector collects candidates by ring along
 * the mesh's lists, using rings 0 to 3 and then the nearest nodes from a shared bucket grid. It
 * ranks them by ring and then squared distance, in selection passes that can stop and resume.
 * seljnt takes six ranked members, tries one replacement when det scores them poorly, and
 * otherwise falls back to three points; caldif and caldif_bnd then compute the weights. dcoef
 * fills one StencilTable over node ranges on one or more threads, and dcoef1 and dcoef0 fill the
 * same table for differences along one axis and for node 0 alone.
 */
#include "solver/stencils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

namespace quav::solver {

namespace {

// Thresholds on det's measure: a six-point stencil below 1.2 gets the replacement search, and one
// at or below 0.01 falls back to three points. kCollinear is the cross product a third point must
// exceed to count as off the line.
constexpr double kGoodMeasure = 1.2;    // below: try single replacements
constexpr double kUsableMeasure = 0.01; // at or below: fall back to three points
constexpr double kCollinear = 1e-20;    // cross measure of a usable third point

// Determinant of a 5x5 matrix by elimination with partial pivoting.
double determinant5(double m[5][5])
{
    // m is overwritten with its triangular form, the sign flips at each row swap, and a column
    // whose largest remaining entry is exactly zero gives 0 at once.
    double d = 1.0;
    for (int c = 0; c < 5; ++c) {
        int p = c;
        for (int r = c + 1; r < 5; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
        if (m[p][c] == 0.0) return 0.0;
        if (p != c) {
            for (int k = 0; k < 5; ++k) std::swap(m[p][k], m[c][k]);
            d = -d;
        }
        d *= m[c][c];
        for (int r = c + 1; r < 5; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 5; ++k) m[r][k] -= f * m[c][k];
        }
    }
    return d;
}

void clearSlots(double* w)
{
    for (int j = 0; j < kStencilSlots; ++j) w[j] = 0.0;
}

}  // namespace

double det(const double dx[5], const double dy[5])
{
    // The columns have degrees 1, 1, 2, 2 and 2 in the offsets, so scaling every offset by s
    // scales the determinant by s^8. Dividing by r2^4, where r2 is the first offset's squared
    // length, makes the measure independent of the mesh's unit. A first member on the node itself,
    // or a NaN, gives 0.
    const double r2 = dx[0] * dx[0] + dy[0] * dy[0];
    if (!(r2 > 0.0)) return 0.0;
    double m[5][5];
    for (int k = 0; k < 5; ++k) {
        m[k][0] = dx[k];
        m[k][1] = dy[k];
        m[k][2] = dx[k] * dx[k];
        m[k][3] = dx[k] * dy[k];
        m[k][4] = dy[k] * dy[k];
    }
    const double r8 = (r2 * r2) * (r2 * r2);
    return std::fabs(determinant5(m)) / r8;
}

// ---------------------------------------------------------------------------
// Bucket grid over the node coordinates, for the nearest nodes beyond ring 3.

struct StencilSelector::Grid {
    bool usable = false;
    double x0 = 0, y0 = 0, cell = 1;
    int nx = 0, ny = 0;
    std::vector<int> start;  // nx*ny + 1
    std::vector<int> nodes;

    explicit Grid(const NodeMesh& m)
    {
        const int n = m.nnodes;
        double xmin = std::numeric_limits<double>::infinity(), ymin = xmin, xmax = -xmin, ymax = -xmin;
        for (int i = 0; i < n; ++i) {
            xmin = std::min(xmin, m.x[size_t(i)]);
            xmax = std::max(xmax, m.x[size_t(i)]);
            ymin = std::min(ymin, m.y[size_t(i)]);
            ymax = std::max(ymax, m.y[size_t(i)]);
        }
        const double w = xmax - xmin, h = ymax - ymin;
        // An empty mesh or a non-finite bounding box leaves usable false, and every search then
        // scans all nodes.
        if (n < 1 || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(w * h)) return;
        // About two nodes per cell, at most 2^11 cells a side.
        const double side = std::max(w, h);
        // Example: 200 nodes in a 10 by 5 box give int(sqrt(100)) = 10 cells along the longer
        // side, cell = 1, nx = 11 and ny = 6; the +1 keeps the largest coordinate inside the last
        // column.
        int cells = std::clamp(int(std::sqrt(double(n) / 2.0)), 1, 2048);
        cell = side > 0 ? side / cells : 1.0;
        x0 = xmin;
        y0 = ymin;
        nx = std::clamp(int(w / cell) + 1, 1, 4096);
        ny = std::clamp(int(h / cell) + 1, 1, 4096);
        // Counting sort: start[c+1] first counts cell c's nodes, and the prefix sums make
        // nodes[start[c] .. start[c+1]) cell c's slice. fill then hands out those slots in node
        // order.
        start.assign(size_t(nx) * size_t(ny) + 1, 0);
        nodes.resize(size_t(n));
        for (int i = 0; i < n; ++i) ++start[size_t(cellOf(m.x[size_t(i)], m.y[size_t(i)])) + 1];
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 0; i < n; ++i) nodes[size_t(fill[size_t(cellOf(m.x[size_t(i)], m.y[size_t(i)]))]++)] = i;
        usable = true;
    }

    int column(double x) const { return std::clamp(int((x - x0) / cell), 0, nx - 1); }
    int row(double y) const { return std::clamp(int((y - y0) / cell), 0, ny - 1); }
    int cellOf(double x, double y) const { return row(y) * nx + column(x); }
};

StencilSelector::StencilSelector(const NodeMesh& mesh) : mesh_(mesh) {}

StencilSelector::StencilSelector(const NodeMesh& mesh, StencilSelector& other) : mesh_(mesh)
{
    // Builds other's grid from other's mesh if it has none yet, then shares it, so any number of
    // selectors pay for one grid.
    if (!other.grid_) other.grid_ = std::make_shared<const Grid>(other.mesh_);
    grid_ = other.grid_;
}

void StencilSelector::Members::clear()
{
    // Bumping the generation empties the set without touching the slots, since a slot counts as
    // used only while its stamp equals generation_. When the counter wraps to 0, every stamp is
    // reset, so an old stamp can never match again.
    count_ = 0;
    if (++generation_ == 0) {  // generations wrapped: start afresh
        for (auto& slot : slots_) slot.second = 0;
        generation_ = 1;
    }
}

bool StencilSelector::Members::contains(int node) const
{
    // Linear probing from the node's home slot. The mask needs a power-of-two slot count, and
    // insert keeps at most half the slots used, so a probe always reaches a slot with an old stamp
    // and ends.
    const size_t mask = slots_.size() - 1;
    for (size_t i = at(node);; i = (i + 1) & mask) {
        if (slots_[i].second != generation_) return false;
        if (slots_[i].first == node) return true;
    }
}

void StencilSelector::Members::insert(int node)
{
    // With 8 slots, the fifth member (2*5 > 8) first doubles the array to 16. After the swap,
    // slots_ is the fresh array, whose zero stamps read as empty once generation_ restarts at 1.
    // insert never checks for duplicates, so callers ask contains first.
    if (2 * (count_ + 1) > slots_.size()) {
        // Twice the slots, the present members placed again.
        std::vector<std::pair<int, unsigned>> old(2 * slots_.size());
        old.swap(slots_);
        const unsigned previous = generation_;
        generation_ = 1;
        count_ = 0;
        for (const auto& [member, g] : old)
            if (g == previous) insert(member);
    }
    const size_t mask = slots_.size() - 1;
    size_t i = at(node);
    while (slots_[i].second == generation_) i = (i + 1) & mask;
    slots_[i] = {node, generation_};
    ++count_;
}

StencilSelector::~StencilSelector() = default;  // Grid is complete here

void StencilSelector::gatherFarWithin(int node, double radius, std::vector<Candidate>& found)
{
    found.clear();
    const double x0 = mesh_.x[size_t(node)], y0 = mesh_.y[size_t(node)];
    // far = nnodes + 1 is above every breadth-first ring, so these nodes rank after all of rings 0
    // to 3 and among themselves by distance alone.
    const int far = mesh_.nnodes + 1;
    const auto consider = [&](int j) {
        if (members_.contains(j)) return;
        const double dx = mesh_.x[size_t(j)] - x0, dy = mesh_.y[size_t(j)] - y0;
        found.push_back({j, far, dx * dx + dy * dy});
    };
    if (!grid_->usable || !std::isfinite(radius)) {
        for (int j = 0; j < mesh_.nnodes; ++j) consider(j);
        return;
    }
    const Grid& g = *grid_;
    // The cells covering the square of side 2*radius are scanned, and d2 <= r2 then keeps only the
    // disc.
    const int c0 = g.column(x0 - radius), c1 = g.column(x0 + radius);
    const int r0 = g.row(y0 - radius), r1 = g.row(y0 + radius);
    const double r2 = radius * radius;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int cellIndex = r * g.nx + c;
            for (int k = g.start[size_t(cellIndex)]; k < g.start[size_t(cellIndex) + 1]; ++k) {
                const int j = g.nodes[size_t(k)];
                if (members_.contains(j)) continue;
                const double dx = mesh_.x[size_t(j)] - x0, dy = mesh_.y[size_t(j)] - y0;
                const double d2 = dx * dx + dy * dy;
                if (d2 <= r2) found.push_back({j, far, d2});
            }
        }
}

// Adds to set_ every node beyond ring 3 whose squared distance is at most that of the
// `missing`-th nearest such node (all of them when there are not more).
void StencilSelector::addFarNodes(int node, int missing)
{
    if (!grid_) grid_ = std::make_shared<const Grid>(mesh_);
    const int nFar = mesh_.nnodes - int(set_.size());
    if (nFar <= missing || !grid_->usable) {
        gatherFarWithin(node, std::numeric_limits<double>::infinity(), far_);
    } else {
        const double span = std::max(grid_->nx, grid_->ny) * grid_->cell;
        // The radius doubles from two cells until the disc holds at least missing nodes. The
        // missing-th nearest node overall then lies inside it, so nothing nearer is skipped. Past
        // twice the grid's span, the whole mesh is scanned.
        for (double radius = 2.0 * grid_->cell;; radius *= 2.0) {
            const bool whole = radius > 2.0 * span;
            gatherFarWithin(node, whole ? std::numeric_limits<double>::infinity() : radius, far_);
            if (int(far_.size()) >= missing || whole) break;
        }
    }
    // Ties at the bound are all kept: missing = 3 with squared distances 1, 4, 4, 4, 9 gives bound
    // 4 and keeps four nodes, so set_ can hold more than kCandidates.
    if (int(far_.size()) > missing) {
        auto kth = far_.begin() + (missing - 1);
        std::nth_element(far_.begin(), kth, far_.end(),
                         [](const Candidate& a, const Candidate& b) { return a.d2 < b.d2; });
        const double bound = kth->d2;
        far_.erase(std::remove_if(far_.begin(), far_.end(), [bound](const Candidate& c) { return c.d2 > bound; }),
                   far_.end());
    }
    set_.insert(set_.end(), far_.begin(), far_.end());
}

void StencilSelector::rank(int node, std::vector<Candidate>& out, int first)
{
    out.clear();
    positions_ = passes_ = 0;
    const int n = mesh_.nnodes;
    if (node < 0 || node >= n) return;
    members_.clear();
    const double x0 = mesh_.x[size_t(node)], y0 = mesh_.y[size_t(node)];
    const auto label = [&](int j, int ring) {
        members_.insert(j);
        const double dx = mesh_.x[size_t(j)] - x0, dy = mesh_.y[size_t(j)] - y0;
        set_.push_back({j, ring, dx * dx + dy * dy});
    };

    // Rings 0 to 3, breadth first along the lists.
    set_.clear();
    label(node, 0);
    size_t levelBegin = 0;
    // Each ring takes the list entries of the nodes labelled one ring earlier. The entries are
    // numbered from 1, hence g - 1. Members are skipped, so every node appears once, at the lowest
    // ring that reaches it.
    for (int ring = 1; ring <= 3; ++ring) {
        const size_t levelEnd = set_.size();
        for (size_t k = levelBegin; k < levelEnd; ++k)
            for (const int g : mesh_.list(set_[k].node)) {
                const int j = g - 1;
                if (!members_.contains(j)) label(j, ring);
            }
        levelBegin = levelEnd;
    }
    if (int(set_.size()) < kCandidates && int(set_.size()) < n) addFarNodes(node, kCandidates - int(set_.size()));

    // Replay the selection passes on S in node order.
    std::sort(set_.begin(), set_.end(), [](const Candidate& a, const Candidate& b) { return a.node < b.node; });
    // Sorting by node number makes the starting order, and so the winner among equal keys,
    // independent of the order the rings were walked. positions_ caps the ranked positions at
    // kCandidates even when set_ holds more.
    positions_ = std::min(kCandidates, int(set_.size()));
    rankRest(out, std::min(first, positions_));
}

void StencilSelector::rankRest(std::vector<Candidate>& out) { rankRest(out, positions_); }

// The passes up to position `until`: a pass never moves what the passes before it put in
// place, so they can stop and go on later. The running minimum of a pass stays in
// registers and the chain in a scratch array: a pass is one scan of S, and this is most of
// the time of a run's stencils (a stencil with a good geometry needs six positions only).
void StencilSelector::rankRest(std::vector<Candidate>& out, int until)
{
    const int size = int(set_.size());
    chain_.resize(size_t(size));
    Candidate* const c = set_.data();
    int* const chain = chain_.data();
    // Each pass chains every new strict minimum by (ring, d2) and rotates along the chain. With
    // squared distances 5, 3, 4, 1 in one ring, pass 0 chains positions 0, 1 and 3, leaving 1, 5,
    // 4, 3. The rotation decides which of equal keys later passes meet first.
    for (int p = passes_; p < until; ++p) {
        int length = 0;
        chain[length++] = p;
        int ring = c[p].ring;
        double d2 = c[p].d2;
        for (int q = p + 1; q < size; ++q)
            if (c[q].ring < ring || (c[q].ring == ring && c[q].d2 < d2)) {
                chain[length++] = q;
                ring = c[q].ring;
                d2 = c[q].d2;
            }
        const Candidate smallest = c[chain[length - 1]];
        for (int k = length - 1; k > 0; --k) c[chain[k]] = c[chain[k - 1]];
        c[p] = smallest;
    }
    // out is appended to, so after rank and rankRest its index equals the position; an until at or
    // below passes_ adds nothing.
    out.insert(out.end(), set_.begin() + passes_, set_.begin() + std::max(passes_, until));
    passes_ = std::max(passes_, until);
}

// ---------------------------------------------------------------------------

namespace {

void offsets(const NodeMesh& m, int node, const int members[kStencilSlots], double dx[5], double dy[5])
{
    for (int k = 1; k < kStencilSlots; ++k) {
        dx[k - 1] = m.x[size_t(members[k])] - m.x[size_t(node)];
        dy[k - 1] = m.y[size_t(members[k])] - m.y[size_t(node)];
    }
}

// The three-point stencil: the node, its first neighbour and the first point off the line
// through both, looked for in the list (second neighbour first) and then among the ranked
// candidates. A node without such a point keeps itself alone.
void threePoints(const NodeMesh& m, int node, const std::vector<Candidate>& ranked, int& size,
                 int members[kStencilSlots])
{
    const auto list = m.list(node);
    const double x0 = m.x[size_t(node)], y0 = m.y[size_t(node)];
    int p1 = list.size() >= 2 ? list[1] - 1 : -1;
    if (p1 == node) p1 = -1;
    // ranked[0] is the node itself, the only ring-0 entry, so ranked[1] is the nearest other
    // candidate.
    if (p1 < 0 && ranked.size() >= 2) p1 = ranked[1].node;
    members[0] = node;
    size = 1;
    if (p1 < 0) return;
    const double ex = m.x[size_t(p1)] - x0, ey = m.y[size_t(p1)] - y0;
    const auto off = [&](int q) {
        // The cross product is twice the triangle's area, and it is compared with an absolute
        // bound that does not scale with the mesh.
        return q != node && q != p1 && std::fabs((m.y[size_t(q)] - y0) * ex - (m.x[size_t(q)] - x0) * ey) > kCollinear;
    };
    int q = -1;
    for (size_t k = 2; k < list.size() && q < 0; ++k)
        if (off(list[k] - 1)) q = list[k] - 1;
    for (size_t k = 1; k < ranked.size() && q < 0; ++k)
        if (off(ranked[k].node)) q = ranked[k].node;
    if (q < 0) return;
    members[1] = p1;
    members[2] = q;
    size = 3;
}

}  // namespace

void seljnt(StencilSelector& selector, int node, int& size, int members[kStencilSlots], SeljntWork& w)
{
    const NodeMesh& m = selector.mesh();
    auto& ranked = w.candidates;
    // The first six positions; the others only when a replacement or the three-point
    // stencil looks beyond them.
    selector.rank(node, ranked, kStencilSlots);
    // A node with fewer than six candidates keeps these zeros, with D = 0, and goes straight to
    // three points.
    w.D = 0.0;
    std::fill(w.dx, w.dx + 5, 0.0);
    std::fill(w.dy, w.dy + 5, 0.0);
    std::fill(members, members + kStencilSlots, 0);

    const int count = selector.positions();
    if (count >= kStencilSlots) {
        int rings[kStencilSlots];
        for (int k = 0; k < kStencilSlots; ++k) {
            members[k] = ranked[size_t(k)].node;
            rings[k] = ranked[size_t(k)].ring;
        }
        offsets(m, node, members, w.dx, w.dy);
        double D = det(w.dx, w.dy);
        if (D < kGoodMeasure && count > kStencilSlots) {
            selector.rankRest(ranked);
            // Only one member is swapped: one from the sixth member's ring for a candidate from
            // the seventh's ring, keeping the best det above the current one, with the first found
            // winning ties. Example: D = 0.8 and a swap scoring 1.5 gives D = 1.5.
            const int r5 = rings[5], r6 = ranked[6].ring;
            double best = D;
            int bestJ = -1, bestK = -1;
            for (int j = 1; j <= 5; ++j) {
                if (rings[j] != r5) continue;
                for (int k = kStencilSlots; k < count; ++k) {
                    if (ranked[size_t(k)].ring != r6) continue;
                    double dx[5], dy[5];
                    std::copy(w.dx, w.dx + 5, dx);
                    std::copy(w.dy, w.dy + 5, dy);
                    dx[j - 1] = m.x[size_t(ranked[size_t(k)].node)] - m.x[size_t(node)];
                    dy[j - 1] = m.y[size_t(ranked[size_t(k)].node)] - m.y[size_t(node)];
                    const double Dk = det(dx, dy);
                    if (Dk > best) {
                        best = Dk;
                        bestJ = j;
                        bestK = k;
                    }
                }
            }
            if (bestJ > 0) {
                members[bestJ] = ranked[size_t(bestK)].node;
                offsets(m, node, members, w.dx, w.dy);
            }
            D = best;
        }
        w.D = D;
        size = kStencilSlots;
        const double n2 = m.nx[size_t(node)] * m.nx[size_t(node)] + m.ny[size_t(node)] * m.ny[size_t(node)];
        // A node with a normal (squared length 0.5 or more) always falls through to three points,
        // though w.D keeps the six-point measure.
        if (D > kUsableMeasure && n2 < 0.5) return;
    }
    std::fill(members, members + kStencilSlots, 0);
    // Ranks any positions not yet ranked so threePoints can search them all; after the replacement
    // search, this adds nothing.
    selector.rankRest(ranked);
    threePoints(m, node, ranked, size, members);
}

bool caldif(std::span<const double> x, std::span<const double> y, int m, const int members[kStencilSlots],
            double wx[kStencilSlots], double wy[kStencilSlots], double wxx[kStencilSlots], double wyy[kStencilSlots],
            double wxy[kStencilSlots])
{
    for (double* w : {wx, wy, wxx, wyy, wxy}) clearSlots(w);
    const double x0 = x[size_t(members[0])], y0 = y[size_t(members[0])];
    if (m == 3) {
        const double dx1 = x[size_t(members[1])] - x0, dy1 = y[size_t(members[1])] - y0;
        const double dx2 = x[size_t(members[2])] - x0, dy2 = y[size_t(members[2])] - y0;
        // d is twice the signed triangle area, and the weights give the gradient of the plane
        // through the three values. For u = x at offsets (1,0) and (0,1), d = 1 and wx = -1, 1, 0,
        // so ux = 1.
        const double d = dx1 * dy2 - dx2 * dy1;
        if (d == 0.0) return false;
        wx[0] = (dy1 - dy2) / d;
        wx[1] = dy2 / d;
        wx[2] = -dy1 / d;
        wy[0] = (dx2 - dx1) / d;
        wy[1] = -dx2 / d;
        wy[2] = dx1 / d;
        return true;
    }
    if (m != kStencilSlots) return m == 1;

    // value_k - value_0 = ux dx + uy dy + uxx dx^2/2 + uxy dx dy + uyy dy^2/2 for k = 1..5:
    // the weights of member k are column k-1 of the inverse; member 0 balances each row.
    double a[5][10];
    for (int k = 0; k < 5; ++k) {
        const double dx = x[size_t(members[k + 1])] - x0, dy = y[size_t(members[k + 1])] - y0;
        const double row[5] = {dx, dy, 0.5 * dx * dx, dx * dy, 0.5 * dy * dy};
        for (int c = 0; c < 5; ++c) {
            a[k][c] = row[c];
            a[k][5 + c] = c == k ? 1.0 : 0.0;
        }
    }
    // Gauss-Jordan with partial pivoting turns the right half of [A | I] into the inverse. A zero
    // pivot returns false before any weight is written, leaving them cleared.
    for (int c = 0; c < 5; ++c) {
        int p = c;
        for (int r = c + 1; r < 5; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (a[p][c] == 0.0) return false;
        if (p != c)
            for (int k = 0; k < 10; ++k) std::swap(a[p][k], a[c][k]);
        const double pivot = a[c][c];
        for (int k = 0; k < 10; ++k) a[c][k] /= pivot;
        for (int r = 0; r < 5; ++r) {
            if (r == c || a[r][c] == 0.0) continue;
            const double f = a[r][c];
            for (int k = 0; k < 10; ++k) a[r][k] -= f * a[c][k];
        }
    }
    // Unknown order: ux, uy, uxx, uxy, uyy.
    double* const rows[5] = {wx, wy, wxx, wxy, wyy};
    for (int r = 0; r < 5; ++r) {
        double sum = 0.0;
        for (int k = 0; k < 5; ++k) {
            rows[r][k + 1] = a[r][5 + k];
            sum += a[r][5 + k];
        }
        rows[r][0] = -sum;
    }
    return true;
}

bool caldif_bnd(int m, const int members[kStencilSlots], std::span<const double> x, std::span<const double> y,
                double wx[kStencilSlots], double wy[kStencilSlots], double wxx[kStencilSlots], double wyy[kStencilSlots],
                double wxy[kStencilSlots])
{
    // Members form a closed polygon in the given order, with indices wrapping at m. s is the
    // trapezoid sum, plus or minus twice the area. A degenerate or non-finite polygon returns
    // false with the weight arrays untouched.
    if (m < 1 || m > kStencilSlots) return false;
    const auto X = [&](int k) { return x[size_t(members[(k % m + m) % m])]; };
    const auto Y = [&](int k) { return y[size_t(members[(k % m + m) % m])]; };
    double s = 0.0;
    for (int k = 0; k < m; ++k) s += (Y(k) + Y(k + 1)) * (X(k + 1) - X(k));
    const double area2 = std::fabs(s);
    if (!(area2 > 0.0) || !std::isfinite(area2)) return false;
    for (double* w : {wx, wy, wxx, wyy, wxy}) clearSlots(w);
    // Trapezoid rule on the boundary integrals, divided by twice the area. For the unit square
    // (0,0), (1,0), (1,1), (0,1), area2 = 2 and wx = -0.5, 0.5, 0.5, -0.5, giving ux = 1 for u =
    // x. Second-derivative weights stay zero.
    for (int j = 0; j < m; ++j) {
        wx[j] = (Y(j + 1) - Y(j - 1)) / area2;
        wy[j] = (X(j - 1) - X(j + 1)) / area2;
    }
    return true;
}

namespace {

// The stencils of nodes begin .. end - 1 with `selector`.
void dcoefRange(StencilSelector& selector, const StencilTable& out, int METHOD, int begin, int end)
{
    const NodeMesh& mesh = selector.mesh();
    SeljntWork work;
    for (int i = begin; i < end; ++i) {
        // Each node owns its own block of kStencilSlots entries in every table, so different node
        // ranges never share a slot.
        const size_t at = size_t(kStencilSlots) * size_t(i);
        int* members = out.members.data() + at;
        double* wx = out.wx.data() + at;
        double* wy = out.wy.data() + at;
        double* wxx = out.wxx.data() + at;
        double* wyy = out.wyy.data() + at;
        double* wxy = out.wxy.data() + at;
        int size = 0;
        seljnt(selector, i, size, members, work);

        const double n2 = mesh.nx[size_t(i)] * mesh.nx[size_t(i)] + mesh.ny[size_t(i)] * mesh.ny[size_t(i)];
        const auto list = mesh.list(i);
        // A node with a normal, under any METHOD but 2, whose list has at most six entries takes
        // its list's polygon instead, zero padding included. If caldif_bnd refuses, the seljnt
        // stencil is used, and a caldif failure leaves zero weights.
        if (n2 > 0.5 && METHOD != 2 && list.size() <= size_t(kStencilSlots)) {
            int polygon[kStencilSlots] = {};
            for (size_t k = 0; k < list.size(); ++k) polygon[k] = list[k] - 1;
            if (caldif_bnd(int(list.size()), polygon, mesh.x, mesh.y, wx, wy, wxx, wyy, wxy)) {
                std::copy(polygon, polygon + kStencilSlots, members);
                out.size[size_t(i)] = int(list.size());
                continue;
            }
        }
        out.size[size_t(i)] = size;
        caldif(mesh.x, mesh.y, size, members, wx, wy, wxx, wyy, wxy);
    }
}

}  // namespace

void dcoef(const NodeMesh& mesh, const StencilTable& out, int METHOD, int threads)
{
    constexpr int kNodesPerThread = 25000, kMostThreads = 4;
    const int n = std::max(mesh.nnodes, 0);
    // One thread per 25000 nodes, capped by the hardware count and kept within 1 to 4: 120000
    // nodes on 8 cores give 4, and a hardware count of 0 gives 1. Any count is then cut to the
    // node count.
    if (threads <= 0)
        threads = std::clamp(std::min<int>(n / kNodesPerThread, int(std::thread::hardware_concurrency())), 1,
                             kMostThreads);
    threads = std::clamp(threads, 1, std::max(n, 1));
    StencilSelector first(mesh);
    if (threads == 1) return dcoefRange(first, out, METHOD, 0, n);
    // The tables' pages are mapped here first: the first write to a fresh page takes a fault,
    // and faults taken by several threads at once wait on each other.
    const auto touch = [](auto span) {
        // One element per 4096-byte page is read and written back through a volatile pointer, so
        // the write is kept and the values stay unchanged.
        constexpr size_t kPage = 4096 / sizeof(span[0]);
        for (size_t k = 0; k < span.size(); k += kPage) {
            volatile auto* at = &span[k];
            *at = span[k];
        }
    };
    touch(out.size);
    touch(out.members);
    for (const auto span : {out.wx, out.wy, out.wxx, out.wyy, out.wxy}) touch(span);
    // Every thread writes only the slots of its own nodes. A failure (memory) is taken back
    // to this thread and thrown here, after all have ended; a range whose thread cannot be
    // started is done here.
    const auto begin = [&](int t) { return int(std::int64_t(n) * t / threads); };
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    std::vector<char> started(static_cast<size_t>(threads), 0);
    // The selectors share the first one's bucket grid.
    std::vector<std::unique_ptr<StencilSelector>> selectors;
    // Constructing these builds the first selector's grid before any thread starts, so addFarNodes
    // never builds it on two threads at once.
    for (int t = 1; t < threads; ++t) selectors.push_back(std::make_unique<StencilSelector>(mesh, first));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back([&, t] {
                try {
                    dcoefRange(*selectors[size_t(t - 1)], out, METHOD, begin(t), begin(t + 1));
                } catch (...) {
                    failures[size_t(t)] = std::current_exception();
                }
            });
            started[size_t(t)] = 1;
        } catch (const std::system_error&) {
        }
    }
    // Range 0, and any range whose thread could not start, runs here on the calling thread while
    // the workers run.
    for (int t = 0; t < threads; ++t) {
        if (started[size_t(t)]) continue;
        try {
            dcoefRange(t == 0 ? first : *selectors[size_t(t - 1)], out, METHOD, begin(t), begin(t + 1));
        } catch (...) {
            failures[size_t(t)] = std::current_exception();
        }
    }
    for (std::thread& w : workers) w.join();
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
}

void dcoef1(const NodeMesh& mesh, bool alongX, const StencilTable& out)
{
    // The axis's first and second derivatives go to its own slots. The backward difference goes to
    // the other axis's second-derivative slot and the forward difference to wxy, and the other
    // axis's first-derivative slot stays zero.
    const std::span<const double> s = alongX ? mesh.x : mesh.y;
    const int n = mesh.nnodes;
    for (int i = 0; i < n; ++i) {
        const size_t at = size_t(kStencilSlots) * size_t(i);
        int* members = out.members.data() + at;
        double* first = (alongX ? out.wx : out.wy).data() + at;
        double* second = (alongX ? out.wxx : out.wyy).data() + at;
        double* backward = (alongX ? out.wyy : out.wxx).data() + at;
        double* forward = out.wxy.data() + at;
        double* other = (alongX ? out.wy : out.wx).data() + at;
        std::fill(members, members + kStencilSlots, 0);
        for (double* w : {first, second, backward, forward, other}) clearSlots(w);

        const auto list = mesh.list(i);
        members[0] = i;
        if (list.size() < 3) {
            // Too short a list for the three-point formulas: the two-point difference with
            // the one neighbour, or nothing.
            const int p1 = list.size() == 2 ? list[1] - 1 : -1;
            const double d = p1 >= 0 ? s[size_t(p1)] - s[size_t(i)] : 0.0;
            if (d == 0.0) {
                out.size[size_t(i)] = 1;
                continue;
            }
            members[1] = p1;
            out.size[size_t(i)] = 2;
            for (double* w : {first, backward, forward}) {
                w[0] = -1.0 / d;
                w[1] = 1.0 / d;
            }
            continue;
        }
        members[1] = list[1] - 1;
        members[2] = list[2] - 1;
        out.size[size_t(i)] = 3;
        // list[1] is taken as the neighbour behind and list[2] as the one ahead. With spacing h,
        // the first-derivative weights are 0, -1/(2h), 1/(2h), and the second-derivative weights
        // are -2/h^2, 1/h^2, 1/h^2.
        const double d1 = s[size_t(i)] - s[size_t(members[1])];
        const double d2 = s[size_t(members[2])] - s[size_t(i)];
        const double l = d1 + d2;
        first[1] = -d2 / (d1 * l);
        first[0] = (d2 - d1) / (d1 * d2);
        first[2] = d1 / (d2 * l);
        second[1] = 2.0 / (d1 * l);
        second[0] = -2.0 / (d1 * d2);
        second[2] = 2.0 / (d2 * l);
        // The last node takes its backward slot from the neighbour ahead, and node 0 takes its
        // forward slot from the one behind.
        if (i < n - 1) {
            backward[0] = 1.0 / d1;
            backward[1] = -1.0 / d1;
        } else {
            backward[0] = -1.0 / d2;
            backward[2] = 1.0 / d2;
        }
        if (i > 0) {
            forward[0] = -1.0 / d2;
            forward[2] = 1.0 / d2;
        } else {
            forward[0] = 1.0 / d1;
            forward[1] = -1.0 / d1;
        }
    }
}

void dcoef0(const StencilTable& out)
{
    // Writes node 0's block only: size 1, itself as sole member, unit weights in wx, wy, wxx and
    // wyy, and wxy zero.
    if (out.size.empty()) return;
    out.size[0] = 1;
    std::fill(out.members.begin(), out.members.begin() + kStencilSlots, 0);
    for (auto w : {out.wx, out.wy, out.wxx, out.wyy, out.wxy}) clearSlots(w.data());
    out.wx[0] = out.wy[0] = out.wxx[0] = out.wyy[0] = 1.0;
}

}  // namespace quav::solver
