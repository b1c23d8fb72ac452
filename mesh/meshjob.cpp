/*
 * Runs the two-dimensional mesher on a worker thread, hands its outcome back to the thread that
 * owns the document, and offers a windowless mesh command and mesh statistics. The flow is fixed:
 * start clears the flag and launches Execute, Execute runs meshPipeline and stores its outcome,
 * and DelaunayMeshDone reads that outcome only after the worker has ended. meshPipeline stops at
 * the first phase that does not end Done, and checks for cancellation between phases. meshFigure
 * runs the same job synchronously, with start followed at once by join.
 */
#include "mesh/meshjob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <sys/resource.h>
#include <unistd.h>

#include "mesh/connnorm.h"
#include "mesh/grid1d.h"
#include "mesh/kernel.h"
#include "mesh/meshrange.h"
#include "mesh/nodeestimate.h"
#include "mesh/paths.h"
#include "mesh/quality.h"
#include "mesh/refine.h"
#include "mesh/smallmesh.h"
#include "mesh/soundness.h"

namespace quav {

Refinement chooseRefinement(int MESHTYPE, double divmin, double divmax)
{
    switch (MESHTYPE) {
    case 3: return Refinement::None;
    case 2: return Refinement::Type2;
    case 1: return Refinement::Type1;
    // Any other MESHTYPE picks by the ratio of the bounds. For example, 0.3 / 0.5 = 0.6 gives
    // Type1, while 0.2 / 0.5 = 0.4 gives Type2. A NaN ratio fails the comparison and so gives
    // Type2.
    default: return divmin / divmax > 0.5 ? Refinement::Type1 : Refinement::Type2;
    }
}

TDelaunayMesh::TDelaunayMesh(Document& doc, MeshContext& mc, Progress& progress)
    : doc_(doc), mc_(mc), progress_(progress)
{
}

TDelaunayMesh::~TDelaunayMesh() { join(); }

void TDelaunayMesh::start(std::function<void()> finished)
{
    // Assigning a new thread to worker_ while it is still joinable would call std::terminate, so
    // any earlier worker is joined first.
    join();  // a finished worker is only joined; a running one is a caller's fault
    progress_.cancel.store(false);
    mc_.shownPosition = 0;
    worker_ = std::thread([this, finished = std::move(finished)] {
        // One step below the priority of the thread that started it (the window stays
        // responsive); a refusal changes nothing.
        const int nice = getpriority(PRIO_PROCESS, 0);
        // niceness is capped at 19, the largest Unix allows; the return values are ignored.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(nice + 1, 19));
        Execute();
        // The callback runs only after Execute has stored outcome_, so a DelaunayMeshDone posted
        // from it reads the final outcome.
        if (finished) finished();
    });
}

void TDelaunayMesh::join()
{
    if (worker_.joinable()) worker_.join();
}

namespace {

// The refusals that need no mesh: a figure outside the sizes and places that double
// precision meshes (meshrange.h), and one whose mesh would pass the grid-point limit for
// certain (nodeestimate.h).
MeshStatus refuseBeforeTheWork(const Document& doc, const MeshContext& mc)
{
    const SpacingBounds spacing = boundarySpacing(doc);
    const std::string range = figureRangeFault(doc, spacing.divmin);
    if (!range.empty()) throw MeshRefusal(range);
    // Refuses by throwing MeshRefusal with the message, the same way the last phase below refuses.
    if (estimateGridPoints(doc, mc, spacing).total() > mc.gridPointLimit)
        throw MeshRefusal(tooManyGridPointsText(mc.gridPointLimit));
    return MeshStatus::Done;
}

// Rough mesh, refinement, neighbour lists and tables; each phase ends the job on failure.
MeshOutcome meshPipeline(Document& doc, MeshContext& mc)
{
    MeshOutcome out = runMeshPhase(doc, mc, [&] { return refuseBeforeTheWork(doc, mc); });
    if (out.status != MeshStatus::Done) return out;
    out = roughMesh(doc, mc);
    if (out.status != MeshStatus::Done) return out;
    // Checking after each phase means a Cancel pressed during the rough mesh skips refinement and
    // everything after it.
    if (mc.cancelled()) return {MeshStatus::Cancelled, {}};
    const Refinement refinement = chooseRefinement(doc.g.MESHTYPE, mc.divmin, mc.divmax);
    switch (refinement) {
    case Refinement::None: break;
    case Refinement::Type1: out = smallMesh_type1(doc, mc); break;
    case Refinement::Type2: out = smallMesh_type2(doc, mc); break;
    }
    // Only Failed ends the job here; any other status goes on to the cancel check. With
    // Refinement::None, out still holds the rough mesh's Done.
    if (out.status == MeshStatus::Failed) return out;
    if (mc.cancelled()) return {MeshStatus::Cancelled, {}};
    if (refinement != Refinement::None) {
        out = improveMesh(doc, mc);
        if (out.status == MeshStatus::Failed) return out;
        if (mc.cancelled()) return {MeshStatus::Cancelled, {}};
    }
    // No cancel check separates the soundness check, neighbour lists and tables, so they run as
    // one step.
    return runMeshPhase(doc, mc, [&] {
        const std::string fault = meshSoundnessFault(doc);
        if (!fault.empty()) throw MeshRefusal(fault);
        SetConnNorm(doc, mc);
        SetInteg2Grid(doc, mc);
        return MeshStatus::Done;
    });
}

}  // namespace

void TDelaunayMesh::Execute()
{
    // Phases report through mc_.progress; DelaunayMeshDone sets it back to null.
    mc_.progress = &progress_;
    try {
        outcome_ = meshPipeline(doc_, mc_);
    } catch (...) {
        // Only a failure to report a failure (no memory left for the message) gets here;
        // nothing may leave the worker thread.
        outcome_ = {MeshStatus::Failed, "The mesh could not be made."};
    }
}

MeshOutcome TDelaunayMesh::DelaunayMeshDone()
{
    // The flag is read again here, so a Cancel pressed after the pipeline had already finished
    // still discards the mesh.
    if (progress_.cancelled()) outcome_ = {MeshStatus::Cancelled, {}};
    if (outcome_.status != MeshStatus::Done) clearMesh(doc_, mc_);
    mc_.progress = nullptr;
    return outcome_;
}

MeshOutcome meshFigure(Document& doc, Progress* progress)
{
    Progress silent;
    // The local Progress is never cancelled by anyone, so without a caller's progress the job runs
    // to its end.
    Progress& p = progress != nullptr ? *progress : silent;
    MeshContext mc;
    std::string first;
    const int faults = CheckPath(doc, mc, &first);
    // A range fault is already a full sentence and is returned as it is. Other faults get a prefix
    // and a count, e.g. three faults with first "X" read "The figure cannot be meshed: X (3 faults
    // in all)."
    if (faults != 0 && isFigureRangeFault(first)) return {MeshStatus::Failed, first};
    if (faults != 0)
        return {MeshStatus::Failed, "The figure cannot be meshed: " + first +
                                        (faults == 1 ? "." : " (" + std::to_string(faults) + " faults in all).")};
    MeshOutcome out;
    if (doc.g.PARMX > 0 && doc.g.PARMY > 0) {
        TDelaunayMesh job(doc, mc, p);
        job.start();
        job.join();
        out = job.DelaunayMeshDone();
    } else {
        GridFor1D(doc, mc);
        // The first three entries of GP are not grid points (meshStats counts from index 3), so 5
        // entries hold two.
        if (doc.GP.size() <= 5) {
            doc.GP.clear();
            out = {MeshStatus::Failed, "The figure gives fewer than three grid points along the line."};
        }
    }
    if (out.status != MeshStatus::Done) return out;
    // The document is marked only after a Done outcome.
    doc.mesh_phase = 2;
    doc.g.changed = true;
    doc.g.changeLevel = std::max(doc.g.changeLevel, 1);
    doc.CanRedo = 0;
    return out;
}

MeshStats meshStats(const Document& doc)
{
    MeshStats st;
    // The first three entries are not counted; a size of 3 or less gives 0 instead of wrapping the
    // unsigned subtraction.
    st.nodes = doc.GP.size() > 3 ? doc.GP.size() - 3 : 0;
    st.triangles = doc.CT.size();
    // Starting values are replaced by the first angle; they are reported only when triangles
    // exist.
    double lo = 180.0, hi = 0.0;
    for (const RCellTriangle& t : doc.CT)
        for (int k = 0; k < 3; ++k) {
            const RGridPoint& a = doc.GP[t.v[k]];
            const RGridPoint& b = doc.GP[t.v[(k + 1) % 3]];
            const RGridPoint& c = doc.GP[t.v[(k + 2) % 3]];
            const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
            // atan2(|cross|, dot) gives the corner angle at a in [0, 180] and stays accurate near
            // 0 and 180. For example, u = (1, 0) and v = (0, 1) give atan2(1, 0), which is 90
            // degrees.
            const double angle = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180.0 / std::numbers::pi;
            lo = std::min(lo, angle);
            hi = std::max(hi, angle);
        }
    if (!doc.CT.empty()) {
        st.minAngle = lo;
        st.maxAngle = hi;
    }
    return st;
}

}  // namespace quav
