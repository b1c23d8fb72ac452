/*
 * Builds the opening fields of the MESH page's point and segment dialogs and carries out their OK.
 * Each accept function parses its text fields and checks the new object against the figure: range,
 * then mesh-size and bound limits, then geometry, and last the remesh question. Only after all of
 * that does it record one undo step on state.figureUndo, append the object and call
 * finishFigureEdit. A StayOpen result leaves the document untouched. The crossing case closes the
 * dialog without adding anything, but leaves the offending points and segments selected.
 */
#include "workbench/figuredialogs.h"

#include "common/messagesink.h"
#include "document/docfile.h"
#include "geometry/grading.h"
#include "geometry/predicates.h"
#include "geometry/validation.h"
#include "platform/numfmt.h"
#include "workbench/figureedit.h"

#include <cmath>
#include <optional>

namespace quav {

namespace {

// A parsed infinity or NaN counts as no number, so the caller treats it like text that did not
// convert.
std::optional<double> toReal(const std::string& text)
{
    const std::optional<double> v = platform::parseDouble(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// The width of 14 pads short numbers with leading blanks, which are stripped; e.g. 1.5 formats as
// "     1.5000000" and is returned as "1.5000000".
std::string worldText(double v)
{
    std::string s = platform::format("%14.7f", v);
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// True when (x, y) matches an existing point or lies on a segment as existingPt and isOnline judge
// it, or when it equals some point's coordinates exactly.
bool pointTaken(const Document& doc, double x, double y)
{
    if (existingPt(doc, x, y, -1) || isOnline(doc, x, y)) return true;
    // While the figure has a single point its extent is 0, and so is GridEpsilon: nothing
    // would coincide, not even a second point on the very same spot.
    for (const RPoint& p : doc.P)
        if (p.x == x && p.y == y) return true;
    return false;
}

}  // namespace

// A coordinate the problem lacks (PARMX or PARMY not positive) is disabled and shown as 0 rather
// than the click's position; e.g. with PARMY 0 the y field reads "0.0000000".
PointDialogFields pointDialogFields(const Document& doc, const RCoord& view, int px, int py)
{
    PointDialogFields f;
    f.xEnabled = doc.g.PARMX > 0;
    f.yEnabled = doc.g.PARMY > 0;
    f.x = worldText(f.xEnabled ? view.calcX(px) : 0.0);
    f.y = worldText(f.yEnabled ? view.calcY(py) : 0.0);
    f.region = "1";
    return f;
}

// Only the radius field depends on the document; every other field keeps the struct's default.
SegmentDialogFields segmentDialogFields(const Document& doc)
{
    SegmentDialogFields f;
    f.radiusEnabled = doc.g.PARMX > 0 && doc.g.PARMY > 0;
    return f;
}

// Every failed check returns StayOpen before anything is touched. The undo step is pushed before
// the point is appended, so Undo restores the figure without it.
DialogStep acceptPointData(Document& doc, WindowState& state, const PointDialogFields& fields)
{
    const std::optional<double> x = toReal(fields.x);
    const std::optional<double> y = toReal(fields.y);
    const std::optional<int> region = platform::parseInt(fields.region);
    if (!x || !y || !region) return DialogStep::StayOpen;
    if (pointTaken(doc, *x, *y)) return DialogStep::StayOpen;
    if (!mayDiscardMesh(doc)) return DialogStep::StayOpen;

    state.figureUndo.PushFU(doc);
    RPoint p;
    p.x = *x;
    p.y = *y;
    p.region = *region;
    // The new point is selected and takes the current group number; nGroup is post-incremented so
    // the next point gets a fresh one.
    p.selected = 1;
    p.group = doc.nGroup++;
    doc.P.push_back(std::move(p));
    finishFigureEdit(doc, state);
    return DialogStep::Close;
}

DialogStep acceptSegmentData(Document& doc, WindowState& state, int start, int end, const SegmentDialogFields& fields)
{
    const int nPoints = int(doc.P.size());
    // Indices that name no point, or the same point twice, close the dialog at once with no
    // message and no change.
    if (start < 0 || end < 0 || start >= nPoints || end >= nPoints || start == end) return DialogStep::Close;

    const std::optional<double> radius = toReal(fields.radius);
    const std::optional<double> bias = toReal(fields.bias);
    const std::optional<int> division = platform::parseInt(fields.division);
    const std::optional<int> region = platform::parseInt(fields.region);
    if (!radius || !bias || !division || !region) return DialogStep::StayOpen;
    // The bias is judged as the saved document will hold it: 0.9999999999999999 is held as 1.
    if (!biasInRange(realAsSaved(*bias)) || *division < 1) return DialogStep::StayOpen;
    // Counts boundary points as if one more segment with this division were added; the empty list
    // means no existing segment's division changes.
    if (!divisionFitsTheMesh(doc, {}, *division, 1)) {
        messageSink().message(tooManyGridPointsMessage());
        return DialogStep::StayOpen;
    }
    // Checked before segmentHandle runs below, so the handle is only computed for a radius that
    // keeps the arc within the bound.
    if (!radiusFitsTheFigure(doc, start, end, *radius)) {
        messageSink().message(arcTooFarMessage(*radius));
        return DialogStep::StayOpen;
    }
    // Any type index other than 0 is taken as Outline (1).
    const int type = fields.type == 0 ? 0 : 1;
    if (type == 1) {
        for (const int p : {start, end}) {
            int n = 0, nOutline = 0;
            countConnection(doc, p, n, nOutline);
            // A point with two outline segments already, as countConnection counts them, would get
            // a third from this segment.
            if (nOutline >= 2) {
                messageSink().message("Invalid Outline!");
                return DialogStep::StayOpen;
            }
        }
    }

    RSegment candidate;
    candidate.start = start;
    candidate.end = end;
    candidate.radius = *radius;
    candidate.bias = *bias;
    candidate.division = *division;
    candidate.type = type;
    candidate.region = *region;
    candidate.selected = 1;
    const RPoint& a = doc.P[size_t(start)];
    const RPoint& b = doc.P[size_t(end)];
    // The candidate is complete, handle included, before it is passed to the conflict checks.
    segmentHandle(a.x, a.y, b.x, b.y, candidate.radius, candidate.hx, candidate.hy);

    // Every conflict is marked, not only the first, so the user sees them all.
    bool conflict = false;
    for (int i = 0; i < nPoints; ++i) {
        // The segment's own end points lie on it by construction and are skipped.
        if (i == start || i == end) continue;
        RPoint& p = doc.P[size_t(i)];
        if (isOnSegment(doc, candidate, p.x, p.y)) {
            p.selected = 1;
            conflict = true;
        }
    }
    for (RSegment& s : doc.S) {
        if (isCrossingSegment(doc, candidate, s)) {
            s.selected = 1;
            conflict = true;
        }
    }
    // Nothing is added and no undo step is recorded, but the selection flags set above stay so the
    // user sees the offenders.
    if (conflict) {
        messageSink().message("Crossing!");
        return DialogStep::Close;
    }
    // Asked only after every check has passed, so a refused segment never raises the remesh
    // question.
    if (!mayDiscardMesh(doc)) return DialogStep::StayOpen;

    state.figureUndo.PushFU(doc);
    // The new segment's index is the old size of S; both end points record it in their segs lists
    // before NewConnection is called with the pair.
    const int index = int(doc.S.size());
    doc.S.push_back(std::move(candidate));
    doc.P[size_t(start)].segs.push_back(index);
    doc.P[size_t(end)].segs.push_back(index);
    NewConnection(doc, start, end, 0);
    finishFigureEdit(doc, state);
    return DialogStep::Close;
}

}  // namespace quav
