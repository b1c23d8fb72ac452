/*
 * Implements the out-of-line parts of OrderedTriangleList, whose entries are indexed by triangle
 * and carry an entry stamp and a key, and MeshContext's failure helpers and reset. The ordered
 * list is built only on request, by sorting the listed triangles on key and then stamp.
 */
#include "mesh/context.h"

#include <algorithm>
#include <tuple>

namespace quav {

void OrderedTriangleList::clear()
{
    entries_.clear();
    // Stamps restart at 0, so entry order after a clear counts from scratch.
    nextStamp_ = 0;
    count_ = 0;
}

int64_t OrderedTriangleList::addAfterGrowing(int tri, double key)
{
    if (tri < 0) throw MeshFailure("ordered triangle list: negative triangle index");
    // New slots get stamp -1, so growing lists nothing by itself.
    if (tri >= static_cast<int>(entries_.size())) entries_.resize(tri + 1);
    // add also sends an already listed triangle here, and this line throws for it.
    if (entries_[tri].stamp >= 0) throw MeshFailure("ordered triangle list: triangle entered twice");
    entries_[tri] = {nextStamp_, key};
    ++count_;
    return nextStamp_++;
}

void OrderedTriangleList::failRemove(int tri) const
{
    // Tells an unlisted triangle apart from a key mismatch.
    if (!contains(tri)) throw MeshFailure("ordered triangle list: triangle not in the list");
    throw MeshFailure("ordered triangle list: key changed while the triangle was listed");
}

void OrderedTriangleList::setKey(int tri, double key)
{
    if (!contains(tri)) throw MeshFailure("ordered triangle list: triangle not in the list");
    // The stamp is untouched, so the triangle keeps its place among equal keys.
    entries_[tri].key = key;
}

void OrderedTriangleList::rename(int from, int to)
{
    if (from == to) return;
    if (!contains(from)) throw MeshFailure("ordered triangle list: renamed triangle not in the list");
    if (contains(to)) throw MeshFailure("ordered triangle list: rename onto a listed triangle");
    if (to < 0) throw MeshFailure("ordered triangle list: negative triangle index");
    if (to >= static_cast<int>(entries_.size())) entries_.resize(to + 1);
    // The stamp moves with the entry, so `to` sorts where `from` did; count_ does not change.
    entries_[to] = entries_[from];
    entries_[from].stamp = -1;
}

std::vector<int> OrderedTriangleList::ordered() const
{
    std::vector<int> out;
    out.reserve(count_);
    for (std::size_t t = 0; t < entries_.size(); ++t)
        if (entries_[t].stamp >= 0) out.push_back(static_cast<int>(t));
    // Keys 2.0 with stamps 5 and 3 come out stamp 3 first.
    std::sort(out.begin(), out.end(), [this](int a, int b) {
        return std::tie(entries_[a].key, entries_[a].stamp) < std::tie(entries_[b].key, entries_[b].stamp);
    });
    return out;
}

std::string tooManyGridPointsText(std::size_t limit)
{
    return "The mesh would have more than " + std::to_string(limit) + " grid points; give the segments fewer divisions.";
}

void MeshContext::failStack() { throw MeshFailure("flip stack passed its bound"); }

void MeshContext::reset(const Document& doc)
{
    DisCTidx.clear();
    pendingKeys.clear();
    keysDeferred = false;
    keepArea = false;
    sureArea2 = 0.0;
    Tstack.clear();
    polyg[0].clear();
    polyg[1].clear();
    index.rebuild(doc);
    border.invalidate();
    outlines = OutlineLoops(doc);
    // Every point starts with its outline not asked, and facesFollowSegments stays false until the
    // rough mesh sets it, so the cache is not consulted before then. FixP, divmax, divmin, the
    // hooks, flipMargin and the statistics keep their values.
    outlineOf.assign(doc.GP.size(), kOutlineUnknown);
    facesFollowSegments = false;
}

}  // namespace quav
