// Generalised finite-difference stencils: for every node, at most six nodes and the
// weights that turn their values into the first and second derivatives at the node.
//
// Two-dimensional runs (dcoef) pick each node's stencil by mesh distance and then by
// Euclidean distance, test the quadratic Taylor system of the six points for a usable
// geometry (a scale-free determinant measure) and, when it is poor, try single swaps
// with the next candidates; boundary nodes and hopeless geometries fall back to the
// plane through three points, and a boundary node with a short neighbour list takes the
// gradient of its neighbour polygon (Green's theorem) instead. One-dimensional runs
// (dcoef1) take the three-point formulas for unequal spacing along the line.
//
// Stencil selection, the part whose plain form is quadratic in the node count: the
// candidates of a node are all nodes ranked by (ring, squared distance), where the ring
// is the mesh distance along the neighbour lists (0 for the node, 1 to 3 for the rings
// around it, nnodes + 1 for everything further away). The ranking is the partial
// selection sort that swaps a candidate into position p = 0 .. 19 whenever it is strictly
// better than the holder, scanning the candidates after p in their current order; which
// of several equal candidates wins therefore depends on how earlier passes moved them.
// StencilSelector reproduces that exactly without touching the whole mesh:
//   - only a set S of nodes can take part: the nodes of rings 0 to 3 when there are at
//     least 20 of them, otherwise those plus every further node whose distance does not
//     exceed that of the k-th nearest further node (k = what is missing to 20), found
//     through a bucket grid. S is closed under "key not greater", so no node outside S
//     is ever selected or ever takes part in a swap that changes the order inside S;
//   - the passes are replayed on S in node-index order: in one pass the strict running
//     minima from position p on form a chain, the smallest moves to p and every other
//     link of the chain moves to the position of the next one, exactly as the swaps do.
// Cost per node: a breadth-first walk over three rings and 20 passes over S (about 40
// nodes inside a mesh), so dcoef is linear in the node count.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace quav::solver {

inline constexpr int kStencilSlots = 6;   // stencil members per node
inline constexpr int kCandidates = 20;    // candidate positions ranked per node

// The mesh as the job describes it; all spans belong to the caller.
struct NodeMesh {
    int nnodes = 0;
    std::span<const double> x, y;         // coordinates, nnodes each
    std::span<const double> nx, ny;       // outward normals, 0 inside
    std::span<const int> listLength;      // entries of each node's list, own node included
    std::span<const int> listStart;       // start of each node's list in listStore
    std::span<const int> listStore;       // 1-based grid numbers, own number first

    // Node i's list as stored (1-based entries). The job reader has checked that every
    // list lies inside listStore and names nodes 1 .. nnodes.
    std::span<const int> list(int i) const
    {
        return listStore.subspan(size_t(listStart[size_t(i)]), size_t(listLength[size_t(i)]));
    }
};

// Stencils and weights of all nodes (six slots per node); the spans belong to the caller
// (the work area). A derivative at node i is sum over j < size[i] of w[6i + j] times the
// value at members[6i + j].
struct StencilTable {
    std::span<int> size;      // members of each node's stencil
    std::span<int> members;   // 0-based nodes, member 0 being the node itself
    std::span<double> wx, wy, wxx, wyy, wxy;
};

// One ranked candidate of a node.
struct Candidate {
    int node = 0;
    int ring = 0;      // 0 .. 3, or nnodes + 1
    double d2 = 0.0;   // squared distance to the node
};

// What seljnt leaves besides the stencil: the final determinant measure and the offsets
// of members 1 to 5 from the node (for six-point stencils).
struct SeljntWork {
    double D = 0.0;
    double dx[5] = {}, dy[5] = {};
    // The ranked positions so far: the first six, or fewer when the node has fewer
    // candidates, and all of 0 .. min(20, nnodes) - 1 when the stencil needed them.
    std::vector<Candidate> candidates;
};

// The scale-free determinant measure of five offsets: |det M| / (dx[0]^2 + dy[0]^2)^4,
// where row k of M is (dx_k, dy_k, dx_k^2, dx_k dy_k, dy_k^2). 0 for a zero first offset.
double det(const double dx[5], const double dy[5]);

// Ranks the candidates of single nodes. Holds scratch sized to one node's neighbourhood
// and a bucket grid built on first need; one selector serves a range of nodes on one
// thread.
class StencilSelector {
public:
    explicit StencilSelector(const NodeMesh& mesh);
    // A selector for another thread that uses `other`'s bucket grid, built now if it was
    // not (it is read only from then on).
    StencilSelector(const NodeMesh& mesh, StencilSelector& other);
    ~StencilSelector();
    StencilSelector(const StencilSelector&) = delete;
    StencilSelector& operator=(const StencilSelector&) = delete;

    // Positions 0 .. min(20, nnodes) - 1 of node's ranking, into out; or only the first
    // `first` of them, the others to follow from rankRest.
    void rank(int node, std::vector<Candidate>& out, int first = kCandidates);
    // The rest of the positions of the node ranked last, appended to out (which holds the
    // positions rank gave).
    void rankRest(std::vector<Candidate>& out);
    // The positions of the node ranked last, min(20, nnodes), however many were given.
    int positions() const { return positions_; }

    const NodeMesh& mesh() const { return mesh_; }

private:
    struct Grid;
    void addFarNodes(int node, int missing);
    void gatherFarWithin(int node, double radius, std::vector<Candidate>& found);
    void rankRest(std::vector<Candidate>& out, int until);

    // The nodes of the set S of the current node: an open-addressing table emptied by a
    // generation count, so that ranking a node touches its neighbourhood only (a mark per
    // node of the mesh would cost every thread the mesh's size in memory).
    class Members {
    public:
        void clear();
        bool contains(int node) const;
        void insert(int node);

    private:
        size_t at(int node) const
        {
            return size_t((std::uint64_t(std::uint32_t(node)) * 0x9E3779B97F4A7C15ULL) >> 32) & (slots_.size() - 1);
        }
        std::vector<std::pair<int, unsigned>> slots_ = std::vector<std::pair<int, unsigned>>(256);  // (node, generation)
        unsigned generation_ = 1;
        size_t count_ = 0;
    };

    NodeMesh mesh_;  // spans into the caller's arrays
    Members members_;
    std::vector<Candidate> set_;   // the set S of the current node
    std::vector<Candidate> far_;
    std::vector<int> chain_;       // running minima of one pass
    int positions_ = 0;            // positions of the node ranked last
    int passes_ = 0;               // the selection passes made for it so far
    std::shared_ptr<const Grid> grid_;  // built when a node first needs further nodes
};

// Selects node's stencil (size 1, 3 or 6; members 0-based, member 0 the node itself) and
// leaves the determinant measure and the ranking in w. A node that has fewer than six
// nodes to choose from, or no usable geometry, takes the three-point stencil; a node for
// which no third point off the line through its first neighbour exists keeps itself only.
void seljnt(StencilSelector& selector, int node, int& size, int members[kStencilSlots], SeljntWork& w);

// Taylor weights of the node whose stencil is members[0 .. m-1] into w*[0 .. 5]: the
// quadratic system for m = 6, the plane through three points for m = 3 (second-derivative
// weights 0). Every slot not written is set to 0. False when the system is singular (the
// weights are then all 0).
bool caldif(std::span<const double> x, std::span<const double> y, int m, const int members[kStencilSlots],
            double wx[kStencilSlots], double wy[kStencilSlots], double wxx[kStencilSlots],
            double wyy[kStencilSlots], double wxy[kStencilSlots]);

// The gradient of the closed polygon of members[0 .. m-1] (m <= 6) by Green's theorem into
// wx and wy; second-derivative weights 0. False (weights untouched) when the polygon has
// no area.
bool caldif_bnd(int m, const int members[kStencilSlots], std::span<const double> x, std::span<const double> y,
                double wx[kStencilSlots], double wy[kStencilSlots], double wxx[kStencilSlots],
                double wyy[kStencilSlots], double wxy[kStencilSlots]);

// Two-dimensional stencils and weights of all nodes. METHOD 2 (element form) never uses
// the boundary polygon rule. A node's stencil depends on the mesh alone, so the nodes are
// shared out between `threads` threads in ranges (0: one thread per 25,000 nodes, as many
// as the machine has, at most 4); the tables are the same whatever the count.
void dcoef(const NodeMesh& mesh, const StencilTable& out, int METHOD, int threads = 0);

// One-dimensional stencils and weights along x (alongX) or y: the node and the first two
// entries of its list. A node whose list has fewer than three entries takes the two-point
// difference with its one neighbour (no second derivative), or itself alone.
void dcoef1(const NodeMesh& mesh, bool alongX, const StencilTable& out);

// Neither coordinate: node 0 alone, with weight 1 in the x, y, xx and yy sets.
void dcoef0(const StencilTable& out);

}  // namespace quav::solver
