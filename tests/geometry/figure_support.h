// Small helpers shared by the figure tests: raw builders that bypass the editor's checks,
// a message sink that records, and exact comparison of two figures.
#pragma once

#include <string>
#include <vector>

#include "common/document.h"
#include "common/messagesink.h"
#include "geometry/predicates.h"
#include "geometry/validation.h"

namespace quav::testing {

// Appends a point with a group of its own, as the point dialog does.
inline int addPoint(Document& doc, double x, double y, int region = 0)
{
    RPoint p;
    p.x = x;
    p.y = y;
    p.region = region;
    p.group = doc.nGroup++;
    doc.P.push_back(p);
    return int(doc.P.size()) - 1;
}

// Appends a segment and lists it at both ends; no checks, no groups, no outlines.
inline int addRawSegment(Document& doc, int a, int b, double radius = 0.0, int division = 1,
                         double bias = 0.0, int type = 1)
{
    RSegment s;
    s.start = a;
    s.end = b;
    s.radius = radius;
    s.division = division;
    s.bias = bias;
    s.type = type;
    segmentHandle(doc.P[a].x, doc.P[a].y, doc.P[b].x, doc.P[b].y, radius, s.hx, s.hy);
    doc.S.push_back(s);
    const int i = int(doc.S.size()) - 1;
    doc.P[a].segs.push_back(i);
    doc.P[b].segs.push_back(i);
    return i;
}

// Appends a segment as the segment dialog does (no checks) and completes it.
inline int connect(Document& doc, int a, int b, int region = 0, double radius = 0.0, int division = 1)
{
    const int s = addRawSegment(doc, a, b, radius, division);
    NewConnection(doc, a, b, region);
    return s;
}

class RecordingSink : public MessageSink {
public:
    RecordingSink() { setMessageSink(this); }
    ~RecordingSink() override { setMessageSink(nullptr); }
    void message(std::string_view text, std::string_view = {}) override { messages.emplace_back(text); }
    Answer ask(std::string_view text, std::string_view, Buttons, Answer def) override
    {
        messages.emplace_back(text);
        return def;
    }
    std::vector<std::string> messages;
};

inline bool samePoint(const RPoint& a, const RPoint& b)
{
    return a.x == b.x && a.y == b.y && a.segs == b.segs && a.region == b.region && a.group == b.group &&
           a.mark == b.mark && a.selected == b.selected && a.excluded == b.excluded;
}

inline bool sameSegment(const RSegment& a, const RSegment& b)
{
    return a.radius == b.radius && a.start == b.start && a.end == b.end && a.type == b.type &&
           a.division == b.division && a.region == b.region && a.mark == b.mark && a.hx == b.hx &&
           a.hy == b.hy && a.bias == b.bias && a.selected == b.selected && a.excluded == b.excluded &&
           a.tag == b.tag;
}

inline bool sameOutline(const ROutline& a, const ROutline& b)
{
    return a.x == b.x && a.y == b.y && a.area == b.area && a.region == b.region &&
           a.selected == b.selected && a.excluded == b.excluded && a.segs == b.segs && a.label == b.label;
}

template <class T, class Eq>
bool sameList(const std::vector<T>& a, const std::vector<T>& b, Eq eq)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!eq(a[i], b[i])) return false;
    return true;
}

// The figure as the undo ring sees it: P, S, O, path and nGroup, every field.
inline bool sameFigure(const Document& a, const Document& b)
{
    if (a.nGroup != b.nGroup || a.path.size() != b.path.size()) return false;
    for (std::size_t i = 0; i < a.path.size(); ++i)
        if (a.path[i].unused != b.path[i].unused || a.path[i].segs != b.path[i].segs) return false;
    return sameList(a.P, b.P, samePoint) && sameList(a.S, b.S, sameSegment) && sameList(a.O, b.O, sameOutline);
}

}  // namespace quav::testing
