// Built-ins of the equation language that look beyond the evaluated point: integrals
// along the node line, over boundary and area integration tables, node attributes and
// upwind derivatives.
//
// The interpreter rounds the selecting arguments and checks them before calling here:
// k is a state-variable number in 1 .. nvar, every table entry and neighbour is a grid
// number in 1 .. nnodes (negated ones end boundary chains), node is in 0 .. nnodes-1, and
// every span is as long as its counts say. Values are node-major: variable k of node i
// is values[nvar*i + k-1].
#pragma once

#include <span>

namespace quav::solver {

// The three points the upwind derivatives use, kept between calls of one group
// evaluation (a zero velocity reuses them); the interpreter marks them stale at the start
// of every group evaluation.
struct UpwindPoints {
    bool stale = true;
    int p0 = -1, p1 = -1, p2 = -1;  // 0-based nodes
};

// INTEGRAL(k, a, b): piecewise quadratic integral of variable k along coordinate s.
double sigma(std::span<const double> values, int nvar, int k, int nnodes, std::span<const double> s, double a,
             double b);
// INTEGRAL0(k, a, b): piecewise linear.
double sigma0(std::span<const double> values, int nvar, int k, int nnodes, std::span<const double> s, double a,
              double b);
// INTEGRAL1(k, t): boundary integral over the entries of one boundary table.
double sigma1(std::span<const double> values, int nvar, int k, std::span<const double> x, std::span<const double> y,
              std::span<const int> entries);
// INTEGRAL2(k, t): area times mean vertex value, over the triangles of one area table.
double integral2(std::span<const double> values, int nvar, int k, std::span<const double> x,
                 std::span<const double> y, std::span<const int> entries);
// ATTRIBUTE(j) of the node.
double attrib(int j, int attribute, int node, double nx, double ny, std::span<const double> x,
              std::span<const double> y, int nnodes);
// UPWINDX (yDerivative false) and UPWINDY (true) of variable k with velocity (vx, vy).
double upwind(UpwindPoints& points, std::span<const double> values, int nvar, std::span<const int> neighbours,
              std::span<const double> x, std::span<const double> y, int k, double vx, double vy, int node, double nx,
              double ny, bool yDerivative);

}  // namespace quav::solver
