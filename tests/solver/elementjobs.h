// Meshes, integration tables and evaluation levels for tests of the element form and of
// the field built-ins.
#pragma once

#include "jobtext.h"
#include "meshes.h"
#include "solver/context.h"
#include "solver/jacobian.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quav::solver::testing {

// The unit disc in rings: node 0 at the centre, ring k (1 .. rings) of 6k nodes at radius
// k / rings, neighbouring rings joined by triangles in order of angle. The outer ring is
// the boundary, with radial normals and attribute `boundaryAttribute`.
inline TestMesh discMesh(int rings, int boundaryAttribute = 1)
{
    TestMesh m;
    std::vector<std::vector<int>> ring{{0}};
    m.x.push_back(0.0);
    m.y.push_back(0.0);
    for (int k = 1; k <= rings; ++k) {
        ring.emplace_back();
        for (int j = 0; j < 6 * k; ++j) {
            const double a = 2 * M_PI * j / (6 * k), r = double(k) / rings;
            ring.back().push_back(m.size());
            m.x.push_back(r * std::cos(a));
            m.y.push_back(r * std::sin(a));
        }
    }
    for (int k = 1; k <= rings; ++k) {
        const auto& in = ring[size_t(k - 1)];
        const auto& out = ring[size_t(k)];
        const size_t ni = in.size(), no = out.size();
        size_t i = 0, o = 0;
        // Zip the two rings together by angle; the centre is a ring of one node.
        while (o < no || (ni > 1 && i < ni)) {
            const double nextIn = ni > 1 ? double(i + 1) / double(ni) : 2.0;
            const double nextOut = double(o + 1) / double(no);
            if (o < no && (nextOut <= nextIn || i >= ni || ni == 1)) {
                m.triangles.push_back({in[i % ni], out[o % no], out[(o + 1) % no]});
                ++o;
            } else {
                m.triangles.push_back({in[i % ni], out[o % no], in[(i + 1) % ni]});
                ++i;
            }
        }
    }
    std::vector<bool> boundary(size_t(m.size()), false);
    m.nx.assign(size_t(m.size()), 0.0);
    m.ny.assign(size_t(m.size()), 0.0);
    m.attribute.assign(size_t(m.size()), 0);
    for (const int b : ring.back()) {
        boundary[size_t(b)] = true;
        const double r = std::hypot(m.x[size_t(b)], m.y[size_t(b)]);
        m.nx[size_t(b)] = m.x[size_t(b)] / r;
        m.ny[size_t(b)] = m.y[size_t(b)] / r;
        m.attribute[size_t(b)] = boundaryAttribute;
    }
    buildLists(m, boundary);
    return m;
}

// A wheel: a centre node joined to every node of a ring of `spokes` nodes at radius 0.5,
// and an outer ring of as many at radius 1 (the boundary, attribute 1). The centre's
// neighbour list has spokes + 1 entries and its neighbours' lists reach 2 spokes + 1
// nodes.
inline TestMesh wheelMesh(int spokes)
{
    TestMesh m;
    m.x.push_back(0.0);
    m.y.push_back(0.0);
    for (const double r : {0.5, 1.0})
        for (int j = 0; j < spokes; ++j) {
            m.x.push_back(r * std::cos(2 * M_PI * j / spokes));
            m.y.push_back(r * std::sin(2 * M_PI * j / spokes));
        }
    const auto inner = [spokes](int j) { return 1 + (j % spokes); };
    const auto outer = [spokes](int j) { return 1 + spokes + (j % spokes); };
    for (int j = 0; j < spokes; ++j) {
        m.triangles.push_back({0, inner(j), inner(j + 1)});
        m.triangles.push_back({inner(j), outer(j), outer(j + 1)});
        m.triangles.push_back({inner(j), outer(j + 1), inner(j + 1)});
    }
    std::vector<bool> boundary(size_t(m.size()), false);
    m.nx.assign(size_t(m.size()), 0.0);
    m.ny.assign(size_t(m.size()), 0.0);
    m.attribute.assign(size_t(m.size()), 0);
    for (int j = 0; j < spokes; ++j) {
        const size_t b = size_t(outer(j));
        boundary[b] = true;
        m.nx[b] = m.x[b];
        m.ny[b] = m.y[b];
        m.attribute[b] = 1;
    }
    buildLists(m, boundary);
    return m;
}

// Integration tables as the job file carries them: items are 1-based node numbers, a
// negated one ending a boundary chain.
struct IntegrationTables {
    std::vector<std::vector<int>> boundary, area;
};

// The boundary ring of discMesh as one closed chain, and all its triangles.
inline IntegrationTables discTables(const TestMesh& m)
{
    IntegrationTables t;
    std::vector<int> chain;
    for (int i = 0; i < m.size(); ++i)
        if (m.nx[size_t(i)] != 0.0 || m.ny[size_t(i)] != 0.0) chain.push_back(i + 1);
    chain.push_back(chain.front());
    t.boundary.push_back(chain);
    std::vector<int> area;
    for (const auto& tri : m.triangles)
        for (const int v : tri) area.push_back(v + 1);
    t.area.push_back(area);
    return t;
}

// The job text with its (empty) integration sections replaced by `tables`.
inline std::string withTables(const std::string& jobText, const IntegrationTables& tables)
{
    std::string text;
    const auto section = [&text](const std::vector<std::vector<int>>& list, const char* label) {
        text += std::to_string(list.size()) + " " + label + "\r\n";
        for (const auto& t : list) {
            text += std::to_string(t.size()) + "\r\n";
            for (size_t k = 0; k < t.size(); ++k) text += platform::format(" %5d", t[k]) + ((k + 1) % 30 ? "" : "\r\n");
            text += "\r\n";
        }
    };
    section(tables.boundary, "/Integral1");
    section(tables.area, "/Integral2");
    const std::string empty = "0 /Integral1\r\n0 /Integral2\r\n";
    std::string out = jobText;
    const size_t at = out.find(empty);
    return at == std::string::npos ? out : out.replace(at, empty.size(), text);
}

// The Poisson problem of poissonJob for the element form: the boundary nodes carry
// attribute 1000, so their Dirichlet residual u is taken at the node itself, and the
// equations tell them by ATTRIBUTE(1) > 0.5 (which every point of a node's elements
// shares), not by the coordinates of the point.
inline TestJob poissonElementJob(TestMesh mesh, int boundaryAttribute = 1000)
{
    for (int& a : mesh.attribute)
        if (a > 0) a = boundaryAttribute;
    TestJob j = poissonJob(mesh);
    j.METHOD = 2;
    j.constants.clear();
    Code initial(j.constants);
    initial.c(1.0).call(bc::ATTRIBUTE).c(0.5).op(bc::Greater).store(bc::Local)
        .push(bc::Local).u().op(bc::Multiply)
        .c(1.0).push(bc::Local).op(bc::Subtract)
        .push(bc::StateX2).push(bc::StateY2).op(bc::Add)
        .c(2 * M_PI * M_PI).c(M_PI).x().op(bc::Multiply).call(bc::SIN).op(bc::Multiply)
        .c(M_PI).y().op(bc::Multiply).call(bc::SIN).op(bc::Multiply).op(bc::Add)
        .op(bc::Multiply).op(bc::Add).residual();
    j.setGroup(kGroupInitial, initial);
    return j;
}

// The level of the initial solve or of a step of a finished run, evaluating `group` (its
// iterate and sub variables are the run's ipphi1 and ipsphi).
inline NewtonLevel levelOf(RunContext& c, int group, double alpha = 1.0)
{
    NewtonLevel lv;
    lv.u0 = c.real(c.work.ipphi0);
    lv.u1 = c.real(c.work.ipphi1);
    lv.sub = c.real(c.work.ipsphi);
    lv.t0 = c.t - c.p.DELT;
    lv.dt = c.p.DELT;
    lv.alpha = alpha;
    lv.residualGroup = group;
    return lv;
}

// The triplets of one assembly sweep: buffers of the run's matrix capacity handed to the
// row builders, then cut to what they wrote.
struct SweepTriplets {
    std::vector<double> values;
    std::vector<int> rows, cols;

    MatrixEntries open(std::int64_t capacity)
    {
        values.assign(size_t(capacity), 0.0);
        rows.assign(size_t(capacity), 0);
        cols.assign(size_t(capacity), 0);
        MatrixEntries m;
        m.values = values.data();
        m.rows = rows.data();
        m.cols = cols.data();
        m.capacity = capacity;
        return m;
    }

    void cut(const MatrixEntries& m)
    {
        values.resize(size_t(m.nz));
        rows.resize(size_t(m.nz));
        cols.resize(size_t(m.nz));
    }
};

inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace quav::solver::testing
