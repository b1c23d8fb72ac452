/*
 * The property grid of the figure editor. propertyRows builds the rows shown for the selected
 * points, segments and outlines, emptying a row's text where the selected items disagree.
 * validateGridEdit takes an edited row's text, parses and checks it, asks whether the mesh may be
 * discarded, and then hands it to one edit helper. A helper that changes the figure records an
 * undo step and calls finishFigureEdit; one that changes nothing returns Unchanged and leaves no
 * undo step.
 */
#include "workbench/propertygrid.h"

#include "geometry/outlines.h"
#include "geometry/predicates.h"
#include "common/messagesink.h"
#include "document/docfile.h"
#include "document/loadsave.h"
#include "geometry/validation.h"
#include "platform/numfmt.h"
#include "workbench/figureedit.h"
#include "workbench/numtext.h"

#include <cmath>
#include <limits>
#include <optional>

namespace quav {

namespace {

// Only ASCII letters are raised; other bytes, such as those of UTF-8 sequences, pass unchanged, so
// segment tags compare case-insensitively only in ASCII.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Only spaces are stripped; tabs and other white space stay.
std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A finite number, or nothing.
std::optional<double> toReal(std::string_view text)
{
    // Text that does not parse, NaN and both infinities all give nullopt.
    const std::optional<double> v = platform::parseDouble(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Worked values: 3.7 gives 3, 0.4 and -2.5 give 1, and 1e20 gives INT_MAX.
int truncatedDivision(double v)
{
    // Truncated toward zero and held in the int range; a division that asks for more points
    // than a mesh may have is refused before it is applied.
    constexpr double top = double(std::numeric_limits<int>::max());
    const double t = std::trunc(v);
    // Negative and zero values map to 0 here, which the next line turns into 1, so a division is
    // never below 1.
    const int n = t >= top ? std::numeric_limits<int>::max() : t <= 0.0 ? 0 : int(t);
    return n <= 0 ? 1 : n;
}

// A row with a pick list (the type row) counts as editable even though it is marked read-only; an
// unknown key counts as read-only.
bool rowIsReadOnly(const Document& doc, std::string_view key)
{
    for (const PropertyRow& row : propertyRows(doc))
        if (row.key == key) return row.readOnly && !row.pickList;
    return true;  // a row that is not shown cannot be edited
}

// Each selected point is checked at its new coordinate with the other coordinate unchanged; the
// checks run between PushMW and PopMW, and PopMW runs on the refused path and the passing path
// alike.
GridEdit editCoordinate(Document& doc, WindowState& state, bool isX, double v)
{
    FigureUndo& ring = state.figureUndo;
    ring.PushMW(doc);
    for (RPoint& p : doc.P) p.mark = -2;
    for (const int p : doc.selP) {
        const RPoint& pt = doc.P[size_t(p)];
        if (!PointTotalCheck(doc, isX ? v : pt.x, isX ? pt.y : v, p, false)) {
            ring.PopMW(doc);
            return GridEdit::Refused;
        }
    }
    const bool handles = HandlesAreNumbers(doc, doc.selP);
    ring.PopMW(doc);
    if (!handles) return GridEdit::Refused;
    bool differs = false;
    // When no selected point differs in this coordinate the edit ends as Unchanged, without an
    // undo step.
    for (const int p : doc.selP) differs |= (isX ? doc.P[size_t(p)].x : doc.P[size_t(p)].y) != v;
    if (!differs) return GridEdit::Unchanged;

    ring.PushFU(doc);
    for (const int p : doc.selP) {
        (isX ? doc.P[size_t(p)].x : doc.P[size_t(p)].y) = v;
        // Every segment attached to a moved point has its handle recomputed; a segment with both
        // ends selected is recomputed again for its second end, so it ends with both new
        // positions.
        for (const int si : doc.P[size_t(p)].segs) {
            RSegment& s = doc.S[size_t(si)];
            const RPoint& a = doc.P[size_t(s.start)];
            const RPoint& b = doc.P[size_t(s.end)];
            segmentHandle(a.x, a.y, b.x, b.y, s.radius, s.hx, s.hy);
        }
    }
    finishFigureEdit(doc, state);
    return GridEdit::Applied;
}

// True when any selected segment can take the radius, and true as well when no segment is
// selected.
bool radiusFitsASelectedSegment(const Document& doc, double radius)
{
    for (const int si : doc.selS)
        if (radiusFitsTheFigure(doc, doc.S[size_t(si)].start, doc.S[size_t(si)].end, radius)) return true;
    return doc.selS.empty();
}

enum class SegmentValue { Radius, Bias, Division };

// Each selected segment that passes the check with the new value takes it.
GridEdit editSegments(Document& doc, WindowState& state, SegmentValue what, double value)
{
    // The copy serves both as the undo step's before state and as the source for restoring the
    // points' marks when nothing changes.
    FigureCopy before = copyFigure(doc);
    for (RPoint& p : doc.P) p.mark = -1;
    bool passed = false, changed = false, tooFar = false;
    for (const int si : doc.selS) {
        const RSegment& s = doc.S[size_t(si)];
        if (what == SegmentValue::Radius && !radiusFitsTheFigure(doc, s.start, s.end, value)) {
            // Said once for the edit, however many of the segments it keeps.
            if (!tooFar) messageSink().message(arcTooFarMessage(value));
            tooFar = true;
            continue;
        }
        // The candidate carries the segment's fields with the new value and is checked by
        // SegmentTotalCheck before the real segment is touched.
        RSegment candidate;
        candidate.start = s.start;
        candidate.end = s.end;
        candidate.type = s.type;
        candidate.division = s.division;
        candidate.region = s.region;
        candidate.bias = s.bias;
        candidate.radius = s.radius;
        candidate.selected = 1;
        switch (what) {
        case SegmentValue::Radius: candidate.radius = value; break;
        case SegmentValue::Bias: candidate.bias = value; break;
        // The caller passes a value already truncated by truncatedDivision, so this conversion
        // stays in the int range.
        case SegmentValue::Division: candidate.division = int(value); break;
        }
        const RPoint& a = doc.P[size_t(s.start)];
        const RPoint& b = doc.P[size_t(s.end)];
        // Only a radius change moves the handle; bias and division keep the segment's own handle.
        if (what == SegmentValue::Radius) segmentHandle(a.x, a.y, b.x, b.y, candidate.radius, candidate.hx, candidate.hy);
        else {
            candidate.hx = s.hx;
            candidate.hy = s.hy;
        }
        // A segment that fails the check keeps its values, without a message; the others still
        // take the new value.
        if (!SegmentTotalCheck(doc, candidate, si)) continue;
        passed = true;
        RSegment& target = doc.S[size_t(si)];
        changed |= target.radius != candidate.radius || target.bias != candidate.bias ||
                   target.division != candidate.division || target.hx != candidate.hx || target.hy != candidate.hy;
        target.radius = candidate.radius;
        target.bias = candidate.bias;
        target.division = candidate.division;
        target.hx = candidate.hx;
        target.hy = candidate.hy;
    }
    // With no change the result is Unchanged when a segment passed or none is selected, and
    // Refused when every selected segment failed.
    if (!changed) {
        // Not even the work marks stay touched.
        doc.P.swap(before.P);
        return passed || doc.selS.empty() ? GridEdit::Unchanged : GridEdit::Refused;
    }
    pushUndoStepOf(state.figureUndo, doc, before);
    finishFigureEdit(doc, state);
    return GridEdit::Applied;
}

// Any value other than "InnerBorder" makes the segment type 1, shown as "Outline".
GridEdit editType(Document& doc, WindowState& state, std::string_view value)
{
    FigureCopy before = copyFigure(doc);
    bool changed = false;
    for (const int si : doc.selS) {
        RSegment& s = doc.S[size_t(si)];
        int type = 0;
        if (value != "InnerBorder") {
            int n = 0, nStart = 0, nEnd = 0;
            countConnection(doc, s.start, n, nStart);
            countConnection(doc, s.end, n, nEnd);
            // A segment stays as it is when the count at its start or end exceeds 1; it may still
            // be made an inner border.
            if (nStart > 1 || nEnd > 1) continue;
            type = 1;
        }
        changed |= s.type != type;
        s.type = type;
    }
    if (!changed) return GridEdit::Unchanged;
    pushUndoStepOf(state.figureUndo, doc, before);
    finishFigureEdit(doc, state);
    return GridEdit::Applied;
}

GridEdit editRegion(Document& doc, WindowState& state, int region)
{
    FigureCopy before = copyFigure(doc);
    bool changed = false;
    // Records whether any item held another region, then stores the region.
    const auto set = [&changed, region](int& field) {
        changed |= field != region;
        field = region;
    };
    for (const int p : doc.selP) set(doc.P[size_t(p)].region);
    for (const int s : doc.selS) set(doc.S[size_t(s)].region);
    for (const int o : doc.selO) set(doc.O[size_t(o)].region);
    if (!changed) return GridEdit::Unchanged;
    pushUndoStepOf(state.figureUndo, doc, before);
    finishFigureEdit(doc, state);
    return GridEdit::Applied;
}

// Segments take the label as their tag and outlines as their label; points have no label row.
GridEdit editLabel(Document& doc, WindowState& state, const std::string& label)
{
    FigureCopy before = copyFigure(doc);
    bool changed = false;
    const auto set = [&changed, &label](std::string& field) {
        changed |= field != label;
        field = label;
    };
    for (const int s : doc.selS) set(doc.S[size_t(s)].tag);
    for (const int o : doc.selO) set(doc.O[size_t(o)].label);
    if (!changed) return GridEdit::Unchanged;
    pushUndoStepOf(state.figureUndo, doc, before);
    finishFigureEdit(doc, state);
    return GridEdit::Applied;
}

}  // namespace

std::vector<PropertyRow> propertyRows(const Document& doc)
{
    std::vector<PropertyRow> rows;
    // The reference of the region row: the first selected point, else segment, else
    // outline. Any integer is a region, negative ones included, so "no reference yet" is
    // a flag of its own.
    bool haveRegion = false;
    int refRegion = 0;
    std::string regionText, refLabel, labelText;
    const auto takeRegion = [&](int region) {
        haveRegion = true;
        refRegion = region;
        regionText = std::to_string(region);
    };

    if (!doc.selP.empty()) {
        const RPoint& p = doc.P[size_t(doc.selP[0])];
        std::string xText = floatToStr(p.x), yText = floatToStr(p.y);
        takeRegion(p.region);
        // One selected point that must stay fixed makes both coordinate rows read-only.
        bool movable = !MustBeFixedPt(doc, doc.selP[0]);
        for (size_t i = 1; i < doc.selP.size(); ++i) {
            const RPoint& q = doc.P[size_t(doc.selP[i])];
            if (q.x != p.x) xText.clear();
            if (q.y != p.y) yText.clear();
            if (q.region != refRegion) regionText.clear();
            if (MustBeFixedPt(doc, doc.selP[i])) movable = false;
        }
        // The x row is also read-only when PARMX is zero; the y row likewise with PARMY.
        rows.push_back({"x", xText, doc.g.PARMX == 0 || !movable, false});
        rows.push_back({"y", yText, doc.g.PARMY == 0 || !movable, false});
    }
    if (!doc.selS.empty()) {
        const RSegment& s = doc.S[size_t(doc.selS[0])];
        if (!haveRegion) takeRegion(s.region);
        // When the region was taken from this segment the comparison cannot fail; otherwise it
        // compares against the first point's region.
        if (s.region != refRegion) regionText.clear();
        std::string radiusText = floatToStr(s.radius), biasText = floatToStr(s.bias);
        std::string divisionText = std::to_string(s.division);
        // Any nonzero type is shown as "Outline", so types are compared only as zero or nonzero.
        std::string typeText = s.type != 0 ? "Outline" : "InnerBorder";
        refLabel = labelText = s.tag;
        const std::string refUpper = upper(refLabel);
        for (size_t i = 1; i < doc.selS.size(); ++i) {
            const RSegment& t = doc.S[size_t(doc.selS[i])];
            if (t.radius != s.radius) radiusText.clear();
            if (t.bias != s.bias) biasText.clear();
            if (t.division != s.division) divisionText.clear();
            if ((t.type != 0) != (s.type != 0)) typeText.clear();
            if (t.region != refRegion) regionText.clear();
            // Segment tags are compared case-insensitively against the first segment's tag.
            if (upper(t.tag) != refUpper) labelText.clear();
        }
        // The radius is read-only when either PARMX or PARMY is zero.
        rows.push_back({"radius", radiusText, doc.g.PARMX == 0 || doc.g.PARMY == 0, false});
        rows.push_back({"bias", biasText, false, false});
        rows.push_back({"division", divisionText, false, false});
        // Marked read-only but with a pick list, so the value can only be chosen from pickListFor.
        rows.push_back({"type", typeText, true, true});
    }
    if (!doc.selP.empty() || !doc.selS.empty() || !doc.selO.empty()) {
        // An outline sets the reference only when no point or segment is selected; otherwise
        // outlines are compared with the first segment's tag and the reference region.
        if (!haveRegion && !doc.selO.empty()) {
            const ROutline& o = doc.O[size_t(doc.selO[0])];
            takeRegion(o.region);
            refLabel = labelText = o.label;
        }
        for (const int oi : doc.selO) {
            const ROutline& u = doc.O[size_t(oi)];
            if (u.region != refRegion) regionText.clear();
            // Outline labels are compared exactly, with case counted.
            if (u.label != refLabel) labelText.clear();
        }
        rows.push_back({"region", regionText, false, false});
        // The label row appears only when segments or outlines are selected.
        if (!doc.selS.empty() || !doc.selO.empty()) rows.push_back({"label", labelText, false, false});
    }
    return rows;
}

std::vector<std::string> pickListFor(std::string_view key)
{
    if (key == "type") return {"InnerBorder", "Outline"};
    return {};
}

// Letters, digits, * + - . _, control codes below 32 and every code above 126 pass; the rest of
// printable ASCII is blocked.
bool gridKeyAccepted(char32_t c)
{
    if (c >= 32 && c <= 41) return false;  // blank ! " # $ % & ' ( )
    if (c == 44 || c == 47) return false;  // , /
    if (c >= 58 && c <= 64) return false;  // : ; < = > ? @
    if (c >= 91 && c <= 94) return false;  // [ \ ] ^
    if (c == 96) return false;             // `
    if (c >= 123 && c <= 126) return false;  // { | } ~
    return true;
}

GridEdit validateGridEdit(Document& doc, WindowState& state, std::string_view key, std::string_view value)
{
    if (key.empty()) return GridEdit::Ignored;
    const std::string_view trimmed = trimBlanks(value);
    // Only the label may be empty, which clears it.
    if (key != "label" && trimmed.empty()) return GridEdit::Ignored;
    if (rowIsReadOnly(doc, key)) return GridEdit::Ignored;

    // The value is read (and a division that no mesh could take, a radius that no selected
    // segment could take, or a label that no document could keep, refused) before the
    // remesh question, so a typing error never costs the mesh nor asks for nothing.
    std::optional<double> real;
    std::optional<int> integer;
    std::optional<std::string> label;
    if (key == "x" || key == "y" || key == "radius" || key == "bias" || key == "division") {
        real = toReal(trimmed);
        if (!real) return GridEdit::Ignored;
    } else if (key == "region") {
        integer = platform::parseInt(trimmed);
        if (!integer) return GridEdit::Ignored;
    } else if (key == "label") {
        std::string why;
        // The label is taken from the untrimmed text, so its leading and trailing spaces stay.
        label = labelAsSaved(value, why);
        if (!label) {
            messageSink().message(why);
            return GridEdit::Refused;
        }
    } else if (key != "type") {
        return GridEdit::Ignored;
    }
    if (key == "division" && !divisionFitsTheMesh(doc, doc.selS, truncatedDivision(*real))) {
        messageSink().message(tooManyGridPointsMessage());
        return GridEdit::Refused;
    }
    if (key == "radius" && !radiusFitsASelectedSegment(doc, *real)) {
        messageSink().message(arcTooFarMessage(*real));
        return GridEdit::Refused;
    }
    // Declined means the mesh was not to be discarded; nothing in the figure has changed by then.
    if (!mayDiscardMesh(doc)) return GridEdit::Declined;

    if (key == "x" || key == "y") return editCoordinate(doc, state, key == "x", *real);
    if (key == "radius") return editSegments(doc, state, SegmentValue::Radius, *real);
    if (key == "bias") {
        // Held inside (-1, 1) as the saved document will hold it: 0.9999999999999999 is held as 1.
        const double held = realAsSaved(*real);
        // Worked values: 1.5 gives 0.999, -3 gives -0.999, and 0.5 passes as 0.5.
        const double b = held >= 1.0 ? 0.999 : held <= -1.0 ? -0.999 : *real;
        return editSegments(doc, state, SegmentValue::Bias, b);
    }
    if (key == "division") return editSegments(doc, state, SegmentValue::Division, truncatedDivision(*real));
    // The type edit gets the trimmed text, so " Outline " and "Outline" act alike.
    if (key == "type") return editType(doc, state, trimmed);
    if (key == "region") return editRegion(doc, state, *integer);
    // Only the label key reaches this line, with its text as labelAsSaved returned it.
    return editLabel(doc, state, *label);
}

}  // namespace quav
