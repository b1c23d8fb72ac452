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
// Elements of zero area or length have no measure and are left out.
//
// prmvl2 forms u and u_t from the shape functions, u_x and u_y as the gradient of the
// linear interpolant (constant over a triangle), and the second derivatives by
// interpolating the vertices' nodal second derivatives (their difference stencils). A
// vertex whose shape function is 0 at the point takes no part in the sums, so a point's
// values depend on the vertices whose shape function is not 0 there, on their stencils,
// and, through the gradient, on the element's other vertices.
//
// ElementResidual evaluates one node's residual so that the Jacobian rows can evaluate it
// again cheaply after each perturbed unknown:
//   - points where N0 is 0 add exactly nothing and are not evaluated (each of them is a
//     point of a neighbour's fan, evaluated there for that neighbour's row);
//   - points that are one evaluation are evaluated once: the same place, normal, vertices
//     and shape-function values, and the same element unless the equations never read
//     u_x or u_y (the node's own vertex point and the midpoints of its edges are shared
//     by neighbouring triangles; a collapsed element's points are all one);
//   - the Sub Variable group runs at the points only when the residual group reads what
//     it stores (sub variables for the result files come from the node's own evaluation);
//   - after a perturbation of node m only the points whose values depend on m are
//     evaluated again (found through lists kept per vertex), all of them only when a
//     point's residual can read other nodes' values through a built-in; every point's
//     contribution is then summed in the same order as before.
// So the perturbed residual equals, bit for bit, what evaluating every point again would
// give, provided a point evaluation depends only on the point's values: equations that
// read a local or a temporary before they store it (and so depend on the order of
// evaluation) are outside that assumption, and an evaluation error is reported once per
// distinct point. On a regular mesh an interior node costs about 7 evaluations for its
// residual and 60 for its Jacobian row, against 7 in all for the difference form.
//
// Where an evaluation costs enough (long equations, elementary functions, built-ins that
// read the field), a PointMemo goes further: an evaluation whose inputs are those of one
// made before in the sweep (the same point seen from another triangle or another node, in
// the same state) is not run again but takes that one's residuals and stores; see there.
#pragma once

#include "solver/jacobian.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quav::solver {

// Where the evaluations of one sweep read and write what is not the node's own: the point
// arrays, the sub variables of the quadrature points, the run-wide inputs, temporaries and
// locals, the interpreter's state, the counters and the failure text. A sweep on one
// thread uses the run's own (of); a sweep shared out between threads gives each thread
// copies (elementsweep.h).
struct SweepArrays {
    NodeValues values{};
    double* sub = nullptr;
    double* inp = nullptr;
    double* tmp = nullptr;
    double* loc = nullptr;
    EvalState* eval = nullptr;
    RunStats* stats = nullptr;
    std::string* failure = nullptr;
    NodeSetups* setups = nullptr;  // node setups kept for the run, or none
    // Twins found per node from what the groups can read at its attribute: a sweep whose
    // points leave nothing another evaluation reads, and that is made again without them
    // when an evaluation counts an error or a warning (elementSweep).
    bool attributeTwins = false;

    static SweepArrays of(RunContext& c);
    // The point of `node` (-1: none) as c.point gives it, on these arrays.
    EvalPoint point(RunContext& c, int node) const;
};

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

// True when the Sub Variable group stores something the residual group reads (or stores a
// residual itself): only then can the residual of a point depend on it, and only then does
// it run at the points. Sub variables computed for the result files alone do not.
bool subFeedsResidual(const CompiledCode& code, int subGroup, int residualGroup);

// Whether the group can read u_x or u_y on a path its jumps allow when ATTRIBUTE(1) gives
// `attribute` (and the constants are cons; null: none known): the conditions that the
// constants and the attribute decide are followed one way. A group with a jump back
// counts as reading them.
bool readsGradientWith(std::span<const Instr> group, const double* cons, double attribute);

// The elements of `node` (0-based) and their quadrature points into `out` (cleared
// first): the element list of calfem with the points and weights of calelm's rule. attributes holds every node's attribute. Elements of zero area or length are
// left out.
void nodeElements(const NodeMesh& mesh, std::span<const int> attributes, int node, ElementKind kind,
                  std::vector<NodeElement>& out);

// The nodal second derivatives of `vertex` on the level, from its stencil: xx, yy and xy
// sums, nvar each, into out[0 .. 3 nvar).
void nodalSecond(const StencilTable& st, int vertex, int nvar, const NewtonLevel& lv, double* out);

// The values at point q of element e on the level into out: u, u_t, u_x, u_y, u_xx,
// u_yy, u_xy, nvar each, of them only those `needs` asks for (the others are left as they
// are). nodal[C] holds the nodal second derivatives of vertex C as nodalSecond leaves
// them; it is read only for second derivatives. Returns the time of evaluation, t0 + alpha dt.
double prmvl2(const NodeElement& e, const QuadraturePoint& q, const NodeMesh& mesh, bool alongX, int nvar,
              const NewtonLevel& lv, const std::array<const double*, 3>& nodal, const NodeValues& out,
              const PointNeeds& needs = PointNeeds{});

// Point evaluations of triangles kept for reuse within one assembly sweep.
//
// A quadrature point is evaluated for every node whose shape function is not 0 there:
// an edge's midpoint for both ends of the edge, in each triangle on the edge, and a
// node's own vertex point in every triangle of its fan; and again for every unknown a
// Jacobian column moves. Many of these evaluations read the same inputs. So each
// evaluation is recorded (EvalRecorder: what it read, what it stored) and kept under its
// point's slot, named by the vertices whose shape functions are not 0 there and their
// values, and the state it was made in: the iterate (column -1) or the iterate with one
// unknown moved (that unknown's column). A later evaluation of the same slot in the same
// state takes the kept residuals, and stores again what the kept one stored, when every
// value the kept one read is the same bit for bit now: the machine is deterministic, so it
// would have taken the same path to the same results.
//
// In one state the values at a slot's point are the same for every triangle and every
// node that evaluates it: u, u_t and the second derivatives are sums over at most two
// vertices (whose order does not change a sum of two) of values formed per vertex by one
// expression, and the place is a vertex or the mean of two. What differs is the gradient
// of the triangle (formed in each node's vertex order), its normal, the node the row
// belongs to (its attribute, its number) and what the run's arrays hold (sub variables,
// inputs, temporaries, locals read before they are stored). Only those reads are
// compared, so a kept evaluation serves without the point values being formed at all.
// Evaluations that wrote to the log, counted a warning or an error, or moved state that
// cannot be replayed are not kept: they run wherever they are needed, so every log line
// and count comes out as before.
//
// A slot lives until the highest-numbered node that can use it has its rows (the rows go
// in node order); kept evaluations beyond a memory budget serve only the row in progress.
class PointMemo {
public:
    PointMemo() = default;

    // The slot of a point whose shape functions are not 0 at (g1, n1) and (g2, n2) (g2 -1
    // for one vertex), for the row of `node`; made when it does not exist. -1 when the
    // memo is off.
    int slot(int g1, double n1, int g2, double n2, int node);
    // Frees the slots no row after `node` can use.
    void release(int node);

    // True for what a recorded read names that is the same for every evaluation of a slot
    // in one state (see above), and so never compared.
    static bool sameForSlot(std::uint8_t what)
    {
        return what <= Instr::UT || (what >= Instr::UXX && what <= Instr::UXY) || what == Instr::SCALAR ||
               what == Instr::CONS;
    }

    // A kept evaluation of `slot` in state `column` whose reads `current` confirms
    // (current(v) is the present value of what v names); nullptr when there is none.
    struct Kept {
        int column = -1;
        bool readsField = false;
        std::uint32_t reads = 0, readCount = 0, writes = 0, writeCount = 0, residuals = 0;
    };
    template <class Current>
    const Kept* find(int slot, int column, const Current& current) const;
    std::span<const EvalRecorder::Value> writes(int slot, const Kept& k) const;
    const double* residuals(int slot, const Kept& k) const;

    // Keeps the evaluation `r` (replayable) of `slot` in state `column` with its nvar
    // residuals R, unless the memory budget is spent and the slot outlives the row of
    // `node`.
    void keep(int slot, int column, const EvalRecorder& r, const double* R, int nvar, int node);

    void enable(bool on) { on_ = on; }
    bool enabled() const { return on_; }

private:
    struct Key {
        int g1 = 0, g2 = 0;
        double n1 = 0, n2 = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Slot {
        Key key;
        int lastUser = 0;
        std::vector<Kept> kept;
        std::vector<EvalRecorder::Value> values;  // reads and writes of the kept evaluations
        std::vector<double> residuals;
    };
    static constexpr size_t kBudgetBytes = size_t(64) << 20;
    static constexpr size_t kMostKept = 64;  // per slot

    bool on_ = false;
    std::vector<Slot> slots_;
    std::vector<int> free_;
    std::unordered_map<Key, int, KeyHash> index_;
    std::vector<std::pair<int, int>> expiry_;  // min-heap of (last user, slot)
    size_t bytes_ = 0;
};

template <class Current>
const PointMemo::Kept* PointMemo::find(int slot, int column, const Current& current) const
{
    const Slot& s = slots_[size_t(slot)];
    const auto confirmed = [&](const Kept& k) {
        for (std::uint32_t i = 0; i < k.readCount; ++i) {
            const EvalRecorder::Value& v = s.values[k.reads + i];  // only those compared are kept
            const double now = current(v);
            if (std::memcmp(&now, &v.value, sizeof now) != 0) return false;
        }
        return true;
    };
    // The latest first: the triangles of one row evaluate a slot in one state in a run.
    for (auto k = s.kept.rbegin(); k != s.kept.rend(); ++k)
        if (k->column == column && confirmed(*k)) return &*k;
    return nullptr;
}

// The element residual of the nodes of one level, one node at a time, with the cache that
// lets the Jacobian rows re-evaluate it after a perturbation. What all nodes share (the
// point arrays, the field, the two groups bound, the point values the groups read) is set
// up once; load() sets up a node, reusing the buffers of the one before. The point values
// are formed from values kept per local vertex (u, u_t, the nodal second derivatives) and
// per element (the gradient), each by the expression prmvl2 uses, so they are prmvl2's bit
// for bit; a perturbation changes one variable of one node and forms again only what that
// reaches. It evaluates into the run's point arrays (ipphi .. ipphxy, ipsphd) and uses no
// other work-area scratch. Holds references to c and lv: both must outlive it.
class ElementResidual {
public:
    ElementResidual(RunContext& c, const NewtonLevel& lv) : ElementResidual(c, lv, SweepArrays::of(c)) {}
    ElementResidual(RunContext& c, const NewtonLevel& lv, const SweepArrays& arrays);

    // Makes `node` (0-based) the node whose residual is formed: its elements, points,
    // twins and dependents.
    void load(int node);

    // True when the node has no element with a nonzero size.
    bool empty() const { return setup_->elements.empty(); }

    // The element residual of the node on the current iterate into res[0 .. nvar): every
    // point of every element evaluated. Keeps the contributions for evaluatePerturbed.
    void evaluate(double* res);

    // The element residual again after variable `variable` (0-based) of node `perturbed`
    // (0-based) changed in the level's iterate, into res[0 .. nvar); evaluate must have
    // run on the iterate as it was before, and nothing else may have changed since. Leaves
    // the cache as evaluate left it.
    void evaluatePerturbed(int perturbed, int variable, double* res);

    // Shares point evaluations between the nodes of a sweep through a PointMemo, as
    // RunContext::sharePoints says: the rows must then be made in node order, on one
    // iterate, and finishRow called after each node's row.
    void shareInSweep();
    void finishRow() { memo_.release(node_); }

    // One quadrature point of one element.
    struct PointRef {
        int element = 0, q = 0;
        double factor = 0.0;  // N0 times the weight
        int twin = -1;        // an earlier point that is the same evaluation, or -1
    };

    // A point that a perturbation of a local vertex's node reaches: as the vertex itself
    // or through the vertex's stencil.
    struct Dependent {
        int point = 0;
        bool viaStencil = false;
    };

    // What moving one node reaches: the local vertex it is (or -1), the local vertices whose
    // stencils hold it, and the points whose values it changes, in point order.
    struct Reach {
        int node = 0;
        int vertex = -1;
        int usersFrom = 0, usersTo = 0;    // in NodeSetup::reachUsers
        int pointsFrom = 0, pointsTo = 0;  // in NodeSetup::reached
    };

    // Per point, the vertices whose shape functions are not 0 there (at most three) and
    // their values, in the element's order.
    struct Shape {
        int count = 0;
        std::array<double, 3> N{};
        std::array<int, 3> local{};
    };

    // What load() makes of a node from the mesh alone (and from whether the equations
    // read the gradient): its elements, points, twins, local vertices and dependents.
    // Every Newton iteration needs it again, so a run keeps it where memory allows
    // (NodeSetups).
    struct NodeSetup {
        bool made = false;
        bool readsGradient = false;
        std::vector<NodeElement> elements;
        std::vector<std::array<int, 3>> local;        // per element: the local number of each vertex
        std::vector<std::array<double, 7>> geometry;  // per element: the gradient's differences, denominator
        std::vector<int> localNode;                   // per local vertex: its node
        std::vector<int> elementStart, vertexElements;  // per local vertex: the elements it is a vertex of
        std::vector<Shape> shapes;           // per point
        std::vector<PointRef> points;        // all points, element after element
        std::vector<Reach> reach;            // per node a move can reach anything from, by node
        std::vector<int> reachUsers, reached;  // the runs of Reach
        // The nodes the Jacobian row moves, (node, first position), in order (ElementRows).
        std::vector<std::pair<int, int>> moved;

        size_t bytes() const;
    };

private:

    void findTwins();
    void linkDependents();
    void linkReach();
    // The node's setup into the members from the mesh, or from `kept` when that holds it.
    void setUp(int node, NodeSetup* kept);
    // Variable k's values of local vertex L (u, u_t; the nodal second derivatives when
    // `second`) and of the gradient of element t, from the iterate as it stands.
    void formVertex(size_t L, int k, bool second);
    void formGradient(size_t t, int k);
    // Whether the groups at the points can read the gradient at a node of `attribute`.
    bool readsGradientAt(int attribute);
    // The point values the groups read at point p, into the point arrays.
    void formPoint(size_t p);
    // The point values, the Sub Variable and residual groups at point p, into R.
    void evaluatePoint(size_t p, double* R);
    // The present value of what a recorded read names, the point's values formed.
    double current(const EvalRecorder::Value& v) const;

    RunContext& c_;
    const NewtonLevel& lv_;
    SweepArrays arrays_;
    EvalState& eval_;
    int nvar_ = 0;
    ElementKind kind_;
    NodeMesh mesh_;
    StencilTable st_;
    NodeValues values_;
    EvalField field_;
    EvalPoint pt_;
    PointNeeds needs_;            // the point values the groups at the points read
    GroupRunner sub_, residual_;
    bool subAtPoints_ = false;    // the residual group reads what the Sub Variable group stores
    bool readsField_ = false;     // a point's residual can read other nodes' values
    bool readsGradient_ = false;  // the equations read u_x or u_y
    bool nodeReadsGradient_ = false;  // ... at the loaded node, as far as its attribute tells
    std::unordered_map<int, bool> gradientByAttribute_;  // readsGradientAt's answers
    bool second_ = false;         // they read a second derivative: the nodal ones are formed
    bool gradient_ = false;       // they read u_x or u_y: the gradients are formed
    std::vector<std::vector<Dependent>> lists_;  // scratch of linkDependents
    std::vector<int> order_;                     // scratch of findTwins
    // What linkReach makes the setup's reach from: per local vertex its run of dependents,
    // where its stencil's dependents start, and (node, local vertex whose stencil holds
    // it), sorted.
    std::vector<int> dependentStart_, stencilDependents_;
    std::vector<Dependent> dependents_;
    std::vector<std::pair<int, int>> stencilUsers_;
    std::vector<char> reachedMark_;

    NodeSetup own_;                     // the node's setup when it is not kept for the run
    const NodeSetup* setup_ = &own_;    // the loaded node's: own_ or the one kept
    std::vector<double> theta_, rate_;       // per local vertex: nvar values alpha u1 + beta u0, (u1 - u0) / dt
    std::vector<double> nodal_;              // per local vertex: 3 nvar second derivatives
    std::vector<double> gradients_;          // per element: nvar u_x, then nvar u_y
    std::vector<std::pair<double*, double>> saved_;  // what a perturbation changed, to put back
    std::vector<int> slot_;                       // per point: its slot in memo_, or -1
    PointMemo memo_;
    std::array<double*, Instr::SourceCount> stored_{};  // where a kept evaluation's stores go
    EvalRecorder recorder_;
    int node_ = -1;
    int column_ = -1;  // the state evaluated: the iterate (-1) or the moved unknown
    std::vector<double> baseR_, perturbedR_;      // per point: nvar residuals
    std::vector<double> baseResidual_;            // nvar, as evaluate left it
    std::vector<double> partial_;                 // per point: nvar sums of the points before it
    std::vector<int> allPoints_;                  // 0 .. points - 1
};

// The node setups of a run's element sweeps, kept from one Newton iteration to the next
// for the nodes below a limit that bounds their memory (64 MB). Each entry belongs to the
// one thread that makes the node's rows; prepare() runs before any sweep does.
class NodeSetups {
public:
    void prepare(int nodes);
    // The entry of `node`, or nullptr when it is not kept.
    ElementResidual::NodeSetup* at(int node)
    {
        return node >= 0 && size_t(node) < entries_.size() ? &entries_[size_t(node)] : nullptr;
    }
    // Takes `bytes` more from the budget; false when they do not fit. give() returns them.
    bool take(size_t bytes);
    void give(size_t bytes) { used_.fetch_sub(bytes); }

private:
    static constexpr size_t kBudgetBytes = size_t(64) << 20;
    static constexpr size_t kBytesPerNode = 6 << 10;  // a node of an interior fan, about
    std::vector<ElementResidual::NodeSetup> entries_;
    std::atomic<size_t> used_{0};
};

// The element residual of `node` over its elements, evaluated on the level, into
// res[0 .. nvar) (cleared first). False when the node has no element of nonzero size
// (res is then 0).
bool calfem(RunContext& c, const NewtonLevel& lv, int node, double* res);

// The element-form rows of one sweep over the nodes on one level (what jacob2 does for one
// node), with one ElementResidual and the node's own Sub Variable evaluation set up once.
// Holds references to c and lv, which must outlive it.
class ElementRows {
public:
    ElementRows(RunContext& c, const NewtonLevel& lv) : ElementRows(c, lv, SweepArrays::of(c)) {}
    ElementRows(RunContext& c, const NewtonLevel& lv, const SweepArrays& arrays);

    // The rows of node i; false, with c.failureDetail naming the node, when it has no
    // element of nonzero size.
    bool rows(int node, MatrixEntries& m);

private:
    RunContext& c_;
    const NewtonLevel& lv_;
    SweepArrays arrays_;
    EvalState& eval_;
    StencilTable st_;
    NodeValues nv_;
    EvalField field_;
    EvalPoint pt_;
    GroupRunner sub_;
    NodeMesh mesh_;
    ElementResidual element_;
    std::vector<std::pair<int, int>> seen_;  // (node, position of first appearance)
};

}  // namespace quav::solver
