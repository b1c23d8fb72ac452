// The element (Galerkin) form of the residual, used when METHOD is not 1.
//
// The residual of node i is the residual of its equations integrated over the elements
// around it, weighted by the node's linear shape function N0: over the triangles of its
// fan in two-dimensional runs (closed around an interior node, open at a boundary node),
// over the line elements (i, i+1) and (i, i-1) in one-dimensional runs. A triangle is
// integrated with its three vertices (weight A/12 each) and its three edge midpoints
// (A/4 each), a line element with the trapezoidal rule on four intervals; at every
// point the Sub Variable group and the residual group run on the point values of
// prmvl2. A node whose attribute is 1000 or more puts every point of its elements on
// itself, so its residual becomes its own point residual times the size of its elements.
//
// prmvl2 forms u and u_t from the shape functions, u_x and u_y as the gradient of the
// linear interpolant (constant over a triangle), and the second derivatives by
// interpolating the vertices' nodal second derivatives (their difference stencils). A
// vertex whose shape function is 0 at the point takes no part in the sums, so a point
// depends exactly on the element's vertices and on the stencils of the vertices whose
// shape function is not 0 there.
//
// ElementResidual keeps what the Jacobian rows need to re-evaluate the residual cheaply
// after one unknown was perturbed: the contribution of every quadrature point and the
// nodal second derivatives of every vertex. After a perturbation of node m it evaluates
// again only the points whose values depend on m (all points when the equations call a
// built-in that reads other nodes' values) and sums every point's contribution in the
// same order as the full evaluation, so the perturbed residual equals, bit for bit, what
// evaluating every point again would give. Points where N0 is 0 add exactly nothing to
// the residual: the full evaluation runs them (their evaluation errors count), the
// perturbed ones do not. This works because a point evaluation depends only on the
// point's values; equations that read a local or a temporary before they store it (and
// so depend on the order of evaluation) are outside that assumption.
//
// Elements of zero area or length have no measure and are left out (their points would
// only produce infinite gradients times a zero weight). Cost of one node: a closed fan of
// v triangles has 6v points; a perturbation re-evaluates the few points near the
// perturbed node, all 3v points with N0 > 0 when the node lies in the stencil of node i.
#pragma once

#include "solver/jacobian.h"

#include <array>
#include <span>
#include <vector>

namespace quav::solver {

// One quadrature point of an element: the shape-function values of the element's
// vertices there (N[0] for the node whose residual is formed), its weight, its place.
struct QuadraturePoint {
    std::array<double, 3> N{};
    double weight = 0.0;
    double x = 0.0, y = 0.0;
};

// An element around a node, with its quadrature points.
struct NodeElement {
    std::array<int, 3> vertex{};  // 0-based nodes, vertex[0] the node itself
    int vertices = 0;             // 3 for a triangle, 2 for a line element
    double nx = 0.0, ny = 0.0;    // the normal the equations see at its points
    std::array<QuadraturePoint, 6> points{};
    int npoints = 0;
    bool collapsed = false;  // every point is the node itself (attribute 1000 or more)
};

// How a run's elements are formed: triangles when both space coordinates are in use,
// otherwise line elements along x (PARMX >= 1) or along y.
struct ElementKind {
    bool triangles = true;
    bool alongX = true;

    static ElementKind of(int PARMX, int PARMY) { return {PARMX >= 1 && PARMY >= 1, PARMX >= 1}; }
};

// The elements of `node` (0-based) and their quadrature points into `out` (cleared
// first). attributes holds every node's attribute. Elements of zero area or length are
// left out.
void nodeElements(const NodeMesh& mesh, std::span<const int> attributes, int node, ElementKind kind,
                  std::vector<NodeElement>& out);

// The nodal second derivatives of `vertex` on the level, from its stencil: xx, yy and xy
// sums, nvar each, into out[0 .. 3 nvar).
void nodalSecond(const StencilTable& st, int vertex, int nvar, const NewtonLevel& lv, double* out);

// The values at point q of element e on the level into out: u, u_t, u_x, u_y, u_xx,
// u_yy, u_xy, nvar each. nodal[C] holds the nodal second derivatives of vertex C as
// nodalSecond leaves them. Returns the time of evaluation, t0 + alpha dt.
double prmvl2(const NodeElement& e, const QuadraturePoint& q, const NodeMesh& mesh, bool alongX, int nvar,
              const NewtonLevel& lv, const std::array<const double*, 3>& nodal, const NodeValues& out);

// The element residual of one node on one level, with the cache that lets the Jacobian
// rows re-evaluate it after a perturbation. It evaluates into the run's point arrays
// (ipphi .. ipphxy, ipsphd) and uses no other work-area scratch. Holds references to c
// and lv: both must outlive it.
class ElementResidual {
public:
    ElementResidual(RunContext& c, const NewtonLevel& lv, int node);

    // True when the node has no element with a nonzero size.
    bool empty() const { return elements_.empty(); }

    // The element residual of the node on the current iterate into res[0 .. nvar): every
    // point of every element evaluated. Keeps the contributions for evaluatePerturbed.
    void evaluate(double* res);

    // The element residual again after unknowns of node `perturbed` (0-based) changed in
    // the level's iterate, into res[0 .. nvar); evaluate must have run on the iterate as
    // it was before. Leaves the cache as evaluate left it.
    void evaluatePerturbed(int perturbed, double* res);

private:
    // The points of one element (those marked in `which`, all when null): their values,
    // the Sub Variable and residual groups, and their contributions into `into`.
    void calelm(size_t element, const char* which, std::vector<double>& into);
    void sum(const std::vector<double>& contributions, double* res) const;

    RunContext& c_;
    const NewtonLevel& lv_;
    int node_ = 0, nvar_ = 0;
    ElementKind kind_;
    NodeMesh mesh_;
    StencilTable st_;
    NodeValues values_;
    EvalField field_;
    EvalPoint pt_;
    bool readsField_ = false;  // the equations call a built-in that reads other nodes

    std::vector<NodeElement> elements_;
    std::vector<std::array<int, 3>> local_;  // per element: the local number of each vertex
    std::vector<int> localNode_;             // per local vertex: its node
    std::vector<double> nodal_, nodalPerturbed_;  // per local vertex: 3 nvar second derivatives
    std::vector<char> inStencil_, isVertex_;      // per local vertex, for one perturbation
    std::vector<size_t> firstPoint_;              // per element: its first point's number
    std::vector<double> factor_;                  // per point: N0 times weight
    std::vector<double> base_, perturbed_;        // per point: nvar contributions
    std::vector<char> affected_;                  // per point, for one perturbation
    std::vector<double> pointResidual_;           // nvar
};

// The element residual of `node` over its elements, evaluated on the level, into
// res[0 .. nvar) (cleared first). False when the node has no element of nonzero size
// (res is then 0).
bool calfem(RunContext& c, const NewtonLevel& lv, int node, double* res);

}  // namespace quav::solver
