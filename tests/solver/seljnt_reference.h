// The stencil selection as a straight transcription: ring labels of all nodes, the
// selection sort that swaps a strictly better candidate into each of the first twenty
// positions while scanning the whole candidate list, then the determinant test, the
// single replacements and the three-point fallback. Quadratic in the node count; the
// oracle of the differential test of StencilSelector.
#pragma once

#include "solver/stencils.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace quav::solver::testing {

struct ReferenceSelection {
    std::vector<Candidate> ranked;  // positions 0 .. min(20, n) - 1
    int size = 0;
    int members[kStencilSlots] = {};
    double D = 0.0;
};

inline ReferenceSelection seljntFullScan(const NodeMesh& m, int node)
{
    const int n = m.nnodes;
    std::vector<int> ring(size_t(n), n + 1);
    ring[size_t(node)] = 0;
    for (int r = 1; r <= 3; ++r)
        for (int j = 0; j < n; ++j)
            if (ring[size_t(j)] == r - 1)
                for (const int g : m.list(j))
                    if (ring[size_t(g - 1)] > r) ring[size_t(g - 1)] = r;

    const double x0 = m.x[size_t(node)], y0 = m.y[size_t(node)];
    const auto d2 = [&](int j) {
        const double dx = m.x[size_t(j)] - x0, dy = m.y[size_t(j)] - y0;
        return dx * dx + dy * dy;
    };
    std::vector<int> cand(static_cast<size_t>(n));
    std::iota(cand.begin(), cand.end(), 0);
    const auto better = [&](int a, int b) {
        return ring[size_t(a)] < ring[size_t(b)] || (ring[size_t(a)] == ring[size_t(b)] && d2(a) < d2(b));
    };
    const int positions = std::min(kCandidates, n);
    for (int p = 0; p < positions; ++p)
        for (int q = p + 1; q < n; ++q)
            if (better(cand[size_t(q)], cand[size_t(p)])) std::swap(cand[size_t(p)], cand[size_t(q)]);

    ReferenceSelection out;
    for (int p = 0; p < positions; ++p) out.ranked.push_back({cand[size_t(p)], ring[size_t(cand[size_t(p)])],
                                                              d2(cand[size_t(p)])});
    if (positions >= kStencilSlots) {
        int* mem = out.members;
        for (int k = 0; k < kStencilSlots; ++k) mem[k] = cand[size_t(k)];
        const auto measure = [&](const int* s) {
            double dx[5], dy[5];
            for (int k = 1; k < 6; ++k) {
                dx[k - 1] = m.x[size_t(s[k])] - x0;
                dy[k - 1] = m.y[size_t(s[k])] - y0;
            }
            return det(dx, dy);
        };
        double D = measure(mem);
        if (D < 1.2 && positions > kStencilSlots) {
            const int r5 = ring[size_t(mem[5])], r6 = ring[size_t(cand[6])];
            double best = D;
            int bj = -1, bk = -1;
            for (int j = 1; j <= 5; ++j) {
                if (ring[size_t(mem[j])] != r5) continue;
                for (int k = 6; k < positions; ++k) {
                    if (ring[size_t(cand[size_t(k)])] != r6) continue;
                    int trial[6];
                    std::copy(mem, mem + 6, trial);
                    trial[j] = cand[size_t(k)];
                    const double Dk = measure(trial);
                    if (Dk > best) {
                        best = Dk;
                        bj = j;
                        bk = k;
                    }
                }
            }
            if (bj > 0) mem[bj] = cand[size_t(bk)];
            D = best;
        }
        out.D = D;
        out.size = 6;
        const double n2 = m.nx[size_t(node)] * m.nx[size_t(node)] + m.ny[size_t(node)] * m.ny[size_t(node)];
        if (D > 0.01 && n2 < 0.5) return out;
    }

    // Three points: the node, its first neighbour, the first point off their line from the
    // list (second neighbour first), else from the ranking; the node alone without one.
    std::fill(out.members, out.members + kStencilSlots, 0);
    out.members[0] = node;
    out.size = 1;
    const auto list = m.list(node);
    int p1 = list.size() >= 2 ? list[1] - 1 : -1;
    if (p1 == node) p1 = -1;
    if (p1 < 0 && out.ranked.size() >= 2) p1 = out.ranked[1].node;
    if (p1 < 0) return out;
    const auto off = [&](int q) {
        const double e = (m.y[size_t(q)] - y0) * (m.x[size_t(p1)] - x0) - (m.x[size_t(q)] - x0) * (m.y[size_t(p1)] - y0);
        return q != node && q != p1 && std::fabs(e) > 1e-20;
    };
    int q = -1;
    for (size_t k = 2; k < list.size() && q < 0; ++k)
        if (off(list[k] - 1)) q = list[k] - 1;
    for (size_t k = 1; k < out.ranked.size() && q < 0; ++k)
        if (off(out.ranked[k].node)) q = out.ranked[k].node;
    if (q < 0) return out;
    out.members[1] = p1;
    out.members[2] = q;
    out.size = 3;
    return out;
}

}  // namespace quav::solver::testing
