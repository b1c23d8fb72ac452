#include "mesh/quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/predicates.h"
#include "mesh/encroach.h"
#include "mesh/kernel.h"
#include "mesh/locate.h"

namespace quav {

namespace {

using mesh_detail::orient;
using mesh_detail::orientXY;

constexpr double kDegree = kPi / 180.0;
// A triangle is retried this often when its candidate point had to give way to splits.
constexpr int kTriesPerTriangle = 64;
// Two split points lie at equal distances from a corner within this ratio of the squares.
constexpr double kEqualDistance = 1.001;

double dist2(const RGridPoint& a, const RGridPoint& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

std::pair<int, int> edgeKey(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

// The cosine of the smallest angle of a triangle with squared sides s[0..2]; 1 for a
// triangle without area.
double cosSmallest(const double s[3], int& shortest)
{
    shortest = s[0] <= s[1] ? (s[0] <= s[2] ? 0 : 2) : (s[1] <= s[2] ? 1 : 2);
    const double a2 = s[shortest], b2 = s[(shortest + 1) % 3], c2 = s[(shortest + 2) % 3];
    if (!(b2 > 0.0 && c2 > 0.0)) return 1.0;
    return std::min(1.0, (b2 + c2 - a2) / (2.0 * std::sqrt(b2 * c2)));
}

// Squared sides of triangle t: s[k] is the edge opposite vertex k.
void sides(const Document& doc, const RCellTriangle& t, double s[3])
{
    for (int k = 0; k < 3; ++k) s[k] = dist2(doc.GP[t.v[(k + 1) % 3]], doc.GP[t.v[(k + 2) % 3]]);
}

struct BadTriangle {
    double cosine = 0.0;  // of its smallest angle: larger is worse
    int t = -1;
    std::array<int, 3> v{};
    int tries = 0;
    bool operator<(const BadTriangle& o) const { return cosine != o.cosine ? cosine < o.cosine : t > o.t; }
};

class QualityPass {
public:
    QualityPass(Document& doc, MeshContext& mc) : doc_(doc), mc_(mc) {}
    MeshStatus run();

private:
    void markBoundaryPoints();
    void markSharpCorners();
    bool findSubEdge(int a, int b, int& tri, int& edge);
    void queueTriangle(int t, int tries = 0);
    void queueSubEdge(int a, int b) { encroached_.push_back(edgeKey(a, b)); }
    void examineSubEdges(int t);
    void examineAround(int n);
    bool leftAlone(const RCellTriangle& t, int shortest, double cosine) const;
    void attempt(const BadTriangle& bad);
    Point2 insertionPoint(const RCellTriangle& t, int shortest) const;
    struct Walk {
        int tri = -1;              // the triangle reached, -1 when the walk failed
        int blockA = -1, blockB = -1;  // the sub-edge that stopped it
    };
    Walk walkTowards(int start, const Point2& o) const;
    bool splitEncroachedNear(int tri, const Point2& o);
    void splitSubEdge(int a, int b);
    Point2 splitPosition(int a, int b) const;
    void expandBoundaryTables();
    void reportProgress();

    Document& doc_;
    MeshContext& mc_;
    double cosBound_ = std::cos(kQualityAngle * kDegree);
    double unit_ = 1.0;  // the circles about sharp corners have radii unit_ x 2^k
    std::vector<int> segOf_;     // per grid point: the segment it lies inside, -1
    std::vector<char> created_;  // per grid point: made by a split in this pass
    std::vector<char> sharp_;    // per grid point: a figure point where segments meet sharply
    // The domain's corners sharper than kWedgeAngle: the sector between their two sides,
    // out to a little beyond the longer side's length.
    struct Wedge {
        RGridPoint corner;
        double d1x, d1y, d2x, d2y;  // the sides' directions, d1 x d2 > 0
        double radius, angle;       // angle in degrees
        int side1, side2;           // their segments
    };
    std::vector<Wedge> wedges_;
    bool inWedge(const Wedge& w, const RGridPoint& p) const;
    bool onSegment(int v, int seg) const;
    // The wedge whose sector holds grid points p, q and r, all lying on its two sides and
    // not all on one (the corner counts as on both); null when there is none.
    const Wedge* wedgeAcross(int p, int q, int r) const;
    std::priority_queue<BadTriangle> bad_;
    std::deque<std::pair<int, int>> encroached_;
    std::set<std::pair<int, int>> unsplittable_;
    std::map<std::pair<int, int>, int> splits_;  // sub-edge -> the point that split it
    std::size_t budget_ = 0, made_ = 0;
    int startPosition_ = 0;
    std::vector<int> fan_;
};

void QualityPass::markBoundaryPoints()
{
    segOf_.assign(doc_.GP.size(), -1);
    created_.assign(doc_.GP.size(), 0);
    for (const RCellTriangle& t : doc_.CT)
        for (int k = 0; k < 3; ++k) {
            if (t.seg[k] < 0) continue;
            for (int v : {t.v[(k + 1) % 3], t.v[(k + 2) % 3]})
                if (doc_.GP[v].source < 0) segOf_[v] = t.seg[k];
        }
}

void QualityPass::markSharpCorners()
{
    sharp_.assign(doc_.GP.size(), 0);
    wedges_.clear();
    const double cosSharp = std::cos(kSharpCornerAngle * kDegree);
    const double cosWedge = std::cos(kWedgeAngle * kDegree);
    struct Side {
        double dx, dy;
        int seg;
    };
    std::vector<Side> sides;
    for (int v = 3; v < static_cast<int>(doc_.GP.size()); ++v) {
        if (doc_.GP[v].source < 0) continue;
        // The directions of the sub-edges at v, with their segments.
        sides.clear();
        mc_.index.trianglesOf(doc_.CT, v, fan_);
        for (int t : fan_) {
            const RCellTriangle& r = doc_.CT[t];
            const int p = vertexPosition(r, v);
            for (int k : {(p + 1) % 3, (p + 2) % 3}) {
                if (r.seg[k] < 0) continue;
                const int w = r.v[3 - p - k];
                const double dx = doc_.GP[w].x - doc_.GP[v].x, dy = doc_.GP[w].y - doc_.GP[v].y;
                const double len = std::hypot(dx, dy);
                if (len > 0.0) sides.push_back({dx / len, dy / len, r.seg[k]});
            }
        }
        for (std::size_t i = 0; i < sides.size(); ++i)
            for (std::size_t j = i + 1; j < sides.size(); ++j) {
                const Side &a = sides[i], &b = sides[j];
                const double c = a.dx * b.dx + a.dy * b.dy;
                if (a.seg == b.seg || !(c > cosSharp)) continue;
                sharp_[v] = 1;
                if (!(c > cosWedge)) continue;
                // A wedge of the domain when a triangle at v lies between the two sides.
                const bool ccw = a.dx * b.dy - a.dy * b.dx > 0.0;
                Wedge w{doc_.GP[v], ccw ? a.dx : b.dx, ccw ? a.dy : b.dy, ccw ? b.dx : a.dx, ccw ? b.dy : a.dy, 0.0,
                        std::acos(std::min(1.0, c)) / kDegree, a.seg, b.seg};
                const RSegment &sa = doc_.S[a.seg], &sb = doc_.S[b.seg];
                w.radius = 1.01 * std::max(std::hypot(doc_.P[sa.end].x - doc_.P[sa.start].x,
                                                      doc_.P[sa.end].y - doc_.P[sa.start].y),
                                           std::hypot(doc_.P[sb.end].x - doc_.P[sb.start].x,
                                                      doc_.P[sb.end].y - doc_.P[sb.start].y));
                for (int t : fan_) {
                    const RCellTriangle& r = doc_.CT[t];
                    RGridPoint g;
                    g.x = (doc_.GP[r.v[0]].x + doc_.GP[r.v[1]].x + doc_.GP[r.v[2]].x) / 3.0;
                    g.y = (doc_.GP[r.v[0]].y + doc_.GP[r.v[1]].y + doc_.GP[r.v[2]].y) / 3.0;
                    if (inWedge(w, g)) {
                        wedges_.push_back(w);
                        break;
                    }
                }
            }
    }
}

bool QualityPass::inWedge(const Wedge& w, const RGridPoint& p) const
{
    const double vx = p.x - w.corner.x, vy = p.y - w.corner.y;
    const double len = std::hypot(vx, vy);
    if (len == 0.0) return true;
    if (len > w.radius * (1.0 + 1e-9)) return false;
    // Between the two sides, with a margin for points computed on them.
    const double slack = 1e-9 * len;
    return w.d1x * vy - w.d1y * vx >= -slack && vx * w.d2y - vy * w.d2x >= -slack &&
           vx * (w.d1x + w.d2x) + vy * (w.d1y + w.d2y) > 0.0;
}

bool QualityPass::onSegment(int v, int seg) const
{
    if (segOf_[v] == seg) return true;
    const int source = doc_.GP[v].source;
    return source >= 0 && (doc_.S[seg].start == source || doc_.S[seg].end == source);
}

const QualityPass::Wedge* QualityPass::wedgeAcross(int p, int q, int r) const
{
    for (const Wedge& w : wedges_) {
        bool side1 = false, side2 = false, all = true;
        for (int v : {p, q, r}) {
            const bool on1 = onSegment(v, w.side1), on2 = onSegment(v, w.side2);
            side1 = side1 || on1;
            side2 = side2 || on2;
            all = all && (on1 || on2) && inWedge(w, doc_.GP[v]);
        }
        if (all && side1 && side2) return &w;
    }
    return nullptr;
}

bool QualityPass::findSubEdge(int a, int b, int& tri, int& edge)
{
    mc_.index.trianglesOf(doc_.CT, a, fan_);
    for (int t : fan_) {
        const RCellTriangle& r = doc_.CT[t];
        const int pa = vertexPosition(r, a), pb = vertexPosition(r, b);
        if (pa < 0 || pb < 0) continue;
        const int k = 3 - pa - pb;
        if (r.seg[k] < 0) return false;
        tri = t;
        edge = k;
        return true;
    }
    return false;
}

void QualityPass::queueTriangle(int t, int tries)
{
    const RCellTriangle& r = doc_.CT[t];
    double s[3];
    sides(doc_, r, s);
    int shortest = 0;
    const double c = cosSmallest(s, shortest);
    if (c <= cosBound_) return;
    bad_.push({c, t, {r.v[0], r.v[1], r.v[2]}, tries});
}

// Queues the sub-edges of triangle t on which its opposite corner encroaches.
void QualityPass::examineSubEdges(int t)
{
    const RCellTriangle& r = doc_.CT[t];
    for (int k = 0; k < 3; ++k) {
        if (r.seg[k] < 0) continue;
        const int a = r.v[(k + 1) % 3], b = r.v[(k + 2) % 3];
        const RGridPoint& p = doc_.GP[r.v[k]];
        // Across a very sharp corner the sides encroach on each other everywhere; a mesh
        // there keeps the corner's own thinness.
        if (encroaches(doc_.GP[a], doc_.GP[b], p.x, p.y) && wedgeAcross(a, r.v[k], b) == nullptr) {
            queueSubEdge(a, b);
        }
    }
}

void QualityPass::examineAround(int n)
{
    mc_.index.trianglesOf(doc_.CT, n, fan_);
    const std::vector<int> fan = fan_;
    for (int t : fan) {
        queueTriangle(t);
        examineSubEdges(t);
    }
}

bool QualityPass::leftAlone(const RCellTriangle& t, int shortest, double cosine) const
{
    const int p = t.v[(shortest + 1) % 3], q = t.v[(shortest + 2) % 3];
    if (const Wedge* w = wedgeAcross(p, q, t.v[shortest]))
        if (std::acos(cosine) >= 0.5 * w->angle * kDegree) return true;
    if (!created_[p] || !created_[q] || t.seg[shortest] >= 0) return false;
    const int s1 = segOf_[p], s2 = segOf_[q];
    if (s1 < 0 || s2 < 0 || s1 == s2) return false;
    const RSegment &a = doc_.S[s1], &b = doc_.S[s2];
    int join = -1;
    if (a.start == b.start || a.start == b.end) join = a.start;
    if (a.end == b.start || a.end == b.end) join = a.end;
    if (join < 0) return false;
    RGridPoint j;
    j.x = doc_.P[join].x;
    j.y = doc_.P[join].y;
    const double d1 = dist2(doc_.GP[p], j), d2 = dist2(doc_.GP[q], j);
    return d1 < kEqualDistance * d2 && d2 < kEqualDistance * d1;
}

Point2 QualityPass::insertionPoint(const RCellTriangle& t, int shortest) const
{
    const RGridPoint& p = doc_.GP[t.v[(shortest + 1) % 3]];
    const RGridPoint& q = doc_.GP[t.v[(shortest + 2) % 3]];
    const RGridPoint& r = doc_.GP[t.v[shortest]];
    // Circumcentre, relative to p.
    const double bx = q.x - p.x, by = q.y - p.y, cx = r.x - p.x, cy = r.y - p.y;
    const double d = 2.0 * (bx * cy - by * cx);
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
    // The off-centre: on the bisector of p-q, where p-q is seen under a little more than
    // the angle bound, unless the circumcentre is nearer.
    const double mx = 0.5 * bx, my = 0.5 * by;
    const double toCentre = std::hypot(ux - mx, uy - my);
    const double offset = 0.95 * 0.5 * std::sqrt(b2) / std::tan(0.5 * kQualityAngle * kDegree);
    const double f = toCentre > offset ? offset / toCentre : 1.0;
    return {p.x + mx + f * (ux - mx), p.y + my + f * (uy - my)};
}

QualityPass::Walk QualityPass::walkTowards(int start, const Point2& o) const
{
    Walk w;
    const RCellTriangle& s = doc_.CT[start];
    RGridPoint g, to;
    g.x = (doc_.GP[s.v[0]].x + doc_.GP[s.v[1]].x + doc_.GP[s.v[2]].x) / 3.0;
    g.y = (doc_.GP[s.v[0]].y + doc_.GP[s.v[1]].y + doc_.GP[s.v[2]].y) / 3.0;
    to.x = o.x;
    to.y = o.y;
    const std::size_t limit = doc_.CT.size() + 8;
    int cur = start, from = -1;
    for (std::size_t step = 0; step < limit; ++step) {
        const RCellTriangle& r = doc_.CT[cur];
        int exit = -1;
        for (int k = 0; k < 3 && exit < 0; ++k) {
            const RGridPoint& a = doc_.GP[r.v[(k + 1) % 3]];
            const RGridPoint& b = doc_.GP[r.v[(k + 2) % 3]];
            const double so = orientXY(a, b, o.x, o.y), sc = orient(a, b, doc_.GP[r.v[k]]);
            if (!((so > 0.0 && sc < 0.0) || (so < 0.0 && sc > 0.0))) continue;  // o is not beyond edge k
            const double sa = orient(g, to, a), sb = orient(g, to, b);
            if ((sa > 0.0 && sb > 0.0) || (sa < 0.0 && sb < 0.0)) continue;  // the walk passes beside it
            if (r.nbr[k] == from && from >= 0) continue;
            exit = k;
        }
        if (exit < 0) {
            w.tri = cur;
            return w;
        }
        if (r.seg[exit] >= 0 || r.nbr[exit] < 0) {
            w.tri = cur;
            w.blockA = r.v[(exit + 1) % 3];
            w.blockB = r.v[(exit + 2) % 3];
            return w;
        }
        from = cur;
        cur = r.nbr[exit];
    }
    return w;
}

// The sub-edges around the triangles whose circumcircles hold o (reached from `tri`
// without crossing a sub-edge), on which o encroaches, are queued; true when there are any.
bool QualityPass::splitEncroachedNear(int tri, const Point2& o)
{
    std::vector<int> cavity{tri};
    std::set<int> seen{tri};
    bool any = false;
    for (std::size_t i = 0; i < cavity.size() && cavity.size() < 4096; ++i) {
        const RCellTriangle& r = doc_.CT[cavity[i]];
        for (int k = 0; k < 3; ++k) {
            const int a = r.v[(k + 1) % 3], b = r.v[(k + 2) % 3];
            if (r.seg[k] >= 0) {
                if (encroaches(doc_.GP[a], doc_.GP[b], o.x, o.y)) {
                    queueSubEdge(a, b);
                    any = true;
                }
                continue;
            }
            const int n = r.nbr[k];
            if (n < 0 || seen.count(n)) continue;
            const RCellTriangle& u = doc_.CT[n];
            const RGridPoint &A = doc_.GP[u.v[0]], &B = doc_.GP[u.v[1]], &C = doc_.GP[u.v[2]];
            const double bx = B.x - A.x, by = B.y - A.y, cx = C.x - A.x, cy = C.y - A.y;
            const double d = 2.0 * (bx * cy - by * cx);
            if (d == 0.0) continue;
            const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
            const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
            const double ox = o.x - A.x - ux, oy = o.y - A.y - uy;
            if (ox * ox + oy * oy < (ux * ux + uy * uy) * (1.0 + 1e-9)) {
                seen.insert(n);
                cavity.push_back(n);
            }
        }
    }
    return any;
}

Point2 QualityPass::splitPosition(int a, int b) const
{
    const RGridPoint& A = doc_.GP[a];
    const RGridPoint& B = doc_.GP[b];
    if (sharp_[a] != sharp_[b] && unit_ > 0.0) {
        // On a circle about the sharp corner, cutting the sub-edge between a third and two
        // thirds of its length.
        const RGridPoint& corner = sharp_[a] ? A : B;
        const RGridPoint& other = sharp_[a] ? B : A;
        const double length = std::sqrt(dist2(A, B));
        double radius = unit_;
        for (int i = 0; i < 2100 && length > 3.0 * radius; ++i) radius *= 2.0;
        for (int i = 0; i < 2100 && length < 1.5 * radius; ++i) radius *= 0.5;
        const double f = radius / length;
        return {corner.x + f * (other.x - corner.x), corner.y + f * (other.y - corner.y)};
    }
    return {0.5 * (A.x + B.x), 0.5 * (A.y + B.y)};
}

void QualityPass::splitSubEdge(int a, int b)
{
    const std::pair<int, int> key = edgeKey(a, b);
    if (unsplittable_.count(key)) return;
    int tri = -1, edge = -1;
    if (!findSubEdge(a, b, tri, edge)) return;  // split already
    const int seg = doc_.CT[tri].seg[edge];
    const Point2 at = splitPosition(a, b);
    const int n = splitBoundaryEdge(doc_, mc_, tri, edge, at.x, at.y);
    if (n < 0) {
        unsplittable_.insert(key);
        return;
    }
    ++made_;
    splits_[key] = n;
    segOf_.push_back(seg);
    created_.push_back(1);
    sharp_.push_back(0);
    examineAround(n);
}

void QualityPass::attempt(const BadTriangle& bad)
{
    const int t = bad.t;
    if (t >= static_cast<int>(doc_.CT.size())) return;
    const RCellTriangle& r = doc_.CT[t];
    if (r.v[0] != bad.v[0] || r.v[1] != bad.v[1] || r.v[2] != bad.v[2]) return;  // changed since
    double s[3];
    sides(doc_, r, s);
    int shortest = 0;
    const double cosine = cosSmallest(s, shortest);
    if (cosine <= cosBound_ || leftAlone(r, shortest, cosine)) return;
    const Point2 o = insertionPoint(r, shortest);
    if (!std::isfinite(o.x) || !std::isfinite(o.y)) return;
    const Walk w = walkTowards(t, o);
    if (w.tri < 0) return;
    bool gaveWay = false;
    if (w.blockA >= 0 && !encroaches(doc_.GP[w.blockA], doc_.GP[w.blockB], o.x, o.y)) {
        // Beyond a sub-edge without encroaching on it: splitting that one would not reach
        // the triangle. Every sub-edge that a point encroaches on is split as the point
        // appears, so this happens only between the sides of a very sharp corner, whose
        // mutual encroachment is let be; the triangle is left as it is.
        return;
    }
    if (w.blockA >= 0) {
        queueSubEdge(w.blockA, w.blockB);
        gaveWay = true;
    } else {
        gaveWay = splitEncroachedNear(w.tri, o);
    }
    if (gaveWay) {
        if (bad.tries + 1 < kTriesPerTriangle) bad_.push({bad.cosine, t, bad.v, bad.tries + 1});
        return;
    }
    const InsertResult ins = insertGridPoint(doc_, mc_, o.x, o.y, -1, 1, 0);
    if (ins.code != 0) return;
    ++made_;
    segOf_.push_back(-1);
    created_.push_back(0);
    sharp_.push_back(0);
    examineAround(ins.point);
}

void QualityPass::expandBoundaryTables()
{
    if (splits_.empty()) return;
    for (RIntegral& table : doc_.Integ1) {
        std::vector<int> items;
        items.reserve(table.items.size());
        // The split points between a and b, in order from a.
        auto between = [&](auto& self, int a, int b) -> void {
            const auto it = splits_.find(edgeKey(a, b));
            if (it == splits_.end()) return;
            self(self, a, it->second);
            items.push_back(it->second);
            self(self, it->second, b);
        };
        for (std::size_t i = 0; i < table.items.size(); ++i) {
            items.push_back(table.items[i]);
            if (table.items[i] > 0 && i + 1 < table.items.size())
                between(between, table.items[i], std::abs(table.items[i + 1]));
        }
        table.items = std::move(items);
    }
}

void QualityPass::reportProgress()
{
    const double done = static_cast<double>(made_), left = static_cast<double>(bad_.size() + encroached_.size());
    const int position = startPosition_ + static_cast<int>((99 - startPosition_) * done / (done + left + 1.0));
    if (position > mc_.shownPosition) mc_.position(position);
}

MeshStatus QualityPass::run()
{
    mc_.index.sync(doc_);
    mc_.flipMargin = FlipMargin::OfTheEdge;
    startPosition_ = std::min(mc_.shownPosition, 99);
    markBoundaryPoints();
    markSharpCorners();
    {
        double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
        for (std::size_t i = 3; i < doc_.GP.size(); ++i) {
            xmin = std::min(xmin, doc_.GP[i].x), xmax = std::max(xmax, doc_.GP[i].x);
            ymin = std::min(ymin, doc_.GP[i].y), ymax = std::max(ymax, doc_.GP[i].y);
        }
        unit_ = std::max(xmax - xmin, ymax - ymin);
        if (!(unit_ > 0.0) || !std::isfinite(unit_)) unit_ = 0.0;
    }
    // The edges the kernel's own rule left unflipped next to thin triangles are flipped
    // first, so that every bad triangle is one a new point's flips can reach.
    mc_.Tstack.clear();
    for (int t = static_cast<int>(doc_.CT.size()) - 1; t >= 0; --t) mc_.pushTstack(t, doc_.CT.size());
    swapTriangle(doc_, mc_);
    budget_ = std::max(kQualityPointsPerPoint * doc_.GP.size(), kQualityPointsFloor);
    for (int t = 0; t < static_cast<int>(doc_.CT.size()); ++t) {
        queueTriangle(t);
        examineSubEdges(t);
    }
    while (made_ < budget_) {
        if (!encroached_.empty()) {
            const auto [a, b] = encroached_.front();
            encroached_.pop_front();
            splitSubEdge(a, b);
        } else if (!bad_.empty()) {
            const BadTriangle bad = bad_.top();
            bad_.pop();
            attempt(bad);
        } else {
            break;
        }
        if (mc_.cancelled()) {
            mc_.flipMargin = FlipMargin::OfTheCircle;
            return MeshStatus::Cancelled;
        }
        if ((made_ & 255) == 255) reportProgress();
    }
    expandBoundaryTables();
    mc_.flipMargin = FlipMargin::OfTheCircle;
    return MeshStatus::Done;
}

}  // namespace

double smallestAngle(const Document& doc, int t)
{
    double s[3];
    sides(doc, doc.CT[t], s);
    int shortest = 0;
    return std::acos(cosSmallest(s, shortest)) / kDegree;
}

MeshOutcome improveMesh(Document& doc, MeshContext& mc)
{
    return runMeshPhase(doc, mc, [&] { return QualityPass(doc, mc).run(); });
}

}  // namespace quav
