/*
 * Turns the copy-and-move dialog's edit texts into a Transform and applies it to the selected
 * points and segments. openTransform and mirrorPartner set up and tie the edits together;
 * runTransform, on OK, asks about the mesh, calls readTransform, and then either hands a CopyJob
 * to a runner (or to runHere) or calls moveSelection. placeOf holds the geometry of all three
 * pages and is a template, so that apply (double, rounded) and reach (long double) compute the
 * same place. moveSelection tries every point between PushMW and PopMW before PushFU records the
 * real undo step, so a refused move leaves neither a change nor a step.
 */
#include "workbench/transform.h"

#include "geometry/validation.h"
#include "mesh/meshrange.h"
#include "platform/numfmt.h"
#include "workbench/copyjob.h"
#include "workbench/figureedit.h"
#include "workbench/windowstate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace quav {

namespace {

constexpr const char* kNotAvailable = "Not Available";

// A copy job run on this thread, with no one to see its progress or cancel it.
void runHere(CopyJob& job)
{
    // Nothing outside this function sees this Progress, so the job runs with no window showing it.
    Progress unseen;
    job.run(unseen);
}

// True when some selected point lands elsewhere, or, for a mirror only, when an arc (radius not 0)
// touches a selected point: the mirror reverses the arc's sense even when its points stay where
// they are, such as points lying on the mirror line.
bool moveChangesAnything(const Document& doc, const Transform& t)
{
    for (const int p : doc.selP) {
        const Point2 at = t.apply(doc.P[size_t(p)].x, doc.P[size_t(p)].y, 1);
        if (at.x != doc.P[size_t(p)].x || at.y != doc.P[size_t(p)].y) return true;
    }
    if (t.page != TransformPage::Mirror) return false;
    for (const int s : doc.selS) {
        const RSegment& seg = doc.S[size_t(s)];
        if (seg.radius != 0 && (doc.P[size_t(seg.start)].selected || doc.P[size_t(seg.end)].selected)) return true;
    }
    return false;
}

// The refusal of a move that would take a selected point to a place that is not a finite
// number, naming the reach of the farthest; empty when every place is one.
std::string moveRangeFault(const Document& doc, const Transform& t)
{
    // Starts below any magnitude, so it stays negative, and the answer empty, when every new place
    // is finite.
    long double farthest = -1;
    for (const int p : doc.selP) {
        const RPoint& point = doc.P[size_t(p)];
        const Point2 at = t.apply(point.x, point.y, 1);
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) farthest = std::max(farthest, t.reach(point.x, point.y, 1));
    }
    if (farthest < 0) return {};
    const auto [reach, largest] = shownApart(farthest, 1.0, DBL_MAX, true);
    return "The points would be moved too far from the origin: they would reach " + reach +
           " from it, and no coordinate can pass the largest number, " + largest + ".";
}

std::optional<double> number(const std::string& text)
{
    return platform::parseDouble(text);
}

std::optional<int> repeatCount(const std::string& text)
{
    // 0, negative and non-integer texts give nullopt, which readTransform turns into "Invalid
    // Value".
    const std::optional<int> n = platform::parseInt(text);
    if (!n || *n < 1) return std::nullopt;
    return n;
}

}  // namespace

const char* transformEditLabel(int edit)
{
    // Indexed by TransformEdit, so `edit` must lie in 0 .. kTransformEdits - 1; the two "repeat :"
    // labels are ShiftRepeat (2) and RotateRepeat (10).
    static const char* const labels[kTransformEdits] = {
        "x-direction :", "y-direction :", "repeat :",  "x-start :",        "y-start :", "x-end :",
        "y-end :",       "x-center :",    "y-center :", "angle (degree) :", "repeat :",
    };
    return labels[edit];
}

const char* transformPageCaption(TransformPage page)
{
    switch (page) {
    case TransformPage::Shift: return "Pararell";
    case TransformPage::Mirror: return "Mirror";
    case TransformPage::Rotate: return "Rotate";
    }
    return "";
}

const char* transformCaption(TransformOperation op)
{
    return op == TransformOperation::Copy ? "Copy" : "Move";
}

TransformForm openTransform(const RControlData& g, TransformOperation op)
{
    TransformForm f;
    f.text.fill("0");
    f.enabled.fill(true);
    f.visible.fill(true);
    const bool copy = op == TransformOperation::Copy;
    f.visible[ShiftRepeat] = f.visible[RotateRepeat] = copy;
    f.text[ShiftRepeat] = f.text[RotateRepeat] = "1";
    const auto noRotation = [&f] {
        for (const int e : {RotateXCenter, RotateYCenter, RotateAngle}) {
            f.text[size_t(e)] = kNotAvailable;
            f.enabled[size_t(e)] = false;
        }
        f.enabled[RotateRepeat] = false;
    };
    const auto fixed = [&f](int shift, int start, int end) {
        f.text[size_t(shift)] = "0";
        f.text[size_t(start)] = "0";
        f.text[size_t(end)] = "1";
        f.enabled[size_t(shift)] = f.enabled[size_t(start)] = f.enabled[size_t(end)] = false;
    };
    // Rotation needs both coordinates, so it is disabled when either is missing; when both are
    // missing noRotation simply runs twice.
    if (g.PARMX == 0) {
        fixed(ShiftX, MirrorXStart, MirrorXEnd);
        noRotation();
    }
    if (g.PARMY == 0) {
        fixed(ShiftY, MirrorYStart, MirrorYEnd);
        noRotation();
    }
    return f;
}

int mirrorPartner(const RControlData& g, int edit)
{
    // Keeps the two x ends equal while y is absent, so the line stays vertical: typing "3" into
    // x-start makes x-end follow, giving the line x = 3.
    if (g.PARMY == 0) {
        if (edit == MirrorXStart) return MirrorXEnd;
        if (edit == MirrorXEnd) return MirrorXStart;
    }
    if (g.PARMX == 0) {
        if (edit == MirrorYStart) return MirrorYEnd;
        if (edit == MirrorYEnd) return MirrorYStart;
    }
    return -1;
}

namespace {

// The place of (x, y) in copy k of `t`, unrounded, computed in Real: double for the figure,
// long double for the size of a place that a double cannot hold.
template <class Real>
std::pair<Real, Real> placeOf(const Transform& t, Real x, Real y, int k)
{
    // Shift: copy k moves by k times (dx, dy); with dx = 2 and k = 3, x = 1 goes to 7.
    switch (t.page) {
    case TransformPage::Shift: return {x + k * Real(t.dx), y + k * Real(t.dy)};
    case TransformPage::Mirror: {
        const Real xs = t.xs, ys = t.ys, ux = t.ux, uy = t.uy;
        // `along` is the distance along the unit direction from (xs, ys) to the foot of the
        // perpendicular, and the reflection goes twice the way from the point to that foot. With a
        // line through (0, 0) along (1, 0) and the point (3, 4): along = 3, the foot is (3, 0),
        // and the result is (3, -4).
        const Real along = (x - xs) * ux + (y - ys) * uy;
        return {x + 2 * (xs + along * ux - x), y + 2 * (ys + along * uy - y)};
    }
    case TransformPage::Rotate: {
        // k turns by an angle below 360 degrees stay a finite angle. Taken once more modulo
        // a whole turn, a copy whole turns away lies exactly on its source, where the turns
        // in radians of the 10-digit kPi would leave it a little off.
        const Real b = Real(std::fmod(k * t.degrees, 360.0)) / 180 * Real(kPi);
        const Real xc = t.xc, yc = t.yc;
        // A positive angle turns clockwise: at 90 degrees about the origin, (1, 0) goes to (0,
        // -1).
        return {xc + (x - xc) * std::cos(b) + (y - yc) * std::sin(b),
                yc - (x - xc) * std::sin(b) + (y - yc) * std::cos(b)};
    }
    }
    return {x, y};
}

}  // namespace

Point2 Transform::apply(double x, double y, int k) const
{
    // Rounding happens only here, on the place computed straight from the source with k, so copy k
    // is never a rounded copy k - 1 turned once more.
    const auto [nx, ny] = placeOf<double>(*this, x, y, k);
    return {round45(nx, 10), round45(ny, 10)};
}

long double Transform::reach(double x, double y, int k) const
{
    const Point2 at = apply(x, y, k);
    if (std::isfinite(at.x) && std::isfinite(at.y)) return std::max(std::fabs(at.x), std::fabs(at.y));
    // Only for a place a double cannot hold, for instance a shift by 1e308 of x = 1e308, which
    // overflows in double but is 2e308 where long double is wider than double.
    const auto [nx, ny] = placeOf<long double>(*this, x, y, k);
    return std::max(std::fabs(nx), std::fabs(ny));
}

std::optional<Transform> readTransform(TransformPage page, const std::array<std::string, kTransformEdits>& text)
{
    Transform t;
    t.page = page;
    switch (page) {
    case TransformPage::Shift: {
        const auto dx = number(text[ShiftX]);
        const auto dy = number(text[ShiftY]);
        const auto n = repeatCount(text[ShiftRepeat]);
        if (!dx || !dy || !n) return std::nullopt;
        t.dx = *dx;
        t.dy = *dy;
        t.repeat = *n;
        return t;
    }
    case TransformPage::Mirror: {
        const auto xs = number(text[MirrorXStart]);
        const auto ys = number(text[MirrorYStart]);
        const auto xe = number(text[MirrorXEnd]);
        const auto ye = number(text[MirrorYEnd]);
        if (!xs || !ys || !xe || !ye) return std::nullopt;
        const double length = std::sqrt((*xe - *xs) * (*xe - *xs) + (*ye - *ys) * (*ye - *ys));
        // The negated comparison also refuses NaN; isfinite refuses an overflowing square, so ends
        // at x = 0 and x = 1e200 are refused even though they give a direction.
        if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
        t.xs = *xs;
        t.ys = *ys;
        // A unit direction, as placeOf needs it; the mirror page leaves repeat at 1.
        t.ux = (*xe - *xs) / length;
        t.uy = (*ye - *ys) / length;
        return t;
    }
    case TransformPage::Rotate: {
        const auto xc = number(text[RotateXCenter]);
        const auto yc = number(text[RotateYCenter]);
        const auto degrees = number(text[RotateAngle]);
        const auto n = repeatCount(text[RotateRepeat]);
        if (!xc || !yc || !degrees || !n) return std::nullopt;
        t.xc = *xc;
        t.yc = *yc;
        // fmod keeps the sign: -450 becomes -90 and 720 becomes 0.
        t.degrees = std::fmod(*degrees, 360.0);
        t.repeat = *n;
        return t;
    }
    }
    return std::nullopt;
}

int copySelection(Document& doc, FigureUndo& figureUndo, const Transform& t)
{
    CopyJob job(doc, t);
    runHere(job);
    return job.finish(doc, figureUndo);
}

bool moveSelection(Document& doc, FigureUndo& figureUndo, const Transform& t)
{
    // Checked before anything is pushed, so a refusal here needs no roll-back.
    if (const std::string fault = moveRangeFault(doc, t); !fault.empty()) {
        messageSink().message(fault);
        return false;
    }
    const bool flip = t.page == TransformPage::Mirror;
    figureUndo.PushMW(doc);
    for (RPoint& p : doc.P) p.mark = -2;
    for (const int p : doc.selP) {
        const Point2 at = t.apply(doc.P[size_t(p)].x, doc.P[size_t(p)].y, 1);
        // A refused point pops the trial copy, so the figure is as it was and no undo step
        // remains.
        if (!PointTotalCheck(doc, at.x, at.y, p, flip)) {
            figureUndo.PopMW(doc);
            return false;
        }
    }
    // Runs while the trial copy is still pushed; the copy is popped whatever the answer, and only
    // a move that passes both checks records its step with PushFU.
    const bool handles = HandlesAreNumbers(doc, doc.selP);
    figureUndo.PopMW(doc);
    if (!handles) return false;
    figureUndo.PushFU(doc);
    // Reverses the sense of arcs touching a selected point before the points move, so the handles
    // computed below already use the new sign.
    if (flip) {
        for (const int s : doc.selS) {
            RSegment& seg = doc.S[size_t(s)];
            if (doc.P[size_t(seg.start)].selected || doc.P[size_t(seg.end)].selected) seg.radius = -seg.radius;
        }
    }
    for (const int p : doc.selP) {
        const Point2 at = t.apply(doc.P[size_t(p)].x, doc.P[size_t(p)].y, 1);
        doc.P[size_t(p)].x = at.x;
        doc.P[size_t(p)].y = at.y;
        // A segment with both ends selected is recomputed once per end; the last time comes after
        // both ends have moved, so its handle matches its final place.
        for (const int s : doc.P[size_t(p)].segs) {
            RSegment& seg = doc.S[size_t(s)];
            const RPoint& a = doc.P[size_t(seg.start)];
            const RPoint& b = doc.P[size_t(seg.end)];
            segmentHandle(a.x, a.y, b.x, b.y, seg.radius, seg.hx, seg.hy);
        }
    }
    return true;
}

TransformOutcome runTransform(Document& doc, FigureUndo& figureUndo, RCoord& view, TransformOperation op,
                              TransformPage page, const std::array<std::string, kTransformEdits>& text,
                              CopyRunner* runner)
{
    MessageSink& sink = messageSink();
    // mesh_phase 2 or more means a mesh exists; the question defaults to No, and any answer but
    // Yes keeps the dialog open.
    if (doc.mesh_phase >= 2 && sink.ask(kRemeshQuestion, "Warning", Buttons::YesNo, Answer::No) != Answer::Yes)
        return TransformOutcome::Stay;
    const std::optional<Transform> t = readTransform(page, text);
    if (!t) {
        sink.message(kInvalidValueMessage);
        return TransformOutcome::Stay;
    }
    if (op == TransformOperation::Copy) {
        if (const std::string fault = copyLimitFault(doc, *t); !fault.empty()) {
            sink.message(fault);
            return TransformOutcome::Stay;
        }
        CopyJob job(doc, *t);
        if (runner != nullptr)
            runner->runCopy(job);
        else
            runHere(job);
        // Returns before finish, so a cancelled job has put nothing into the figure.
        if (job.cancelled()) return TransformOutcome::Cancelled;
        // The sizes taken before finish show whether it added anything: a copy whose every object
        // was refused shows its message and still ends as Nothing.
        const size_t points = doc.P.size();
        const size_t segments = doc.S.size();
        if (job.finish(doc, figureUndo) > 0) sink.message(kNotAllCopiedMessage);
        if (doc.P.size() == points && doc.S.size() == segments) return TransformOutcome::Nothing;
    } else {
        // The short-circuit keeps a move that changes nothing from reaching moveSelection, so it
        // shows no range message and records no undo step.
        if (!moveChangesAnything(doc, *t) || !moveSelection(doc, figureUndo, *t)) return TransformOutcome::Nothing;
    }
    markDataChanged(doc);
    // Marks the mesh absent, since the figure no longer matches it.
    doc.mesh_phase = 1;
    updateScaleData(doc, view);
    return TransformOutcome::Done;
}

}  // namespace quav
