// Job files written by tests and benchmarks: header values, a mesh, constants and code
// groups, laid out in the job file's sections.
#pragma once

#include "codebuilder.h"
#include "meshes.h"
#include "platform/numfmt.h"
#include "solver/code.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace quav::solver::testing {

// Equation code over a job's shared constant table.
struct Code {
    std::vector<double>* constants = nullptr;
    CodeBuilder b;

    explicit Code(std::vector<double>& table) : constants(&table) {}
    Code& c(double v)
    {
        constants->push_back(v);
        b.push(bc::Constant, int(constants->size()));
        return *this;
    }
    Code& push(int cls, int n = 1)
    {
        b.push(cls, cls >= bc::Time && cls <= bc::CoordY ? 0 : n);
        return *this;
    }
    Code& u(int k = 1) { return push(bc::State, k); }
    Code& x() { return push(bc::CoordX); }
    Code& y() { return push(bc::CoordY); }
    Code& t() { return push(bc::Time); }
    Code& op(int code)
    {
        b.op(code);
        return *this;
    }
    Code& call(int f)
    {
        b.call(f);
        return *this;
    }
    Code& store(int cls, int n = 1)
    {
        b.store(cls, n);
        return *this;
    }
    Code& residual(int n = 1) { return store(bc::Residual, n); }
    // Pushes 1 on the boundary of the unit square (or the end points of [0, 1] when
    // twoD is false), 0 elsewhere.
    Code& onBoundary(bool twoD)
    {
        x().c(1e-9).op(bc::Less).x().c(1 - 1e-9).op(bc::Greater).op(bc::Or);
        if (twoD) y().c(1e-9).op(bc::Less).op(bc::Or).y().c(1 - 1e-9).op(bc::Greater).op(bc::Or);
        return *this;
    }
};

struct TestJob {
    int RESTART = 0, LMAX = 20, IPRT = 1, IPRN = 1, ascii = 1;
    double TSTART = 0.0, DELT = 0.01, DELP = 1e-8;
    double OMEGA = 1.0, ALPHA = 1.0, EPS = 1e-9, EPSDIF = 0.01;
    int nvar = 1, nsub = 0, ntemp = 0, nsym = 0;
    int AUTODELT = 0, METHOD = 1, IFIL = 1;
    int PARMX = 1, PARMY = 0;
    std::vector<double> times{-1.0};
    TestMesh mesh;
    std::vector<double> inputs, constants;
    std::array<std::vector<std::int8_t>, 5> groups;  // Assume, Preset, Sub Variable, Initial, Equation

    void setGroup(int group, const Code& code) { groups[size_t(group - 1)] = code.b.bytes; }

    std::string text() const
    {
        std::ostringstream o;
        const auto reals = [&o](const std::vector<double>& v) {
            for (size_t k = 0; k < v.size(); ++k) o << platform::format("%22.14E", v[k]) << ((k + 1) % 10 ? "" : "\r\n");
            o << "\r\n";
        };
        const int n = mesh.size();
        o << platform::format("%d, %d, %d, %d, %d\r\n", RESTART, LMAX, IPRT, IPRN, ascii);
        o << platform::format("%22.14E, %22.14E, %22.14E\r\n", TSTART, DELT, DELP);
        o << platform::format("%22.14E, %22.14E, %22.14E, %22.14E\r\n", OMEGA, ALPHA, EPS, EPSDIF);
        o << platform::format("%d, %d, %d, %d\r\n", nvar, nsub, ntemp, nsym);
        o << platform::format("%d, %d, %d, %d, %d\r\n", 0, AUTODELT, 3, METHOD, IFIL);
        o << platform::format("%d, %d\r\n", PARMX, PARMY);
        o << times.size() << " /timegrid\r\n";
        reals(times);
        o << n << " /grid\r\n";
        reals(mesh.x);
        reals(mesh.y);
        reals(mesh.nx);
        reals(mesh.ny);
        o << inputs.size() << " /input\r\n";
        reals(inputs);
        o << constants.size() << " /constant\r\n";
        reals(constants);
        for (int i = 0; i < n; ++i) o << platform::format(" %10d", mesh.attribute[size_t(i)]);
        o << "\r\n";
        for (int i = 0; i < n; ++i) o << platform::format(" %6d", int(mesh.lists[size_t(i)].size()));
        o << "\r\n";
        for (const auto& l : mesh.lists) {
            for (const int g : l) o << platform::format(" %6d", g);
            o << "\r\n";
        }
        o << "0 /Integral1\r\n0 /Integral2\r\n";
        const char* labels[5] = {"Assume", "Preset", "Sub Variable", "Initial", "Equation"};
        for (int g = 0; g < 5; ++g) {
            o << groups[size_t(g)].size() << " /" << labels[g] << "\r\n";
            for (size_t k = 0; k < groups[size_t(g)].size(); ++k)
                o << platform::format(" % 04d", int(groups[size_t(g)][k])) << ((k + 1) % 20 ? "" : "\r\n");
            o << "\r\n";
        }
        if (PARMX > 0 && PARMY > 0) {
            o << mesh.triangles.size() << " /Triangle information\r\n";
            for (const auto& t : mesh.triangles)
                o << platform::format(" %6d %6d %6d %6d %6d %6d\r\n", t[0] + 1, t[1] + 1, t[2] + 1, 0, 0, 0);
        }
        return o.str();
    }
};

// -(u_xx + u_yy) = 2 pi^2 sin(pi x) sin(pi y) on the unit square, u = 0 on the boundary,
// solved by the initial solve of a job without time. Exact: sin(pi x) sin(pi y).
inline TestJob poissonJob(const TestMesh& mesh)
{
    TestJob j;
    j.mesh = mesh;
    j.PARMX = j.PARMY = 1;
    j.IPRN = 0;
    j.ascii = 0;
    j.nsym = 1;
    j.DELT = 1.0;
    j.EPS = 1e-6;
    Code initial(j.constants);
    initial.onBoundary(true).store(bc::Local)
        .push(bc::Local).u().op(bc::Multiply)
        .c(1.0).push(bc::Local).op(bc::Subtract)
        .push(bc::StateX2).push(bc::StateY2).op(bc::Add)
        .c(2 * M_PI * M_PI).c(M_PI).x().op(bc::Multiply).call(bc::SIN).op(bc::Multiply)
        .c(M_PI).y().op(bc::Multiply).call(bc::SIN).op(bc::Multiply).op(bc::Add)
        .op(bc::Multiply).op(bc::Add).residual();
    j.setGroup(kGroupInitial, initial);
    return j;
}

// u_t = u_xx on [0, 1], u = 0 at both ends, u = sin(pi x) at t = 0, up to t = 0.1 with
// the time weight alpha and step dt. Exact: exp(-pi^2 t) sin(pi x).
inline TestJob heatJob(int nodes, double alpha, double dt)
{
    TestJob j;
    j.mesh = lineMesh(nodes);
    j.ALPHA = alpha;
    j.DELT = dt;
    j.IPRN = 0;
    j.ascii = 0;
    j.nsym = 1;
    j.times = {0.1};
    Code assume(j.constants);
    assume.c(M_PI).x().op(bc::Multiply).call(bc::SIN).store(bc::State);
    Code initial(j.constants);
    initial.u().c(M_PI).x().op(bc::Multiply).call(bc::SIN).op(bc::Subtract).residual();
    // b = on the boundary; r = b u + (1 - b)(u_t - u_xx)
    Code equation(j.constants);
    equation.onBoundary(false).store(bc::Local)
        .push(bc::Local).u().op(bc::Multiply)
        .c(1.0).push(bc::Local).op(bc::Subtract)
        .push(bc::StateT).push(bc::StateX2).op(bc::Subtract).op(bc::Multiply)
        .op(bc::Add).residual();
    j.setGroup(kGroupAssume, assume);
    j.setGroup(kGroupInitial, initial);
    j.setGroup(kGroupEquation, equation);
    return j;
}

}  // namespace quav::solver::testing
