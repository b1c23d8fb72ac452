// Refinement type 1: staggered lattice, smoothing, removal of points with three triangles
// (see smallmesh.h).
#include <cmath>

#include "mesh/kernel.h"
#include "mesh/refine.h"
#include "mesh/smallmesh.h"

namespace quav {

namespace {

MeshStatus type1(Document& doc, MeshContext& mc)
{
    mc.caption("insert grid point");
    const ExtentBox box = figureExtent(doc);
    const double h = mc.divmax;
    const double w = kLatticeColumn * h;
    if (h > 0.0 && std::isfinite(h)) {
        int column = 1;
        for (double x = box.xmin + w; x < box.xmax; x += w, ++column) {
            for (double y = box.ymin + (column % 2 == 1 ? 0.5 * h : h); y < box.ymax; y += h) {
                MeshInsertPoint(doc, mc, x, y, -1, 1, 0);
                if (mc.cancelled()) return MeshStatus::Cancelled;
            }
            mc.position(static_cast<int>((x - box.xmin) * 86 / box.width() + 4));
        }
    }
    if (smoothGridPoints(doc, mc, box, [](int pass) { return 90 + pass / 2; }) == MeshStatus::Cancelled)
        return MeshStatus::Cancelled;
    if (removeThreeTrianglePoints(doc, mc) == MeshStatus::Cancelled) return MeshStatus::Cancelled;
    mc.position(95);
    return MeshStatus::Done;
}

}  // namespace

MeshOutcome smallMesh_type1(Document& doc, MeshContext& mc)
{
    return runMeshPhase(doc, mc, [&] {
        // Nothing in this phase reads a key: each triangle is keyed once, at its end.
        beginDeferredKeys(doc, mc);
        const MeshStatus status = type1(doc, mc);
        settleDeferredKeys(doc, mc);
        return status;
    });
}

}  // namespace quav
