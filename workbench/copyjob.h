// The copies of the Copy command: n passes over the selection (a shift or a rotation
// repeated n times, a mirror once), each copying every selected outline, segment and point
// once more, displaced once more.
//
// What a copy may make, and its refusal before anything is made. Every figure point is a
// grid point of the mesh, and every segment asks for its division (at least 1) of the
// mesh's boundary points; a mesh may have kMaxGridPoints grid points, and the points of a
// figure must lie within kFarthestCoordinate of the origin (the bounds the mesher checks
// a figure against, and the segment dialog a division). A count whose copies could pass
// one of these is refused up front with a message that names the first bound it breaks,
// counting every object of the selection once a pass (what the copies would hold if none
// were refused), and the largest count that keeps within every bound, so that the count
// it advises is copied. The positions are those of the copies themselves: for a shift the
// first and the last copy bound the others; a rotation keeps every copy on its circle
// about the centre, and only when a circle reaches past the bound are its copies looked
// at, no more of them than the counts let through (so at most kMaxGridPoints); a mirror
// makes one copy, and a second would lie on the selection again, so none fits when that
// one passes the bound. A copy at a place that is not a finite number lies beyond the
// bound too. The reach a refusal names is that of the farthest point of the copies, also
// where a double cannot hold it (it is then computed in long double).
//
// The passes. Each copy is tested as the command always tested it: existingPt and
// isOnline for a point, SegmentTotalCheck for a segment, and a segment made is completed
// with NewConnection. The tests are asked of a FigureIndex (geometry/figureindex.h), which
// answers as the scans of the whole figure do but looks only near the copy, so a pass
// costs the size of the selection rather than of the figure: 10,000 copies of a small
// selection take a fraction of a second where the scans took minutes. A segment listed
// twice (a side of a selected outline selected itself too, as Ctrl+A leaves it) is tried
// once a pass, so that a refused copy is counted once. The work marks of the objects a pass
// tried are reset at the start of the next pass; every other mark is -1 already.
//
// Threads. The job works on a copy of the figure (points, segments, outlines, groups,
// selection lists, GridEpsilon), so that the window may paint the document while a worker
// runs the passes. The worker only reports its progress and polls the cancel flag between
// two copies; the messages the checks give are kept, one a kind with the number of copies
// it refused, and shown by finish() on the document's thread once the work has ended: a
// box a copy would hold the user through thousands of boxes. A cancelled job leaves the
// document exactly as it was: it never touched it.
#pragma once

#include "common/document.h"
#include "common/progress.h"
#include "geometry/figureundo.h"
#include "workbench/transform.h"

#include <string>
#include <vector>

namespace quav {

// The message that refuses copying the selection of `doc` (selP, selS, selO of the last
// drawing) by `t` because the result could pass a bound above; empty when it may be copied.
std::string copyLimitFault(const Document& doc, const Transform& t);

class CopyJob {
public:
    // Takes a copy of the figure of `doc` and of its selection lists.
    CopyJob(const Document& doc, const Transform& t);

    // The passes, on any thread. Reports "Copy k of n" and the share of passes done to
    // `progress`; stops (cancelled) when progress.cancelled() is seen.
    void run(Progress& progress);
    // Counts the job as cancelled (Cancel pressed after its last copy): finish() then
    // changes nothing.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    // The number of copies run() refused (what finish() returns unless cancelled).
    int refusedCopies() const { return refused_; }

    // On the document's thread, after run(): unless cancelled, shows each kind of message
    // the checks gave once, in the order first given, a refusal given for several copies
    // with their number ("Crossing! (30 copies were not made.)"), and, when the copies
    // made anything, puts the figure with the copies into `doc` and records the figure
    // before them as one undo step. Returns the number of refused copies (0 when
    // cancelled).
    int finish(Document& doc, FigureUndo& figureUndo);

    // A kind of message the checks gave, and the copies it refused (0 for a message that
    // refuses nothing).
    struct Message {
        std::string text;
        int refusedCopies = 0;
    };

private:
    Document work_;
    const Transform t_;
    int refused_ = 0;
    bool cancelled_ = false;
    std::vector<Message> messages_;
};

// Runs a copy job to its end or until the user cancels it.
class CopyRunner {
public:
    virtual ~CopyRunner() = default;
    // Calls job.run() (on this thread or a worker) and returns once it has ended.
    virtual void runCopy(CopyJob& job) = 0;
};

}  // namespace quav
