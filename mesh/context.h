// The mesher's working state, kept beside the Document rather than in it.
//
// The document holds what the mesh *is* (GP, CT, Integ1, Integ2). What the mesher needs
// while it builds the mesh lives here: the ordered triangle list DisCTidx, the flip stack
// Tstack, the two cavity outlines polyg of a boundary recovery, the isolated inner points
// FixP found by the closed-path check, the boundary spacing bounds divmax and divmin, the
// progress and cancel hooks of the mesh job, and the search indexes that make point
// location fast. Every mesher routine takes the Document and a MeshContext explicitly; a
// context serves one document at a time and is not shared between threads.
//
// Failures. A mesher routine that meets a state it cannot continue from (a link that must
// exist but does not, a walk that passes its bound, a triangle missing from DisCTidx)
// throws MeshFailure; one that finds the figure cannot be meshed throws MeshRefusal with
// the message the user reads. The phase functions (roughMesh and its successors) catch
// them at their edge through runMeshPhase (phase.h) and end the job as failed; nothing
// above the mesher sees the exception.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/document.h"
#include "common/progress.h"
#include "geometry/outlines.h"
#include "mesh/border.h"
#include "mesh/index.h"

namespace quav {

class MeshFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A figure the mesher refuses; what() is the whole message shown to the user.
class MeshRefusal : public MeshFailure {
public:
    using MeshFailure::MeshFailure;
};

// The most grid points a mesh may have; a mesh that would grow beyond it is refused.
inline constexpr std::size_t kMaxGridPoints = 2000000;

// The message of that refusal, for a limit of `limit` grid points.
std::string tooManyGridPointsText(std::size_t limit);

// divmin before the first boundary spacing, and the quality key of a triangle none of
// whose edges qualifies.
inline constexpr double kNoSpacing = 1e35;

// One entry of a cavity outline during boundary recovery.
struct RPoly {
    int vertex = -1;  // outline vertex (index in GP)
    int nbr = -1;     // triangle outside the cavity across the outline edge ending here
    int apex = -1;    // that triangle's vertex opposite the edge
    int seg = -1;     // boundary-segment slot of that edge, -1 for an inner edge
};

// The ordered triangle list: every triangle whose worst edge is not -1, ascending by the
// key it entered with, equal keys in order of entry.
//
// No mesher decision reads the order; what callers see of the list is the triangles'
// key and worstEdge and the failure when a triangle is taken out that is not in it. So
// membership is a per-triangle entry stamp, O(1) to add, remove or rename, and the ordered
// list is only materialised on request (tests compare it). The order it gives is exactly that of a sorted array kept by
// bisection (insert after equal keys) with in-place renaming when a record moves.
class OrderedTriangleList {
public:
    void clear();
    std::size_t size() const { return count_; }
    bool contains(int tri) const
    {
        return tri >= 0 && tri < static_cast<int>(entries_.size()) && entries_[tri].stamp >= 0;
    }
    // Enters `tri` with `key`; its order of entry. Throws MeshFailure when it is already
    // listed.
    int64_t add(int tri, double key)
    {
        if (tri < 0 || tri >= static_cast<int>(entries_.size()) || entries_[tri].stamp >= 0) return addAfterGrowing(tri, key);
        entries_[tri] = {nextStamp_, key};
        ++count_;
        return nextStamp_++;
    }
    // Takes `tri` out. Throws MeshFailure when it is not listed, or when `key` differs from
    // the key it entered with (the key of a listed triangle must not change).
    void remove(int tri, double key)
    {
        if (!contains(tri) || entries_[tri].key != key) failRemove(tri);
        entries_[tri].stamp = -1;
        --count_;
    }
    // The entry of `from` becomes `to`, keeping its place. Nothing when from == to.
    // Throws MeshFailure when `from` is not listed or `to` is.
    void rename(int from, int to);
    // The list in order: ascending key, then order of entry.
    std::vector<int> ordered() const;
    // The order of entry of a listed triangle, -1 when it is not listed.
    int64_t stampOf(int tri) const { return contains(tri) ? entries_[tri].stamp : -1; }
    // A listed triangle's key becomes `key`, its place among equal keys kept (for a key
    // entered as a stand-in and known only later).
    void setKey(int tri, double key);

private:
    int64_t addAfterGrowing(int tri, double key);
    [[noreturn]] void failRemove(int tri) const;

    struct Entry {
        int64_t stamp = -1;  // order of entry; -1 = not listed
        double key = 0.0;
    };
    std::vector<Entry> entries_;  // by triangle index
    int64_t nextStamp_ = 0;
    std::size_t count_ = 0;
};

// How far inside a triangle's circumcircle the vertex across an edge must lie before the
// edge is flipped. OfTheCircle: by 1e-5 of the squared radius, the kernel's rule, which
// keeps cocircular points from flipping back and forth. OfTheEdge: by 1e-5 of the smaller
// of the squared radius and the squared edge (and 1e-12 of the squared radius for
// rounding): the same for a well-shaped triangle, but a sliver, whose circle is far larger
// than the triangle, loses its edge to a point that lies inside that circle by a distance
// of the triangle's own size. The quality pass flips so.
enum class FlipMargin { OfTheCircle, OfTheEdge };

struct MeshContext {
    // --- the mesher's working globals ---
    OrderedTriangleList DisCTidx;
    std::vector<int> Tstack;                 // top at the back; nTstack = Tstack.size()
    std::array<std::vector<RPoly>, 2> polyg;  // cavity outlines of a boundary recovery
    std::vector<int> FixP;                   // isolated inner domain points (indices in P)
    double divmax = 0.0;                     // longest boundary spacing of the rough mesh
    double divmin = kNoSpacing;              // shortest boundary spacing of the rough mesh

    // --- job hooks ---
    Progress* progress = nullptr;  // caption, position and cancel flag; may be null
    bool cancelled() const { return progress != nullptr && progress->cancelled(); }
    void caption(std::string_view text) const { if (progress) progress->caption(text); }
    void position(int percent)
    {
        shownPosition = percent;
        if (progress) progress->position(percent);
    }
    // The last position reported (what the dialog's bar shows); the job sets it to 0 at
    // its start.
    int shownPosition = 0;

    // Triangles whose key the flips of one insertion have put off, with their entry stamp
    // in DisCTidx; the kernel settles them before its call returns (see kernel.cpp).
    std::vector<std::pair<int, int64_t>> pendingKeys;
    // Set between beginDeferredKeys and settleDeferredKeys (kernel.h): every key is put
    // off until the phase ends.
    bool keysDeferred = false;

    // The flip rule of swapTriangle (the quality pass sets OfTheEdge for its run).
    FlipMargin flipMargin = FlipMargin::OfTheCircle;
    // Set when the rough mesh is complete: from then on the kernel's splits and flips make
    // no triangle without area (kernel.h); reset() clears it. With it the rough mesh sets
    // sureArea2, (the tolerance times the diagonal of the box of all grid points)^2: every
    // side of a triangle made later lies in that box, so a triangle whose squared twice
    // area reaches it has area without its sides being measured (0: always measure).
    bool keepArea = false;
    double sureArea2 = 0.0;

    // The neighbourhood lists of one smoothing step (correctInnerPoint), kept here so that
    // the millions of steps of a large mesh reuse their storage. Nothing else uses them.
    struct {
        std::vector<int> points, triangles;
        std::vector<int> turn, spokes;  // the ring read in one turn (getNeighborhood)
    } ringScratch;

    // The queue of point location's search of the triangles near a point (storage only).
    std::vector<int> nearScratch;

    // The search for a known outline in the face of a new point (storage only): a visit
    // stamp per triangle and the queue.
    struct {
        std::vector<uint32_t> stamp;
        uint32_t round = 0;
        std::vector<int> queue;
    } faceSearch;

    // When set, the kernel appends to it the vertices of every triangle it makes or
    // rewrites (before and after the change): the points whose ring of triangles changed.
    // Phases that re-examine points around a change set it for the duration of one step.
    std::vector<int>* ringChanges = nullptr;

    // --- search indexes over GP and CT, kept in step by the kernel ---
    MeshIndex index;
    // The outlines' chains of chords, computed when the context is reset (the figure does
    // not change while a mesh is made), and per grid point the innermost outline around it
    // (kNoOutline when none is, kOutlineUnknown when it was not asked: every point but the
    // generated interior and fixed ones). A generated point lies in the face of the figure
    // of the triangle it is inserted into, so the outline of any such point at a corner of
    // that triangle is its own: the region of a new point, and the area table of a
    // triangle, cost O(1) instead of a walk around every outline.
    OutlineLoops outlines;
    std::vector<int> outlineOf;
    // Every sub-edge of every segment is an edge of the mesh (the rough mesh sets it when
    // all were forced): only then does a triangle lie in one face of the figure, and is
    // outlineOf consulted.
    bool facesFollowSegments = false;
    static constexpr int kNoOutline = -1;
    static constexpr int kOutlineUnknown = -2;
    // The outline around a generated point or triangle corner known at one of t's corners,
    // kOutlineUnknown when no corner knows it.
    int knownOutline(const RCellTriangle& t) const
    {
        for (int v : t.v)
            if (v >= 0 && v < static_cast<int>(outlineOf.size()) && outlineOf[v] != kOutlineUnknown) return outlineOf[v];
        return kOutlineUnknown;
    }
    BorderIndex border;  // rebuilt on demand once the mesh has lost its convex shape
    int hintTriangle = -1;         // a triangle the last insertion made: a walk's start
    uint32_t walkState = 2463534242u;  // the walks' edge-order shuffle
    // When set, every point location is also made by the plain scans over GP and CT and a
    // difference throws MeshFailure. For tests; slow.
    bool verifyLocation = false;
    // When set, while keepArea holds every triangle that a split, a flip, a smoothing move
    // or a merge makes or reshapes is checked to have area (mesh_detail::hasArea), and
    // one without throws MeshFailure. For tests.
    bool verifyArea = false;

    // The most grid points the mesh may hold (the three enclosing corners included); the
    // job refuses a mesh that would grow beyond it. Tests lower it.
    std::size_t gridPointLimit = kMaxGridPoints;
    // The most grid points the mesh has held at once since the context was created.
    std::size_t mostGridPoints = 0;

    // Edge flips made since the context was created (a statistic for benchmarks: with the
    // boundary inserted in S order, long straight sides facing each other make the flip
    // count, and so the time, grow with the square of the number of boundary points).
    std::size_t flips = 0;
    // Point locations that the indexes could not settle and that scanned all of CT.
    std::size_t scans = 0;
    // Triangles whose place inside or outside the domain the rough mesh asked of the angle
    // sums around the whole boundary (enclosePath) rather than of the windings carried
    // through the mesh; each costs O(boundary points).
    std::size_t insideTestsAsked = 0;
    // New points whose outline was asked of the angle sums around the outlines rather than
    // found at a point nearby in the same face; each costs O(outline points).
    std::size_t outlinesAsked = 0;

    // Most flips a single swapTriangle may make, and deepest Tstack, before the mesh job
    // is failed: each grows with the mesh, far beyond what a sound flip sequence needs.
    std::size_t flipLimit(std::size_t nTriangles) const
    {
        return 64 * nTriangles + std::min<std::size_t>(nTriangles * nTriangles / 4, 200000000) + 100000;
    }
    std::size_t stackLimit(std::size_t nTriangles) const { return 4 * nTriangles + 1000; }

    int nTstack() const { return static_cast<int>(Tstack.size()); }
    // Pushes `tri` on Tstack; throws MeshFailure past stackLimit(nTriangles).
    void pushTstack(int tri, std::size_t nTriangles)
    {
        if (Tstack.size() >= stackLimit(nTriangles)) failStack();
        Tstack.push_back(tri);
    }
    [[noreturn]] static void failStack();

    // Empties the working state (not FixP, not the hooks) and rebuilds the indexes for
    // the mesh now in `doc`.
    void reset(const Document& doc);
};

}  // namespace quav
