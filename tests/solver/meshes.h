// Meshes for solver tests, laid out as the mesher hands them to the job: neighbour lists
// with the node first, interior lists running clockwise around the node, boundary lists
// counter-clockwise from one boundary neighbour to the other, outward unit normals on
// the boundary (the diagonal at corners), attribute 1 on the boundary and 0 inside.
#pragma once

#include "solver/stencils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace quav::solver::testing {

struct TestMesh {
    std::vector<double> x, y, nx, ny;
    std::vector<int> attribute;
    std::vector<std::vector<int>> lists;          // 1-based, own number first
    std::vector<std::array<int, 3>> triangles;    // 0-based vertices

    // Flattened lists for NodeMesh.
    std::vector<int> length, start, store;

    int size() const { return int(x.size()); }

    void flatten()
    {
        length.clear();
        start.clear();
        store.clear();
        for (const auto& l : lists) {
            start.push_back(int(store.size()));
            length.push_back(int(l.size()));
            store.insert(store.end(), l.begin(), l.end());
        }
    }

    NodeMesh view() const
    {
        NodeMesh m;
        m.nnodes = size();
        m.x = x;
        m.y = y;
        m.nx = nx;
        m.ny = ny;
        m.listLength = length;
        m.listStart = start;
        m.listStore = store;
        return m;
    }
};

// Lists and normals from the triangles; `boundary[i]` marks boundary nodes and `normal`
// gives their outward normals.
inline void buildLists(TestMesh& m, const std::vector<bool>& boundary)
{
    const int n = m.size();
    std::vector<std::set<int>> adjacent(static_cast<size_t>(n));
    for (const auto& t : m.triangles)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                if (a != b) adjacent[size_t(t[size_t(a)])].insert(t[size_t(b)]);
    m.lists.assign(size_t(n), {});
    for (int i = 0; i < n; ++i) {
        std::vector<std::pair<double, int>> around;
        const double refAngle = boundary[size_t(i)] ? std::atan2(m.ny[size_t(i)], m.nx[size_t(i)]) : 0.0;
        for (const int j : adjacent[size_t(i)]) {
            double a = std::atan2(m.y[size_t(j)] - m.y[size_t(i)], m.x[size_t(j)] - m.x[size_t(i)]) - refAngle;
            while (a <= 0) a += 2 * M_PI;
            while (a > 2 * M_PI) a -= 2 * M_PI;
            around.push_back({a, j});
        }
        std::sort(around.begin(), around.end());
        // Boundary: counter-clockwise from the outward normal; inside: clockwise.
        if (!boundary[size_t(i)]) std::reverse(around.begin(), around.end());
        m.lists[size_t(i)].push_back(i + 1);
        for (const auto& [a, j] : around) m.lists[size_t(i)].push_back(j + 1);
    }
    m.flatten();
}

// The unit square [0,1]^2 cut into cells x cells squares, each split into two triangles
// along a diagonal (alternating with `alternate`). Interior nodes move by up to `jitter`
// cell widths.
inline TestMesh squareMesh(int cells, double jitter = 0.0, unsigned seed = 1, bool alternate = false,
                           int cellsY = -1)
{
    const int cx = cells, cy = cellsY > 0 ? cellsY : cells;
    TestMesh m;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> shake(-jitter, jitter);
    std::vector<bool> boundary;
    const double hx = 1.0 / cx, hy = 1.0 / cy;
    for (int j = 0; j <= cy; ++j)
        for (int i = 0; i <= cx; ++i) {
            const bool onBoundary = i == 0 || j == 0 || i == cx || j == cy;
            double px = i * hx, py = j * hy;
            if (!onBoundary && jitter > 0) {
                px += shake(rng) * hx;
                py += shake(rng) * hy;
            }
            m.x.push_back(px);
            m.y.push_back(py);
            double nx = (i == 0 ? -1.0 : i == cx ? 1.0 : 0.0), ny = (j == 0 ? -1.0 : j == cy ? 1.0 : 0.0);
            const double len = std::hypot(nx, ny);
            m.nx.push_back(len > 0 ? nx / len : 0.0);
            m.ny.push_back(len > 0 ? ny / len : 0.0);
            m.attribute.push_back(onBoundary ? 1 : 0);
            boundary.push_back(onBoundary);
        }
    const auto id = [cx](int i, int j) { return j * (cx + 1) + i; };
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            if (alternate && (i + j) % 2 == 1) {
                m.triangles.push_back({a, b, d});
                m.triangles.push_back({b, c, d});
            } else {
                m.triangles.push_back({a, b, c});
                m.triangles.push_back({a, c, d});
            }
        }
    buildLists(m, boundary);
    return m;
}

// n nodes along x on [0, 1] as the one-dimensional grid lists them: the first node lists
// its next two nodes, the last its two previous ones (farther first), the others their
// two neighbours. Attribute 1 at x = 0, 2 at x = 1, 0 between.
inline TestMesh lineMesh(int n)
{
    TestMesh m;
    for (int i = 0; i < n; ++i) {
        m.x.push_back(double(i) / (n - 1));
        m.y.push_back(0.0);
        m.nx.push_back(-0.0);
        m.ny.push_back(1.0);
        m.attribute.push_back(i == 0 ? 1 : i == n - 1 ? 2 : 0);
        const int own = i + 1;
        if (i == 0) m.lists.push_back({own, 2, 3});
        else if (i == n - 1) m.lists.push_back({own, n - 2, n - 1});
        else m.lists.push_back({own, own - 1, own + 1});
    }
    m.flatten();
    return m;
}

// The largest distance of the values `u(i)` at the mesh's nodes from sin(pi x) sin(pi y),
// the exact solution of the Poisson problems on the unit square that the tests solve.
template <class NodeValue>
double poissonMaxError(const TestMesh& mesh, const NodeValue& u)
{
    double err = 0.0;
    for (int i = 0; i < mesh.size(); ++i)
        err = std::max(err, std::fabs(u(i) - std::sin(M_PI * mesh.x[size_t(i)]) * std::sin(M_PI * mesh.y[size_t(i)])));
    return err;
}

}  // namespace quav::solver::testing
