/*
 * Builds the one-dimensional grid. GridFor1D resets GP to three placeholders and walks the
 * segments in order, feeding each end point and graded division point to LineGrid. LineGrid
 * appends a point only when no earlier point here lies within GridEpsilon, and it finds candidates
 * through a MeshIndex over GP from index 3 on. Along the way the spacings between consecutive
 * positions go into the context's divmax and divmin. The points are then sorted along the axis and
 * given neighbour lists.
 */
#include "mesh/grid1d.h"

#include <algorithm>
#include <cmath>

#include "geometry/predicates.h"
#include "mesh/index.h"

namespace quav {

namespace {

RGridPoint placeholder()
{
    RGridPoint p;
    p.x = 1.0;
    p.y = 1.0;
    p.attribute = 0;
    p.source = -1;
    p.kind = 0;
    return p;
}

class LineGrid {
public:
    LineGrid(Document& doc, double nx, double ny, double cell) : doc_(doc), nx_(nx), ny_(ny)
    {
        points_.setCellSize(cell);
    }

    // Appends a grid point at (x, y) unless one made here lies within GridEpsilon.
    void add(double x, double y, int attribute, int source)
    {
        bool coincides = false;
        // max with 0 keeps a negative GridEpsilon from turning the square inside out.
        points_.forPointsNear(x, y, std::max(doc_.GridEpsilon, 0.0), [&](int i) {
            // The index numbers points from 0 while they sit in GP from 3, past the placeholders.
            const RGridPoint& g = doc_.GP[i + 3];
            if (!coincides && isSamePt(doc_, x, y, g.x, g.y)) coincides = true;
        });
        if (coincides) return;
        RGridPoint p;
        p.x = x;
        p.y = y;
        p.nx = nx_;
        p.ny = ny_;
        p.attribute = attribute;
        p.source = source;
        p.kind = 2;
        // pointCount() is the next index, GP.size() - 3, so the index stays in step with GP.
        points_.addPoint(points_.pointCount(), x, y);
        doc_.GP.push_back(std::move(p));
    }

private:
    Document& doc_;
    double nx_, ny_;
    MeshIndex points_;  // the grid points from index 3 on, numbered from 0
};

void spacing(MeshContext& mc, double ax, double ay, double bx, double by)
{
    // Spacing is measured between consecutive positions on the segment, even when add() dropped
    // one of them as a coincident point.
    const double l = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    if (l > mc.divmax) mc.divmax = l;
    if (l < mc.divmin) mc.divmin = l;
}

void sortAlongAxis(std::vector<RGridPoint>& GP, bool alongX)
{
    auto key = [alongX](const RGridPoint& p) { return alongX ? p.x : p.y; };
    const auto begin = GP.begin() + 3;
    std::vector<double> keys;
    for (auto it = begin; it != GP.end(); ++it) keys.push_back(key(*it));
    std::sort(keys.begin(), keys.end());
    // The sorted copy only checks whether any key repeats; GP itself is reordered below.
    if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) {
        std::sort(begin, GP.end(), [&](const RGridPoint& a, const RGridPoint& b) { return key(a) < key(b); });
        return;
    }
    const std::size_t n = GP.size();
    // O(N²); reached only when some keys repeat.
    for (std::size_t i = 3; i + 1 < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (key(GP[i]) > key(GP[j])) std::swap(GP[i], GP[j]);
}

}  // namespace

void GridFor1D(Document& doc, MeshContext& mc)
{
    doc.GP.resize(3);
    for (RGridPoint& p : doc.GP) p = placeholder();
    doc.CT.clear();
    doc.Integ1.clear();
    doc.Integ2.clear();

    const bool alongX = doc.g.PARMX != 0;
    const double nx = alongX ? -0.0 : -1.0, ny = alongX ? 1.0 : 0.0;
    mc.divmax = 0.0;
    mc.divmin = kNoSpacing;

    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    // An estimate of the point count: one plus, per segment, its division (at least 1) plus one.
    // Segments with divisions 4 and 0 give 1 + 5 + 2 = 8, so over an extent of 16 the cell size is
    // 2.
    std::size_t expected = 1;
    for (const RSegment& s : doc.S) {
        for (int e : {s.start, s.end}) {
            xmin = std::min(xmin, doc.P[e].x), xmax = std::max(xmax, doc.P[e].x);
            ymin = std::min(ymin, doc.P[e].y), ymax = std::max(ymax, doc.P[e].y);
        }
        expected += static_cast<std::size_t>(std::max(s.division, 1)) + 1;
    }
    // A zero extent (every segment end at one position) falls back to a cell size of 1.
    const double extent = doc.S.empty() ? 1.0 : std::max(xmax - xmin, ymax - ymin);
    LineGrid grid(doc, nx, ny, extent > 0.0 ? extent / static_cast<double>(expected) : 1.0);

    for (const RSegment& s : doc.S) {
        const RPoint& A = doc.P[s.start];
        const RPoint& B = doc.P[s.end];
        grid.add(A.x, A.y, A.region, s.start);
        double px = A.x, py = A.y;
        const int n = s.division;
        // A division of n gives n - 1 inner points; 0 or 1 gives none, so only the two ends are
        // added.
        for (int k = 1; k <= n - 1; ++k) {
            // The even fraction k / n is regraded by calcGridPoint with the segment's bias before
            // it is mapped onto A-B.
            const double t = calcGridPoint(static_cast<double>(k) / n, s.bias);
            const double qx = A.x + t * (B.x - A.x), qy = A.y + t * (B.y - A.y);
            spacing(mc, px, py, qx, qy);
            grid.add(qx, qy, s.region, -1);
            px = qx;
            py = qy;
        }
        spacing(mc, px, py, B.x, B.y);
        grid.add(B.x, B.y, B.region, s.end);
    }
    mc.reset(doc);
    mc.hintTriangle = -1;

    sortAlongAxis(doc.GP, alongX);
    const int count = static_cast<int>(doc.GP.size());
    // GP holds three placeholders, so at least three real points are needed before any list is
    // set.
    if (count <= 5) return;
    doc.GP[3].nbrs = {4, 5};
    for (int i = 4; i <= count - 2; ++i) doc.GP[i].nbrs = {i - 1, i + 1};
    // Example with count 7 (points 3..6): GP[3] = {4, 5}, GP[4] = {3, 5}, GP[5] = {4, 6}, GP[6] =
    // {4, 5}.
    doc.GP[count - 1].nbrs = {count - 3, count - 2};
}

}  // namespace quav
