// The mesh job: the whole mesher for a two-dimensional figure, run on a worker thread
// while a dialog shows its phase and progress and offers Cancel.
//
// Pipeline (TDelaunayMesh::Execute): the refusals that need no mesh (a figure too small or
// too far from the origin for double precision, meshrange.h; a mesh certain to pass the
// grid-point limit, nodeestimate.h); rough mesh; the refinement that MESHTYPE chooses
// (3 none, 2 type 2, 1 type 1, anything else type 1 when divmin / divmax > 0.5 and type 2
// otherwise, a ratio that is not a number included) followed, after either refinement,
// by the quality pass (quality.h); the soundness check (soundness.h), which refuses a mesh
// the solver could not use; neighbour lists and normals; area integration tables. The
// phases read the cancel flag (Progress::cancel, the dialog's delaun_cancel) between their
// steps; the last three steps are not interrupted.
//
// Ending (DelaunayMeshDone, on the thread that owns the document once the worker has
// ended): a job that was cancelled, at any moment before this runs, or that failed leaves
// no mesh behind: GP (with the neighbour lists), CT, Integ1 and Integ2 are emptied, so no
// table of an earlier mesh survives that no longer matches the grid points.
//
// Threads. The worker is a std::thread; it is the only user of the document and the
// context while it runs, and it reports only through the Progress hooks (caption,
// position) and the message sink. The cancel flag is cleared before the worker starts, so
// a Cancel pressed at once is never lost. No exception leaves the worker: a phase that
// cannot continue is reported as Failed with its reason.
//
// The mesh command (meshFigure) is what the main window does when the mesh view is asked
// for while no mesh exists, without the window: CheckPath, then the mesh job for a
// two-dimensional problem (PARMX and PARMY both > 0) or the line grid otherwise, and on
// success mesh_phase 2, the document marked changed, changeLevel at least 1, no redo.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "common/document.h"
#include "common/progress.h"
#include "mesh/context.h"
#include "mesh/roughmesh.h"

namespace quav {

enum class Refinement { None, Type1, Type2 };

// The refinement for the document's MESHTYPE and the rough mesh's spacing bounds.
Refinement chooseRefinement(int MESHTYPE, double divmin, double divmax);

class TDelaunayMesh {
public:
    // The job works on `doc` with `mc` (which must hold CheckPath's FixP) and reports to
    // `progress`; all three must outlive the object. Nothing starts yet.
    TDelaunayMesh(Document& doc, MeshContext& mc, Progress& progress);
    // Waits for a running worker (set the cancel flag first to have it end soon).
    ~TDelaunayMesh();
    TDelaunayMesh(const TDelaunayMesh&) = delete;
    TDelaunayMesh& operator=(const TDelaunayMesh&) = delete;

    // Clears the cancel flag, sets the position the job reads back to 0 (the dialog shows
    // 0 when it opens) and starts Execute on a worker thread.
    // `finished`, when given, is called on the worker thread after Execute has returned
    // (it must not throw): a window posts DelaunayMeshDone to its own thread from there.
    // Precondition: no worker of this object is running.
    void start(std::function<void()> finished = {});
    // Waits for the worker to end; nothing when none runs.
    void join();

    // The pipeline, on the calling thread. Keeps its outcome for DelaunayMeshDone.
    void Execute();

    // After Execute has returned: empties the mesh and both tables when the cancel flag is
    // set or the job failed. Returns the job's outcome: Cancelled whenever the flag is set
    // now, whatever the phases did.
    MeshOutcome DelaunayMeshDone();

    const MeshOutcome& outcome() const { return outcome_; }

private:
    Document& doc_;
    MeshContext& mc_;
    Progress& progress_;
    MeshOutcome outcome_;
    std::thread worker_;
};

// The mesh command without a window. `progress` may be null (then nothing is shown and
// nothing cancels). Returns Done when the document now holds a mesh (or a line grid of
// more than 5 grid points); Failed with a reason when CheckPath found faults (the first
// one described), the job failed or the line grid is too short (that grid is emptied);
// Cancelled when cancelled. It uses doc.GridEpsilon as it stands: a caller without a view
// sets it first with updateScaleData, as the window does after every change.
MeshOutcome meshFigure(Document& doc, Progress* progress);

// Counts and angles of a mesh: grid points from index 3 on, triangles, and the smallest
// and largest interior angle of the triangles in degrees (0 when there are none).
struct MeshStats {
    std::size_t nodes = 0;
    std::size_t triangles = 0;
    double minAngle = 0.0;
    double maxAngle = 0.0;
};
MeshStats meshStats(const Document& doc);

}  // namespace quav
