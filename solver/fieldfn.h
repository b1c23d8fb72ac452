// Built-ins of the equation language that look beyond the evaluated point: integrals
// along the node line, over boundary and area integration tables, node attributes and
// upwind derivatives.
//
// Every routine reads the current values of the state variables (node-major: variable k,
// 1-based, of node i is values[nvar*i + k-1]) and writes nothing but its result. None of
// them trusts a number it is handed: a variable number outside 1 .. nvar, a node or a
// table entry that names no node, a table number that names no table, or a span shorter
// than its counts make the result empty (std::nullopt), and the interpreter reports an
// evaluation error and uses 0. Geometry that gives no answer (coincident abscissae of a
// line panel, three upwind points on one line) is reported the same way instead of
// handing the equations an infinity or a NaN.
#pragma once

#include <optional>
#include <span>

namespace quav::solver {

// The value of a field built-in, or none when its arguments or the data they reach are
// out of range (an evaluation error for the interpreter).
using FieldValue = std::optional<double>;

// The three points the last upwind derivative used (0-based nodes, -1 before the first),
// kept for diagnostics. A call never reads them: every call chooses its points afresh
// from its own node, its velocity and its neighbour list.
struct UpwindPoints {
    bool stale = true;  // set by the interpreter at the start of every group evaluation
    int p0 = -1, p1 = -1, p2 = -1;
};

// The arc cosine with its argument clamped to [-1, 1], so a dot product of unit vectors
// that rounding pushed past 1 gives 0, not NaN.
double arccos(double x);

// INTEGRAL(k, a, b): the integral from a to b of variable k along the nodes 0 .. nnodes-1
// taken in index order as points of a line with coordinates s (s.size() >= nnodes):
// piecewise quadratic over panels of two intervals, the last interval of an even node
// count by the quadratic through the last three nodes. Parts of [a, b] outside the line
// add nothing; a > b gives the negative of the integral from b to a. Fewer than two
// nodes give 0; exactly two, the linear interpolant. Empty when a contributing panel has
// two equal abscissae.
FieldValue sigma(std::span<const double> values, int nvar, int k, int nnodes, std::span<const double> s, double a,
                 double b);

// INTEGRAL0(k, a, b): the same integral with the piecewise linear interpolant; 0 when
// a >= b or fewer than two nodes.
FieldValue sigma0(std::span<const double> values, int nvar, int k, int nnodes, std::span<const double> s, double a,
                  double b);

// The entries of integration table t (1-based) of a table set: ends holds each table's
// cumulative end in items. Empty when t names no table or the ends do not fit items; a
// table that exists and has no entries gives an empty span.
std::optional<std::span<const int>> integrationTable(std::span<const int> ends, std::span<const int> items, int t);

// INTEGRAL1(k, t) over the entries of one boundary table: 1-based grid numbers in chains,
// the last of each chain negated; the trapezoidal rule along each chain, never across
// the gap between two chains. Nodes are x.size() (== y.size()).
FieldValue sigma1(std::span<const double> values, int nvar, int k, std::span<const double> x,
                  std::span<const double> y, std::span<const int> entries);

// INTEGRAL2(k, t) over the entries of one area table, three 1-based grid numbers per
// triangle: the sum of each triangle's area times the mean of its three vertex values.
// Empty when the entry count is not a multiple of three.
FieldValue integral2(std::span<const double> values, int nvar, int k, std::span<const double> x,
                     std::span<const double> y, std::span<const int> entries);

// ATTRIBUTE(j) of node (0-based): 1 its attribute, 2 its 1-based number, 3 and 4 the
// normal nx and ny, 5 and 6 the distance to the node before and after it in index order
// (0 at the ends); 0 for any other j. Empty when node is not in 0 .. nnodes-1.
FieldValue attrib(int j, int attribute, int node, double nx, double ny, std::span<const double> x,
                  std::span<const double> y, int nnodes);

// The sector (n_i, n_{i+1}) of a node's fan that holds the upstream direction -v, as the
// 1-based list position i (neighbour n_i is list entry i, entry 0 being the node); 0 when
// the list has fewer than three entries, names a node outside x and y, v is zero, or no
// sector up to i = m-2 holds the direction.
int getupw(std::span<const int> neighbours, std::span<const double> x, std::span<const double> y, double vx,
           double vy);

// UPWINDX (yDerivative false) or UPWINDY (true) of variable k at node with velocity
// (vx, vy): the gradient of the plane through the node and two neighbours chosen on the
// upstream side (the sector of getupw; otherwise the last and the first neighbour, or at
// a boundary node, nx^2 + ny^2 > 0.5, the two neighbours at the upstream end of its
// list). A zero velocity takes the node's own choice for "no sector". `neighbours` is
// the node's list (1-based, its own number first). The points used are recorded in
// `points`. Empty when a number is out of range, the list has fewer
// than three entries or the three points lie on one line.
FieldValue upwind(UpwindPoints& points, std::span<const double> values, int nvar, std::span<const int> neighbours,
                  std::span<const double> x, std::span<const double> y, int k, double vx, double vy, int node,
                  double nx, double ny, bool yDerivative);

}  // namespace quav::solver
